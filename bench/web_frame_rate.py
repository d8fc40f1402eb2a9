# Frame rate of the browser build in headless Chromium (WebGL 2 on SwiftShader, 1280x720) on
# forest level 1 at each quality level, plus the sizes of what the page downloads (raw and
# gzipped). Run by `make bench-web` after `make web`; it prints a report and asserts nothing.
# `web_frame_rate.py SITE [QUALITY...]`: the levels to compare (default: auto and all four), or
# graphics settings of their own as 'renderScale=0.5 msaaSamples=0'.
import gzip
import json
import os
import re
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
import cdp  # noqa: E402
from web_settings import settings_hook  # noqa: E402

site = sys.argv[1] if len(sys.argv) > 1 else "build/web"
qualities = sys.argv[2:] or ["auto", "fastest", "low", "medium", "high"]
for name in ("fletch.wasm", "fletch.data", "fletch.js"):
    raw = open(os.path.join(site, name), "rb").read()
    print("%-12s %6.2f MB, %5.2f MB gzipped" % (name, len(raw) / 1e6, len(gzip.compress(raw, 9)) / 1e6))
print("load average %.1f" % os.getloadavg()[0])

server = cdp.SiteServer(site)
try:
    for quality in qualities:
        browser = cdp.Browser(tempfile.mkdtemp(prefix="fletch-bench-"))
        try:
            browser.call("Emulation.setDeviceMetricsOverride", width=1280, height=720,
                         deviceScaleFactor=1, mobile=False)
            if "=" in quality:  # graphics keys of their own: 'renderScale=0.5 msaaSamples=0'
                graphics = {k: json.loads(v) for k, v in (kv.split("=", 1) for kv in quality.split())}
                browser.call("Page.addScriptToEvaluateOnNewDocument",
                             source=settings_hook({"graphics": graphics}))
                browser.navigate(server.url("index.html?level=1"))
            else:
                browser.navigate(server.url("index.html?level=1&quality=" + quality))
            if not browser.wait_console('opened scene "level1"', 90):
                sys.exit("the level did not open")
            setup = next((line for line in browser.console if "graphics: renderer" in line), "")
            m = re.search(r"anti-aliasing (.*), render scale ([\d.]+)", setup)
            browser.frames(60)
            rates = []
            for run in range(3):
                start = time.time()
                browser.frames(180)
                rates.append(180 / (time.time() - start))
            print("level 1, quality %-8s (%s): %s frames per second" % (
                quality, "%s, scale %s" % m.groups() if m else "?",
                ", ".join("%.1f" % r for r in rates)))
            if quality == qualities[0] and setup:
                print("  " + setup.strip())
        finally:
            browser.close()
finally:
    server.close()
