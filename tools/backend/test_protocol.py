#!/usr/bin/python3
# The protocol as the game speaks it, against the store named by FLETCH_TEST_STORE (sqlite, the
# default, or postgres under pg_virtualenv): refused inputs, SQL-shaped text kept verbatim,
# stalled clients, push delivered at least once across lost answers and restarts, rate limits,
# and logs that hold no secret.
import json
import os
import socket
import sqlite3
import subprocess
import tempfile
import threading
import time
import unittest
from datetime import datetime, timedelta, timezone

import testkit
from testkit import Client, Instance, PUSH_KEY

STORE = testkit.store_under_test()


class ProtocolTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        d = cls.dir.name
        testkit.make_certs(d)
        with open(os.path.join(d, "title.json"), "w") as f:
            json.dump({"showads": "yes"}, f)
        cls.server = Instance(d, STORE, "main", [
            "--title-data", os.path.join(d, "title.json"), "--poll-wait", "3", "--max-body", "2048",
            "--review-mailbox", "reviews@fletch.test", "--mail-dir", os.path.join(d, "mail")],
            env={"FLETCH_PUSH_KEY": PUSH_KEY})
        cls.client = Client(cls.server.port, os.path.join(d, "ca.pem"))
        cls.port, cls.tls = cls.server.port, cls.client.tls
        cls.databases = 0

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()
        cls.dir.cleanup()

    def call(self, *args, **kwargs):
        return self.client.call(*args, **kwargs)

    def login(self, custom_id):
        return self.client.login(custom_id)

    def other_server(self, name, args=(), env=None, database=None):
        """A second server with a store of its own (or the one named), stopped after the test."""
        if database is None:
            ProtocolTest.databases += 1
            database = "%s_%d" % (name, ProtocolTest.databases)
            if STORE == "postgres":
                testkit.create_database(database)
        server = Instance(self.dir.name, STORE, name, ["--poll-wait", "3"] + list(args),
                          database=database, env=env)
        self.addCleanup(server.stop)
        return server, Client(server.port, os.path.join(self.dir.name, "ca.pem")), database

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


    def test_a_push_reaches_its_device_at_least_once_in_order(self):
        device = self.client.register("d-order")
        other = self.client.register("d-other")
        poll = lambda after, wait=0: self.call("/push/poll", {"after": after, "wait": wait}, token=device["token"])
        posted = []
        for text in ("one", "two"):
            status, answer = self.client.post({"app_id": "A", "contents": {"en": text},
                                               "recipients": [device["user_id"]]})
            self.assertEqual((status, answer["recipients"]), (200, 1), answer)
            posted.append(answer["id"])
        status, first = poll(0)
        self.assertEqual(status, 200, first)
        self.assertEqual([n["id"] for n in first["notifications"]], posted)
        self.assertEqual(first["notifications"][0]["contents"], {"en": "one"})
        # The answer was lost: the same cursor hands the same notifications out again.
        _, again = poll(0)
        self.assertEqual((again["notifications"], again["next"], again["epoch"]),
                         (first["notifications"], first["next"], first["epoch"]))
        # Naming the cursor confirms them; the device next to it never saw them.
        _, after = poll(first["next"])
        self.assertEqual(after["notifications"], [])
        self.assertEqual(after["next"], first["next"])
        _, elsewhere = self.call("/push/poll", {"after": 0, "wait": 0}, token=other["token"])
        self.assertEqual(elsewhere["notifications"], [])
        # A held poll is answered as soon as a push is posted, not when its wait is over.
        held = {}
        waiting = threading.Thread(target=lambda: held.update(answer=poll(first["next"], 3)))
        started = time.monotonic()
        waiting.start()
        time.sleep(0.3)
        self.client.post({"app_id": "A", "contents": {"en": "three"}, "recipients": [device["user_id"]]})
        waiting.join(10)
        self.assertLess(time.monotonic() - started, 2.0)
        self.assertEqual([n["contents"]["en"] for n in held["answer"][1]["notifications"]], ["three"])
        self.assertGreater(held["answer"][1]["next"], first["next"])

    def test_a_push_waits_for_its_send_after_time(self):
        device = self.client.register("d-later")
        due = datetime.now(timezone.utc) + timedelta(seconds=1)
        status, answer = self.client.post({
            "app_id": "A", "contents": {"en": "later"}, "recipients": [device["user_id"]],
            "send_after": due.strftime("%Y-%m-%dT%H:%M:%S.%fZ")})
        self.assertEqual(status, 200, answer)
        _, now = self.call("/push/poll", {"after": 0, "wait": 0}, token=device["token"])
        self.assertEqual(now["notifications"], [])
        _, later = self.call("/push/poll", {"after": 0, "wait": 3}, token=device["token"])
        self.assertEqual([n["id"] for n in later["notifications"]], [answer["id"]])

    def test_refused_pushes_say_why(self):
        device = self.client.register("d-refused")
        cases = [
            ({"app_id": "A", "contents": {"en": "x"}}, None, 403, "not_allowed"),
            ({"app_id": "A", "contents": {"en": "x"}}, "wrong-key", 403, "not_allowed"),
            ({"app_id": "A", "contents": {"en": "x"}, "recipients": ["nobody"]}, PUSH_KEY, 400, "no_recipients"),
            ({"app_id": "no-such-app", "contents": {"en": "x"}}, PUSH_KEY, 400, "no_recipients"),
            ({"app_id": "A", "contents": {}}, PUSH_KEY, 400, "bad_request"),
            ({"app_id": "A", "contents": {"en": "x"}, "send_after": "tomorrow"}, PUSH_KEY, 400, "bad_request"),
            ({"app_id": "A", "contents": {"en": "x"}, "buttons": [{"id": "a"}] * 4}, PUSH_KEY, 400, "bad_request"),
        ]
        for body, key, status, code in cases:
            with self.subTest(body=body, key=key):
                got, answer = self.client.post(body, key=key)
                self.assertEqual((got, answer["error"]["code"]), (status, code), answer)
        for after in (-1, "1", 2 ** 70, True):
            with self.subTest(after=after):
                got, answer = self.call("/push/poll", {"after": after, "wait": 0}, token=device["token"])
                self.assertEqual((got, answer["error"]["code"]), (400, "bad_request"))

    def test_a_push_posted_again_under_its_name_is_queued_once(self):
        device = self.client.register("d-named")
        body = {"app_id": "A", "contents": {"en": "once"}, "recipients": [device["user_id"]],
                "external_id": "campaign-7"}
        first, again = self.client.post(body), self.client.post(dict(body, contents={"en": "twice"}))
        self.assertEqual(first, again)
        _, polled = self.call("/push/poll", {"after": 0, "wait": 0}, token=device["token"])
        self.assertEqual([n["contents"]["en"] for n in polled["notifications"]], ["once"])

    def test_a_new_registration_retires_the_old_token(self):
        first = self.client.register("d-again")
        second = self.client.register("d-again")
        self.assertEqual(first["user_id"], second["user_id"])
        self.assertEqual(self.call("/push/poll", {"wait": 0}, token=first["token"])[0], 401)
        self.assertEqual(self.call("/push/poll", {"wait": 0}, token=second["token"])[0], 200)

    def test_a_restart_keeps_sessions_queue_and_epoch_and_hands_back_held_polls(self):
        server, client, database = self.other_server("before")
        session = client.login("a-restart")
        device = client.register("d-restart")
        _, first = client.call("/push/poll", {"after": 0, "wait": 0}, token=device["token"])
        # A poll held while the server stops is answered at once, not cut off.
        held = {}
        waiting = threading.Thread(target=lambda: held.update(answer=client.call(
            "/push/poll", {"after": 0, "wait": 3}, token=device["token"])))
        waiting.start()
        time.sleep(0.3)
        server.process.send_signal(15)
        waiting.join(10)
        self.assertEqual(held["answer"][0], 200, held)
        self.assertEqual(held["answer"][1]["notifications"], [])
        server.stop()
        after, client, _ = self.other_server("after", env={"FLETCH_PUSH_KEY": PUSH_KEY}, database=database)
        status, answer = client.post({"app_id": "A", "contents": {"en": "kept"}, "recipients": [device["user_id"]]})
        self.assertEqual(status, 200, answer)
        after.stop()
        again, client, _ = self.other_server("again", database=database)
        self.assertEqual(client.call("/title-data", {}, token=session), (200, {"data": {}}))
        _, polled = client.call("/push/poll", {"after": 0, "wait": 0}, token=device["token"])
        self.assertEqual([n["contents"]["en"] for n in polled["notifications"]], ["kept"])
        self.assertEqual(polled["epoch"], first["epoch"])

    def test_each_device_and_the_title_have_a_rate_limit(self):
        server, client, _ = self.other_server("limited", ["--device-rate", "0.1", "--device-burst", "3",
                                                          "--title-rate", "4"])
        session = client.login("a-busy")
        answers = [client.call("/title-data", {}, token=session)[0] for _ in range(4)]
        self.assertEqual(answers, [200, 200, 200, 429])
        # Another device is not held back by the first, until the title as a whole is.
        other = [client.call("/login", {"title_id": "T", "custom_id": "a-%d" % i, "create_account": True})[0]
                 for i in range(8)]
        self.assertEqual(other[0], 200)
        self.assertIn(429, other)

    def test_the_operations_command_sets_title_data_finds_accounts_posts_and_reads_mail(self):
        server, client, database = self.other_server("operated", ["--review-mailbox", "reviews@fletch.test"])

        def admin(*words, ok=True):
            where = ["--db", os.path.join(self.dir.name, database + ".sqlite")] if STORE == "sqlite" else []
            env = dict(os.environ, PGDATABASE=database) if STORE == "postgres" else None
            done = subprocess.run([testkit.PYTHON, os.path.join(testkit.HERE, "admin.py"), "--store", STORE]
                                  + where + ["--title-id", "T"] + list(words),
                                  capture_output=True, text=True, env=env, timeout=30)
            self.assertEqual(done.returncode == 0, ok, done.stderr)
            return done.stdout

        admin("title-data", "set", "showads=yes", "NeedRate=yes_3")
        admin("title-data", "set", "NeedRate=")
        session = client.login("a-operated")
        self.assertEqual(client.call("/title-data", {}, token=session), (200, {"data": {"showads": "yes"}}))
        account = json.loads(admin("account", "--custom-id", "a-operated"))
        self.assertEqual(account["player_id"], client.call("/login", {"title_id": "T", "custom_id": "a-operated"})[1]["player_id"])
        admin("account", "--username", "nobody", ok=False)
        client.call("/mail/review", {"title_id": "T", "subject": "Fletch Review : 3", "body": "P\nok"}, token=session)
        mails = [json.loads(line) for line in admin("mail").splitlines()]
        self.assertEqual([(m["subject"], m["body"], m["state"]) for m in mails],
                         [("Fletch Review : 3", "P\nok", "kept")])
        # A push posted beside the server reaches a poll it holds.
        device = client.register("d-operated")
        held = {}
        waiting = threading.Thread(target=lambda: held.update(answer=client.call(
            "/push/poll", {"after": 0, "wait": 3}, token=device["token"])))
        waiting.start()
        posted = json.loads(admin("push", json.dumps({"app_id": "A", "contents": {"en": "from ops"},
                                                      "recipients": [device["user_id"]]})))
        waiting.join(10)
        self.assertEqual([n["id"] for n in held["answer"][1]["notifications"]], [posted["id"]])
        admin("push", '{"app_id": "A", "contents": {}}', ok=False)

    def test_logs_hold_no_session_token_password_or_mail_body(self):
        body = "a body only the mailbox may read 7c1e"
        server, client, _ = self.other_server(
            "logged", ["--review-mailbox", "reviews@fletch.test"],
            env={"FLETCH_PUSH_KEY": PUSH_KEY, "FLETCH_SMTP_PASSWORD": "pw-0d5f"})
        session = client.login("a-logged")
        device = client.register("d-logged")
        client.call("/mail/review", {"title_id": "T", "subject": "Fletch Review : 1", "body": body}, token=session)
        client.call("/push/poll", {"after": 0, "wait": 0}, token=device["token"])
        client.call("/title-data", {}, token="not-a-session-" + session)
        server.stop()
        log = server.log_text()
        self.assertIn("POST /mail/review 200", log)
        for secret in (session, device["token"], PUSH_KEY, "pw-0d5f", body):
            self.assertNotIn(secret, log)

    def test_stalled_clients_do_not_hold_up_others(self):
        # One client connects and never starts TLS; another holds a long-poll open.
        idle = socket.create_connection(("127.0.0.1", self.port))
        _, device = self.call("/push/register", {"app_id": "A", "device_id": "d"})
        conn = self.client.connection(10)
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


