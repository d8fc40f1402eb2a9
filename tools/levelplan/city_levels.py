#!/usr/bin/env python3
"""Writes the city world: content/scenes/city/levels.json (eight arrangements on the targets of
forest levels, see CITY_FROM_FOREST in plan.py) and content/scenes/level2.json. Run it after a
forest arrangement the city borrows has changed, then plan.py for the scripts."""
import json, copy
import os
W = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))) + "/"
forest = json.load(open(W + "content/scenes/forest/levels.json"))["templates"]
DROP = {"Backdrop", "Boat", "BoatCruise", "Buoy", "Bush", "DeerWalk", "DriftingCloud", "Duck", "Fence", "Grove",
        "HayBale", "Lighthouse", "Meadow", "Pier", "PineRow", "Pinwheel", "RoundTree", "Sand", "Sea", "Windmill", "Scarecrow"}
# City level n takes the targets of a forest arrangement; each adds one idea to the last.
PLAN = [(1, "L1", "One board at the end of the street."),
        (2, "L2", "Two flower pots on planters, then the board behind them."),
        (3, "L5", "Score 250 on two boards and a melon on a crate."),
        (4, "L6", "Balloons swaying over the square."),
        (5, "L9", "Pots and fruit, then two boards riding by."),
        (6, "L12", "Two cars racing along the avenues: stop them before they get away."),
        (7, "L10", "A board sliding on rails, fruit and a balloon: score 300 and hit them all."),
        (8, "L11", "The whole square at once: pumpkins, a melon, balloons and a sliding board.")]
def b(name, pos, size, color):
    return {"name": name, "position": pos, "mesh": {"box": size}, "color": color}
colors = ["#c9b79c", "#9aa7b4", "#b07d62", "#d8d2c4", "#7f8fa6", "#a89f91"]
def buildings(prefix, xs, z, depth, seed):
    out = []
    for i, x in enumerate(xs):
        h = 12 + ((i * 7 + seed * 5) % 6) * 5
        w = 9
        c = colors[(i + seed) % len(colors)]
        out.append({"name": f"{prefix}{i+1}", "position": [x, 0, z], "children": [
            b("Body", [0, h / 2, 0], [w, h, depth], c),
            b("Roof", [0, h + 0.4, 0], [w + 0.6, 0.8, depth + 0.6], "#5d5a57"),
            b("Windows", [0, h / 2, -depth / 2 - 0.05], [w * 0.7, h * 0.8, 0.1], "#e8eef5")] })
    return out
def car(name, pos, color, yaw=0):
    return {"name": name, "position": pos, "rotation": [0, yaw, 0], "children": [
        b("Body", [0, 0.6, 0], [4.2, 0.9, 1.9], color), b("Cab", [-0.2, 1.35, 0], [2.2, 0.7, 1.7], "#2f3a45")]}
def plane(name, pos):
    return {"name": name, "position": pos, "rotation": [0, 0, 0], "children": [
        b("Body", [0, 0, 0], [9, 1.3, 1.3], "#f2f4f7"), b("Wings", [0.5, 0, 0], [2.2, 0.25, 11], "#c7ccd3"),
        b("Tail", [-4, 1, 0], [1.4, 2, 0.25], "#d94f3d")]}
city_templates = {
  "CityLook": {"name": "City", "comment": "Streets, buildings, parked cars, a park and planes high overhead; nothing here stops an arrow.", "children": [
    b("Pavement", [0, 0.005, 45], [140, 0.01, 110], "#9c9a95"),
    {"use": "Road", "name": "CrossStreet", "position": [0, 0.02, 14]},
    {"use": "Road", "name": "FarStreet", "position": [0, 0.02, 82]},
    {"use": "Road", "name": "Avenue", "position": [-30, 0.021, 50], "rotation": [0, 90, 0]},
    {"use": "Road", "name": "Avenue2", "position": [30, 0.021, 50], "rotation": [0, 90, 0]},
    {"name": "Back", "children": buildings("Tower", [-60, -48, -36, -24, -12, 0, 12, 24, 36, 48, 60], 110, 10, 1)},
    {"name": "Left", "position": [-62, 0, 0], "rotation": [0, 90, 0], "children": buildings("House", [-80, -64, -48, -32, -16, 0], 0, 10, 2)},
    {"name": "Right", "position": [62, 0, 0], "rotation": [0, -90, 0], "children": buildings("House", [-80, -64, -48, -32, -16, 0], 0, 10, 3)},
    {"name": "Park", "position": [38, 0, 92], "children": [
        {"name": "Lawn", "position": [0, 0.03, 0], "mesh": {"plane": [30, 14]}, "color": "#6fa24f"},
        {"name": "Pond", "position": [4, 0.04, 1], "mesh": {"plane": [8, 5]}, "color": "#3f8fc2"},
        b("Bench", [-8, 0.4, -4], [2.5, 0.2, 0.7], "#8a5a2b")]},
    car("ParkedA", [-24, 0, 11], "#d94f3d", 0), car("ParkedB", [22, 0, 17], "#3f6fa8", 180), car("ParkedC", [-14, 0, 85], "#e0b22e", 0),
    {"name": "Lamps", "children": [
        {"name": f"Lamp{i+1}", "position": [x, 0, 10], "children": [
            {"name": "Pole", "position": [0, 2.5, 0], "mesh": {"cylinder": {"radius": 0.12, "height": 5, "segments": 8}}, "color": "#4a4f55"},
            b("Light", [0, 5.1, 0], [0.8, 0.3, 0.5], "#fff3c4")]} for i, x in enumerate([-36, -18, 18, 36])]},
    plane("PlaneA", [-40, 48, 160]), plane("PlaneB", [55, 60, 200])]}}
levels = {}
for n, src, comment in PLAN:
    t = copy.deepcopy(forest[src])
    t["name"] = f"City{n}"
    t["comment"] = comment
    t["override"]["Rules/GameManager.tempLvlNo"] = n
    t["children"] = [c for c in t["children"] if c.get("use") not in DROP] + [{"use": "CityLook", "name": "City"}]
    levels[f"City{n}"] = t
out = {"comment": "The eight city levels: the archer rig and rules of each arrangement, targets of the same kinds and motions as the forest's, and the city around them.",
       "include": ["../forest/props.json"],
       "templates": {"Level": forest["Level"], **city_templates, **levels}}
json.dump(out, open(W + "content/scenes/city/levels.json", "w"), indent=1)
scene = {"comment": "The city world. levelController wakes the arrangement of the current level number; each arrangement (city/levels.json, templates City1 to City8) brings its archer rig, its targets, the city around them and its GameManager.",
  "include": ["common/targets.json", "common/scenery.json", "common/level_ui.json", "common/archer.json", "common/sounds.json", "city/levels.json"],
  "objects": [
    {"use": "Look", "name": "Look", "override": {"RenderSettings.fogColor": "#c8d2dc"}},
    {"use": "Ground", "name": "Ground", "override": {"color": "#8d918f"}},
    {"use": "LevelManagers", "name": "Managers"},
    {"use": "LevelCanvas", "name": "Canvas"},
    {"name": "Levels", "components": [{"type": "levelController", "startIndex": 1, "levels": [f"L{n}" for n in range(1, 9)]}],
     "children": [{"use": f"City{n}", "name": f"L{n}", "active": False} for n in range(1, 9)]}]}
json.dump(scene, open(W + "content/scenes/level2.json", "w"), indent=1)
