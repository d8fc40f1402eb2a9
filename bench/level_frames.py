# Frame times of the forest and city levels as a player's machine runs them: the release game in
# a real window under Xvfb (or offscreen), Mesa's software renderer on two pinned cores, each
# level played by its pointer script, at the quality levels asked for. Prints a Markdown table of
# the `--stats` medians (all frames, and apart: aiming, a page up, play), 99th percentiles,
# start-up times and peak memory, with the load average.
import argparse
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

# The kinds of frame `--stats` times apart.
KINDS = ("aiming", "page", "play")
ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))


def parse_args():
    p = argparse.ArgumentParser(description=__doc__)
    p.add_argument("--fletch", default=os.path.join(ROOT, "build/release/bin/fletch"))
    p.add_argument("--levels", default="1-13,c1-c8",
                   help="forest levels by number, city levels with a c: e.g. 1-13,c1-c8 or 1,7,c5")
    p.add_argument("--quality", nargs="+", default=["auto", "fastest"],
                   help="graphics.quality values, or graphics keys as 'msaaSamples=2 renderScale=0.75'")
    p.add_argument("--frames", type=int, default=600)
    p.add_argument("--cores", type=int, default=2, help="pinned cores, and LP_NUM_THREADS")
    p.add_argument("--window", choices=["xvfb", "offscreen"], default="xvfb")
    p.add_argument("--rounds", type=int, default=1,
                   help="runs of each level and quality, alternating; the table shows their medians")
    return p.parse_args()


def level_list(text):
    """(world, number) pairs: world 1 the forest, 2 the city ("c3", "c1-c8")."""
    out = []
    for part in text.split(","):
        world = 2 if part.startswith("c") else 1
        part = part.replace("c", "")
        if "-" in part:
            a, b = part.split("-")
            out += [(world, n) for n in range(int(a), int(b) + 1)]
        elif part:
            out.append((world, int(part)))
    return out


def level_name(level):
    return ("city %d" if level[0] == 2 else "forest %d") % level[1]


def pinned_cores(count):
    # The last cores the process may use: on a shared machine other jobs tend to start low.
    cores = sorted(os.sched_getaffinity(0))
    return cores[-count:]


class Xvfb:
    def __init__(self):
        read, write = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x720x24", "-nolisten", "tcp"],
            pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as f:
            self.display = ":" + f.readline().strip()

    def close(self):
        self.proc.terminate()
        self.proc.wait()


def run(args, env, level, quality, data_dir):
    world, number = level
    cmd = ["taskset", "-c", ",".join(map(str, pinned_cores(args.cores))), args.fletch,
           "--scene", "level%d" % world, "--level", str(number), "--frames", str(args.frames),
           "--stats", "--data-dir", data_dir]
    script = os.path.join(ROOT, "tests/levels/scripts/%s%d.json"
                          % ("city" if world == 2 else "level", number))
    if os.path.exists(script):
        cmd += ["--script", script]
    if quality != "auto":
        if "=" in quality:
            pairs = [kv.split("=", 1) for kv in quality.split()]
            graphics = {k: json.loads(v) for k, v in pairs}
        else:
            graphics = {"quality": quality}
        settings = os.path.join(data_dir, "quality.json")
        with open(settings, "w") as f:
            json.dump({"graphics": graphics}, f)
        cmd += ["--settings", settings]
    done = subprocess.run(cmd, env=env, capture_output=True, text=True, timeout=600)
    out = done.stdout + done.stderr
    row = {"level": level, "quality": quality}
    m = re.search(r"^\s+level\d\s+(\d+)\s+([\d.]+)\s+([\d.]+)", out, re.M)
    if m:
        row["median"], row["p99"] = float(m.group(2)), float(m.group(3))
    for kind in KINDS:
        m = re.search(r"^\s+level\d %s\s+(\d+)\s+([\d.]+)\s+([\d.]+)" % kind, out, re.M)
        if m:
            row[kind] = float(m.group(2))
    m = re.search(r"start to first frame: (\d+) ms", out)
    row["first"] = int(m.group(1)) if m else None
    m = re.search(r"peak memory: ([\d.]+) MB", out)
    row["memory"] = float(m.group(1)) if m else None
    m = re.search(r"anti-aliasing (.*), render scale ([\d.]+)", out)
    row["setting"] = "%s, scale %s" % (m.group(1), m.group(2)) if m else "?"
    return row


