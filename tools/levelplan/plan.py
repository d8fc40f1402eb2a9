#!/usr/bin/env python3
"""Writes the winning pointer script of every forest and city level
(tests/levels/scripts/level<N>.json and city<N>.json).

Where the targets are comes from the game itself: content/scenes/forest/levels.json and
city/levels.json, run by the level-targets tool (built from this folder), give the camera and
every target's position after each frame, moving ones included. This file only says, level by
level, which targets to shoot and in what order. Move a target in the scene file and run this
again:

    python3 tools/levelplan/plan.py            (all; builds level-targets in build/debug first)
    python3 tools/levelplan/plan.py 7 city3    (forest level 7 and city level 3 only)

The aim is worked out the way the bow works it: the press and the drag move the offset point
half a unit per pixel, the aim point glides a thousandth of the remaining way towards it each
frame the pointer is down, the camera looks at the aim point, and the arrow leaves from the
held arrow (0.218 m left of and 0.263 m below the camera's axis) along the camera's forward
direction. A moving target is met where it will be when the arrow gets there. The aim point
and the offset carry over from shot to shot, as they do in play.
"""
import argparse
import json
import math
import os
import subprocess
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
LEVELS_FILE = os.path.join(ROOT, "content", "scenes", "forest", "levels.json")
CITY_FILE = os.path.join(ROOT, "content", "scenes", "city", "levels.json")
SCRIPTS = os.path.join(ROOT, "tests", "levels", "scripts")
FRAMES = 2400      # how long each level is traced

Q = 0.999          # share of the remaining way the aim keeps each frame
RIGHT, UP, AHEAD = -0.218, -0.263, 1.763   # held arrow in the camera's frame
TIP = 0.44         # the arrow's collider reaches this far ahead of the arrow
FAST = 150.0
FINISH = 60        # frames from contact to the shot being counted
BOX = (40.0, 1240.0, 40.0, 600.0)  # where the pointer may go (clear of the header)
AIM_X = {"left": (-30.0, -10.0), "middle": (-10.0, 10.0), "city": (-10.0, 3.0),
         "world2": (-10.0, 10.0)}
CLEARANCE = 0.35   # how far the arrow's line keeps off an obstacle's box
OPENING = [{"frame": 5, "action": "tap", "at": [640, 300]},
           {"frame": 25, "action": "tap", "at": [640, 300]}]
TURN = 12          # frames: a swaying balloon is met this close to a turn, where it all but stands


def add(a, b): return [a[i] + b[i] for i in range(3)]
def sub(a, b): return [a[i] - b[i] for i in range(3)]
def mul(a, s): return [a[i] * s for i in range(3)]
def dot(a, b): return sum(a[i] * b[i] for i in range(3))
def norm(a):
    n = math.sqrt(dot(a, a))
    return [a[i] / n for i in range(3)]


def frame_of(d):
    right = norm([d[2], 0.0, -d[0]])
    up = [d[1] * right[2] - d[2] * right[1], d[2] * right[0] - d[0] * right[2],
          d[0] * right[1] - d[1] * right[0]]
    return right, up


def arrow_origin(cam, d):
    right, up = frame_of(d)
    return add(add(add(cam, mul(right, RIGHT)), mul(up, UP)), mul(d, AHEAD))


def direction_to(cam, target):
    d = norm(sub(target, cam))
    for _ in range(6):
        right, up = frame_of(d)
        side = add(mul(right, RIGHT), mul(up, UP))
        d = norm(sub(target, add(cam, side)))
    return d


def travel(slow):
    """Distance flown after each frame of flight, frame 1 first."""
    out, s, v = [], 0.0, 20 if slow else FAST
    for _ in range(400):
        if slow and v < 120:
            v += 1 if v <= 49 else 2
        s += v / 60.0
        out.append(s)
    return out


def frames_to(dist, flown):
    for j, s in enumerate(flown, start=1):
        if s + TIP >= dist:
            return j
    raise ValueError("too far")


