#!/usr/bin/python3
# The development server on its own: refused inputs, SQL-shaped text kept verbatim, and clients
# that stall (in the handshake, in a long-poll) never freezing the others.
import http.client
import json
import os
import socket
import ssl
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))


class DevBackendTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        d = cls.dir.name
        subprocess.run(["/bin/sh", os.path.join(HERE, "make-cert"), d], check=True)
        with open(os.path.join(d, "title.json"), "w") as f:
            json.dump({"showads": "yes"}, f)
        cls.server = subprocess.Popen(
            [sys.executable, os.path.join(HERE, "devbackend.py"), "--port", "0",
             "--cert", os.path.join(d, "server.pem"), "--key", os.path.join(d, "server.key"),
             "--title-id", "T", "--title-data", os.path.join(d, "title.json"),
             "--db", os.path.join(d, "db.sqlite"), "--poll-wait", "3", "--max-body", "2048",
             "--review-mailbox", "reviews@fletch.test", "--mail-dir", os.path.join(d, "mail")],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        line = cls.server.stdout.readline()
        assert line.startswith("dev-backend listening on "), line
        cls.port = int(line.rsplit(":", 1)[1])
        cls.tls = ssl.create_default_context(cafile=os.path.join(d, "ca.pem"))

    @classmethod
    def tearDownClass(cls):
        cls.server.terminate()
        cls.server.wait(10)
        cls.server.stdout.close()
        cls.dir.cleanup()

    def call(self, path, body, token=None, raw=None, headers=None, method="POST"):
        conn = http.client.HTTPSConnection("localhost", self.port, context=self.tls, timeout=10)
        data = raw if raw is not None else json.dumps(body).encode()
        all_headers = {"Content-Type": "application/json"}
        if token:
            all_headers["Authorization"] = "Bearer " + token
        all_headers.update(headers or {})
        conn.request(method, path, body=data, headers=all_headers)
        answer = conn.getresponse()
        payload = json.loads(answer.read() or b"{}")
        conn.close()
        return answer.status, payload

    def login(self, custom_id):
        status, answer = self.call("/login", {"title_id": "T", "custom_id": custom_id,
                                              "create_account": True})
        self.assertEqual(status, 200, answer)
        return answer["session"]

    def test_refused_requests_say_why(self):
        session = self.login("a-refusals")
        cases = [
            ("/login", None, b"x" * 4096, None, 413, "too_large"),
            ("/login", None, b"[" * 1020 + b"]" * 1020, None, 400, "bad_json"),
            ("/login", None, b"[1, 2]", None, 400, "bad_request"),
            ("/login", {"title_id": "T", "custom_id": "a\nb", "create_account": True}, None, None,
             400, "bad_request"),
            ("/login", {"title_id": "T", "custom_id": "a" * 500}, None, None, 400, "bad_request"),
            ("/title-data", {}, None, None, 401, "not_logged_in"),
            ("/title-data", {"keys": "showads"}, None, session, 400, "bad_request"),
            ("/user-data/update", {"data": {"k": 5}}, None, session, 400, "bad_request"),
            ("/user-data/update", {"data": {"k": "v"}, "permission": "everyone"}, None, session,
             400, "bad_request"),
            ("/push/poll", {"after": 0}, None, "no-such-token", 401, "not_registered"),
            ("/nowhere", {}, None, None, 404, "not_found"),
            ("/mail/review", {"title_id": "T", "subject": "s", "body": "b"}, None, None, 401,
             "not_logged_in"),
            ("/mail/review", {"title_id": "T", "subject": "5\r\nBcc: x@example.com", "body": "b"},
             None, session, 400, "bad_request"),
            ("/mail/review", {"title_id": "T", "subject": "s", "body": "b\x1b[2J"}, None, session,
             400, "bad_request"),
            ("/mail/review", {"title_id": "T", "subject": "s", "body": 5}, None, session, 400,
             "bad_request"),
        ]
        for path, body, raw, token, status, code in cases:
            with self.subTest(path=path, body=body, raw=raw and raw[:10]):
                got, answer = self.call(path, body, token=token, raw=raw)
                self.assertEqual(got, status, answer)
                self.assertEqual(answer["error"]["code"], code)
        got, answer = self.call("/login", None, method="GET", raw=b"")
        self.assertEqual((got, answer["error"]["code"]), (405, "method_not_allowed"))

    def test_review_mail_is_kept_until_a_flood_is_turned_away(self):
        mail = {"title_id": "T", "subject": "Fletch Review : 5", "body": "P\nNo Issues \n Rated stars : 5",
                "to": "victim@example.com"}
        session = self.login("a-reviewer")
        answers = [self.call("/mail/review", mail, token=session) for _ in range(11)]
        self.assertEqual([status for status, _ in answers], [200] * 10 + [429])
        self.assertEqual(answers[-1][1]["error"]["code"], "too_many")
        with open(os.path.join(self.dir.name, "mail", answers[0][1]["stored"])) as f:
            kept = json.load(f)
        self.assertEqual((kept["to"], kept["body"]), ("reviews@fletch.test", mail["body"]))

    def test_sql_shaped_text_is_stored_verbatim(self):
        nasty = "x'); DROP TABLE user_data; --"
        session = self.login(nasty)
        for key in (nasty, "Ancestor"):
            status, _ = self.call("/user-data/update", {"data": {key: nasty}}, token=session)
            self.assertEqual(status, 200)
        status, answer = self.call("/user-data/get", {}, token=session)
        self.assertEqual(status, 200)
        self.assertEqual(answer["data"][nasty]["value"], nasty)
        self.assertEqual(answer["data"]["Ancestor"]["value"], nasty)
        # The same custom id logs in to the same account: the row was found, not mangled.
        status, again = self.call("/login", {"title_id": "T", "custom_id": nasty})
        self.assertEqual(status, 200, again)
        self.assertFalse(again["newly_created"])

    def test_stalled_clients_do_not_hold_up_others(self):
        # One client connects and never starts TLS; another holds a long-poll open.
        idle = socket.create_connection(("127.0.0.1", self.port))
        _, device = self.call("/push/register", {"app_id": "A", "device_id": "d"})
        conn = http.client.HTTPSConnection("localhost", self.port, context=self.tls, timeout=10)
        conn.request("POST", "/push/poll", body=json.dumps({"after": 0, "wait": 3}),
                     headers={"Authorization": "Bearer " + device["token"]})
        started = time.monotonic()
        session = self.login("a-meanwhile")
        status, answer = self.call("/title-data", {}, token=session)
        self.assertLess(time.monotonic() - started, 2.5)
        self.assertEqual((status, answer), (200, {"data": {"showads": "yes"}}))
        # The held poll still answers, empty, when its wait is over.
        polled = json.loads(conn.getresponse().read())
        epoch = polled.pop("epoch")
        self.assertEqual(polled, {"notifications": [], "next": 0})
        self.assertTrue(0 < len(epoch) <= 128 and epoch.isprintable(), epoch)
        conn.close()
        idle.close()


if __name__ == "__main__":
    unittest.main()
