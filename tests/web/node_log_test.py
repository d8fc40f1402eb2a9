# The browser build's headless mode, run by node on the real file system, plays a level script
# and must print exactly the log the native binary prints for the same level, script and seed.
import os
import subprocess
import sys
import tempfile

native, node_build, source = sys.argv[1:4]
if not os.access(native, os.X_OK):
    sys.exit("native fletch not found at %s: build the debug preset first" % native)

# The browser build has no simulated ad networks; the native build's answer on the game's clock
# in a headless run, so their reports are left out of the comparison.
AD_REPORTS = ("[info] HandleRewardBasedVideo", "[info] ----- Reward video",
              "[info] HandleInterstitial")


def comparable(log):
    return "".join(line for line in log.splitlines(True) if not line.startswith(AD_REPORTS))


# Level 1 wins with its first arrow, 5 has moving targets, 13 is the busiest forest level.
LEVELS = [1, 5, 13]
failed = 0
for level in LEVELS:
    script = os.path.join(source, "tests/levels/scripts/level%d.json" % level)
    args = ["--headless", "--level", str(level), "--script", script, "--frames", "1500", "--seed", "3"]
    outputs = []
    for command in ([native], ["node", "--no-experimental-fetch", node_build]):
        with tempfile.TemporaryDirectory() as data:
            run = subprocess.run(command + args + ["--data-dir", data], capture_output=True,
                                 text=True, timeout=300, env={**os.environ, "SDL_AUDIODRIVER": "dummy"})
            outputs.append((run.returncode, run.stdout, run.stderr))
    (nrc, nout, nerr), (wrc, wout, werr) = outputs
    same = nrc == wrc == 0 and comparable(nout) == comparable(wout) and "opened scene" in nout
    print("level %d: %s (%d log lines)" % (level, "same log" if same else "DIFFERENT", nout.count("\n")))
    if not same:
        failed += 1
        print("native (exit %d):\n%s%s\nnode (exit %d):\n%s%s" % (nrc, nout, nerr, wrc, wout, werr))
sys.exit(1 if failed else 0)
