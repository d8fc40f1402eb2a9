#!/usr/bin/python3
"""The Fletch backend and push service (platform/backend/PROTOCOL.md) on one port.

With the embedded store (SQLite, the default) it is one process for development and tests.
With --store postgres any number of instances share one database and can stand behind a front
such as tools/backend/haproxy.cfg; a poll may land on any of them.
"""
import argparse
import asyncio
import hmac
import json
import os
import signal
import smtplib
import ssl
import sys
import time
from email.header import Header
from email.mime.text import MIMEText
from email.utils import formatdate

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
try:
    from aiohttp import web  # noqa: E402
except ImportError:
    sys.exit("backend: needs Debian's python3-aiohttp (scripts/install-deps), run by /usr/bin/python3")

import checks  # noqa: E402
from checks import BadRequest, need, text_field  # noqa: E402
from store import Store, Unavailable, database_url, open_db, utc_text  # noqa: E402

MAX_TITLE_FILE = 1024 * 1024
MAIL_PER_MINUTE = 10  # the review mailbox is the only recipient; this keeps a flood out of it
SESSION_MAX_AGE = 30 * 24 * 3600


class Waiters:
    """The long-polls this instance holds, by device, so a post can wake them at once."""

    def __init__(self):
        self._by_app = {}  # app_id -> {user_id: set of events}

    def add(self, app_id, user_id):
        event = asyncio.Event()
        self._by_app.setdefault(app_id, {}).setdefault(user_id, set()).add(event)
        return event

    def remove(self, app_id, user_id, event):
        users = self._by_app.get(app_id, {})
        events = users.get(user_id)
        if events is not None:
            events.discard(event)
            if not events:
                del users[user_id]
        if not users:
            self._by_app.pop(app_id, None)

    def wake(self, app_id, users):
        held = self._by_app.get(app_id, {})
        for user in (list(held) if users is None else users):
            for event in held.get(user, ()):
                event.set()

    def wake_all(self):
        for held in self._by_app.values():
            for events in held.values():
                for event in events:
                    event.set()

    def count(self):
        return sum(len(e) for held in self._by_app.values() for e in held.values())


class RateLimit:
    """Token buckets by key (a title, a device): `rate` calls a second, bursts up to `burst`.
    Each instance counts its own calls; behind a front, divide by the number of instances."""

    def __init__(self, rate, burst, max_keys=200000):
        self.rate, self.burst, self.max_keys = rate, burst, max_keys
        self._buckets = {}

    def take(self, key):
        if self.rate <= 0:
            return True
        now = time.monotonic()
        tokens, last = self._buckets.get(key, (self.burst, now))
        tokens = min(self.burst, tokens + (now - last) * self.rate)
        if tokens < 1:
            self._buckets[key] = (tokens, now)
            return False
        if len(self._buckets) >= self.max_keys and key not in self._buckets:
            # Full buckets say nothing: forget them before anyone who is being held back.
            full = [k for k, (t, l) in self._buckets.items() if t + (now - l) * self.rate >= self.burst]
            for k in full:
                del self._buckets[k]
            if len(self._buckets) >= self.max_keys:
                self._buckets.clear()
        self._buckets[key] = (tokens - 1, now)
        return True