class Aim:
    def __init__(self, cam, aim_range):
        self.cam = list(cam)
        self.a = [cam[0], cam[1], 10.0]
        self.o = list(self.a)
        self.range = AIM_X[aim_range]

    def look_point(self, d):
        return add(self.cam, mul(d, 10.0 / d[2]))

    def clamp(self, a):
        """The bow keeps its aim point inside the level's range after every glide."""
        return [min(max(a[0], self.range[0]), self.range[1]), min(max(a[1], 2.0), 12.0), a[2]]

    def inside(self, a):
        return self.range[0] <= a[0] <= self.range[1] and 2.0 <= a[1] <= 12.0

    def drag_for(self, press, release, want):
        """Offset that brings the aim to `want` on the frame before the release."""
        a_f = self.clamp(add(self.a, mul(sub(self.o, self.a), 1.0 - Q)))
        n = release - 1 - press
        qn = Q ** n
        o1 = [(want[i] - a_f[i] * qn) / (1.0 - qn) for i in range(2)] + [self.o[2]]
        return o1, [2.0 * (o1[0] - self.o[0]), 2.0 * (o1[1] - self.o[1])]

    def glide(self, press, release, o1):
        a = self.clamp(add(self.a, mul(sub(self.o, self.a), 1.0 - Q)))
        for _ in range(release - 1 - press):
            a = self.clamp(add(a, mul(sub(o1, a), 1.0 - Q)))
        self.a, self.o = a, o1
        return a


def fits(delta):
    return abs(delta[0]) <= BOX[1] - BOX[0] and abs(delta[1]) <= BOX[3] - BOX[2]


def place(delta):
    cx = (BOX[0] + BOX[1]) / 2.0 - delta[0] / 2.0
    cy = (BOX[2] + BOX[3]) / 2.0 - delta[1] / 2.0
    return [round(cx, 2), round(cy, 2)], [round(cx + delta[0], 2), round(cy + delta[1], 2)]


def crosses(p, q, box):
    """Whether the segment p-q passes through the box [min..., max...], grown by CLEARANCE."""
    lo, hi = [v - CLEARANCE for v in box[:3]], [v + CLEARANCE for v in box[3:]]
    t0, t1 = 0.0, 1.0
    for i in range(3):
        d = q[i] - p[i]
        if abs(d) < 1e-9:
            if not lo[i] <= p[i] <= hi[i]:
                return False
            continue
        a, b = (lo[i] - p[i]) / d, (hi[i] - p[i]) / d
        t0, t1 = max(t0, min(a, b)), min(t1, max(a, b))
        if t0 > t1:
            return False
    return True


def blocked(origin, d, flown, release, j, boxes):
    """Whether an obstacle stands in the arrow's way at some frame of its flight."""
    for path in boxes:
        prev = origin
        for f in range(1, j + 1):
            box = path[min(release + f, len(path) - 1)]
            here = add(origin, mul(d, flown[f - 1]))
            if box and crosses(prev, here, box):
                return True
            prev = here
    return False


def turns_of(path):
    """Frames where a target's motion turns back."""
    out = []
    for k in range(1, len(path) - 1):
        a, b = sub(path[k], path[k - 1]), sub(path[k + 1], path[k])
        if dot(a, a) > 0 and dot(a, b) <= 0:
            out.append(k)
    return out


def plan_level(n, level, arrows, traced):
    aim = Aim(traced["camera"], level["range"])
    steps_out = list(OPENING)
    free = 70
    for n_shot, shot in enumerate(level["shots"]):
        path = traced["targets"][shot["at"]]
        where = lambda k, path=path: path[min(k, len(path) - 1)]
        turns = turns_of(path) if shot.get("at_turn") else None
        boxes = [traced["targets"]["box:" + b] for b in shot.get("clear", [])]
        flown = travel(slow=arrows - n_shot <= 2)
        press = max(free, shot.get("after", 0))
        chosen = None
        for hold in range(14, 900):
            release = press + hold
            j = 10
            for _ in range(8):
                target = where(release + j)
                d = direction_to(aim.cam, target)
                origin = arrow_origin(aim.cam, d)
                j = frames_to(dot(sub(target, origin), d), flown)
            arrive = release + j
            if "window" in shot and not (shot["window"][0] <= arrive <= shot["window"][1]):
                continue
            if turns is not None and not any(abs(arrive - k) <= TURN for k in turns):
                continue
            if "x_within" in shot and not shot["x_within"][0] <= target[0] <= shot["x_within"][1]:
                continue
            want = aim.look_point(d)
            if not aim.inside(want):
                continue
            if boxes and blocked(origin, d, flown, release, j, boxes):
                continue
            o1, delta = aim.drag_for(press, release, want)
            if fits(delta):
                chosen = (release, j, o1, delta, target)
                break
        if not chosen:
            raise SystemExit("level %d shot %d: no aim found" % (n, n_shot + 1))
        release, j, o1, delta, target = chosen
        aim.glide(press, release, o1)
        start, end = place(delta)
        steps_out += [{"frame": press, "action": "press", "at": start},
                      {"frame": press + 1, "action": "move", "to": end},
                      {"frame": release, "action": "release"}]
        print("level %2d shot %d: press %4d release %4d hits at %4d  %s" %
              (n, n_shot + 1, press, release, release + j,
               " ".join("%.2f" % v for v in target)))
        free = release + j + FINISH + 6
    return steps_out



