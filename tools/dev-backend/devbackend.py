#!/usr/bin/python3
# Development backend and push service for Fletch: login, title data, account info, user data
# and push notifications over HTTPS on one port, speaking platform/backend/PROTOCOL.md.
import argparse
import json
import os
import signal
import smtplib
import ssl
import sys
import threading
import time
from datetime import datetime, timezone
from email.header import Header
from email.mime.text import MIMEText
from email.utils import formatdate
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from push import PushHub  # noqa: E402
from store import Store  # noqa: E402

MAX_TEXT = 4096
MAX_ID = 128
MAX_KEYS = 100
MAX_TITLE_FILE = 1024 * 1024
MAX_SESSIONS = 10000  # the oldest session goes when a login would pass this
MAX_SUBJECT = 200
MAIL_PER_MINUTE = 10  # the review mailbox is the only recipient; this keeps a flood out of it


class BadRequest(Exception):
    def __init__(self, status, code, message):
        super().__init__(message)
        self.status, self.code, self.message = status, code, message


def need(condition, message, code="bad_request", status=400):
    if not condition:
        raise BadRequest(status, code, message)


def text_field(body, name, limit=MAX_ID, required=True):
    value = body.get(name)
    if value is None and not required:
        return None
    need(isinstance(value, str) and 0 < len(value) <= limit,
         "%s must be text of 1 to %d characters" % (name, limit))
    need(value.isprintable(), "%s holds control characters" % name)
    return value


def key_list(body):
    keys = body.get("keys")
    if keys is None:
        return None
    need(isinstance(keys, list) and len(keys) <= MAX_KEYS, "keys must be a list of at most %d" % MAX_KEYS)
    for key in keys:
        need(isinstance(key, str) and 0 < len(key) <= MAX_ID, "each key must be short text")
    return keys


def parse_send_after(value):
    if value is None:
        return datetime.now(timezone.utc).timestamp()
    need(isinstance(value, str) and len(value) <= 64, "send_after must be an ISO 8601 time")
    try:
        when = datetime.fromisoformat(value.replace("Z", "+00:00"))
    except ValueError:
        raise BadRequest(400, "bad_request", "send_after must be an ISO 8601 time")
    need(when.tzinfo is not None, "send_after needs a time zone (Z for UTC)")
    return when.timestamp()