class MailRelay:
    """Review mails from games that cannot send mail themselves (the browser build). Sender and
    recipient are always the server's own review mailbox: a request names neither. Every mail
    is kept in the store's mail queue; a mail server, when named, gets it too."""

    def __init__(self, args, store):
        self.args, self.store = args, store
        if args.mail_dir:
            os.makedirs(args.mail_dir, exist_ok=True)

    def mode(self):
        if not self.args.review_mailbox:
            return None
        return "relay" if self.args.smtp_host else "store"

    def _write_file(self, mail_id, record):
        number = mail_id
        while True:
            # A name already in the folder (from an earlier database) is never written over.
            name = "%03d.json" % number
            path = os.path.join(self.args.mail_dir, name)
            try:
                os.close(os.open(path, os.O_CREAT | os.O_EXCL | os.O_WRONLY, 0o600))
                break
            except FileExistsError:
                number += 1
        with open(path + ".part", "w", encoding="utf-8") as f:
            json.dump(record, f)
        os.replace(path + ".part", path)
        return name

    def _smtp(self, subject, body):
        mailbox = self.args.review_mailbox
        # Base64 keeps the body byte for byte: no line is rewrapped and no line end added.
        message = MIMEText(body, "plain", "utf-8")
        message["From"] = message["To"] = mailbox
        message["Subject"] = Header(subject, "utf-8")
        message["Date"] = formatdate(usegmt=True)
        # STARTTLS is required and the server's certificate checked (a private CA by --smtp-ca).
        context = ssl.create_default_context(cafile=self.args.smtp_ca or None)
        password = os.environ.get("FLETCH_SMTP_PASSWORD", "")
        try:
            with smtplib.SMTP(self.args.smtp_host, self.args.smtp_port, timeout=30) as smtp:
                smtp.starttls(context=context)
                smtp.login(self.args.smtp_user or mailbox, password)
                smtp.send_message(message)
        except (OSError, smtplib.SMTPException) as e:
            text = str(e).replace(password, "***") if password else str(e)
            raise BadRequest(502, "mail_failed", "the mail server refused or could not be reached: " + text[:300])

    async def send(self, title_id, subject, body):
        need(await self.store.mails_in_last_minute(title_id) < MAIL_PER_MINUTE,
             "too many mails; try again later", "too_many", 429)
        mode = self.mode()
        mail_id = await self.store.queue_mail(title_id, subject, body, "sending" if mode == "relay" else "kept")
        if mode == "store":
            name = "mail-%d" % mail_id
            if self.args.mail_dir:
                mailbox = self.args.review_mailbox
                record = {"from": mailbox, "to": mailbox, "subject": subject, "body": body,
                          "received": utc_text()}
                name = await asyncio.get_running_loop().run_in_executor(None, self._write_file, mail_id, record)
                await self.store.mark_mail(mail_id, "kept", name)
            return {"stored": name}
        try:
            await asyncio.get_running_loop().run_in_executor(None, self._smtp, subject, body)
        except BadRequest:
            await self.store.mark_mail(mail_id, "failed")
            raise
        await self.store.mark_mail(mail_id, "sent")
        return {"sent": True}


def bearer(request):
    header = request.headers.get("Authorization", "")
    return header[7:] if header.startswith("Bearer ") else ""


