#!/usr/bin/env python3
"""Writes content/scenes/LevelSelection.json: the map of fifty level icons along a path, with the
bow shop and the character page over it. Icon n is "Icon<n>"; its number is its first child and
its tap collider sits two levels below it (Body/Disc). Ordinary tiles are the first child of the
icon's parent; at the raised positions the tile is the first child of the object three levels up."""
import json, math, os
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
DEEP = {6,7,14,15,21,22,26,27,33,34,37,38,42,43,49,50}
CAMROT = [50, 90, 0]
def pos(n):
    z = 20 - (n-1)*4.3
    x = 5.0*math.sin((n-1)*0.55)
    return x, z
# A padlock on a locked tile, facing the camera; shown while the level is locked.
def lock(y):
    return {"name": "Lock", "active": False, "position": [0, y, 0], "rotation": CAMROT, "children": [
        {"name": "Shackle", "position": [0, 0.75, 0.05], "rotation": [90, 0, 0], "mesh": {"torus": {"radius": 0.48, "tube": 0.14, "segments": 18, "sides": 6}}, "color": "#5b5b63"},
        {"name": "Body", "mesh": {"box": [1.5, 1.25, 0.45]}, "color": "#d9a83a"},
        {"name": "Hole", "position": [0, 0.05, -0.24], "mesh": {"box": [0.22, 0.5, 0.05]}, "color": "#3a2a14"}]}
def icon(n):
    return {"name": f"Icon{n}", "children": [
        {"name": "Number", "position": [0, 2.8, 0], "rotation": CAMROT,
         "components": [{"type": "DigitMesh", "text": str(n), "height": 2.0, "depth": 0.08, "spacing": 0.8,
                         "color": "#fff6e6", "plate": "#4a2c16"}]},
        {"name": "Body", "children": [
            {"name": "Disc", "position": [0, 0.35, 0], "mesh": {"cylinder": {"radius": 1.25, "height": 0.5, "segments": 20}}, "color": "#e0892e",
             "components": [{"type": "Collider", "shape": "box", "size": [2.6, 3.6, 2.6], "center": [0, 1.2, 0], "trigger": True}]},
            {"name": "Rim", "position": [0, 0.12, 0], "mesh": {"cylinder": {"radius": 1.45, "height": 0.2, "segments": 20}}, "color": "#a85a1c"}]},
        # The best medal won here, on top of the number's board and facing the camera; shown once won.
        {"name": "Badge", "position": [0, 2.8, 0], "rotation": CAMROT, "children": [
            {"name": "Medal", "active": False, "position": [0, 2.3, -0.15], "rotation": [90, 0, 0],
             "mesh": {"cylinder": {"radius": 0.85, "height": 0.1, "segments": 24}}, "color": "#f5c431", "children": [
                {"name": "Rim", "position": [0, 0.06, 0], "mesh": {"torus": {"radius": 0.85, "tube": 0.12, "segments": 24, "sides": 6}}, "color": "#b07d12"}]}]}]}
spots = []
paths = []
for n in range(1, 51):
    x, z = pos(n)
    tile = {"name": "Tile", "position": [0, -0.1, 0], "mesh": {"box": [3.6, 0.3, 3.6]}, "color": "#e9d6a4"}
    if n in DEEP:
        spots.append({"name": f"Spot{n}", "position": [x, 0, z], "children": [
            tile,
            {"name": "Rise", "position": [0, 0.05, 0], "children": [
                {"name": "Pillar", "position": [0, 0.6, 0], "mesh": {"box": [1.6, 1.2, 1.6]}, "color": "#9b7b55", "children": [
                    {**icon(n), "position": [0, 0.6, 0]}]}]}, lock(2.15)]})
    else:
        spots.append({"name": f"Spot{n}", "position": [x, 0, z], "children": [tile, icon(n), lock(0.95)]})
    if n < 50:
        x2, z2 = pos(n+1)
        dx, dz = x2-x, z2-z
        L = math.hypot(dx, dz)
        yaw = math.degrees(math.atan2(dx, dz))
        paths.append({"name": f"Step{n}", "position": [(x+x2)/2, 0.0, (z+z2)/2], "rotation": [0, round(yaw,2), 0],
                      "mesh": {"box": [1.0, 0.06, round(L,3)]}, "color": "#c9a66b"})