# Which targets each level is won by, in the order they are shot (objects of the level, as in
# levels.json), and the bow's aim range there. "after": not pressed before this frame;
# "window": frames the arrow must arrive in; "at_turn": met at a turn of its sway.
LEVELS = {
    1: {"range": "middle", "shots": [{"at": "Board1"}]},
    2: {"range": "middle", "shots": [{"at": "Pot1"}, {"at": "Pot2"}, {"at": "Board1"}]},
    3: {"range": "left", "shots": [{"at": "Pumpkin"}, {"at": "Grape"}, {"at": "Apple"}]},
    4: {"range": "left", "shots": [
        {"at": "Pot"}, {"at": "Balloon1", "at_turn": True}, {"at": "Balloon2", "at_turn": True}]},
    5: {"range": "middle", "shots": [{"at": "BoardL"}, {"at": "BoardR"}, {"at": "Melon"}]},
    6: {"range": "middle", "shots": [
        {"at": "Balloon1", "at_turn": True}, {"at": "Big/BalloonA", "at_turn": True},
        {"at": "Big/BalloonB", "at_turn": True}, {"at": "Balloon2", "at_turn": True}]},
    7: {"range": "city", "shots": [
        {"at": "Dash/Car/Front", "after": 230}, {"at": "Dash/Car/Back"}, {"at": "Pot"}]},
    8: {"range": "left", "shots": [
        {"at": "Flyby/Plane/Front", "after": 150}, {"at": "Flyby/Plane/Back"},
        {"at": "Tow/Banner/Banner"}]},
    9: {"range": "city", "shots": [
        {"at": "Pot1"}, {"at": "Melon"}, {"at": "Pot2"}, {"at": "Tractor/Front"},
        {"at": "Tractor/Back"}]},
    10: {"range": "middle", "shots": [
        {"at": "Apple"}, {"at": "Grape"}, {"at": "Balloon", "at_turn": True},
        {"at": "Rails/Slider/Board", "window": [440, 550]}]},
    11: {"range": "middle", "shots": [
        {"at": "Pumpkin1"}, {"at": "Pumpkin2"}, {"at": "Melon"},
        {"at": "Big/BalloonA", "at_turn": True}, {"at": "Big/BalloonB", "at_turn": True},
        {"at": "Rails/Slider/Board", "window": [1020, 1115]}]},
    12: {"range": "city", "shots": [
        {"at": "Far/Car/Front"}, {"at": "Near/Car/Front"}, {"at": "Near/Car/Back"},
        {"at": "Far/Car/Back"}]},
    13: {"range": "left", "shots": [
        {"at": "Flyby/Plane/Front", "after": 120, "clear": ["Big/BalloonA", "Big/BalloonB"]},
        {"at": "Flyby/Plane/Back", "clear": ["Big/BalloonA", "Big/BalloonB"]},
        {"at": "Tow/Banner/Banner", "clear": ["Big/BalloonA", "Big/BalloonB"]}, {"at": "Melon"}, {"at": "Pot"},
        {"at": "Balloon", "at_turn": True}, {"at": "Big/BalloonA", "at_turn": True},
        {"at": "Big/BalloonB", "at_turn": True}]},
}