class Backend:
    def __init__(self, args, store, name):
        self.args, self.store, self.name = args, store, name
        self.waiters = Waiters()
        self.mail = MailRelay(args, store)
        self.draining = asyncio.Event()  # held polls answer at once
        self.leaving = False  # health checks fail, so the front sends nothing new
        # One SQLite process cannot hear posts made by the operations command in another
        # process: its held polls look again every few seconds.
        self.recheck = 2.0 if args.store == "sqlite" else None
        self.title_rate = RateLimit(args.title_rate, args.title_rate * 2)
        self.device_rate = RateLimit(args.device_rate, args.device_burst)
        self.push_key = os.environ.get("FLETCH_PUSH_KEY", "")

    def limit(self, device_key):
        need(self.title_rate.take(self.args.title_id), "this title is busy; try again shortly", "too_many", 429)
        if device_key:
            need(self.device_rate.take(device_key), "too many calls from this device; slow down", "too_many", 429)

    async def title_data(self):
        if not self.args.title_data:
            return await self.store.title_data(self.args.title_id)
        try:
            with open(self.args.title_data, "rb") as f:
                raw = f.read(MAX_TITLE_FILE + 1)
            need(len(raw) <= MAX_TITLE_FILE, "title data file is larger than 1 MiB", "title_data_broken", 500)
            data = json.loads(raw)
        except (OSError, ValueError, RecursionError) as e:
            raise BadRequest(500, "title_data_broken", "title data file unreadable: %s" % type(e).__name__)
        need(isinstance(data, dict) and all(isinstance(v, str) for v in data.values()),
             "title data file must hold one object of text values", "title_data_broken", 500)
        return data

    async def player(self, request):
        session = bearer(request)
        player_id = await self.store.session_player(session, SESSION_MAX_AGE) if session else None
        need(player_id is not None, "log in first", "not_logged_in", 401)
        self.limit("p:" + player_id)
        return player_id

    # --- backend -------------------------------------------------------------------------
    async def login(self, request, body):
        title = text_field(body, "title_id")
        need(title == self.args.title_id, "unknown title " + title, "unknown_title", 404)
        custom_id = text_field(body, "custom_id")
        self.limit("c:" + custom_id)
        create = body.get("create_account", False)
        need(isinstance(create, bool), "create_account must be true or false")
        account, created, session = await self.store.login(title, custom_id, create)
        need(account is not None, "no account for this custom id", "account_not_found", 404)
        return {"player_id": account["player_id"], "session": session, "newly_created": created}

    async def title_data_call(self, request, body):
        await self.player(request)
        keys = checks.key_list(body)
        data = await self.title_data()
        if keys is not None:
            data = {k: v for k, v in data.items() if k in keys}
        return {"data": data}

    async def account_info(self, request, body):
        await self.player(request)
        username = text_field(body, "username", required=False)
        player_id = text_field(body, "player_id", required=False)
        need((username is None) != (player_id is None), "give exactly one of username and player_id")
        account = await self.store.account(self.args.title_id, username=username, player_id=player_id)
        need(account is not None, "no such account", "account_not_found", 404)
        return {"account": account}

    async def user_data_get(self, request, body):
        me = await self.player(request)
        player_id = text_field(body, "player_id", required=False) or me
        need(await self.store.account(self.args.title_id, player_id=player_id) is not None,
             "no such account", "account_not_found", 404)
        keys = checks.key_list(body)
        return {"data": await self.store.user_data(player_id, keys, public_only=player_id != me)}

    async def user_data_update(self, request, body):
        me = await self.player(request)
        data = body.get("data")
        need(isinstance(data, dict) and 0 < len(data) <= checks.MAX_KEYS,
             "data must be an object of 1 to %d keys" % checks.MAX_KEYS)
        for key, value in data.items():
            need(0 < len(key) <= checks.MAX_ID and key.isprintable(), "each key must be short printable text")
            need(isinstance(value, str) and len(value) <= checks.MAX_TEXT,
                 "each value must be text of at most %d characters" % checks.MAX_TEXT)
        permission = body.get("permission", "private")
        need(permission in ("public", "private"), "permission must be public or private")
        await self.store.update_user_data(me, data, permission)
        return {}

    # --- push ----------------------------------------------------------------------------
    async def push_register(self, request, body):
        app_id, device_id = text_field(body, "app_id"), text_field(body, "device_id")
        self.limit("d:" + app_id + "/" + device_id)
        return await self.store.register_device(app_id, device_id)

    async def push_poll(self, request, body):
        token = bearer(request)
        device = await self.store.device_of(token) if token else None
        need(device is not None, "register first", "not_registered", 401)
        app_id, user_id = device
        self.limit("u:" + app_id + "/" + user_id)
        after = checks.whole_number(body, "after", 0)
        wait = body.get("wait", self.args.poll_wait)
        need(isinstance(wait, (int, float)) and not isinstance(wait, bool) and wait >= 0,
             "wait must be a number of seconds")
        deadline = time.monotonic() + min(wait, self.args.poll_wait)
        while True:
            # Listening starts before looking, so a post in between still wakes this poll.
            event = self.waiters.add(app_id, user_id)
            try:
                notes, cursor, next_due = await self.store.poll_once(app_id, user_id, after, time.time())
                left = deadline - time.monotonic()
                if notes or left <= 0 or self.draining.is_set():
                    # A draining instance answers at once; the client polls again, elsewhere.
                    return {"notifications": notes, "next": cursor, "epoch": self.store.epoch}
                if next_due is not None:
                    left = min(left, max(0.0, next_due - time.time()) + 0.01)
                if self.recheck:
                    left = min(left, self.recheck)
                try:
                    await asyncio.wait_for(event.wait(), left)
                except asyncio.TimeoutError:
                    pass
            finally:
                self.waiters.remove(app_id, user_id, event)

    async def push_post(self, request, body):
        if self.push_key:
            need(hmac.compare_digest(bearer(request).encode(), self.push_key.encode()),
                 "posting a push needs the operator's key", "not_allowed", 403)
        elif self.args.store != "sqlite":
            raise BadRequest(403, "not_allowed", "set FLETCH_PUSH_KEY to post pushes over HTTP")
        app_id, notification, recipients, due, external_id = checks.notification(body, time.time())
        self.limit(None)
        try:
            nid, count, wake = await self.store.post(app_id, notification, recipients, due, external_id)
        except LookupError as e:
            raise BadRequest(400, "no_recipients", str(e))
        except OverflowError as e:
            raise BadRequest(429, "too_many", str(e))
        if self.args.store == "sqlite":
            self.waiters.wake(app_id, recipients)
        return {"id": nid, "recipients": count}

    def on_notify(self, payload):
        try:
            wake = json.loads(payload)
            self.waiters.wake(wake["app"], wake["users"])
        except (ValueError, KeyError, TypeError):
            self.waiters.wake_all()

    # --- review mail ----------------------------------------------------------------------
    async def mail_review(self, request, body):
        # Only a logged-in game may mail, so a stranger cannot fill the review mailbox.
        await self.player(request)
        title = text_field(body, "title_id")
        need(title == self.args.title_id, "unknown title " + title, "unknown_title", 404)
        need(self.mail.mode() is not None,
             "this server takes no mail (start it with --review-mailbox)", "mail_off", 503)
        subject = text_field(body, "subject", checks.MAX_SUBJECT)
        text = body.get("body")
        need(isinstance(text, str) and len(text) <= checks.MAX_TEXT,
             "body must be text of at most %d characters" % checks.MAX_TEXT)
        need(all(c.isprintable() or c in "\n\t" for c in text), "body holds control characters")
        return await self.mail.send(title, subject, text)

    ROUTES = {
        "/login": login,
        "/title-data": title_data_call,
        "/account-info": account_info,
        "/user-data/get": user_data_get,
        "/user-data/update": user_data_update,
        "/push/register": push_register,
        "/push/poll": push_poll,
        "/push/notifications": push_post,
        "/mail/review": mail_review,
    }


