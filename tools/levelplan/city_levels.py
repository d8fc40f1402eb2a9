#!/usr/bin/env python3
"""Writes the city world's content/scenes/city/levels.json: the city props and the eight levels,
templates City1 to City8, which the scene level2.json places. Edit the levels here, run this,
then plan.py for their pointer scripts (python3 tools/levelplan/plan.py city1 ... city8).

Every level stands the archer at the near end of a street (the city bow aims -10..10 on every
level, so the rig stays at x = 0) and adds one idea to the last: a balcony, a market stall,
balloons between towers, a bus that passes in front, a van that must be stopped, a race
against the airship from a roof, a crossing with cars both ways, and a festival of it all.
Buildings, counters and parked cars carry trigger colliders: an arrow that strikes them is a
miss at once. Boxes are unit cubes scaled, so the renderer draws each colour in one batch.
"""
import json
import math
import os

W = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))) + "/"
SOLID = [{"type": "Collider", "size": [1, 1, 1], "trigger": True}]


def placed(o, rot=None, extra=None):
    """An object with its optional rotation and any further fields, after what it already has."""
    if rot:
        o["rotation"] = rot
    o.update(extra or {})
    return o


def box(name, pos, size, color, rot=None, solid=False):
    return placed({"name": name, "position": [round(v, 3) for v in pos], "scale": [round(v, 3) for v in size],
                   "mesh": {"box": [1, 1, 1]}, "color": color}, rot, {"components": SOLID} if solid else None)


def group(name, pos, children, rot=None, **extra):
    return placed({"name": name, "position": pos, "children": children}, rot, extra)


def use(template, name, pos, rot=None, **extra):
    return placed({"use": template, "name": name, "position": pos}, rot, extra)


# --- Buildings -----------------------------------------------------------------------------
WALLS = ["#c9b79c", "#9aa7b4", "#b07d62", "#d8d2c4", "#8f9fb3", "#a89f91", "#c48f6a", "#b9c2b0"]
GLASS = ["#5d7389", "#6a86a0", "#4f6278"]
AWNINGS = ["#c0392b", "#2e7d5b", "#2f5d9a", "#d4a017", "#8e44ad"]


def building(name, pos, w, h, seed, face=0, d=10, shop=True):
    """A block of w x h x d metres whose front (local -z) looks along `face` degrees of yaw:
    0 faces the archer, -90 faces +x (the left side of a street), 90 faces -x (the right)."""
    wall = WALLS[seed % len(WALLS)]
    glass = GLASS[seed % len(GLASS)]
    kids = [box("Body", [0, h / 2, 0], [w, h, d], wall, solid=True),
            box("Cornice", [0, h + 0.3, 0], [w + 0.5, 0.6, d + 0.5], "#6b6560")]
    storeys = max(1, min(7, int((h - 4.0) / 3.2)))
    per = max(2, min(4, int(w / 3.2)))
    span = w / per
    for k in range(storeys):
        y = 4.6 + 3.2 * k + 0.8
        for i in range(per):
            x = -w / 2 + span * (i + 0.5)
            kids.append(box("Win%d_%d" % (k, i), [x, y, -d / 2 - 0.06], [span * 0.55, 1.6, 0.12], glass))
    if shop:
        aw = AWNINGS[seed % len(AWNINGS)]
        kids += [box("ShopWindow", [-w * 0.12, 1.6, -d / 2 - 0.06], [w * 0.55, 2.2, 0.12], "#40566b"),
                 box("Door", [w * 0.3, 1.25, -d / 2 - 0.06], [1.3, 2.5, 0.12], "#5a3d2b"),
                 box("Awning", [-w * 0.12, 3.15, -d / 2 - 0.7], [w * 0.6, 0.15, 1.4], aw, rot=[-12, 0, 0])]
    return group(name, pos, kids, rot=[0, face, 0] if face else None)


def street_side(prefix, x, z0, z1, heights, seed):
    """A row of buildings along z from z0 to z1 with their fronts on the line x, facing the
    street (x < 0: the left side)."""
    face = -90 if x < 0 else 90
    out, z, i = [], z0, 0
    while z < z1 - 4:
        w = min(8 + (seed * 3 + i * 5) % 6, z1 - z)
        h = heights[i % len(heights)]
        # The front sits on x; the block's centre is half its depth behind it.
        cx = x - 5 if x < 0 else x + 5
        out.append(building("%s%d" % (prefix, i + 1), [cx, 0, z + w / 2], w, h, seed + i, face=face))
        z += w + 0.4
        i += 1
    return out


def skyline(prefix, z, xs, seed):
    """Far towers closing the view; no shops, they stand past the targets."""
    return [building("%s%d" % (prefix, i + 1), [x, 0, z], 12, 22 + ((seed + i * 7) % 5) * 6, seed + i,
                     d=12, shop=False) for i, x in enumerate(xs)]


# --- Templates: street furniture, stalls, vehicles -------------------------------------------
def car_model(color):
    return [box("Body", [0, 0.6, 0], [4.2, 0.9, 1.9], color, solid=True),
            box("Cab", [-0.2, 1.35, 0], [2.2, 0.7, 1.7], "#2f3a45"),
            box("WheelF", [1.3, 0.35, 0], [0.7, 0.7, 2.0], "#222222"),
            box("WheelB", [-1.3, 0.35, 0], [0.7, 0.7, 2.0], "#222222")]


