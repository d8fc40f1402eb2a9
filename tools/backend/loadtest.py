#!/usr/bin/python3
"""Load and fault run on this machine: backend instances on one PostgreSQL database behind the
sample front (tools/backend/haproxy.cfg), and thousands of simulated devices that log in, read
the title data, register for push and hold a long-poll; then one push is posted to each device.

Run it under a throwaway cluster:
  tools/backend/with-postgres /usr/bin/python3 tools/backend/loadtest.py --instances 3 --devices 5000 [--kill]

It reports throughput, p50/p99 latency per call, errors, and the notifications lost (posted,
never received) and doubled (shown twice to a device; a repeat of an id it already holds is
dropped, as the game does, and counted as redelivered). With --kill one instance is killed
(SIGKILL) halfway through the pushes; its devices reconnect through the front to the others.
"""
import argparse
import asyncio
import json
import os
import random
import resource
import signal
import ssl
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import aiohttp  # noqa: E402

import testkit  # noqa: E402
from testkit import Instance, PUSH_KEY, TITLE  # noqa: E402


class Figures:
    def __init__(self):
        self.latency = {}  # call -> [seconds]
        self.errors = {}  # call -> {status or error name: count}
        self.calls = 0

    def took(self, call, seconds):
        self.latency.setdefault(call, []).append(seconds)
        self.calls += 1

    def failed(self, call, why):
        errors = self.errors.setdefault(call, {})
        errors[why] = errors.get(why, 0) + 1

    @staticmethod
    def quantile(values, q):
        ordered = sorted(values)
        return ordered[min(len(ordered) - 1, int(q * len(ordered)))] if ordered else 0.0


class Device:
    def __init__(self, number):
        self.custom_id = "aload%06d" % number
        self.device_id = "load%06d" % number
        self.user_id = None
        self.token = None
        self.cursor = 0
        self.epoch = None
        self.seen = set()  # ids shown in this epoch
        self.shown = {}  # id -> times shown to the player
        self.received_at = {}
        self.redelivered = 0
        self.polling = asyncio.Event()


class Run:
    def __init__(self, args, base_url, ssl_context):
        self.args, self.base, self.ssl = args, base_url, ssl_context
        self.figures = Figures()
        self.stop = asyncio.Event()

    async def call(self, session, name, path, body, token=None, timeout=30):
        headers = {"Authorization": "Bearer " + token} if token else {}
        started = time.monotonic()
        try:
            async with session.post(self.base + path, json=body, headers=headers, ssl=self.ssl,
                                    timeout=aiohttp.ClientTimeout(total=timeout)) as response:
                payload = await response.json(content_type=None)
                if response.status != 200:
                    self.figures.failed(name, response.status)
                    return None
        except (aiohttp.ClientError, asyncio.TimeoutError, ValueError) as e:
            self.figures.failed(name, type(e).__name__)
            return None
        self.figures.took(name, time.monotonic() - started)
        return payload

    async def device_life(self, session, device):
        # Each step is tried again after a failure, as the game does after a moment.
        async def step(name, path, body, token=None):
            while not self.stop.is_set():
                answer = await self.call(session, name, path, body, token)
                if answer is not None:
                    return answer
                await asyncio.sleep(0.5 + random.random())
            return None

        login = await step("login", "/login", {"title_id": TITLE, "custom_id": device.custom_id,
                                               "create_account": True})
        if login is None:
            return
        await step("title-data", "/title-data", {}, login["session"])
        registered = await step("push/register", "/push/register", {"app_id": "load", "device_id": device.device_id})
        if registered is None:
            return
        device.user_id, device.token = registered["user_id"], registered["token"]
        while not self.stop.is_set():
            poll = asyncio.ensure_future(self.call(
                session, "push/poll", "/push/poll", {"after": device.cursor, "wait": self.args.poll_wait},
                device.token, timeout=self.args.poll_wait + 15))
            await asyncio.sleep(0)
            device.polling.set()
            answer = await poll
            if answer is None:
                await asyncio.sleep(0.5 + random.random())
                continue
            if answer.get("epoch") != device.epoch:
                device.epoch, device.seen = answer.get("epoch"), set()
            now = time.monotonic()
            for note in answer["notifications"]:
                if note["id"] in device.seen:
                    device.redelivered += 1
                    continue
                device.seen.add(note["id"])
                device.shown[note["id"]] = device.shown.get(note["id"], 0) + 1
                device.received_at.setdefault(note["id"], now)
            device.cursor = answer["next"]