def make_app(backend, log):
    args = backend.args

    def answer(request, status, payload, close=False):
        response = web.json_response(payload, status=status)
        origin = request.headers.get("Origin")
        # The browser build's page lives on another origin; only origins named on the
        # command line may read the answers.
        if origin and origin in (args.allow_origin or []):
            response.headers["Access-Control-Allow-Origin"] = origin
            response.headers["Vary"] = "Origin"
        if close or backend.draining.is_set():
            response.force_close()
        return response

    def fail(request, status, code, message, close=False):
        return answer(request, status, {"error": {"code": code, "message": message}}, close)

    async def handle(request):
        started = time.monotonic()
        response = await dispatch(request)
        if request.path == "/health" and response.status == 200:
            return response  # the front asks every second; only a failing answer is news
        # Paths and statuses only: headers (sessions, tokens) and bodies are never logged.
        log("%s %s %d %.0fms" % (request.method, request.path[:100], response.status,
                                 (time.monotonic() - started) * 1000))
        return response

    async def dispatch(request):
        if request.method == "OPTIONS":
            response = web.Response(status=204)
            origin = request.headers.get("Origin")
            if origin and origin in (args.allow_origin or []):
                response.headers.update({
                    "Access-Control-Allow-Origin": origin, "Vary": "Origin",
                    "Access-Control-Allow-Methods": "POST",
                    "Access-Control-Allow-Headers": "Content-Type, Authorization",
                    "Access-Control-Max-Age": "600"})
            return response
        if request.method == "GET" and request.path == "/health":
            return await health(request)
        if request.method != "POST":
            return fail(request, 405, "method_not_allowed", "every call is a POST")
        length = request.headers.get("Content-Length", "")
        if not length.isdigit():
            return fail(request, 411, "length_required", "send a Content-Length", close=True)
        if int(length) > args.max_body:
            # The body is never read, so the connection cannot be reused.
            return fail(request, 413, "too_large", "request larger than %d bytes" % args.max_body, close=True)
        raw = await request.read()
        route = Backend.ROUTES.get(request.path)
        if route is None:
            return fail(request, 404, "not_found", "no such call " + request.path[:100])
        try:
            try:
                body = json.loads(raw)
            except (ValueError, RecursionError):
                raise BadRequest(400, "bad_json", "request is not valid JSON")
            need(isinstance(body, dict), "request must be a JSON object")
            return answer(request, 200, await route(backend, request, body))
        except BadRequest as e:
            return fail(request, e.status, e.code, e.message)
        except Unavailable:
            return fail(request, 503, "unavailable", "the backend's database is unreachable; try again")
        except asyncio.CancelledError:
            raise
        except Exception as e:  # a bug here must still give the game an answer
            # The type only: a message may quote a row, and rows hold mail and user data.
            log("%s failed: %s" % (request.path[:100], type(e).__name__))
            return fail(request, 500, "internal", "the server failed; see its log")

    async def health(request):
        if backend.leaving:
            return web.json_response({"ok": False, "why": "stopping"}, status=503)
        try:
            await asyncio.wait_for(backend.store.db.ping(), 3)
        except Exception:
            return web.json_response({"ok": False, "why": "database"}, status=503)
        return web.json_response({"ok": True, "instance": backend.name, "polls": backend.waiters.count()})

    app = web.Application(client_max_size=args.max_body + 1)
    app.router.add_route("*", "/{tail:.*}", handle)
    return app