# The city world's levels (city/levels.json, templates City1 to City8); the city bow's range is
# -10..10 on every level. "clear": obstacles (objects with a collider) the arrow must pass by.
CITY = {
    1: {"range": "world2", "shots": [{"at": "Board"}, {"at": "Pot"}]},
    2: {"range": "world2", "shots": [
        {"at": "Apple"}, {"at": "Grape"}, {"at": "Pumpkin"}, {"at": "Melon"}]},
    3: {"range": "world2", "shots": [
        {"at": "Balloon1", "at_turn": True}, {"at": "Balloon2", "at_turn": True},
        {"at": "Big/BalloonA", "at_turn": True}, {"at": "Big/BalloonB", "at_turn": True}]},
    4: {"range": "world2", "shots": [
        {"at": "BoardL", "clear": ["BusLane/Bus", "TramLane/Tram"]},
        {"at": "Pot", "clear": ["BusLane/Bus", "TramLane/Tram"]},
        {"at": "BoardR", "clear": ["BusLane/Bus", "TramLane/Tram"]}]},
    5: {"range": "world2", "shots": [
        {"at": "Van/Front", "after": 380}, {"at": "Van/Back"}, {"at": "Pot"}]},
    6: {"range": "world2", "shots": [
        {"at": "Pot"}, {"at": "Pumpkin"}, {"at": "Board"}, {"at": "Melon"}]},
    7: {"range": "world2", "shots": [
        {"at": "Eastbound/Car/Front", "x_within": [-12, 12]},
        {"at": "Westbound/Car/Front", "x_within": [-12, 12]},
        {"at": "Eastbound/Car/Back", "x_within": [-12, 12]},
        {"at": "Westbound/Car/Back", "x_within": [-12, 12]},
        {"at": "Tow/Banner/Banner", "x_within": [-14, 14]}]},
    8: {"range": "world2", "shots": [
        {"at": "Pot", "clear": ["BusLane/Bus"]},
        {"at": "Melon", "clear": ["BusLane/Bus"]},
        {"at": "Balloon", "at_turn": True, "clear": ["BusLane/Bus"]},
        {"at": "Big/BalloonA", "at_turn": True, "clear": ["BusLane/Bus"]},
        {"at": "Big/BalloonB", "at_turn": True, "clear": ["BusLane/Bus"]},
        {"at": "Flyby/Plane/Front", "x_within": [-20, 20], "clear": ["BusLane/Bus"]},
        {"at": "Flyby/Plane/Back", "x_within": [-20, 20], "clear": ["BusLane/Bus"]}]},
}


def write_script(path, script):
    with open(path, "w") as f:
        f.write("[\n" + ",\n".join("  " + json.dumps(s) for s in script) + "\n]\n")


def arrows_of(name, templates):
    """The level's arrow count, as its levels file sets it (its own override, else the Level's)."""
    targets = templates[name].get("override", {}).get("Rules/GameManager.Targets", {})
    if "ArrowCount" in targets:
        return targets["ArrowCount"]
    rules = next(c for c in templates["Level"]["children"] if c.get("name") == "Rules")
    return rules["components"][0]["Targets"]["ArrowCount"]


def trace(tool, n, level, city):
    """Runs the level in the game and returns the camera and the shot targets' paths."""
    with tempfile.NamedTemporaryFile("w", suffix=".json", delete=False) as f:
        json.dump(OPENING, f)
        opening = f.name
    try:
        names = sorted({s["at"] for s in level["shots"]} |
                       {"box:" + b for s in level["shots"] for b in s.get("clear", [])})
        out = subprocess.run([tool] + (["--city"] if city else []) + [str(n), str(FRAMES), opening] +
                             names, cwd=ROOT, check=True, capture_output=True, text=True).stdout
    finally:
        os.unlink(opening)
    return json.loads(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "debug"),
                        help="the build folder that holds (or will hold) bin/level-targets")
    parser.add_argument("levels", nargs="*", help="only these levels: 7 (forest), city3 (city)")
    args = parser.parse_args()
    subprocess.run(["cmake", "--build", args.build, "--target", "level-targets"], check=True,
                   stdout=subprocess.DEVNULL)
    tool = os.path.join(args.build, "bin", "level-targets")
    with open(LEVELS_FILE) as f:
        forest = json.load(f)["templates"]
    with open(CITY_FILE) as f:
        city = json.load(f)["templates"]
    chosen = args.levels or [str(n) for n in sorted(LEVELS)] + ["city%d" % n for n in sorted(CITY)]
    os.makedirs(SCRIPTS, exist_ok=True)
    for name in chosen:
        in_city = name.startswith("city")
        n = int(name[4:] if in_city else name)
        level = (CITY if in_city else LEVELS)[n]
        arrows = arrows_of("City%d" % n if in_city else "L%d" % n, city if in_city else forest)
        script = plan_level(n, level, arrows, trace(tool, n, level, in_city))
        write_script(os.path.join(SCRIPTS, "%s%d.json" % ("city" if in_city else "level", n)),
                     script)


if __name__ == "__main__":
    main()