class MailRelay:
    """Review mails from games that cannot send mail themselves (the browser build). Sender and
    recipient are always the server's own review mailbox: a request names neither."""

    def __init__(self, args):
        self.args = args
        self.lock = threading.Lock()
        self.recent = []  # times of the mails of the last minute
        self.count = 0
        if args.mail_dir:
            os.makedirs(args.mail_dir, exist_ok=True)
            self.count = len([n for n in os.listdir(args.mail_dir) if n.endswith(".json")])

    def mode(self):
        if not self.args.review_mailbox:
            return None
        if self.args.smtp_host:
            return "relay"
        return "store" if self.args.mail_dir else None

    def take_turn(self):
        now = time.monotonic()
        with self.lock:
            self.recent = [t for t in self.recent if now - t < 60]
            need(len(self.recent) < MAIL_PER_MINUTE, "too many mails; try again later", "too_many", 429)
            self.recent.append(now)

    def send(self, subject, body):
        mailbox = self.args.review_mailbox
        if self.mode() == "store":
            with self.lock:
                self.count += 1
                name = "%03d.json" % self.count
            path = os.path.join(self.args.mail_dir, name)
            record = {"from": mailbox, "to": mailbox, "subject": subject, "body": body,
                      "received": datetime.now(timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ")}
            with open(path + ".part", "w", encoding="utf-8") as f:
                json.dump(record, f)
            os.rename(path + ".part", path)
            return {"stored": name}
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
        return {"sent": True}


class Backend:
    def __init__(self, args):
        self.args = args
        self.store = Store(args.db)
        self.push = PushHub()
        self.mail = MailRelay(args)
        self.sessions = {}  # session -> player_id
        self.lock = threading.Lock()
        self.stopping = threading.Event()
        for user in args.user or []:
            self.store.ensure_user(args.title_id, user)

    def title_data(self):
        try:
            with open(self.args.title_data, "rb") as f:
                raw = f.read(MAX_TITLE_FILE + 1)
            need(len(raw) <= MAX_TITLE_FILE, "title data file is larger than 1 MiB", "title_data_broken", 500)
            data = json.loads(raw)
        except (OSError, ValueError, RecursionError) as e:
            raise BadRequest(500, "title_data_broken", "title data file unreadable: %s" % e)
        need(isinstance(data, dict) and all(isinstance(v, str) for v in data.values()),
             "title data file must hold one object of text values", "title_data_broken", 500)
        return data

    def player(self, handler):
        header = handler.headers.get("Authorization", "")
        session = header[7:] if header.startswith("Bearer ") else ""
        with self.lock:
            player_id = self.sessions.get(session)
        need(player_id is not None, "log in first", "not_logged_in", 401)
        return player_id

    # --- backend -------------------------------------------------------------------------
    def login(self, handler, body):
        title = text_field(body, "title_id")
        need(title == self.args.title_id, "unknown title " + title, "unknown_title", 404)
        custom_id = text_field(body, "custom_id")
        create = body.get("create_account", False)
        need(isinstance(create, bool), "create_account must be true or false")
        account, created = self.store.login(title, custom_id, create)
        need(account is not None, "no account for this custom id", "account_not_found", 404)
        session = os.urandom(24).hex()
        with self.lock:
            while len(self.sessions) >= MAX_SESSIONS:
                del self.sessions[next(iter(self.sessions))]
            self.sessions[session] = account["player_id"]
        return {"player_id": account["player_id"], "session": session, "newly_created": created}

    def title_data_call(self, handler, body):
        self.player(handler)
        keys = key_list(body)
        data = self.title_data()
        if keys is not None:
            data = {k: v for k, v in data.items() if k in keys}
        return {"data": data}

    def account_info(self, handler, body):
        self.player(handler)
        username = text_field(body, "username", required=False)
        player_id = text_field(body, "player_id", required=False)
        need((username is None) != (player_id is None), "give exactly one of username and player_id")
        account = self.store.account(self.args.title_id, username=username, player_id=player_id)
        need(account is not None, "no such account", "account_not_found", 404)
        return {"account": account}

    def user_data_get(self, handler, body):
        me = self.player(handler)
        player_id = text_field(body, "player_id", required=False) or me
        need(self.store.account(self.args.title_id, player_id=player_id) is not None,
             "no such account", "account_not_found", 404)
        return {"data": self.store.user_data(player_id, key_list(body), public_only=player_id != me)}

    def user_data_update(self, handler, body):
        me = self.player(handler)
        data = body.get("data")
        need(isinstance(data, dict) and 0 < len(data) <= MAX_KEYS, "data must be an object of 1 to %d keys" % MAX_KEYS)
        for key, value in data.items():
            need(0 < len(key) <= MAX_ID and key.isprintable(), "each key must be short printable text")
            need(isinstance(value, str) and len(value) <= MAX_TEXT, "each value must be text of at most %d characters" % MAX_TEXT)
        permission = body.get("permission", "private")
        need(permission in ("public", "private"), "permission must be public or private")
        self.store.update_user_data(me, data, permission)
        return {}

    # --- push ----------------------------------------------------------------------------
    def push_register(self, handler, body):
        try:
            return self.push.register(text_field(body, "app_id"), text_field(body, "device_id"))
        except ValueError as e:
            raise BadRequest(503, "full", str(e))

    def push_poll(self, handler, body):
        header = handler.headers.get("Authorization", "")
        device = self.push.device_of(header[7:] if header.startswith("Bearer ") else "")
        need(device is not None, "register first", "not_registered", 401)
        after = body.get("after", 0)
        need(isinstance(after, int) and not isinstance(after, bool) and after >= 0, "after must be a whole number")
        wait = body.get("wait", self.args.poll_wait)
        need(isinstance(wait, (int, float)) and not isinstance(wait, bool) and wait >= 0, "wait must be a number of seconds")
        notifications, cursor = self.push.poll(device[0], device[1], after, min(wait, self.args.poll_wait), self.stopping)
        return {"notifications": notifications, "next": cursor, "epoch": self.push.epoch}

    def push_post(self, handler, body):
        app_id = text_field(body, "app_id")
        contents = body.get("contents")
        need(isinstance(contents, dict) and contents, "contents must map languages to text")
        for lang, text in contents.items():
            need(0 < len(lang) <= 16 and isinstance(text, str) and len(text) <= MAX_TEXT,
                 "contents must map short language codes to text")
        headings = body.get("headings", {})
        need(isinstance(headings, dict) and all(isinstance(v, str) and len(v) <= MAX_TEXT for v in headings.values()),
             "headings must map languages to text")
        data = body.get("data")
        need(data is None or isinstance(data, dict), "data must be an object")
        need(data is None or len(json.dumps(data)) <= MAX_TEXT, "data is larger than %d bytes" % MAX_TEXT)
        buttons = body.get("buttons", [])
        need(isinstance(buttons, list) and len(buttons) <= 3, "buttons must be a list of at most 3")
        for button in buttons:
            need(isinstance(button, dict), "each button needs an id and a text")
            text_field(button, "id")
            text_field(button, "text")
        recipients = body.get("recipients")
        need(recipients is None or (isinstance(recipients, list) and 0 < len(recipients) <= MAX_KEYS
                                    and all(isinstance(r, str) for r in recipients)),
             "recipients must be a list of push user ids")
        due = parse_send_after(body.get("send_after"))
        notification = {"contents": contents, "headings": headings, "data": data, "buttons": buttons}
        try:
            nid, count = self.push.post(app_id, notification, recipients, due)
        except ValueError as e:
            raise BadRequest(400, "no_recipients", str(e))
        return {"id": nid, "recipients": count}

    # --- review mail ----------------------------------------------------------------------
    def mail_review(self, handler, body):
        # Only a logged-in game may mail, so a stranger cannot fill the review mailbox.
        self.player(handler)
        title = text_field(body, "title_id")
        need(title == self.args.title_id, "unknown title " + title, "unknown_title", 404)
        need(self.mail.mode() is not None,
             "this server takes no mail (start it with --review-mailbox and --smtp-host or --mail-dir)",
             "mail_off", 503)
        subject = text_field(body, "subject", MAX_SUBJECT)
        text = body.get("body")
        need(isinstance(text, str) and len(text) <= MAX_TEXT, "body must be text of at most %d characters" % MAX_TEXT)
        need(all(c.isprintable() or c in "\n\t" for c in text), "body holds control characters")
        self.mail.take_turn()
        return self.mail.send(subject, text)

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


def make_handler(backend):
    class Handler(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"
        server_version = "fletch-dev-backend"
        timeout = 60  # a client that stops sending mid-request does not hold a thread forever

        def answer(self, status, payload):
            data = json.dumps(payload).encode()
            self.send_response(status)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(data)))
            self.allow_origin()
            self.end_headers()
            self.wfile.write(data)

        def allow_origin(self):
            # The browser build's page lives on another origin; only origins named on the
            # command line may read the answers.
            origin = self.headers.get("Origin")
            if origin and origin in (backend.args.allow_origin or []):
                self.send_header("Access-Control-Allow-Origin", origin)
                self.send_header("Vary", "Origin")
                return True
            return False

        def do_OPTIONS(self):
            self.send_response(204)
            if self.allow_origin():
                self.send_header("Access-Control-Allow-Methods", "POST")
                self.send_header("Access-Control-Allow-Headers", "Content-Type, Authorization")
                self.send_header("Access-Control-Max-Age", "600")
            self.send_header("Content-Length", "0")
            self.end_headers()

        def fail(self, status, code, message):
            self.answer(status, {"error": {"code": code, "message": message}})

        def do_GET(self):
            self.fail(405, "method_not_allowed", "every call is a POST")

        def do_POST(self):
            route = Backend.ROUTES.get(self.path)
            length = self.headers.get("Content-Length", "")
            if not length.isdigit():
                self.close_connection = True
                return self.fail(411, "length_required", "send a Content-Length")
            if int(length) > backend.args.max_body:
                # The body is never read, so the connection cannot be reused.
                self.close_connection = True
                return self.fail(413, "too_large", "request larger than %d bytes" % backend.args.max_body)
            raw = self.rfile.read(int(length))
            if route is None:
                return self.fail(404, "not_found", "no such call " + self.path[:100])
            try:
                try:
                    body = json.loads(raw)
                except (ValueError, RecursionError):
                    raise BadRequest(400, "bad_json", "request is not valid JSON")
                need(isinstance(body, dict), "request must be a JSON object")
                self.answer(200, route(backend, self, body))
            except BadRequest as e:
                self.fail(e.status, e.code, e.message)
            except Exception as e:  # a bug here must still give the game an answer
                sys.stderr.write("dev-backend: %s failed: %r\n" % (self.path, e))
                self.fail(500, "internal", "the development server failed; see its log")

        def log_message(self, fmt, *args):
            # Paths and statuses only: headers (sessions, tokens) and bodies are never logged.
            sys.stderr.write("dev-backend: %s\n" % (fmt % args))

    return Handler


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=8443, help="0 picks a free port")
    parser.add_argument("--cert", required=True, help="server certificate (PEM)")
    parser.add_argument("--key", required=True, help="server private key (PEM)")
    parser.add_argument("--title-id", required=True, help="the one title this server serves")
    parser.add_argument("--title-data", required=True, help="JSON file: one object of text values")
    parser.add_argument("--db", required=True, help="SQLite file for accounts and user data")
    parser.add_argument("--user", action="append", help="make sure an account with this user name exists")
    parser.add_argument("--poll-wait", type=float, default=25.0, help="longest push long-poll, seconds")
    parser.add_argument("--max-body", type=int, default=64 * 1024, help="largest request body, bytes")
    parser.add_argument("--allow-origin", action="append",
                        help="a web origin (e.g. http://127.0.0.1:8080) whose pages may call this server")
    parser.add_argument("--review-mailbox", help="sender and recipient of every review mail")
    parser.add_argument("--mail-dir", help="keep review mails here, one JSON file each (no --smtp-host)")
    parser.add_argument("--smtp-host", help="relay review mails to this submission server (STARTTLS)")
    parser.add_argument("--smtp-port", type=int, default=587)
    parser.add_argument("--smtp-user", help="the mailbox account (default: the review mailbox)")
    parser.add_argument("--smtp-ca", help="a CA file the mail server's certificate must chain to")
    args = parser.parse_args()

    if args.host not in ("127.0.0.1", "::1", "localhost"):
        # Anyone who can reach it may post pushes and log in as any custom id.
        sys.stderr.write("dev-backend: warning: serving on %s, not only this machine\n" % args.host)
    backend = Backend(args)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.minimum_version = ssl.TLSVersion.TLSv1_2
    context.load_cert_chain(args.cert, args.key)
    server = ThreadingHTTPServer((args.host, args.port), make_handler(backend))
    server.daemon_threads = True
    # The handshake runs in the connection's own thread: an idle client cannot block accept().
    server.socket = context.wrap_socket(server.socket, server_side=True, do_handshake_on_connect=False)

    def stop(*_):
        backend.stopping.set()
        threading.Thread(target=server.shutdown, daemon=True).start()

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    print("dev-backend listening on https://%s:%d" % (args.host, server.server_address[1]), flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
