#!/usr/bin/python3
# Three instances on one PostgreSQL database behind the sample front (run under pg_virtualenv):
# a push posted to one instance reaches a device polling another, a stopping instance hands its
# polls back without losing what is queued, and the instances outlive a database restart.
import os
import subprocess
import tempfile
import threading
import time
import unittest

import testkit
from testkit import Client, Instance, PUSH_KEY

HERE = os.path.dirname(os.path.abspath(__file__))


class ClusterTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        d = cls.dir.name
        testkit.make_certs(d)
        cls.ca = os.path.join(d, "ca.pem")
        cls.instances = [cls.start_instance(i) for i in range(3)]
        with open(os.path.join(d, "front.pem"), "w") as out:
            for part in ("server.pem", "server.key"):
                with open(os.path.join(d, part)) as f:
                    out.write(f.read())
        cls.front_port = testkit.free_port()
        env = dict(os.environ, FLETCH_FRONT_BIND="127.0.0.1:%d" % cls.front_port,
                   FLETCH_FRONT_CERT=os.path.join(d, "front.pem"),
                   **{"FLETCH_INSTANCE_%d" % (i + 1): "127.0.0.1:%d" % s.port for i, s in enumerate(cls.instances)})
        cls.front_log = open(os.path.join(d, "front.log"), "w")
        cls.front = subprocess.Popen(["haproxy", "-db", "-f", os.path.join(HERE, "haproxy.cfg")],
                                     env=env, stdout=cls.front_log, stderr=subprocess.STDOUT)
        cls.via_front = Client(cls.front_port, cls.ca)
        if not testkit.wait_until(lambda: cls.answers(cls.via_front), 10):
            with open(cls.front_log.name) as f:
                raise AssertionError("the front never answered: " + f.read()[-3000:])

    @classmethod
    def start_instance(cls, i, port=0):
        return Instance(cls.dir.name, "postgres", "instance%d" % (i + 1),
                        ["--poll-wait", "5", "--drain", "2.5"], tls=False,
                        env={"FLETCH_PUSH_KEY": PUSH_KEY}, port=port)

    @staticmethod
    def answers(client):
        try:
            return client.call("/push/register", {"app_id": "probe", "device_id": "probe"})[0] == 200
        except OSError:
            return False

    @classmethod
    def tearDownClass(cls):
        cls.front.terminate()
        cls.front.wait(10)
        cls.front_log.close()
        for server in cls.instances:
            server.stop()
        cls.dir.cleanup()

    def direct(self, i):
        return Client(self.instances[i].port, host="127.0.0.1")

    def hold_poll(self, client, token, after=0, wait=5):
        """A poll running in the background; join() it and read .answer."""
        held = threading.Thread(daemon=True, target=lambda: setattr(held, "answer", client.call(
            "/push/poll", {"after": after, "wait": wait}, token=token)))
        held.started = time.monotonic()
        held.start()
        return held

    def test_a_push_posted_to_one_instance_reaches_a_device_polling_another(self):
        device = self.direct(1).register("d-across")
        for poller, poster in ((self.direct(2), self.direct(0)), (self.via_front, self.via_front)):
            with self.subTest(through="front" if poller is self.via_front else "instances"):
                _, before = poller.call("/push/poll", {"after": 0, "wait": 0}, token=device["token"])
                held = self.hold_poll(poller, device["token"], before["next"])
                time.sleep(0.3)
                status, posted = poster.post({"app_id": "A", "contents": {"en": "across"},
                                              "recipients": [device["user_id"]]})
                self.assertEqual(status, 200, posted)
                held.join(10)
                self.assertLess(time.monotonic() - held.started, 2.5, "woken by the post, not by the wait")
                self.assertEqual([n["id"] for n in held.answer[1]["notifications"]], [posted["id"]])
                poller.call("/push/poll", {"after": held.answer[1]["next"], "wait": 0}, token=device["token"])
        # The front logs each call, but no header: the token is in none of its lines.
        with open(self.front_log.name) as f:
            front_log = f.read()
        self.assertIn("/push/poll", front_log)
        self.assertNotIn(device["token"], front_log)

    def test_a_stopping_instance_hands_its_polls_back_and_loses_nothing(self):
        devices = [self.via_front.register("d-drain-%d" % i) for i in range(12)]
        cursors = {d["user_id"]: 0 for d in devices}
        got = {d["user_id"]: [] for d in devices}
        stop = threading.Event()
        errors = []

        def device_loop(device):
            while not stop.is_set():
                try:
                    status, answer = self.via_front.call(
                        "/push/poll", {"after": cursors[device["user_id"]], "wait": 5}, token=device["token"])
                except OSError as e:
                    errors.append(type(e).__name__)
                    time.sleep(0.2)
                    continue
                if status != 200:
                    errors.append(status)
                    time.sleep(0.2)
                    continue
                for n in answer["notifications"]:
                    if n["id"] not in got[device["user_id"]]:
                        got[device["user_id"]].append(n["id"])
                cursors[device["user_id"]] = answer["next"]

        loops = [threading.Thread(target=device_loop, args=(d,), daemon=True) for d in devices]
        for loop in loops:
            loop.start()
        time.sleep(0.5)
        leaving = self.instances[1]
        leaving.process.send_signal(15)
        posted = []
        for i in range(6):
            # Posted while the instance drains and after it has gone: each reaches every device.
            status, answer = self.via_front.post({"app_id": "A", "contents": {"en": "drain %d" % i},
                                                  "recipients": [d["user_id"] for d in devices]})
            self.assertEqual(status, 200, answer)
            posted.append(answer["id"])
            time.sleep(0.5)
        self.assertEqual(leaving.process.wait(15), 0)
        leaving.stop()
        self.assertTrue(testkit.wait_until(lambda: all(got[u] == posted for u in got), 10), got)
        stop.set()
        self.assertEqual(errors, [])
        self.instances[1] = self.start_instance(1, leaving.port)
        self.assertTrue(testkit.wait_until(lambda: self.answers(self.direct(1)), 10))

    def test_the_instances_recover_when_the_database_restarts(self):
        device = self.via_front.register("d-restart")
        cluster = ["pg_ctlcluster", os.environ.get("PGVERSION", "15"), "regress"]
        subprocess.run(cluster + ["stop", "-m", "fast"], check=True, capture_output=True)
        # Stop can return while the old server's pid file is still there; start would refuse.
        self.assertTrue(testkit.wait_until(
            lambda: subprocess.run(cluster + ["status"], capture_output=True).returncode == 3, 10))
        subprocess.run(cluster + ["start"], check=True, capture_output=True)
        # Every instance answers again, and its listener wakes a poll when a push is posted.
        for i in range(3):
            self.assertTrue(testkit.wait_until(lambda: self.answers(self.direct(i)), 20),
                            self.instances[i].log_text()[-2000:])
        time.sleep(1.5)  # the listeners find the database again at their next check
        for i in range(3):
            _, before = self.direct(i).call("/push/poll", {"after": 0, "wait": 0}, token=device["token"])
            held = self.hold_poll(self.direct(i), device["token"], before["next"])
            time.sleep(0.3)
            status, posted = self.direct((i + 1) % 3).post({"app_id": "A", "contents": {"en": "back"},
                                                            "recipients": [device["user_id"]]})
            self.assertEqual(status, 200, posted)
            held.join(10)
            self.assertLess(time.monotonic() - held.started, 2.5)
            self.assertEqual([n["id"] for n in held.answer[1]["notifications"]], [posted["id"]])
            self.direct(i).call("/push/poll", {"after": held.answer[1]["next"], "wait": 0}, token=device["token"])

    def test_killing_an_instance_mid_run_loses_and_doubles_nothing(self):
        # The load tool on a few hundred devices, with instances and a front of its own.
        done = subprocess.run([testkit.PYTHON, os.path.join(HERE, "loadtest.py"), "--instances", "3",
                               "--devices", "300", "--kill", "--poll-wait", "5", "--settle", "30"],
                              capture_output=True, text=True, timeout=150)
        self.assertEqual(done.returncode, 0, done.stdout[-3000:] + done.stderr[-3000:])
        self.assertIn("killed instance2", done.stdout)
        self.assertIn("load: 0 lost, 0 doubled", done.stdout)


if __name__ == "__main__":
    unittest.main()