class TidyTest(unittest.TestCase):
    def test_tidying_drops_only_confirmed_notifications_and_old_sessions(self):
        import asyncio
        import store as backend_store

        async def run(path):
            dsn = None
            if STORE == "postgres":
                testkit.create_database("tidy")
                dsn = "postgresql://%s@%s:%s/tidy" % (os.environ["PGUSER"], os.environ["PGHOST"], os.environ["PGPORT"])
            db = await backend_store.open_db(STORE, path, dsn)
            try:
                s = backend_store.Store(db)
                await s.migrate()
                _, _, old_session = await s.login("T", "a-tidy", True)
                device = await s.register_device("A", "d-tidy")
                user = device["user_id"]
                confirmed, _, _ = await s.post("A", {"contents": {"en": "seen"}}, [user], 0)
                _, cursor, _ = await s.poll_once("A", user, 0, time.time())
                await s.poll_once("A", user, cursor, time.time())
                waiting, _, _ = await s.post("A", {"contents": {"en": "waiting"}}, [user], time.time() + 3600,
                                             external_id="later")
                await s.tidy(time.time() + 7200, session_max_age=3600)
                self.assertIsNone(await s.session_player(old_session, 10 ** 9))
                # The waiting one is still queued and still known by its name.
                again, _, _ = await s.post("A", {"contents": {"en": "x"}}, [user], 0, external_id="later")
                self.assertEqual(again, waiting)
                async with db.tx() as c:
                    left = await c.fetch("SELECT id FROM push_notifications ORDER BY id")
                self.assertEqual(["n%d" % r[0] for r in left], [waiting])
                self.assertNotEqual(confirmed, waiting)
            finally:
                await db.close()

        with tempfile.TemporaryDirectory() as d:
            asyncio.run(run(os.path.join(d, "tidy.sqlite")))

