# The development push service: devices register for a user id and a token, notifications wait
# for their send-after time and are handed to each recipient's long-poll once.
import itertools
import secrets
import threading
import time


class PushHub:
    def __init__(self, max_pending_per_device=200, max_devices=10000):
        self._cond = threading.Condition()
        self._devices = {}  # (app_id, device_id) -> {"user_id", "token"}
        self._by_token = {}  # token -> (app_id, user_id)
        self._users = {}  # (app_id, user_id) -> {"pending": [(due, n)], "handed": [(seq, n)]}
        # Ids and cursors start again at 1 with every process: a new epoch tells the client
        # that ids it remembers from before say nothing about the ones it gets now.
        self.epoch = secrets.token_hex(8)
        self._seq = itertools.count(1)
        self._ids = itertools.count(1)
        self._max_pending = max_pending_per_device
        self._max_devices = max_devices

    def register(self, app_id, device_id):
        with self._cond:
            device = self._devices.get((app_id, device_id))
            if device is None:
                if len(self._devices) >= self._max_devices:
                    raise ValueError("too many registered devices")
                device = {"user_id": secrets.token_hex(8), "token": None}
                self._devices[(app_id, device_id)] = device
                self._users[(app_id, device["user_id"])] = {"pending": [], "handed": []}
            # A new registration replaces the old token, so a leaked one stops working.
            if device["token"] is not None:
                self._by_token.pop(device["token"], None)
            device["token"] = secrets.token_urlsafe(24)
            self._by_token[device["token"]] = (app_id, device["user_id"])
            return {"user_id": device["user_id"], "token": device["token"], "subscribed": True}

    def device_of(self, token):
        with self._cond:
            return self._by_token.get(token)

    def post(self, app_id, notification, recipients, due):
        """Queues one notification; returns (id, number of recipients) or raises ValueError."""
        with self._cond:
            known = [user for (app, user) in self._users if app == app_id]
            if recipients is None:
                targets = known
            else:
                unknown = [r for r in recipients if r not in known]
                if unknown:
                    raise ValueError("unknown recipient " + unknown[0])
                targets = list(dict.fromkeys(recipients))
            if not targets:
                raise ValueError("no registered device of this app")
            for user in targets:
                box = self._users[(app_id, user)]
                if len(box["pending"]) + len(box["handed"]) >= self._max_pending:
                    raise ValueError("too many notifications waiting for " + user)
            nid = "n%d" % next(self._ids)
            stored = dict(notification, id=nid)
            for user in targets:
                self._users[(app_id, user)]["pending"].append((due, stored))
            self._cond.notify_all()
            return nid, len(targets)

    def poll(self, app_id, user_id, after, wait, stopping):
        """Waits up to `wait` seconds for due notifications; returns (notifications, cursor).

        A notification stays handed out until a later poll names a cursor at or past it, so
        one lost answer delivers it again instead of losing it."""
        deadline = time.monotonic() + wait
        with self._cond:
            box = self._users.get((app_id, user_id))
            if box is None:
                return [], after
            box["handed"] = [h for h in box["handed"] if h[0] > after]
            while True:
                now = time.time()
                due = [p for p in box["pending"] if p[0] <= now]
                if due:
                    box["pending"] = [p for p in box["pending"] if p[0] > now]
                    box["handed"] += [(next(self._seq), n) for _, n in sorted(due, key=lambda p: p[0])]
                if box["handed"]:
                    return [n for _, n in box["handed"]], box["handed"][-1][0]
                left = deadline - time.monotonic()
                if left <= 0 or stopping.is_set():
                    return [], after
                self._cond.wait(min([left, 0.5] + [p[0] - now for p in box["pending"]]))