trees = []
for k in range(44):
    z = 26 - k*4.9
    side = 1 if k % 2 else -1
    x = side*(11 + (k*37 % 7))
    trees.append({"use": "PineTree" if k % 3 else "RoundTree", "name": f"Tree{k+1}", "position": [x, 0, round(z,2)]})
icons = []
for n in range(1, 51):
    p = f"/Map/Spots/Spot{n}/Rise/Pillar/Icon{n}" if n in DEEP else f"/Map/Spots/Spot{n}/Icon{n}"
    icons.append(p)

def btn(use, name, label, target, method, pos, size, color=None, font=None):
    o = {"Label/Text.text": label, "RectBox.size": size,
         "Button.onClick": [{"target": target, "component": method[0], "method": method[1]}]}
    if color: o["Image.color"] = color
    if font: o["Label/Text.fontSize"] = font
    return {"use": use, "name": name, "position": pos, "override": o}
# A button with an icon before its label, or only an icon (common/widgets.json).
def ibtn(name, icon, label, target, method, pos, size, style=None, extra=None):
    o = {"Icon/Text.icon": icon, "RectBox.size": size,
         "Button.onClick": [{"target": target, "component": method[0], "method": method[1]}]}
    if label is not None: o["Label/Text.text"] = label
    if style: o["Image.style"] = style
    o.update(extra or {})
    return {"use": "IconButton" if label is not None else "RoundIconButton", "name": name, "position": pos, "override": o}
# The coins the player holds, a coin before the number.
def coins(offset):
    return {"name": "Coins", "components": [{"type": "RectBox", "offset": offset, "size": [170, 50]}, {"type": "Image", "style": "hud-chip", "color": "#ffffff"}],
            "children": [{"name": "Icon", "components": [{"type": "RectBox", "offset": [-58, 0], "size": [40, 40]},
                                                          {"type": "Text", "icon": "coins", "fontSize": 28, "color": "#ffd34d"}]},
                         # The balance counts down from the old one after a purchase.
                         {**text("Text", "0", [20, 0], [110, 44], 28, "#ffd34d", True),
                          "components": text("Text", "0", [20, 0], [110, 44], 28, "#ffd34d", True)["components"] +
                                        [{"type": "CountUp", "duration": 0.8, "countOnEnable": False}]}]}
def text(name, t, pos, size, fs, color="#3b2a1a", bold=False, align="center"):
    return {"name": name, "components": [{"type": "RectBox", "offset": pos, "size": size},
            {"type": "Text", "text": t, "fontSize": fs, "color": color, "bold": bold, "alignment": align}]}

