#!/usr/bin/python3
# The development backend: tools/backend/server.py with its embedded SQLite store, under the
# name `make play` and the tests look for when it is ready.
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "backend"))
from server import main  # noqa: E402

if __name__ == "__main__":
    sys.exit(main(prog="dev-backend"))
