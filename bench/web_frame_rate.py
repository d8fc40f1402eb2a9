# Frame rate of the browser build in headless Chromium (WebGL 2 on SwiftShader, 1280x720) on
# forest level 1 at each quality level, plus the sizes of what the page downloads (raw and
# gzipped). Run by `make bench-web` after `make web`; it prints a report and asserts nothing.
# `web_frame_rate.py SITE [QUALITY...]`: the levels to compare (default: auto and all four), or
# graphics settings of their own as 'renderScale=0.5 msaaSamples=0'.
#
# Each quality is measured in the three kinds of frame a player sees: the level's first help
# page up, play once both help pages are closed, and aiming (the bow held drawn). For each it
# prints the game's own frames per second (the page's loop skips an animation frame when less
# than 1/60 s is owed, so the browser's rate can differ), the browser's animation frames per
# second, and how long the game's own work took per frame (WebGL draws in the browser's GPU
# process after that, so a rate far below 1000 / that time is the browser's drawing).
import gzip
import json
import os
import re
import shutil
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
import cdp  # noqa: E402
from web_settings import settings_hook  # noqa: E402

WIDTH, HEIGHT = 1280, 720
# Level 1's help pages close with a tap; its script's aim, in page pixels (origin top-left).
TAP = (640, HEIGHT - 300)
PRESS = (633.97, HEIGHT - 368.0)
DRAG_TO = (646.03, HEIGHT - 272.0)
RUNS, FRAMES = 3, 150

site = sys.argv[1] if len(sys.argv) > 1 else "build/web"
qualities = sys.argv[2:] or ["auto", "fastest", "low", "medium", "high"]
for name in ("fletch.wasm", "fletch.data", "fletch.js"):
    raw = open(os.path.join(site, name), "rb").read()
    print("%-12s %6.2f MB, %5.2f MB gzipped" % (name, len(raw) / 1e6, len(gzip.compress(raw, 9)) / 1e6))
print("load average %.1f" % os.getloadavg()[0])


def launcher_for_our_cores():
    """SwiftShader starts a drawing thread per CPU the machine has online, not per CPU this
    process may use: pinned to two cores of a big machine it runs a dozen threads there, which
    win it a larger share of the two cores than a two-core player's browser gets (two fifths
    more frames in play). As root, the browser is run where the list of online CPUs is as long as ours."""
    ours = len(os.sched_getaffinity(0))
    if ours >= (os.cpu_count() or ours):
        return (), "as many as the machine has"
    if os.geteuid() != 0 or not shutil.which("unshare"):
        return (), "%d, the machine's (as root it would be %d, the cores we may use)" % (os.cpu_count(), ours)
    online = os.path.join(tempfile.mkdtemp(prefix="fletch-bench-cpus-"), "online")
    with open(online, "w") as f:
        f.write("0-%d\n" % (ours - 1) if ours > 1 else "0\n")
    return ("unshare", "--mount", "sh", "-c",
            'mount --bind "$0" /sys/devices/system/cpu/online && exec "$@"', online), "%d, the cores we may use" % ours


def game_frames(browser):
    return browser.evaluate("Module.fletchFrames ? [Module.fletchFrames.count, Module.fletchFrames.busyMs] : [0, 0]")


def measure(browser, what):
    game, page, busy = [], [], []
    for _ in range(RUNS):
        count0, ms0 = game_frames(browser)
        start = time.time()
        browser.frames(FRAMES)
        seconds = time.time() - start
        count1, ms1 = game_frames(browser)
        game.append((count1 - count0) / seconds)
        page.append(FRAMES / seconds)
        busy.append((ms1 - ms0) / max(1, count1 - count0))
    print("  %-8s %s game frames per second (median %.1f); the page's %s; the game's own work %.1f ms a frame" % (
        what + ":", ", ".join("%.1f" % r for r in game), statistics.median(game),
        ", ".join("%.1f" % r for r in page), statistics.median(busy)))


def tap(browser, at):
    browser.mouse("mousePressed", *at)
    browser.frames(1)
    browser.mouse("mouseReleased", *at)


def settle(browser):
    # The game runs on the clock: each page gets a second to finish its motion.
    browser.pump(1.0)
    browser.frames(5)


launcher, threads = launcher_for_our_cores()
print("SwiftShader's drawing threads: " + threads)
server = cdp.SiteServer(site)
try:
    for quality in qualities:
        browser = cdp.Browser(tempfile.mkdtemp(prefix="fletch-bench-"), launcher)
        try:
            browser.call("Emulation.setDeviceMetricsOverride", width=WIDTH, height=HEIGHT,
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
            print("level 1, quality %s (%s):" % (quality, "%s, scale %s" % m.groups() if m else "?"))
            browser.frames(60)
            measure(browser, "page up")
            for _ in range(2):
                settle(browser)
                tap(browser, TAP)
            settle(browser)
            measure(browser, "play")
            browser.mouse("mousePressed", *PRESS)
            browser.frames(1)
            browser.mouse("mouseMoved", *DRAG_TO)
            browser.frames(30)  # the bow fully drawn
            measure(browser, "aiming")
            browser.mouse("mouseReleased", *DRAG_TO)
            if quality == qualities[0] and setup:
                print("  " + setup.strip())
        finally:
            browser.close()
finally:
    server.close()