TEMPLATES = {
    "Level": {"name": "Level", "comment": "What every level has: the archer rig and the rules.", "children": [
        {"use": "ArcherRig", "name": "Rig"},
        {"name": "Rules", "components": [{"type": "GameManager", "tempLvlNo": 0, "maincamera": "../Rig/Main Camera",
                                          "aimingcam": "../Rig/Follow Camera", "audioClipObj": "@LevelSoundTable",
                                          "Targets": {"ArrowCount": 3, "TargetReachScore": 0}}]}]},
    "Street": {"name": "Street", "comment": "The street the archer stands in: road along +z, pavements, kerbs.", "children": [
        box("Road", [0, 0.01, 60], [14, 0.02, 130], "#55575b"),
        box("Centre", [0, 0.025, 60], [0.2, 0.01, 130], "#e8dfb0"),
        box("PavementL", [-10.5, 0.08, 60], [7, 0.16, 130], "#a8a49c"),
        box("PavementR", [10.5, 0.08, 60], [7, 0.16, 130], "#a8a49c")]},
    "CrossStreet": {"name": "CrossStreet", "comment": "A street across the view at its own z.", "children": [
        box("Road", [0, 0.015, 0], [160, 0.02, 12], "#505256"),
        box("Line", [0, 0.03, 0], [160, 0.01, 0.2], "#e8dfb0")] + [
        box("Zebra%d" % i, [-6 + i * 1.5, 0.035, -8.2], [0.8, 0.01, 4], "#f2f2ee") for i in range(9)]},
    "Lamp": {"name": "Lamp", "children": [
        {"name": "Pole", "position": [0, 2.6, 0], "mesh": {"cylinder": {"radius": 0.1, "height": 5.2, "segments": 8}}, "color": "#3e4349"},
        box("Arm", [0.6, 5.15, 0], [1.3, 0.1, 0.1], "#3e4349"),
        box("Light", [1.2, 5.05, 0], [0.7, 0.2, 0.4], "#fff3c4")]},
    "Planter": {"name": "Planter", "children": [
        box("Tub", [0, 0.45, 0], [1.4, 0.9, 1.4], "#8a8378", solid=True),
        {"name": "Crown", "position": [0, 2.4, 0], "mesh": {"sphere": 1.2, "segments": 10, "faceted": True}, "color": "#4f8a38"},
        {"name": "Trunk", "position": [0, 1.3, 0], "mesh": {"cylinder": {"radius": 0.12, "height": 1.4, "segments": 6}}, "color": "#6b4a2b"}]},
    "Bench": {"name": "Bench", "children": [
        box("Seat", [0, 0.5, 0], [2.2, 0.1, 0.6], "#8a5a2b"), box("Back", [0, 0.85, 0.28], [2.2, 0.5, 0.08], "#8a5a2b"),
        box("LegL", [-0.9, 0.25, 0], [0.1, 0.5, 0.5], "#333333"), box("LegR", [0.9, 0.25, 0], [0.1, 0.5, 0.5], "#333333")]},
    "ParkedCar": {"name": "ParkedCar", "children": car_model("#d94f3d")},
    "Balcony": {"name": "Balcony", "comment": "Juts out of a front; a pot stands on its ledge at y 0.2.", "children": [
        box("Slab", [0, 0, 0], [3.0, 0.2, 1.4], "#d8d4cc", solid=True),
        box("Rail", [0, 0.3, -0.68], [3.0, 0.06, 0.06], "#3e4349"),
        box("PostL", [-1.45, 0.15, -0.68], [0.06, 0.3, 0.06], "#3e4349"),
        box("PostR", [1.45, 0.15, -0.68], [0.06, 0.3, 0.06], "#3e4349")]},
    "Stall": {"name": "Stall", "comment": "A market stall: counter top at y 1.0, awning over it.", "children": [
        box("Counter", [0, 0.5, 0], [3.2, 1.0, 1.2], "#a0703f", solid=True),
        box("Cloth", [0, 0.98, -0.62], [3.2, 0.3, 0.04], "#f2e6c8"),
        box("PoleFL", [-1.5, 1.5, -0.55], [0.08, 3.0, 0.08], "#5b4a3a"),
        box("PoleFR", [1.5, 1.5, -0.55], [0.08, 3.0, 0.08], "#5b4a3a"),
        box("PoleBL", [-1.5, 1.7, 0.55], [0.08, 3.4, 0.08], "#5b4a3a"),
        box("PoleBR", [1.5, 1.7, 0.55], [0.08, 3.4, 0.08], "#5b4a3a"),
        box("AwningA", [-1.07, 3.2, 0], [1.07, 0.08, 1.6], "#e8e4da", rot=[-14, 0, 0]),
        box("AwningB", [0, 3.2, 0], [1.07, 0.08, 1.6], "#c0392b", rot=[-14, 0, 0]),
        box("AwningC", [1.07, 3.2, 0], [1.07, 0.08, 1.6], "#e8e4da", rot=[-14, 0, 0])]},
    "CrateStack": {"name": "Crates", "children": [
        box("Low", [0, 0.4, 0], [1.2, 0.8, 0.9], "#a9804f", solid=True),
        box("High", [0.1, 1.15, 0.05], [0.9, 0.7, 0.8], "#b88f5c", solid=True)]},
    "Kiosk": {"name": "Kiosk", "children": [
        box("Hut", [0, 1.3, 0], [2.6, 2.6, 2.2], "#2e7d5b", solid=True),
        box("Roof", [0, 2.75, 0], [3.0, 0.3, 2.6], "#1f5a41"),
        box("Hatch", [0, 1.5, -1.12], [1.8, 0.9, 0.06], "#f2e6c8")]},
    "BusStop": {"name": "BusStop", "children": [
        box("Roof", [0, 2.6, 0], [4, 0.12, 1.5], "#3e4349"), box("Back", [0, 1.4, 0.7], [4, 2.2, 0.05], "#9fc4d8"),
        box("PostL", [-1.9, 1.3, 0.6], [0.1, 2.6, 0.1], "#3e4349"), box("PostR", [1.9, 1.3, 0.6], [0.1, 2.6, 0.1], "#3e4349")]},
    "TrafficLight": {"name": "TrafficLight", "children": [
        box("Pole", [0, 1.6, 0], [0.14, 3.2, 0.14], "#30343a"), box("Head", [0, 3.5, 0], [0.4, 1.0, 0.35], "#30343a"),
        box("Red", [0, 3.82, -0.18], [0.22, 0.22, 0.04], "#e0392b"), box("Amber", [0, 3.5, -0.18], [0.22, 0.22, 0.04], "#5a4a1a"),
        box("Green", [0, 3.18, -0.18], [0.22, 0.22, 0.04], "#1d4a2a")]},
    "Crane": {"name": "Crane", "comment": "A tower crane on a building site, its jib turning slowly.", "children": [
        box("Mast", [0, 14, 0], [1.2, 28, 1.2], "#e0a526"),
        {"name": "Jib", "position": [0, 28.5, 0], "components": [{"type": "wheelCraneAnim", "dirY": 5}], "children": [
            box("Arm", [6, 0, 0], [24, 0.9, 0.9], "#e0a526"), box("Counter", [-6, -0.6, 0], [3, 1.6, 1.4], "#6b6560"),
            box("Cab", [0.5, -1, 0], [1.6, 1.4, 1.6], "#f2f2ee"), box("Cable", [14, -5, 0], [0.06, 10, 0.06], "#30343a")]}]},
    "Skyplane": {"name": "Skyplane", "comment": "An airliner drifting high over the city: scenery, far out of reach.",
                 "components": [{"type": "Translation", "val": 0.06, "AXIS": "x"}], "children": [
        box("Body", [0, 0, 0], [9, 1.3, 1.3], "#f2f4f7"), box("Wings", [0.5, 0, 0], [2.2, 0.25, 11], "#c7ccd3"),
        box("Tail", [-4, 1, 0], [1.4, 2, 0.25], "#d94f3d")]},
    "Traffic": {"name": "Traffic", "comment": "A car that comes round again along x; not a target.", "children": [
        {"name": "Car", "position": [-60, 0, 0], "components": [{"type": "Mover"}, {"type": "TargetAnimate2", "moveX": 0.2}],
         "children": car_model("#3f6fa8")},
        {"use": "RespawnCube", "name": "RespawnCube", "position": [62, 2, 0]}]},
    "Bus": {"name": "BusGroup", "comment": "A double-decker: its body stops an arrow. Drives by TargetAnimate2.moveX; a tram is the same longer and lower.",
            "components": [{"type": "Mover"}, {"type": "TargetAnimate2", "moveX": 0.15}], "children": [
        box("Body", [0, 2.45, 0], [11, 4.3, 2.5], "#c8302a", solid=True),
        box("Lower", [0.3, 2.0, -1.27], [9.6, 1.1, 0.04], "#2f3a45"),
        box("Upper", [0.3, 3.7, -1.27], [9.6, 1.0, 0.04], "#2f3a45"),
        box("LowerB", [0.3, 2.0, 1.27], [9.6, 1.1, 0.04], "#2f3a45"),
        box("UpperB", [0.3, 3.7, 1.27], [9.6, 1.0, 0.04], "#2f3a45"),
        box("Stripe", [0, 2.85, -1.27], [11, 0.2, 0.05], "#f2e6c8"),
        box("Roof", [0, 4.65, 0], [10.8, 0.15, 2.4], "#e8e4da"),
        box("Sign", [5.45, 4.05, 0], [0.1, 0.4, 1.8], "#ffb347"),
        box("WheelF", [3.6, 0.45, 0], [1.0, 0.9, 2.6], "#222222"),
        box("WheelB", [-3.4, 0.45, 0], [1.0, 0.9, 2.6], "#222222")]},
    "Pedestal": {"name": "Pedestal", "children": [
        box("Stone", [0, 0.6, 0], [1.2, 1.2, 1.2], "#b8b2a6", solid=True), box("Cap", [0, 1.22, 0], [1.4, 0.08, 1.4], "#8d877c")]},
    "Airship": {"name": "AirshipGroup", "comment": "The clock of the roof level: it drifts to the mast, and when it reaches the time-up volume there, time is up.",
                "components": [{"type": "Mover"}, {"type": "TargetAnimate2", "moveX": 0.04}], "children": [
        {"name": "Envelope", "scale": [3.2, 1, 1], "mesh": {"sphere": 3, "segments": 16}, "color": "#d8dde3",
         "components": [{"type": "Collider", "size": [6, 6, 6], "trigger": True}]},
        {"name": "Band", "rotation": [0, 0, 90], "mesh": {"cylinder": {"radius": 3.05, "height": 1.4, "segments": 16}}, "color": "#c0392b"},
        box("Gondola", [0, -3.3, 0], [3.2, 0.9, 1.2], "#3e4349"),
        box("FinUp", [-9, 2, 0], [2.4, 2.4, 0.2], "#c0392b"),
        box("FinSide", [-9, 0, 0], [2.4, 0.2, 4.4], "#c0392b"),
        {"name": "Clock", "position": [3.5, 0, -2.7], "rotation": [90, 0, 0],
         "mesh": {"cylinder": {"radius": 1.7, "height": 0.2, "segments": 24}}, "color": "#f4efe4"},
        box("HourHand", [3.5, 0.45, -2.84], [0.22, 0.9, 0.05], "#2b2b2b"),
        {"name": "MinuteHand", "position": [3.5, 0, -2.86], "components": [{"type": "Rotational", "rotval": [0, 0, -1.5]}],
         "children": [box("Hand", [0, 0.65, 0], [0.14, 1.3, 0.05], "#c0392b")]}]},
    "Mast": {"name": "Mast", "comment": "The airship's mooring mast on the tower, with the time-up volume at its head.", "children": [
        box("Pole", [0, 4, 0], [0.5, 8, 0.5], "#3e4349"), box("Head", [0, 8.2, 0], [1.2, 0.6, 1.2], "#c0392b"),
        {"use": "TimeUpTrigger", "name": "TimeUpTrigger", "position": [-8, 8, 0], "scale": [4, 6, 6]}]},
    "RoadWorks": {"name": "RoadWorks", "comment": "The barrier a van must not reach: the fail volume lies low on the road before it (+z), under the line of any shot.", "children": [
        box("Bar", [0, 0.9, 0], [7.0, 0.35, 0.25], "#d9443a"), box("StripeA", [-2, 0.9, -0.01], [1.0, 0.37, 0.27], "#f4efe4"),
        box("StripeB", [2, 0.9, -0.01], [1.0, 0.37, 0.27], "#f4efe4"),
        box("PostL", [-3.4, 0.45, 0], [0.2, 0.9, 0.2], "#5b5b5e"), box("PostR", [3.4, 0.45, 0], [0.2, 0.9, 0.2], "#5b5b5e"),
        {"use": "FailObj", "name": "FailObj", "position": [0, 1.2, 2.4], "scale": [1.6, 0.4, 0.6]}]},
    "WaterTower": {"name": "WaterTower", "children": [
        box("LegA", [-1.2, 2, -1.2], [0.2, 4, 0.2], "#5b4a3a"), box("LegB", [1.2, 2, -1.2], [0.2, 4, 0.2], "#5b4a3a"),
        box("LegC", [-1.2, 2, 1.2], [0.2, 4, 0.2], "#5b4a3a"), box("LegD", [1.2, 2, 1.2], [0.2, 4, 0.2], "#5b4a3a"),
        {"name": "Tank", "position": [0, 5.6, 0], "mesh": {"cylinder": {"radius": 1.8, "height": 3.2, "segments": 14}}, "color": "#8a5a3a",
         "components": [{"type": "Collider", "size": [3.6, 3.2, 3.6], "trigger": True}]},
        {"name": "Cap", "position": [0, 7.7, 0], "mesh": {"cone": {"radius": 2.0, "height": 1.0, "segments": 14}}, "color": "#5b4a3a"}]},
    "GardenTable": {"name": "GardenTable", "comment": "Its top is at y 1.05.", "children": [
        box("Top", [0, 1.0, 0], [2.2, 0.1, 1.1], "#e8e4da", solid=True),
        box("Leg", [0, 0.5, 0], [0.16, 1.0, 0.16], "#3e4349"), box("Foot", [0, 0.03, 0], [0.9, 0.06, 0.9], "#3e4349")]},
    "Chimney": {"name": "Chimney", "children": [
        box("Stack", [0, 1.2, 0], [1.4, 2.4, 1.4], "#8a4a3a", solid=True), box("Top", [0, 2.45, 0], [1.6, 0.1, 1.6], "#5b5550")]},
    "RoofBits": {"name": "RoofBits", "comment": "Air units and an aerial for a flat roof.", "children": [
        box("UnitA", [-2, 0.5, 1], [1.6, 1.0, 1.2], "#c8ccd0"), box("UnitB", [1.5, 0.4, -1.5], [1.2, 0.8, 1.2], "#b8bcc0"),
        box("Aerial", [3, 1.5, 2], [0.08, 3, 0.08], "#3e4349"), box("Dish", [3, 2.6, 1.8], [0.8, 0.8, 0.1], "#e8e4da")]},
    "FerrisWheel": {"name": "FerrisWheel", "children": [
        box("LegL", [-2.2, 7, 0], [0.5, 14.5, 0.5], "#e8e4da", rot=[0, 0, -9]),
        box("LegR", [2.2, 7, 0], [0.5, 14.5, 0.5], "#e8e4da", rot=[0, 0, 9]),
        {"name": "Wheel", "position": [0, 14, -0.6], "components": [{"type": "wheelCraneAnim", "dirZ": 8}], "children": [
            {"name": "Rim", "rotation": [90, 0, 0], "mesh": {"torus": {"radius": 9, "tube": 0.25, "segments": 32, "sides": 6}}, "color": "#d94f3d"}] + [
            box("Spoke%d" % i, [0, 0, 0], [0.2, 18, 0.2], "#e8e4da", rot=[0, 0, i * 30]) for i in range(6)] + [
            box("Car%d" % i, [round(9 * math.cos(i * math.pi / 4), 2), round(9 * math.sin(i * math.pi / 4), 2), 0],
                [1.4, 1.4, 1.4], AWNINGS[i % len(AWNINGS)]) for i in range(8)]}]},
}


