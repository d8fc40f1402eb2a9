# The browser build in headless Chromium (WebGL 2 on SwiftShader), served from 127.0.0.1:
# the level opens, the screenshot has the sky and the ground where the native game draws them,
# a press, drag and release looses an arrow that wins level 1, and the progress it stores
# survives a reload and a restart of the browser with the same profile.
import base64
import os
import sqlite3
import subprocess
import sys
import tempfile

import cdp
import pngread

site, native, source = sys.argv[1:4]
WIDTH, HEIGHT = 1280, 720
# Two taps close the help pop-ups; the aim is level 1's script, in page pixels (origin top-left).
TAP = (640, HEIGHT - 300)
PRESS = (633.97, HEIGHT - 368.0)
DRAG_TO = (646.03, HEIGHT - 272.0)
HOLD_FRAMES = 13
# Boxes clear of the HUD, the clouds, the archer and the trees.
SKY_BOX = (40, 90, 360, 190)
GROUND_BOX = (80, 560, 420, 690)

failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what)
    if not ok:
        failures.append(what)


def level_opened(browser, what):
    opened = browser.wait_console('opened scene "level1"', 90)
    check(opened, what)
    if not opened:
        print("\n".join(browser.console))
    return opened


def open_level(browser, server):
    browser.call("Emulation.setDeviceMetricsOverride", width=WIDTH, height=HEIGHT,
                 deviceScaleFactor=1, mobile=False)
    browser.navigate(server.url("index.html?level=1"))


def close_help(browser):
    # The game runs on the clock, not on frame counts, and a browser's frame rate varies with
    # load: each pop-up gets a second to finish its motion before the next tap.
    settle(browser)
    for _ in range(2):
        browser.mouse("mousePressed", *TAP)
        browser.frames(1)
        browser.mouse("mouseReleased", *TAP)
        settle(browser)


def settle(browser):
    browser.pump(1.0)
    browser.frames(5)


def shoot(browser):
    browser.mouse("mousePressed", *PRESS)
    browser.frames(1)
    browser.mouse("mouseMoved", *DRAG_TO)
    browser.frames(HOLD_FRAMES)
    browser.mouse("mouseReleased", *DRAG_TO)
    won = browser.wait_console("remainingArrows=", 20)
    fired = won or any("Target missed" in line for line in browser.console)
    check(fired, "a press, drag and release looses an arrow (the log says so)")
    check(won, "the arrow wins level 1")


def stored(browser):
    """The progress store as the page's file system holds it, or {} when it has none."""
    data = browser.evaluate(
        "(() => { try { const b = FS.readFile('/save/fletch/prefs.db'); let s = '';"
        " for (let i = 0; i < b.length; i += 8192) s += String.fromCharCode.apply(null, b.subarray(i, i + 8192));"
        " return btoa(s); } catch (e) { return ''; } })()")
    if not data:
        return {}
    with tempfile.TemporaryDirectory() as d:
        path = os.path.join(d, "prefs.db")
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))
        with sqlite3.connect(path) as db:
            return {k: (i if i is not None else s) for k, i, s in db.execute("SELECT key, ival, sval FROM kv")}


def wait_saved(browser, key, value):
    """Waits until the store holds key=value and the copy to IndexedDB has finished."""
    for _ in range(100):
        if stored(browser).get(key) == value and browser.evaluate("Module.fletchStorage.idle()"):
            return True
        browser.pump(0.2)
    return False


def native_screenshot(path):
    script = os.path.join(tempfile.mkdtemp(), "taps.json")
    with open(script, "w") as f:
        f.write('[{"frame": 5, "action": "tap", "at": [640, 300]},'
                ' {"frame": 25, "action": "tap", "at": [640, 300]}]')
    with tempfile.TemporaryDirectory() as data:
        subprocess.run([native, "--level", "1", "--script", script, "--frames", "60",
                        "--screenshot", path, "--data-dir", data], check=True, capture_output=True,
                       env={**os.environ, "SDL_VIDEODRIVER": "offscreen", "SDL_AUDIODRIVER": "dummy"},
                       timeout=120)


def close_to(a, b, tolerance):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


server = cdp.SiteServer(site)
profile = tempfile.mkdtemp(prefix="fletch-chromium-")
browser = cdp.Browser(profile)
try:
    open_level(browser, server)
    if level_opened(browser, "the console shows the level opened"):
        close_help(browser)
        shot = pngread.read_png(browser.screenshot())
        check(shot[0] == WIDTH and shot[1] == HEIGHT, "the canvas fills the %dx%d window" % (WIDTH, HEIGHT))
        with tempfile.TemporaryDirectory() as d:
            native_shot = os.path.join(d, "native.png")
            native_screenshot(native_shot)
            reference = pngread.read_png(open(native_shot, "rb").read())
        sky, ground = pngread.mean_colour(shot, *SKY_BOX), pngread.mean_colour(shot, *GROUND_BOX)
        print("     sky %s, ground %s" % (tuple(round(c) for c in sky), tuple(round(c) for c in ground)))
        check(sky[2] > sky[0] + 40 and sky[2] > sky[1], "the sky is blue at the top")
        check(ground[1] > ground[0] + 30 and ground[1] > ground[2] + 30, "the ground is green at the bottom")
        check(close_to(sky, pngread.mean_colour(reference, *SKY_BOX), 12) and
              close_to(ground, pngread.mean_colour(reference, *GROUND_BOX), 12),
              "sky and ground have the colours the native game draws there")
        shoot(browser)
    check(wait_saved(browser, "lvlsUnlocked", 2), "the win is stored (level 2 unlocked)")
    coins = stored(browser).get("coins") or 0

    browser.reload()
    if level_opened(browser, "the reloaded page opens the level"):
        check(stored(browser).get("lvlsUnlocked") == 2, "progress survives a reload")
        close_help(browser)
        shoot(browser)
        check(coins > 0 and wait_saved(browser, "coins", 2 * coins),
              "the game reads the stored coins after the reload and adds the second win's")

    browser.close()
    browser = cdp.Browser(profile)
    open_level(browser, server)
    if level_opened(browser, "the level opens after a browser restart"):
        after = stored(browser)
        check(after.get("lvlsUnlocked") == 2 and coins > 0 and after.get("coins") == 2 * coins,
              "progress survives a browser restart with the same profile")
    errors = [l for l in browser.console if l.startswith("[error]") or l.startswith("[exception]")]
    check(not errors, "no errors on the console" + (": " + "; ".join(errors) if errors else ""))
finally:
    browser.close()
    server.close()
print("%d checks failed" % len(failures) if failures else "all checks passed")
sys.exit(1 if failures else 0)
