# The browser build's web calls go through the browser's fetch: given a backend on the page's own
# origin, the page logs in and reads the title data from a server this test runs on 127.0.0.1,
# with the session it was given; a refusing backend and an answer over the size cap are logged
# and the game goes on to the intro.
import http.server
import json
import os
import sys
import tempfile
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cdp  # noqa: E402
from web_settings import settings_hook  # noqa: E402

site = sys.argv[1]
failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what)
    if not ok:
        failures.append(what)


class Backend(cdp.SiteServer):
    """The site's files, plus the backend's POST calls answered the way `mode` says."""

    def __init__(self, folder):
        self.mode = "ok"
        self.calls = []
        self.lock = threading.Lock()
        backend = self

        class Handler(cdp._QuietHandler):
            protocol_version = "HTTP/1.1"

            def __init__(self, *args, **kwargs):
                super().__init__(*args, directory=folder, **kwargs)

            def do_POST(self):
                length = min(int(self.headers.get("Content-Length", "0")), 65536)
                try:
                    body = json.loads(self.rfile.read(length) or b"{}")
                except ValueError:
                    body = None
                with backend.lock:
                    backend.calls.append((self.path, self.headers.get("Authorization"), body))
                status, answer = backend.answer(self.path)
                data = answer if isinstance(answer, bytes) else json.dumps(answer).encode()
                self.send_response(status)
                self.send_header("Content-Type", "application/json")
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                self.wfile.write(data)

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.port = self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def answer(self, path):
        if self.mode == "refuse":
            return 503, {"error": {"code": "maintenance", "message": "back soon"}}
        if self.mode == "huge" and path == "/login":
            return 200, b'{"player_id": "' + b"7" * (400 * 1024) + b'", "session": "s"}'
        if path == "/login":
            return 200, {"player_id": "8EB601A8751A84FF", "session": "s3ss10n", "newly_created": True}
        if path == "/title-data":
            return 200, {"data": {"showads": "no", "showexternalad": "no_com.example.bowgame"}}
        return 200, {}


server = Backend(site)
browser = cdp.Browser(tempfile.mkdtemp(prefix="fletch-fetch-"))
try:
    settings = {"backend": {"url": "http://127.0.0.1:%d" % server.port, "titleId": "T35T"}}
    browser.call("Page.addScriptToEvaluateOnNewDocument", source=settings_hook(settings))

    browser.navigate(server.url("index.html"))
    check(browser.wait_console("you made your first successful API call! 8EB601A8751A84FF", 90),
          "the page logs in through fetch and reads the player id from the answer")
    check(browser.wait_console("com.example.bowgame got data: no", 30),
          "it reads the title data next, values and all")
    with server.lock:
        calls = list(server.calls)
    login = next((c for c in calls if c[0] == "/login"), None)
    check(login is not None and login[2].get("title_id") == "T35T" and
          str(login[2].get("custom_id", "")).startswith("a") and login[1] is None,
          "the login carries the title id and the device's custom id as JSON, and no session")
    title = next((c for c in calls if c[0] == "/title-data"), None)
    check(title is not None and title[1] == "Bearer s3ss10n",
          "the title data call carries the session of the login answer")

    for mode, why in (("refuse", "a refusal"), ("huge", "an answer over the size cap")):
        server.mode = mode
        browser.reload()
        failed = browser.wait_console("backend login", 90)
        line = next((l for l in browser.console if "backend login" in l), "")
        check(failed and "successful API call" not in " ".join(browser.console),
              "%s is logged as a failed login: %s" % (why, line.strip()[:160]))
        if mode == "refuse":
            check("back soon" in line, "the server's own reason is in the log line")
        check(browser.wait_console('opened scene "intro"', 60), "after %s the game goes on" % why)
        check(not any("[exception]" in l for l in browser.console), "no exception in the page")
finally:
    browser.close()
    server.close()

if failures:
    sys.exit("%d check(s) failed" % len(failures))