# --- The eight levels ----------------------------------------------------------------------
SPARE = 2  # arrows beyond the fewest a level needs: the best play keeps two, the gold medal


def rules(n, hits):
    """Every listed target takes an arrow of its own (an arrow strikes one thing), so the fewest
    shots are the list's length; the budget is that and the spare two."""
    return {"Rules/GameManager.tempLvlNo": n,
            "Rules/GameManager.Targets": {"ArrowCount": len(hits) + SPARE, "TargetReachScore": 0, "HitObjects": hits}}


def sky(n):
    return [use("Skyplane", "PlaneA", [-70, 55, 190]), use("Skyplane", "PlaneB", [-20, 70, 240])]


def lamps(zs, x=7.6):
    out = []
    for i, z in enumerate(zs):
        out.append(use("Lamp", "LampL%d" % i, [-x, 0.16, z]))
        out.append(use("Lamp", "LampR%d" % i, [x, 0.16, z], rot=[0, 180, 0]))
    return out


def short_street():
    """The street the archer stands in, ending at a crossing 24 m ahead."""
    return use("Street", "Street", [0, 0, 0], override={
        "Road.scale": [14, 0.02, 30], "Road.position": [0, 0.01, 9], "Centre.scale": [0.2, 0.01, 30],
        "Centre.position": [0, 0.025, 9], "PavementL.scale": [7, 0.16, 30], "PavementL.position": [-10.5, 0.08, 9],
        "PavementR.scale": [7, 0.16, 30], "PavementR.position": [10.5, 0.08, 9]})