async def run_load(args, base_url, ssl_context, instances):
    run = Run(args, base_url, ssl_context)
    devices = [Device(i) for i in range(args.devices)]
    connector = aiohttp.TCPConnector(limit=0, ttl_dns_cache=300)
    async with aiohttp.ClientSession(connector=connector) as session:
        started = time.monotonic()
        lives = []
        for i, device in enumerate(devices):
            lives.append(asyncio.create_task(run.device_life(session, device)))
            if i % args.ramp_batch == args.ramp_batch - 1:
                await asyncio.sleep(0.05)
        deadline = time.monotonic() + 180
        for device in devices:
            await asyncio.wait_for(device.polling.wait(), max(1, deadline - time.monotonic()))
        setup_seconds = time.monotonic() - started
        setup_calls = run.figures.calls
        print("load: %d devices logged in, read title data, registered and poll (%.1f s)"
              % (len(devices), setup_seconds), flush=True)

        # One push to each device, posted through the front by a few operators at once.
        posted = {}  # id -> (device, posted at)
        queue = asyncio.Queue()
        for device in devices:
            queue.put_nowait(device)
        killed = []

        async def poster():
            while not queue.empty():
                device = queue.get_nowait()
                if args.kill and not killed and len(posted) >= len(devices) // 2:
                    killed.append(instances[1])
                    instances[1].process.send_signal(signal.SIGKILL)
                    print("load: killed %s after %d pushes" % (instances[1].name, len(posted)), flush=True)
                # Named, so a post whose answer was lost can be posted again without doubling.
                body = {"app_id": "load", "contents": {"en": "load"}, "recipients": [device.user_id],
                        "external_id": "load-" + device.device_id}
                at = time.monotonic()
                for _ in range(20):
                    answer = await run.call(session, "push/notifications", "/push/notifications", body, PUSH_KEY)
                    if answer is not None:
                        posted[answer["id"]] = (device, at)
                        break
                    await asyncio.sleep(0.5)

        push_started = time.monotonic()
        await asyncio.gather(*(poster() for _ in range(args.posters)))
        push_seconds = time.monotonic() - push_started

        def missing():
            return [nid for nid, (device, _) in posted.items() if nid not in device.received_at]

        wait_until = time.monotonic() + args.settle
        while missing() and time.monotonic() < wait_until:
            await asyncio.sleep(0.25)
        delivered_seconds = time.monotonic() - push_started
        run.stop.set()
        for life in lives:
            life.cancel()
        await asyncio.gather(*lives, return_exceptions=True)

    delivery = [device.received_at[nid] - at for nid, (device, at) in posted.items() if nid in device.received_at]
    lost = len(missing())
    # Shown twice: one id shown twice, or a second notification for one post.
    doubled = sum(1 for d in devices for count in d.shown.values() if count > 1)
    doubled += sum(1 for d in devices for nid in d.shown if nid not in posted)
    redelivered = sum(d.redelivered for d in devices)
    figures = run.figures
    report = {
        "instances": args.instances, "devices": args.devices, "killed": bool(args.kill),
        "setup_seconds": round(setup_seconds, 2),
        "setup_calls_per_second": round(setup_calls / setup_seconds, 1),
        "pushes_posted": len(posted), "push_seconds": round(push_seconds, 2),
        "pushes_per_second": round(len(posted) / push_seconds, 1) if push_seconds else 0,
        "all_delivered_seconds": round(delivered_seconds, 2),
        "latency_ms": {call: {"p50": round(1000 * figures.quantile(v, 0.5), 1),
                              "p99": round(1000 * figures.quantile(v, 0.99), 1), "n": len(v)}
                       for call, v in sorted(figures.latency.items()) if call != "push/poll"},
        "delivery_ms": {"p50": round(1000 * figures.quantile(delivery, 0.5), 1),
                        "p99": round(1000 * figures.quantile(delivery, 0.99), 1)},
        "errors": figures.errors,
        "lost": lost, "doubled": doubled, "redelivered": redelivered,
    }
    return report


def start_front(folder, instances):
    with open(os.path.join(folder, "front.pem"), "w") as out:
        for part in ("server.pem", "server.key"):
            with open(os.path.join(folder, part)) as f:
                out.write(f.read())
    port = testkit.free_port()
    addresses = [s.port for s in instances]
    addresses += [addresses[-1]] * (3 - len(addresses))  # the sample names three; one may repeat
    env = dict(os.environ, FLETCH_FRONT_BIND="127.0.0.1:%d" % port,
               FLETCH_FRONT_CERT=os.path.join(folder, "front.pem"),
               **{"FLETCH_INSTANCE_%d" % (i + 1): "127.0.0.1:%d" % p for i, p in enumerate(addresses)})
    log = open(os.path.join(folder, "front.log"), "w")
    front = subprocess.Popen(["haproxy", "-db", "-f", os.path.join(HERE, "haproxy.cfg")], env=env,
                             stdout=log, stderr=subprocess.STDOUT)
    return front, port, log


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--instances", type=int, choices=(1, 2, 3), default=3)
    parser.add_argument("--devices", type=int, default=5000)
    parser.add_argument("--kill", action="store_true", help="kill one instance halfway through the pushes")
    parser.add_argument("--posters", type=int, default=32, help="pushes posted at once")
    parser.add_argument("--poll-wait", type=float, default=20)
    parser.add_argument("--ramp-batch", type=int, default=100, help="devices started every 50 ms")
    parser.add_argument("--settle", type=float, default=60, help="longest wait for the last deliveries")
    parser.add_argument("--json", help="also write the figures to this file")
    args = parser.parse_args()
    if args.kill and args.instances < 2:
        parser.error("--kill needs at least 2 instances")
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))

    with tempfile.TemporaryDirectory() as folder:
        testkit.make_certs(folder)
        instances = [Instance(folder, "postgres", "instance%d" % (i + 1),
                              ["--poll-wait", str(args.poll_wait), "--title-rate", "20000", "--pool", "10"],
                              tls=False, env={"FLETCH_PUSH_KEY": PUSH_KEY}) for i in range(args.instances)]
        front, port, front_log = start_front(folder, instances)
        try:
            time.sleep(1.0)
            context = ssl.create_default_context(cafile=os.path.join(folder, "ca.pem"))
            report = asyncio.run(run_load(args, "https://localhost:%d" % port, context, instances))
        finally:
            front.terminate()
            front.wait(10)
            front_log.close()
            failures = {}
            for server in instances:
                server.stop()
                for line in server.log_text().splitlines():
                    if " failed: " in line:
                        failures[line.split(": ", 1)[1]] = failures.get(line.split(": ", 1)[1], 0) + 1
            report["server_failures"] = failures
    text = json.dumps(report, indent=2)
    print(text)
    print("load: %d lost, %d doubled" % (report["lost"], report["doubled"]))
    if args.json:
        with open(args.json, "w") as f:
            f.write(text + "\n")
    return 0 if report["lost"] == 0 and report["doubled"] == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
