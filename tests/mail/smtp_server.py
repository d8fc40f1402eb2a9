#!/usr/bin/python3
# A submission server for the mail tests: STARTTLS and a login required, one user whose
# password comes from the environment, and every accepted message written to a folder.
import argparse
import email
import email.policy
import json
import os
import signal
import socket
import ssl
import threading

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword


class Saver:
    def __init__(self, folder):
        self.folder = folder
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        raw = envelope.original_content
        message = email.message_from_bytes(raw, policy=email.policy.default)
        record = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "header_names": list(message.keys()),
            "from": str(message["From"]),
            "to": str(message["To"]),
            "subject": str(message["Subject"]),
            # Decoded, but with its line ends exactly as sent.
            "body": message.get_payload(decode=True).decode("utf-8"),
            "raw": raw.decode("utf-8", "replace"),
        }
        path = os.path.join(self.folder, "%03d.json" % self.count)
        with open(path + ".part", "w") as f:
            json.dump(record, f)
        os.rename(path + ".part", path)
        return "250 OK"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--no-starttls", action="store_true", help="offer no STARTTLS at all")
    args = parser.parse_args()
    password = os.environ["TEST_SMTP_PASSWORD"].encode()

    def authenticate(server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword) and auth_data.login == args.user.encode()
              and auth_data.password == password)
        return AuthResult(success=ok, handled=False)

    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        port = probe.getsockname()[1]
    context = None
    if not args.no_starttls:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
    controller = Controller(Saver(args.out), hostname="127.0.0.1", port=port,
                            server_hostname="localhost", tls_context=context,
                            require_starttls=context is not None, authenticator=authenticate,
                            auth_required=True, auth_require_tls=context is not None)
    controller.start()
    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    print("smtp-test-server listening on 127.0.0.1:%d" % port, flush=True)
    stop.wait()
    controller.stop()


if __name__ == "__main__":
    main()