LEVELS = {}

LEVELS[1] = {
    "comment": "High street: a board in the road and a pot on a first-floor balcony.",
    "override": rules(1, ["../Board/Board", "../Pot/Pot"]),
    "children": [
        use("Board", "Board", [4, 3.0, 30], scale=[1.3, 1.3, 1.3]),
        use("Balcony", "Balcony", [13.3, 6.4, 38], rot=[0, 90, 0]),
        use("Pot", "Pot", [13.3, 6.5, 38], scale=[1.7, 1.7, 1.7]),
        use("Street", "Street", [0, 0, 0]),
        use("Planter", "TreeL", [-8.5, 0.16, 18]), use("Planter", "TreeR", [8.5, 0.16, 24]),
        use("Bench", "Bench", [-12, 0.16, 26], rot=[0, 90, 0]),
        use("ParkedCar", "CarL", [-5.5, 0, 44], rot=[0, 90, 0]),
    ] + lamps([12, 40, 68]) + street_side("L", -14, 6, 110, [14, 20, 11, 17, 24], 1)
      + street_side("R", 14, 6, 110, [17, 12, 22, 15, 19], 4)
      + skyline("Far", 120, [-18, -5, 8, 21], 2) + sky(1)}

LEVELS[2] = {
    "comment": "The market: apple, grapes and a pumpkin on the stalls, a melon on the crates.",
    "override": rules(2, ["../Apple/Apple", "../Grape/Grapes", "../Pumpkin/Pumpkin", "../Melon/Melon"]),
    "children": [
        use("Stall", "StallA", [-9.5, 0, 27]), use("Apple", "Apple", [-9.5, 1.46, 26.8], scale=[1.6, 1.6, 1.6]),
        use("Stall", "StallB", [0.5, 0, 33], override={"AwningB.color": "#2e7d5b"}),
        use("Grape", "Grape", [0.5, 1.62, 32.8], scale=[1.6, 1.6, 1.6]),
        use("Stall", "StallC", [8, 0, 29], override={"AwningB.color": "#2f5d9a"}),
        use("Pumpkin", "Pumpkin", [8.4, 1.54, 28.9], scale=[1.5, 1.5, 1.5]),
        use("CrateStack", "Crates", [4.5, 0, 46]), use("Melon", "Melon", [4.6, 1.96, 46.05], scale=[1.4, 1.4, 1.4]),
        use("Street", "Street", [0, 0, 0]),
        box("Square", [0, 0.03, 34], [30, 0.02, 26], "#b9ad98"),
        use("Kiosk", "Kiosk", [-11, 0.16, 44]),
        use("Planter", "TreeA", [-11, 0.16, 20]), use("Planter", "TreeB", [11, 0.16, 40]),
        use("Bench", "Bench", [11.5, 0.16, 20], rot=[0, -90, 0]),
    ] + lamps([12, 54]) + street_side("L", -16, 6, 110, [12, 18, 15, 22], 3)
      + street_side("R", 16, 6, 110, [20, 13, 16, 24], 6)
      + skyline("Far", 118, [-20, -6, 8, 22], 5) + sky(2)}