def figure(value, form="%.2f"):
    return "?" if value is None else form % value


def combined(runs):
    # The median run's figures, and the highest peak: memory is a limit, not an average.
    row = dict(runs[0])
    for key in ("median", "p99", "first") + KINDS:
        values = [r[key] for r in runs if r.get(key) is not None]
        if values:
            row[key] = statistics.median(values)
    peaks = [r["memory"] for r in runs if r.get("memory") is not None]
    row["memory"] = max(peaks) if peaks else None
    return row


def main():
    args = parse_args()
    data_dir = tempfile.mkdtemp(prefix="fletch-frames-")
    env = dict(os.environ, LP_NUM_THREADS=str(args.cores), SDL_AUDIODRIVER="dummy")
    xvfb = None
    if args.window == "xvfb":
        xvfb = Xvfb()
        env["DISPLAY"] = xvfb.display
        env.pop("SDL_VIDEODRIVER", None)
    else:
        env["SDL_VIDEODRIVER"] = "offscreen"
    rows = []
    try:
        load_before = os.getloadavg()[0]
        # Each level's qualities back to back: on a shared machine the load drifts, and a ratio
        # of neighbouring runs means more than one of runs minutes apart.
        for level in level_list(args.levels):
            runs = {quality: [] for quality in args.quality}
            for _ in range(args.rounds):
                for quality in args.quality:
                    runs[quality].append(run(args, env, level, quality, data_dir))
                    print("%-9s %-8s %s" % (level_name(level), quality, runs[quality][-1]),
                          file=sys.stderr)
            rows += [combined(runs[quality]) for quality in args.quality]
        load_after = os.getloadavg()[0]
    finally:
        if xvfb:
            xvfb.close()
        shutil.rmtree(data_dir, ignore_errors=True)

    print("%s, %d pinned cores (LP_NUM_THREADS=%d), %d frames per level, %d round(s), "
          "load average %.1f -> %.1f"
          % ("Xvfb window 1280x720" if xvfb else "offscreen 1280x720", args.cores, args.cores,
             args.frames, args.rounds, load_before, load_after))
    print()
    print("| level | quality | median ms | aiming | page up | play | p99 ms | start to first frame ms "
          "| peak MB | vs %s |" % args.quality[0])
    print("|---|---|---|---|---|---|---|---|---|---|")
    base = {}
    for r in rows:
        if r["quality"] == args.quality[0]:
            base[r["level"]] = r.get("median")
        b = base.get(r["level"])
        ratio = "%.2fx" % (r["median"] / b) if b and "median" in r else "?"
        print("| %s | %s (%s) | %s | %s | %s | %s | %s | %s | %s | %s |" % (
            level_name(r["level"]), r["quality"], r["setting"], figure(r.get("median")),
            figure(r.get("aiming")), figure(r.get("page")), figure(r.get("play")),
            figure(r.get("p99")), figure(r["first"], "%.0f"), figure(r["memory"], "%.1f"), ratio))
    for quality in args.quality:
        for key in ("median",) + KINDS:
            values = [(r[key], level_name(r["level"])) for r in rows
                      if r["quality"] == quality and key in r]
            if values:
                print("%s%s, %s: slowest %.2f ms (%s), fastest %.2f ms (%s)"
                      % ("\n" if key == "median" else "", quality, key, max(values)[0],
                         max(values)[1], min(values)[0], min(values)[1]))
        peaks = [r["memory"] for r in rows if r["quality"] == quality and r.get("memory")]
        if peaks:
            print("%s: peak memory %.1f-%.1f MB" % (quality, min(peaks), max(peaks)))


if __name__ == "__main__":
    main()