SHOP = "/Canvas/Shop"
UP = "Upgrade"
# The five bows turn on a stand of their own (common/figures.json): the models the archer holds.
bowstand = {"use": "ShopBowStand", "name": "BowStand", "override": {"RectBox.offset": [-205, 40]}}
BOWS = "BowStand/Turntable"
shop = {"name": "Shop", "components": [
    {"type": "RectBox", "anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]},
    {"type": UP, "text1": "Board/Stats/Length/Text", "text2": "Board/Stats/Weight/Text", "text3": "Board/Stats/Range/Text",
     "coins": "Board/Coins/Text", "statustext": "Board/Status/Label", "bowcost": "Board/Cost/Text", "buybtn": "Board/Buy",
     "statusdisp": "Board/Status", "message": "Board/Message", "bows": [f"Board/{BOWS}/Bow{b+1}" for b in range(5)], "board": "Board", "blackbg": "Backdrop",
     "animated": ["Board/Prev", "Board/Next", "Board/Play", "Board/Home", "Board/Close"]}],
  "children": [
    {"use": "Backdrop", "name": "Backdrop", "override": {"Image.color": "#00000000"}},
    {"use": "PageBoard", "name": "Board", "override": {"RectBox.size": [860, 560], "Frame/Title/Text.text": "Bow Shop"}, "children": [
      bowstand,
      coins([-330, 236]),
      ibtn("Prev", "previous", None, SHOP, (UP, "OnPrevBowClick"), [-350, 40, 0], [70, 90], "button-secondary", {"Icon/Text.fontSize": 40}),
      ibtn("Next", "next", None, SHOP, (UP, "OnNextBowClick"), [-60, 40, 0], [70, 90], "button-secondary", {"Icon/Text.fontSize": 40}),
      {"name": "Stats", "components": [{"type": "RectBox", "offset": [200, 80], "size": [400, 150]}], "children": [
          {"name": "Length", "children": [text("Text", "", [0, 50], [400, 40], 24, align="left")]},
          {"name": "Weight", "children": [text("Text", "", [0, 0], [400, 40], 24, align="left")]},
          {"name": "Range", "children": [text("Text", "", [0, -50], [400, 40], 24, align="left")]}]},
      {"name": "Cost", "children": [text("Text", "Cost: 0", [200, -20], [400, 44], 30, "#a85a1c", True)]},
      ibtn("Buy", "coins", "Buy", SHOP, (UP, "OnBuyClick"), [200, -85, 0], [220, 64], "button-go"),
      ibtn("Status", "check", "Select", SHOP, (UP, "OnSelectClick"), [200, -50, 0], [260, 64], "button-secondary"),
      {**text("Message", "", [200, -137], [420, 30], 22, "#b3261e", True), "active": False},
      ibtn("Play", "play", "Play", SHOP, (UP, "playClick"), [120, -200, 0], [300, 92], "button-go", {"Label/Text.fontSize": 40, "Icon/Text.fontSize": 40}),
      ibtn("Home", "home", "Home", SHOP, (UP, "homeClick"), [-200, -200, 0], [220, 70], "button-secondary"),
      ibtn("Close", "close", None, SHOP, (UP, "CloseAnim"), [395, 245, 0], [64, 64], "button-close", {"Icon/Text.fontSize": 30})]}]}

CH = "/Canvas/Characters"
CS = "characterSelection"
def card(name, x, title, world, figure):
    return {"name": name, "components": [{"type": "RectBox", "offset": [x, 10], "size": [340, 330]}, {"type": "Image", "color": "#e9d6a4"}], "children": [
        text("Title", title, [0, 135], [320, 50], 34, "#3b2a1a", True),
        text("World", world, [0, 95], [320, 40], 24, "#6b5238"),
        # The archer in 3D, turning on the spot (common/figures.json).
        {"use": figure, "name": "Archer", "override": {"RectBox.offset": [0, -30], "RectBox.size": [300, 236]}}]}
chars = {"name": "Characters", "components": [
    {"type": "RectBox", "anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]},
    {"type": CS, "board": "Board", "blackbg": "Backdrop", "totalCoins": "Board/Coins/Text",
     "girlBuyObj": "Board/Girl/Buy", "girlSelectObj": "Board/Girl/Select",
     "animated": ["Board/Boy/Select", "Board/Girl/Buy/Unlock", "Board/Girl/Select", "Board/Close"]}],
  "children": [
    {"use": "Backdrop", "name": "Backdrop", "override": {"Image.color": "#00000000"}},
    {"use": "PageBoard", "name": "Board", "override": {"RectBox.size": [860, 560], "Frame/Title/Text.text": "Choose your archer"}, "children": [
      coins([-330, 236]),
      {**card("Boy", -200, "Boy", "Forest world", "CardBoy"), "children": card("Boy", -200, "Boy", "Forest world", "CardBoy")["children"] + [
          ibtn("Select", "check", "Select", CH, (CS, "boySelectClick"), [0, -200, 0], [220, 64], "button-go")]},
      {**card("Girl", 200, "Girl", "City world", "CardGirl"), "children": card("Girl", 200, "Girl", "City world", "CardGirl")["children"] + [
          {"name": "Buy", "components": [{"type": "RectBox", "offset": [0, -190], "size": [300, 90]}], "children": [
              # While she is locked the girl shows faded behind a veil of the card's colour.
              {"name": "Veil", "components": [{"type": "RectBox", "offset": [0, 158], "size": [300, 200]},
                  {"type": "Image", "color": "#e9d6a4b0", "hitTarget": False}]},
              text("Price", "Locked - 5000 coins", [0, -68], [300, 36], 22, "#a8443f", True),
              ibtn("Unlock", "lock", "Unlock", CH, (CS, "buyGirlCharacter"), [0, -10, 0], [220, 64], "button-primary")]},
          ibtn("Select", "check", "Select", CH, (CS, "girlSelectClick"), [0, -200, 0], [220, 64], "button-go")]},
      ibtn("Close", "close", None, CH, (CS, "Close"), [395, 245, 0], [64, 64], "button-close", {"Icon/Text.fontSize": 30})]}]}

scene = {
  "comment": "Level selection: the map of fifty level icons along a path, the bow shop and the character page over it. Generated layout: each icon Iconn has its number as first child and its tap collider two levels below (Body/Disc); ordinary tiles are the first child of the icon's parent, raised positions keep theirs three levels up.",
  "include": ["common/shell.json", "common/sounds.json", "common/scenery.json", "common/figures.json"],
  "objects": [
    {"name": "Main Camera", "position": [-22, 26, -2], "rotation": CAMROT, "components": [{"type": "Camera", "clearColor": "#9fc8e8", "fieldOfView": 55}]},
    {"name": "Look", "components": [{"type": "RenderSettings", "fog": True, "fogColor": "#9fc8e8", "fogStart": 60, "fogEnd": 160}]},
    {"use": "MenuSoundTable", "name": "MenuSound"},
    {"use": "BackKey", "name": "BackKey"},
    {"name": "Map", "children": [
        {"name": "Ground", "position": [60, -0.3, -85], "mesh": {"box": [280, 0.4, 420]}, "color": "#6fa24f"},
        {"name": "Path", "children": paths},
        {"name": "Spots", "children": spots},
        {"name": "Trees", "children": trees}]},
    {"name": "SelectLevel", "components": [{"type": "SelectLevel", "Icon": icons, "cam": "/Main Camera", "levelsParent": "/Map",
        "backBtn": "/Canvas/Back", "chooseCharBtn": "/Canvas/Character",
        "lvlLockedBG": {"color": "#55555580"}, "lvlLockedMat": [{"color": "#8c8c84"}, {"color": "#6a6a78"}],
        "medalMat": [{"color": "#cd8545"}, {"color": "#d3d9df"}, {"color": "#f5c431"}]}]},
    {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        ibtn("Back", "home", "Back", "/SelectLevel", ("SelectLevel", "OnBackClick"), [0, 0, 0], [200, 70], "button-secondary",
             {"RectBox.anchorMin": [0, 1], "RectBox.anchorMax": [0, 1], "RectBox.pivot": [0, 1], "RectBox.offset": [20, -20]}),
        ibtn("Character", "character", "Archer", "/SelectLevel", ("SelectLevel", "chooseCharacterClick"), [0, 0, 0], [200, 70], "button-primary",
             {"RectBox.anchorMin": [1, 1], "RectBox.anchorMax": [1, 1], "RectBox.pivot": [1, 1], "RectBox.offset": [-20, -20]}),
        text("Hint", "Drag to see more levels, tap a level to play", [0, -320], [800, 40], 26, "#ffffff", True),
        shop, chars]}]}
json.dump(scene, open(os.path.join(ROOT, "content", "scenes", "LevelSelection.json"), "w"), indent=1)