LEVELS[3] = {
    "comment": "Balloons between the buildings: two sway over the lane, the big one in the gap between the towers.",
    "override": rules(3, ["../Balloon1/Balloon", "../Balloon2/Balloon", "../Big/BalloonA", "../Big/BalloonB"]),
    "children": [
        use("SwayingBalloon", "Balloon1", [-8.5, 7, 34], scale=[1.6, 1.6, 1.6],
            override={"TargetAnimate.finalpos": [-5.5, 7, 34], "TargetAnimate.time": 2.5}),
        use("SwayingBalloon", "Balloon2", [6, 9, 44], scale=[1.6, 1.6, 1.6],
            override={"TargetAnimate.finalpos": [6, 11.5, 44], "TargetAnimate.time": 3, "Balloon/Hit.color": "#f2c230"}),
        use("SwayingBigBalloon", "Big", [-1, 15, 64], scale=[1.3, 1.3, 1.3],
            override={"TargetAnimate.finalpos": [3, 15, 64], "TargetAnimate.time": 4}),
        use("Street", "Street", [0, 0, 0], override={"Road.scale": [10, 0.02, 130], "PavementL.position": [-8.5, 0.08, 60],
                                                     "PavementR.position": [8.5, 0.08, 60], "PavementL.scale": [3, 0.16, 130],
                                                     "PavementR.scale": [3, 0.16, 130]}),
        use("Planter", "TreeL", [-8.3, 0.16, 22]), use("Bench", "Bench", [8.6, 0.16, 28], rot=[0, -90, 0]),
        use("ParkedCar", "CarR", [4, 0, 20], rot=[0, 90, 0], override={"Body.color": "#3f8fc2"}),
        use("Crane", "Crane", [20, 0, 88]),
    ] + lamps([14, 46], x=6.8) + street_side("L", -10, 6, 62, [16, 22, 13, 19], 7)
      + street_side("R", 10, 6, 62, [14, 18, 24, 12], 2)
      + [building("TowerL", [-12, 0, 78], 14, 40, 4, d=14, shop=False),
         building("TowerR", [13, 0, 80], 14, 46, 6, d=14, shop=False)]
      + skyline("Far", 124, [-24, -8, 8, 24], 3) + sky(3)}