def parse_args(argv, prog):
    parser = argparse.ArgumentParser(prog=prog, description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=8443, help="0 picks a free port")
    parser.add_argument("--cert", help="server certificate (PEM); without it, plain HTTP for a front")
    parser.add_argument("--key", help="server private key (PEM)")
    parser.add_argument("--title-id", required=True, help="the one title this server serves")
    parser.add_argument("--title-data", help="JSON file of title data, read on every call "
                        "(without it: the store's, set by the operations command)")
    parser.add_argument("--store", choices=("sqlite", "postgres"), default="sqlite",
                        help="sqlite: --db FILE, one process; postgres: FLETCH_DATABASE_URL or PG* variables")
    parser.add_argument("--db", help="SQLite file for the embedded store")
    parser.add_argument("--pool", type=int, default=10, help="PostgreSQL connections of this instance")
    parser.add_argument("--name", default="", help="this instance's name in logs and health answers")
    parser.add_argument("--user", action="append", help="make sure an account with this user name exists")
    parser.add_argument("--poll-wait", type=float, default=25.0, help="longest push long-poll, seconds")
    parser.add_argument("--max-body", type=int, default=64 * 1024, help="largest request body, bytes")
    parser.add_argument("--max-pending", type=int, default=200, help="notifications waiting per device")
    parser.add_argument("--title-rate", type=float, default=5000, help="calls a second for the title (0: no limit)")
    parser.add_argument("--device-rate", type=float, default=5, help="calls a second per device (0: no limit)")
    parser.add_argument("--device-burst", type=float, default=30, help="calls a device may make at once")
    parser.add_argument("--drain", type=float, default=0.0,
                        help="seconds a stopping instance keeps answering before it closes its port")
    parser.add_argument("--grace", type=float, default=10.0, help="seconds calls in flight get to finish")
    parser.add_argument("--allow-origin", action="append",
                        help="a web origin (e.g. http://127.0.0.1:8080) whose pages may call this server")
    parser.add_argument("--review-mailbox", help="sender and recipient of every review mail")
    parser.add_argument("--mail-dir", help="also keep each review mail here as a JSON file")
    parser.add_argument("--smtp-host", help="relay review mails to this submission server (STARTTLS)")
    parser.add_argument("--smtp-port", type=int, default=587)
    parser.add_argument("--smtp-user", help="the mailbox account (default: the review mailbox)")
    parser.add_argument("--smtp-ca", help="a CA file the mail server's certificate must chain to")
    args = parser.parse_args(argv)
    if args.store == "sqlite" and not args.db:
        parser.error("the sqlite store needs --db FILE")
    if bool(args.cert) != bool(args.key):
        parser.error("--cert and --key go together")
    return args


