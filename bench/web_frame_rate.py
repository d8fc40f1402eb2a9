# Frame rate of the browser build in headless Chromium (WebGL 2 on SwiftShader, 1280x720) on
# forest level 1, plus the sizes of what the page downloads (raw and gzipped). Run by
# `make bench-web` after `make web`; it prints a report and asserts nothing.
import gzip
import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
import cdp  # noqa: E402

site = sys.argv[1] if len(sys.argv) > 1 else "build/web"
for name in ("fletch.wasm", "fletch.data", "fletch.js"):
    raw = open(os.path.join(site, name), "rb").read()
    print("%-12s %6.2f MB, %5.2f MB gzipped" % (name, len(raw) / 1e6, len(gzip.compress(raw, 9)) / 1e6))

server = cdp.SiteServer(site)
browser = cdp.Browser(tempfile.mkdtemp(prefix="fletch-bench-"))
try:
    browser.call("Emulation.setDeviceMetricsOverride", width=1280, height=720, deviceScaleFactor=1,
                 mobile=False)
    browser.navigate(server.url("index.html?level=1"))
    if not browser.wait_console('opened scene "level1"', 90):
        sys.exit("the level did not open")
    browser.frames(60)
    for run in range(3):
        start = time.time()
        browser.frames(180)
        print("level 1, run %d: %.1f frames per second" % (run + 1, 180 / (time.time() - start)))
finally:
    browser.close()
    server.close()