LEVELS[4] = {
    "comment": "Behind the bus: two boards and a pot across the road, while a double-decker and a tram pass in front.",
    "override": rules(4, ["../BoardL/Board", "../Pot/Pot", "../BoardR/Board"]),
    "children": [
        use("Board", "BoardL", [-6, 3.0, 37], scale=[1.3, 1.3, 1.3]),
        use("Pedestal", "Pedestal", [2.5, 0.16, 34]), use("Pot", "Pot", [2.5, 1.42, 34], scale=[1.5, 1.5, 1.5]),
        use("Board", "BoardR", [8.5, 3.2, 39], scale=[1.3, 1.3, 1.3]),
        use("CrossStreet", "Crossing", [0, 0, 24.5]),
        {"name": "BusLane", "position": [0, 0, 22], "children": [
            use("Bus", "Bus", [-28, 0, 0]), use("RespawnCube", "RespawnCube", [55, 2, 0], scale=[2, 2, 1.5])]},
        {"name": "TramLane", "position": [0, 0, 27], "children": [
            use("Bus", "Tram", [34, 0, 0], scale=[1.6, 0.85, 1],
                override={"TargetAnimate2.moveX": -0.1, "Body.color": "#2f7d6b", "Roof.color": "#cfd8d0", "Sign.position": [-5.45, 4.05, 0]}),
            use("RespawnCube", "RespawnCube", [-62, 2, 0], scale=[2, 2, 1.5])]},
        box("Plaza", [0, 0.05, 40], [40, 0.1, 18], "#b9ad98"),
        use("BusStop", "BusStop", [-11, 0.1, 33]), use("Kiosk", "Kiosk", [13, 0.1, 35], rot=[0, -20, 0]),
        use("Planter", "TreeA", [-1.5, 0.1, 42]), use("Planter", "TreeB", [5.5, 0.1, 44]),
        use("TrafficLight", "LightL", [-7.5, 0.16, 17]), use("TrafficLight", "LightR", [7.5, 0.16, 31], rot=[0, 180, 0]),
        short_street(),
    ] + street_side("L", -14, 2, 18, [15, 21], 5) + street_side("R", 14, 2, 18, [19, 13], 1)
      + [building("Across%d" % i, [x, 0, 56], 11.6, h, 2 + i, d=12) for i, (x, h) in
         enumerate([(-30, 17), (-18, 23), (-6, 14), (6, 20), (18, 26), (30, 15)])]
      + skyline("Far", 110, [-26, -10, 6, 22], 4) + sky(4)}

