#!/usr/bin/env python3
"""Writes the winning pointer script of every forest level (scripts/level<N>.json).

Each level below lists its shots in order: what to hit and, for a moving target, how it moves.
The aim is worked out the way the bow works it: the press and the drag move the offset point
half a unit per pixel, the aim point glides a thousandth of the remaining way towards it each
frame the pointer is down, the camera looks at the aim point, and the arrow leaves from the
held arrow (0.218 m left of and 0.263 m below the camera's axis) along the camera's forward
direction. A moving target is met where it will be when the arrow gets there. The aim point
and the offset carry over from shot to shot, as they do in play.

Run it after moving a target:  python3 tests/levels/plan.py
"""
import json
import math
import os

Q = 0.999          # share of the remaining way the aim keeps each frame
EYE = 5.0          # camera height
RIGHT, UP, AHEAD = -0.218, -0.263, 1.763   # held arrow in the camera's frame
TIP = 0.44         # the arrow's collider reaches this far ahead of the arrow
FAST = 150.0
FINISH = 60        # frames from contact to the shot being counted
BOX = (40.0, 1240.0, 40.0, 600.0)  # where the pointer may go (clear of the header)
AIM_X = {"left": (-30.0, -10.0), "middle": (-10.0, 10.0), "city": (-10.0, 3.0)}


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


# ---- how targets move (positions after world frame k) ----
def still(p):
    return lambda k: p


def steps(p0, step):
    return lambda k: add(p0, mul(step, k))


def sway(start, final, time, offset=(0, 0, 0), delay=0.0):
    """A balloon's sway. It is met close to a turn, where it all but stands still."""
    def at(k):
        t = max(0.0, k / 60.0 - delay)
        leg, u = divmod(t / time, 1.0)
        if int(leg) % 2 == 1:
            u = 1.0 - u
        e = -(math.cos(math.pi * u) - 1.0) / 2.0
        return add(add(start, mul(sub(final, start), e)), list(offset))
    at.turns = (delay, time)
    return at


class Aim:
    def __init__(self, cam_x, aim_range):
        self.cam = [cam_x, EYE, 0.0]
        self.a = [cam_x, EYE, 10.0]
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


def plan_level(level):
    aim = Aim(level["cam"], level["range"])
    steps_out = [{"frame": 5, "action": "tap", "at": [640, 300]},
                 {"frame": 25, "action": "tap", "at": [640, 300]}]
    free = 70
    arrows = level["arrows"]
    for n, shot in enumerate(level["shots"]):
        where = shot["target"]
        flown = travel(slow=arrows - n <= 2)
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
            if hasattr(where, "turns"):
                delay, time = where.turns
                t = arrive / 60.0 - delay
                if abs(t - round(t / time) * time) > 0.2:
                    continue
            want = aim.look_point(d)
            if not aim.inside(want):
                continue
            o1, delta = aim.drag_for(press, release, want)
            if fits(delta):
                chosen = (release, j, o1, delta, target)
                break
        if not chosen:
            raise SystemExit("level %d shot %d: no aim found" % (level["n"], n + 1))
        release, j, o1, delta, target = chosen
        aim.glide(press, release, o1)
        start, end = place(delta)
        steps_out += [{"frame": press, "action": "press", "at": start},
                      {"frame": press + 1, "action": "move", "to": end},
                      {"frame": release, "action": "release"}]
        print("level %2d shot %d: press %4d release %4d hits at %4d  %s" %
              (level["n"], n + 1, press, release, release + j,
               " ".join("%.2f" % v for v in target)))
        free = release + j + FINISH + 6
    return steps_out


P = 1.4                                   # pots are placed at 1.4 times their size
POT_MID = 0.52 * P                        # the pot's middle above its base
CAR_PLATE = 2.15 * 1.3                    # plate height on a car placed at 1.3 times its size