async def serve(args, prog):
    name = args.name or "%s-%d" % (prog, os.getpid())

    def log(text):
        sys.stderr.write("%s: %s\n" % (args.name or prog, text))
        sys.stderr.flush()

    if args.host not in ("127.0.0.1", "::1", "localhost") and args.store == "sqlite":
        # Anyone who can reach it may post pushes and log in as any custom id.
        log("warning: serving on %s, not only this machine" % args.host)
    db = await open_db(args.store, args.db, database_url(), args.pool)
    store = Store(db, args.max_pending)
    version = await store.migrate()
    backend = Backend(args, store, name)
    for user in args.user or []:
        await store.ensure_user(args.title_id, user)
    await db.listen(backend.on_notify, backend.waiters.wake_all)

    context = None
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.minimum_version = ssl.TLSVersion.TLSv1_2
        context.load_cert_chain(args.cert, args.key)
    runner = web.AppRunner(make_app(backend, log), access_log=None, handle_signals=False)
    await runner.setup()
    site = web.TCPSite(runner, args.host, args.port, ssl_context=context, backlog=4096,
                       shutdown_timeout=args.grace)
    await site.start()
    port = site._server.sockets[0].getsockname()[1]

    async def tidy():
        while True:
            await asyncio.sleep(600)
            try:
                await store.tidy(time.time(), SESSION_MAX_AGE)
            except Exception as e:
                log("tidying failed: %s" % type(e).__name__)

    tidying = asyncio.create_task(tidy())
    stop = asyncio.Event()
    loop = asyncio.get_running_loop()
    for sig in (signal.SIGTERM, signal.SIGINT):
        loop.add_signal_handler(sig, stop.set)
    log("schema version %d, %s store, push epoch %s" % (version, args.store, store.epoch))
    print("%s listening on %s://%s:%d" % (prog, "https" if context else "http", args.host, port), flush=True)
    await stop.wait()

    # Stopping: health says no at once, so the front sends nothing new once it has looked;
    # meanwhile calls are served as ever. Then held polls answer (the queue is in the store, so
    # the client's next poll, on any instance, gets what was waiting) and the port closes.
    backend.leaving = True
    if args.drain > 0:
        log("stopping: health checks fail for %.1f s first" % args.drain)
        await asyncio.sleep(args.drain)
    log("stopping: answering %d held polls" % backend.waiters.count())
    backend.draining.set()
    backend.waiters.wake_all()
    tidying.cancel()
    await runner.cleanup()
    await db.close()
    log("stopped")


def main(argv=None, prog="backend"):
    args = parse_args(argv, prog)
    try:
        asyncio.run(serve(args, prog))
    except Unavailable as e:
        sys.stderr.write("%s: %s\n" % (prog, e))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