LEVELS[5] = {
    "comment": "The van: stop the delivery van before it reaches the road works (both plates on its roof), and the pot on the balcony.",
    "override": rules(5, ["../Van/Front", "../Van/Back", "../Pot/Pot"]),
    "children": [
        use("MovingCar", "Van", [2.6, 0, 85], scale=[1.8, 1.8, 1.8],
            override={"TargetAnimate2.moveX": 0, "TargetAnimate2.moveZ": -0.07, "Chassis.rotation": [0, 90, 0],
                      "Chassis/Body.color": "#f2f2ee", "Chassis/Cabin.color": "#2f3a45", "Front.position": [1.1, 2.3, 0],
                      "Back.position": [-1.1, 2.3, 0]}),
        use("RoadWorks", "Works", [2.6, 0.02, 22]),
        box("Cone1", [-0.8, 0.4, 21], [0.4, 0.8, 0.4], "#ff7f27"), box("Cone2", [6.2, 0.4, 21], [0.4, 0.8, 0.4], "#ff7f27"),
        use("Balcony", "Balcony", [-13.3, 9.6, 31], rot=[0, -90, 0]),
        use("Pot", "Pot", [-13.3, 9.7, 31], scale=[1.7, 1.7, 1.7], override={"Pot/Hit.color": "#9a5030"}),
        use("Street", "Street", [0, 0, 0]),
        use("CrossStreet", "Crossing", [0, 0, 72]),
        use("Traffic", "Traffic", [0, 0, 74]),
        use("Planter", "TreeL", [-8.5, 0.16, 16]), use("Planter", "TreeR", [8.5, 0.16, 34]),
        use("ParkedCar", "CarL", [-5.5, 0, 40], rot=[0, 90, 0], override={"Body.color": "#e0b22e"}),
    ] + lamps([12, 44]) + street_side("L", -14, 4, 64, [18, 13, 22, 16], 6)
      + street_side("R", 14, 4, 64, [12, 20, 15, 23], 3)
      + street_side("L2", -14, 80, 120, [20, 15], 1) + street_side("R2", 14, 80, 120, [14, 21], 5)
      + skyline("Far", 130, [-20, -6, 8, 22], 6) + sky(5)}


def roofed(b, *things):
    """Puts things on the flat roof of building b (local positions over its roof)."""
    h = b["children"][0]["scale"][1]
    for t in things:
        t["position"][1] += h
        b["children"].append(t)
    return b


LEVELS[6] = {
    "comment": "Over the rooftops, against the clock: a pot on a chimney, a pumpkin on a parapet, the board by the water tower and a melon in the roof garden, before the airship docks at the mast.",
    "override": {**rules(6, ["../Pot/Pot", "../Pumpkin/Pumpkin", "../Board/Board", "../Melon/Melon"]),
                 "Rig.position": [0, 5, 0]},
    "children": [
        box("CarPark", [0, 2.5, 3], [18, 5, 20], "#8d8a84", solid=True),
        box("Parapet", [0, 5.4, 12.9], [18, 0.8, 0.25], "#a8a49c"),
        box("Deck", [0, 5.02, 3], [17.6, 0.04, 19.6], "#6f6c68"),
        roofed(building("L1", [-19, 0, 26], 12, 11, 3, face=-90), use("Chimney", "Chimney", [1, 0, 2])),
        use("Pot", "Pot", [-21, 13.5, 27], scale=[1.5, 1.5, 1.5]),
        roofed(building("L2", [-19, 0, 39], 12, 13, 5, face=-90), use("RoofBits", "Bits", [0, 0, 0])),
        use("Pumpkin", "Pumpkin", [-14.6, 13.95, 40], scale=[1.5, 1.5, 1.5]),
        roofed(building("R1", [19, 0, 28], 12, 9, 6, face=90), use("RoofBits", "Bits", [0, 0, 0])),
        roofed(building("R2", [19, 0, 45], 14, 11, 1, face=90), use("WaterTower", "Tower", [1.5, 0, 2])),
        use("Board", "Board", [16.5, 13.0, 44], scale=[1.3, 1.3, 1.3]),
        roofed(building("Across", [0, 0, 66], 26, 9, 2, d=12),
               use("Planter", "TreeA", [-8, 0, 1]), use("Planter", "TreeB", [7, 0, 2]), use("GardenTable", "Table", [4, 0, -4])),
        use("Melon", "Melon", [4, 10.61, 62], scale=[1.4, 1.4, 1.4]),
        use("Street", "Street", [0, 0, 0]),
        building("MastTower", [30, 0, 96], 14, 30, 3, d=14, shop=False),
        use("Mast", "Mast", [30, 30.6, 96]),
        use("Airship", "Airship", [-40, 38, 96]),
    ] + street_side("L", -14, 48, 100, [12, 16, 10], 2) + street_side("R", 14, 56, 88, [14, 10], 4)
      + skyline("Far", 126, [-30, -14, 2, 18], 1) + sky(6)}

