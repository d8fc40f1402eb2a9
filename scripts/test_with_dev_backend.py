#!/usr/bin/python3
# The launcher `make play` uses: the development backend runs while the game does when the
# settings point at this machine, answers the game there, and is gone once the game ends.
import json
import os
import socket
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))

# Stands in for the game: logs in to the backend of its --settings file and prints the status.
GAME = r"""
import http.client, json, ssl, sys
text = open(sys.argv[sys.argv.index("--settings") + 1]).read()
settings = json.loads(text.split("\n", 1)[1])  # after the comment line
host, port = settings["backend"]["url"].split("//")[1].split(":")
if host not in ("127.0.0.1", "localhost"):
    sys.exit(print("unreachable: not this machine"))  # nothing leaves this machine in a test
try:
    tls = ssl.create_default_context(cafile=settings["backend"].get("caFile") or None)
    conn = http.client.HTTPSConnection(host, int(port), context=tls, timeout=10)
    conn.request("POST", "/login", json.dumps({"title_id": settings["backend"].get("titleId", ""),
                 "custom_id": "a-player", "create_account": True}))
    print(conn.getresponse().status)
except OSError as e:
    print("unreachable", type(e).__name__)
"""


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class WithDevBackendTest(unittest.TestCase):
    def run_game(self, backend):
        with tempfile.TemporaryDirectory() as d:
            settings = os.path.join(d, "settings.json")
            with open(settings, "w") as f:
                # The game's files may carry comments; the launcher reads them as the game does.
                f.write("// for this test\n" + json.dumps({"backend": backend}))
            env = dict(os.environ, FLETCH_DEV_DIR=os.path.join(d, "dev"),
                       XDG_CONFIG_HOME=os.path.join(d, "config"))
            done = subprocess.run(
                [sys.executable, os.path.join(HERE, "with-dev-backend"), sys.executable, "-c", GAME,
                 "--settings", settings],
                env=env, capture_output=True, text=True, timeout=60)
            self.assertEqual(done.returncode, 0, done.stderr)
            return done.stdout.strip(), done.stderr, d

    def test_a_backend_on_this_machine_runs_while_the_game_does(self):
        port = free_port()
        with tempfile.TemporaryDirectory() as certs:
            out, err, d = self.run_game({"url": "https://127.0.0.1:%d" % port, "titleId": "T",
                                         "caFile": os.path.join(certs, "ca.pem")})
            self.assertEqual(out, "200", err)
            self.assertTrue(os.path.exists(os.path.join(certs, "server.key")))
        with socket.socket() as s:
            self.assertNotEqual(s.connect_ex(("127.0.0.1", port)), 0, "the server outlived the game")

    def test_other_backends_are_left_alone(self):
        port = free_port()
        cases = [
            ({"url": "http://127.0.0.1:%d" % port, "titleId": "T"}, "https only"),
            ({"url": "https://127.0.0.1:%d" % port}, "titleId is empty"),
            ({"url": "https://backend.example:%d" % port, "titleId": "T"}, ""),
        ]
        for backend, says in cases:
            with self.subTest(url=backend["url"]):
                out, err, _ = self.run_game(backend)
                self.assertTrue(out.startswith("unreachable"), out)
                self.assertIn(says, err)


if __name__ == "__main__":
    unittest.main()
