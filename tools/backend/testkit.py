# Starting backend instances for the tests and the load tool: each on a free port of 127.0.0.1
# with the certificates of a temp folder, on SQLite or on the PostgreSQL of the environment
# (pg_virtualenv sets PGHOST, PGPORT, PGUSER and PGPASSWORD).
import http.client
import json
import os
import signal
import socket
import ssl
import subprocess
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
PYTHON = "/usr/bin/python3"
TITLE = "T"
PUSH_KEY = "test-push-key-4411"


def store_under_test():
    return os.environ.get("FLETCH_TEST_STORE", "sqlite")


def make_certs(folder):
    subprocess.run(["/bin/sh", os.path.join(ROOT, "tools", "dev-backend", "make-cert"), folder],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def create_database(name):
    subprocess.run(["psql", "-q", "-c", 'CREATE DATABASE "%s"' % name], check=True,
                   stdout=subprocess.DEVNULL)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Instance:
    """One server process; its log goes to a file the test can read."""

    def __init__(self, folder, store, name, args=(), tls=True, database=None, env=None, port=0):
        self.folder, self.name = folder, name
        self.log_path = os.path.join(folder, name + ".log")
        command = [PYTHON, os.path.join(HERE, "server.py"), "--port", str(port), "--title-id", TITLE,
                   "--store", store, "--name", name]
        if store == "sqlite":
            command += ["--db", os.path.join(folder, (database or "backend") + ".sqlite")]
        if tls:
            command += ["--cert", os.path.join(folder, "server.pem"), "--key", os.path.join(folder, "server.key")]
        command += list(args)
        environment = dict(os.environ, **(env or {}))
        if store == "postgres" and database:
            environment["PGDATABASE"] = database
        self.log = open(self.log_path, "a")
        self.process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=self.log, text=True,
                                        env=environment)
        line = self._first_line(30)
        if " listening on " not in line:
            self.process.kill()
            raise RuntimeError("%s did not start: %r\n%s" % (name, line, self.log_text()))
        self.port = int(line.rsplit(":", 1)[1])
        self.scheme = "https" if tls else "http"

    def _first_line(self, timeout):
        got = []
        reader = threading.Thread(target=lambda: got.append(self.process.stdout.readline()), daemon=True)
        reader.start()
        reader.join(timeout)
        return got[0] if got else ""

    def log_text(self):
        with open(self.log_path) as f:
            return f.read()

    def stop(self, sig=signal.SIGTERM, timeout=20):
        if self.process.poll() is None:
            self.process.send_signal(sig)
            try:
                self.process.wait(timeout)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.process.stdout.close()
        self.log.close()


class Client:
    """Plain calls to one address, the way the game makes them."""

    def __init__(self, port, ca_file=None, host="localhost", timeout=15):
        self.port, self.host, self.timeout = port, host, timeout
        self.tls = ssl.create_default_context(cafile=ca_file) if ca_file else None

    def connection(self, timeout=None):
        if self.tls:
            return http.client.HTTPSConnection(self.host, self.port, context=self.tls,
                                               timeout=timeout or self.timeout)
        return http.client.HTTPConnection(self.host, self.port, timeout=timeout or self.timeout)

    def call(self, path, body, token=None, raw=None, headers=None, method="POST"):
        conn = self.connection()
        data = raw if raw is not None else json.dumps(body).encode()
        all_headers = {"Content-Type": "application/json"}
        if token:
            all_headers["Authorization"] = "Bearer " + token
        all_headers.update(headers or {})
        try:
            conn.request(method, path, body=data, headers=all_headers)
            answer = conn.getresponse()
            payload = json.loads(answer.read() or b"{}")
            return answer.status, payload
        finally:
            conn.close()

    def login(self, custom_id):
        status, answer = self.call("/login", {"title_id": TITLE, "custom_id": custom_id, "create_account": True})
        assert status == 200, answer
        return answer["session"]

    def register(self, device_id, app="A"):
        status, answer = self.call("/push/register", {"app_id": app, "device_id": device_id})
        assert status == 200, answer
        return answer

    def post(self, body, key=PUSH_KEY):
        return self.call("/push/notifications", body, token=key)


def wait_until(condition, timeout=20, step=0.05):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(step)
    return False