LEVELS[7] = {
    "comment": "The crossing: two cars cross both ways and come round again; stop both (two plates each) and the banner towed over the rooftops. They show only between the corners.",
    "override": rules(7, ["../Eastbound/Car/Front", "../Eastbound/Car/Back", "../Westbound/Car/Front",
                             "../Westbound/Car/Back", "../Tow/Banner/Banner"]),
    "children": [
        use("CrossStreet", "Crossing", [0, 0, 44]),
        {"name": "Eastbound", "position": [0, 0, 41], "children": [
            use("MovingCar", "Car", [-45, 0, 0], scale=[1.3, 1.3, 1.3], override={"TargetAnimate2.moveX": 0.12}),
            use("RespawnCube", "RespawnCube", [50, 2, 0])]},
        {"name": "Westbound", "position": [0, 0, 47], "children": [
            use("MovingCar", "Car", [40, 0, 0], scale=[1.3, 1.3, 1.3],
                override={"TargetAnimate2.moveX": -0.1, "Chassis.rotation": [0, 180, 0], "Chassis/Body.color": "#d9443a"}),
            use("RespawnCube", "RespawnCube", [-52, 2, 0])]},
        use("BannerRun", "Tow", [0, 19, 78]),
        use("TrafficLight", "LightL", [-7.6, 0.16, 36]), use("TrafficLight", "LightR", [7.6, 0.16, 36]),
        use("Street", "Street", [0, 0, 0]),
        use("Planter", "TreeL", [-8.5, 0.16, 20]), use("Planter", "TreeR", [8.5, 0.16, 14]),
        use("ParkedCar", "CarL", [-5.5, 0, 26], rot=[0, 90, 0], override={"Body.color": "#4f8a38"}),
    ] + lamps([10, 30]) + street_side("L", -14, 2, 37, [16, 22, 13], 4) + street_side("R", 14, 2, 37, [19, 14, 24], 7)
      + street_side("L2", -14, 51, 110, [10, 12, 18], 3) + street_side("R2", 14, 51, 110, [11, 10, 20], 5)
      + skyline("Far", 122, [-22, -8, 6, 20], 7) + sky(7)}

LEVELS[8] = {
    "comment": "The festival on the square: the plane's plates, the big balloon, a balloon, the pot on the balcony and the melon on the stall, with the bus passing in front.",
    "override": rules(8, ["../Flyby/Plane/Front", "../Flyby/Plane/Back", "../Big/BalloonA", "../Big/BalloonB",
                             "../Balloon/Balloon", "../Pot/Pot", "../Melon/Melon"]),
    "children": [
        use("PlaneRun", "Flyby", [0, 20, 84], override={"Plane/TargetAnimate2.moveX": 0.18, "Plane.scale": [1.6, 1.6, 1.6]}),
        use("SwayingBigBalloon", "Big", [-11, 13, 58], scale=[1.3, 1.3, 1.3],
            override={"TargetAnimate.finalpos": [-11, 15.5, 58], "TargetAnimate.time": 3.5}),
        use("SwayingBalloon", "Balloon", [9, 8, 46], scale=[1.6, 1.6, 1.6],
            override={"TargetAnimate.finalpos": [6.5, 8, 46], "TargetAnimate.time": 2.5, "Balloon/Hit.color": "#4f8ad9"}),
        use("Balcony", "Balcony", [-24.7, 6.4, 42], rot=[0, -90, 0]),
        use("Pot", "Pot", [-24.7, 6.5, 42], scale=[1.7, 1.7, 1.7]),
        use("Stall", "Stall", [4, 0, 36], override={"AwningB.color": "#8e44ad"}),
        use("Melon", "Melon", [4.2, 1.56, 35.9], scale=[1.4, 1.4, 1.4]),
        use("Stall", "StallB", [-8, 0, 34], override={"AwningB.color": "#d4a017"}),
        use("CrossStreet", "Crossing", [0, 0, 22]),
        {"name": "BusLane", "position": [0, 0, 21], "children": [
            use("Bus", "Bus", [-30, 0, 0], override={"TargetAnimate2.moveX": 0.13}),
            use("RespawnCube", "RespawnCube", [55, 2, 0], scale=[2, 2, 1.5])]},
        box("Square", [0, 0.04, 56], [52, 0.06, 52], "#c2b49c"),
        use("FerrisWheel", "Wheel", [24, 0, 84]),
        use("Kiosk", "Kiosk", [14, 0.1, 40], rot=[0, -25, 0]),
        use("Planter", "TreeA", [-14, 0.1, 50]), use("Planter", "TreeB", [12, 0.1, 60]), use("Planter", "TreeC", [-2, 0.1, 70]),
        use("Bench", "BenchA", [-16, 0.1, 36], rot=[0, 90, 0]), use("Bench", "BenchB", [16, 0.1, 52], rot=[0, -90, 0]),
        short_street(),
    ] + street_side("L", -14, 2, 16, [14, 18], 2) + street_side("R", 14, 2, 16, [17, 12], 6)
      + street_side("SqL", -26, 30, 84, [15, 11, 19, 13], 1) + street_side("SqR", 30, 30, 64, [13, 18, 12], 3)
      + skyline("Far", 104, [-30, -16, -2, 12, 26], 6) + sky(8)}


def level_template(n):
    lv = LEVELS[n]
    return {"use": "Level", "name": "City%d" % n, "comment": lv["comment"], "override": lv["override"],
            "children": lv["children"]}


def main():
    templates = dict(TEMPLATES)
    for n in sorted(LEVELS):
        templates["City%d" % n] = level_template(n)
    comment = ("Written by tools/levelplan/city_levels.py: edit it there. The city props and the eight city levels, "
               "City1 to City8: the archer rig and rules of each, its targets and the city around them.")
    include = ["../common/targets.json", "../common/scenery.json", "../common/motion.json", "../common/archer.json"]
    with open(W + "content/scenes/city/levels.json", "w") as f:
        f.write('{\n "comment": %s,\n "include": %s,\n "templates": {\n' % (json.dumps(comment), json.dumps(include)))
        f.write(",\n".join("  %s: %s" % (json.dumps(k), json.dumps(v)) for k, v in templates.items()))
        f.write("\n }\n}\n")


if __name__ == "__main__":
    main()