@unittest.skipUnless(STORE == "sqlite", "the first development server kept only SQLite files")
class OldFileTest(unittest.TestCase):
    def test_a_file_of_the_first_development_server_carries_over(self):
        with tempfile.TemporaryDirectory() as d:
            testkit.make_certs(d)
            db = sqlite3.connect(os.path.join(d, "old.sqlite"))
            db.executescript("""
                CREATE TABLE accounts(player_id TEXT PRIMARY KEY NOT NULL, title_id TEXT NOT NULL,
                  custom_id TEXT, username TEXT, created TEXT NOT NULL,
                  UNIQUE(title_id, custom_id), UNIQUE(title_id, username));
                CREATE TABLE user_data(player_id TEXT NOT NULL REFERENCES accounts(player_id),
                  key TEXT NOT NULL, value TEXT NOT NULL,
                  permission TEXT NOT NULL CHECK(permission IN ('public', 'private')),
                  PRIMARY KEY(player_id, key)) WITHOUT ROWID;
                INSERT INTO accounts VALUES('ABCDEF0123456789', 'T', 'a-old', NULL, '2026-12-24T12:00:00Z');
                INSERT INTO user_data VALUES('ABCDEF0123456789', 'Ancestor', 'Arthur', 'public');
            """)
            db.close()
            server = Instance(d, "sqlite", "old", database="old")
            try:
                client = Client(server.port, os.path.join(d, "ca.pem"))
                status, answer = client.call("/login", {"title_id": "T", "custom_id": "a-old"})
                self.assertEqual((status, answer["player_id"], answer["newly_created"]),
                                 (200, "ABCDEF0123456789", False))
                _, data = client.call("/user-data/get", {}, token=answer["session"])
                self.assertEqual(data["data"]["Ancestor"]["value"], "Arthur")
            finally:
                server.stop()


if __name__ == "__main__":
    unittest.main()