LEVELS = [
    {"n": 1, "cam": 0, "range": "middle", "arrows": 3, "shots": [
        {"target": still([0, 3.0, 28])}]},
    {"n": 2, "cam": 0, "range": "middle", "arrows": 5, "shots": [
        {"target": still([-6, 1 + POT_MID, 30])},
        {"target": still([5, 1 + POT_MID, 34])},
        {"target": still([0, 3.0, 42])}]},
    {"n": 3, "cam": -20, "range": "left", "arrows": 5, "shots": [
        {"target": still([-27, 1.54, 30])},
        {"target": still([-19, 2.53, 38])},
        {"target": still([-11, 1.9, 43.2])}]},
    {"n": 4, "cam": -20, "range": "left", "arrows": 5, "shots": [
        {"target": still([-19, 3.1 + POT_MID, 40])},
        {"target": sway([-27, 7, 58], [-27, 9, 58], 2.5)},
        {"target": sway([-13, 6, 64], [-10, 6, 64], 3.0)}]},
    {"n": 5, "cam": 0, "range": "middle", "arrows": 5, "shots": [
        {"target": still([-11, 2.9, 34])},
        {"target": still([7, 2.6, 36])},
        {"target": still([0, 1.56, 28])}]},
    {"n": 6, "cam": 0, "range": "middle", "arrows": 6, "shots": [
        {"target": sway([-9, 6, 34], [-7, 6, 34], 2.5)},
        {"target": sway([0, 9, 46], [0, 10.5, 46], 4.0, (-0.91, 0, 0))},
        {"target": sway([0, 9, 46], [0, 10.5, 46], 4.0, (0.91, 0, 0))},
        {"target": sway([9, 7, 40], [9, 8.5, 40], 2.0)}]},
    {"n": 7, "cam": -3.5, "range": "city", "arrows": 6, "shots": [
        {"target": steps([-42.33, CAR_PLATE, 36], [0.08, 0, 0]), "after": 230},
        {"target": steps([-44.93, CAR_PLATE, 36], [0.08, 0, 0])},
        {"target": still([-12, 3.1 + POT_MID, 32])}]},
    {"n": 8, "cam": -20, "range": "left", "arrows": 6, "shots": [
        {"target": steps([-78.9, 15, 71.4], [0.2, 0, 0]), "after": 150},
        {"target": steps([-80.9, 15, 71.4], [0.2, 0, 0])},
        {"target": steps([-80, 11, 56], [0.16, 0, 0])}]},
    {"n": 9, "cam": -3.5, "range": "city", "arrows": 7, "shots": [
        {"target": still([-16, 3.1 + POT_MID, 34])},
        {"target": still([-3, 1.61, 32])},
        {"target": still([8, 3.1 + POT_MID, 30])},
        {"target": steps([-39.1, 2.2, 46], [0.04, 0, 0])},
        {"target": steps([-42.8, 2.8, 46], [0.04, 0, 0])}]},
    {"n": 10, "cam": 0, "range": "middle", "arrows": 6, "shots": [
        {"target": still([-14, 1.9, 34.2])},
        {"target": still([19, 2.53, 30])},
        {"target": sway([4, 8, 62], [4, 10, 62], 3.0)},
        {"target": still([18, 2.6, 46]), "window": [440, 550]}]},
    {"n": 11, "cam": 0, "range": "middle", "arrows": 8, "shots": [
        {"target": still([-8, 1.54, 30])},
        {"target": still([7, 1.54, 33])},
        {"target": still([-2, 1.56, 37])},
        {"target": sway([4, 11, 64], [-4, 11, 64], 4.0, (-0.91, 0, 0))},
        {"target": sway([4, 11, 64], [-4, 11, 64], 4.0, (0.91, 0, 0))},
        {"target": still([17, 2.6, 50]), "window": [1020, 1115]}]},
    {"n": 12, "cam": -3.5, "range": "city", "arrows": 6, "shots": [
        {"target": steps([37.67, CAR_PLATE, 46], [-0.09, 0, 0])},
        {"target": steps([-42.33, CAR_PLATE, 32], [0.1, 0, 0])},
        {"target": steps([-44.93, CAR_PLATE, 32], [0.1, 0, 0])},
        {"target": steps([35.07, CAR_PLATE, 46], [-0.09, 0, 0])}]},
    {"n": 13, "cam": -20, "range": "left", "arrows": 10, "shots": [
        {"target": steps([-78.9, 17, 79.4], [0.2, 0, 0]), "after": 120},
        {"target": steps([-80.9, 17, 79.4], [0.2, 0, 0])},
        {"target": steps([-80, 12, 62], [0.18, 0, 0])},
        {"target": still([-24, 1.56, 30])},
        {"target": still([-16, 0.7 + POT_MID, 60])},
        {"target": sway([-10, 7, 44], [-12.5, 7, 44], 2.5)},
        {"target": sway([-29, 10, 50], [-29, 12, 50], 3.5, (-0.91, 0, 0))},
        {"target": sway([-29, 10, 50], [-29, 12, 50], 3.5, (0.91, 0, 0))}]},
]


def main():
    here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "scripts")
    os.makedirs(here, exist_ok=True)
    for level in LEVELS:
        script = plan_level(level)
        with open(os.path.join(here, "level%d.json" % level["n"]), "w") as f:
            f.write("[\n" + ",\n".join("  " + json.dumps(s) for s in script) + "\n]\n")


if __name__ == "__main__":
    main()
