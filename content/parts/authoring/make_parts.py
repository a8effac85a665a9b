#!/usr/bin/env python3
"""Writes the part catalogue files (content/parts/*.json) from the definitions below.

The catalogue is authored here so that shared looks (tank stripes, engine bells, caps) stay
consistent; the JSON files it writes are the data the game reads. Run it after changing a part:
    python3 content/parts/authoring/make_parts.py
Module lists and their order are part of the game save format: never reorder the modules of a
released part, only append.
"""
import json
import math
import os

G0 = 9.80665
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")

# ---------------------------------------------------------------------------------------------
# Palette
WHITE, OFFWHITE, LIGHT, MID, DARK, INK = "#f4f4ef", "#e3e4df", "#c4c8ce", "#8d939c", "#51565e", "#26282c"
ORANGE, YELLOW, RED, GOLD, COPPER = "#e4782c", "#f6d04d", "#c8403a", "#d6a73c", "#a26a48"
GLASS_DARK, GLASS_LIGHT, GREEN, BLUE_PANEL = "#2f5a86", "#9fd0f0", "#5fae52", "#2c4f8c"
OUTLINE = "#2a2d33"


def rect(x, y, w, h, fill, **kw):
    s = {"type": "rect", "start": [x, y], "size": [w, h], "fill": fill}
    s.update(kw)
    return s


def trap(bottom, top, bw, tw, fill, cx=0.0, **kw):
    s = {"type": "trapezoid", "bottom": bottom, "top": top, "bottomWidth": bw, "topWidth": tw,
         "centerX": cx, "fill": fill}
    s.update(kw)
    return s


def poly(points, fill, **kw):
    s = {"type": "polygon", "points": [list(p) for p in points], "fill": fill}
    s.update(kw)
    return s


def circle(cx, cy, r, fill, **kw):
    s = {"type": "circle", "center": [cx, cy], "radius": r, "fill": fill}
    s.update(kw)
    return s


def line(points, color=OUTLINE, width=0.03):
    return {"type": "line", "points": [list(p) for p in points], "fill": "none", "outline": color,
            "outlineWidth": width}


def grad(to, direction="horizontal"):
    return {"gradient": {"to": to, "direction": direction}}


def outlined(width=0.035, color=OUTLINE):
    return {"outline": color, "outlineWidth": width}


def node(name, shapes=(), children=(), **kw):
    n = {"name": name, "shapes": list(shapes), "children": list(children)}
    n.update(kw)
    return n


def shaded_body(x, y, w, h, light, dark, **kw):
    """A cylinder seen from the side: dark edges, light centre."""
    half = w / 2
    return [rect(x, y, half, h, dark, **grad(light), **kw),
            rect(x + half, y, half, h, light, **grad(dark), **kw)]


# ---------------------------------------------------------------------------------------------
# Geometry helpers

def area(x, y, w, h, hitbox=False):
    a = {"start": [x, y], "size": [w, h]}
    if hitbox:
        a["hitboxOnly"] = True
    return a


def hsurf(x, y, w, fuel=False):
    return {"start": [x, y], "size": [w, 0], "fuelFlow": fuel}


def vsurf(x, y, h, fuel=False):
    return {"start": [x, y], "size": [0, h], "fuelFlow": fuel}


def drag(normal_deg, size):
    """A free-standing drag surface given by its outward normal. Drag angles run along the
    surface, a quarter turn clockwise from the normal."""
    return {"angleDeg": normal_deg - 90, "size": size}


def stack_snaps(top):
    return [{"type": "FuelTank", "position": [0, 0], "snapX": True, "snapY": False},
            {"type": "FuelTank", "position": [0, top], "snapX": True, "snapY": False}]


def slot(i):
    return {"slot": i}


def call(component, method, argument=None):
    c = {"component": component, "method": method}
    if argument is not None:
        c["argument"] = argument
    return c


def cap_top(w, y):
    """Rim shown on a free top end."""
    return node("capTop", [rect(-w / 2 + 0.04, y - 0.02, w - 0.08, 0.1, MID, **outlined(0.02))])


def cap_bottom(w):
    return node("capBottom", [rect(-w / 2 + 0.04, -0.08, w - 0.08, 0.1, MID, **outlined(0.02))])


def tank_mass_values(fuel, dry, resource="Fuel"):
    """Slots 0 fuel, 1 dry mass, 2 part mass; the mass follows the fuel."""
    return {"type": "ValuesModule",
            "values": [{"name": "fuel", "floatValue": fuel, "methods": [call(0, "Recalculate")]},
                       {"name": "dryMass", "floatValue": dry},
                       {"name": "mass", "floatValue": round(fuel + dry, 6),
                        "methods": [call("Part", "SetMass")]}],
            "links": [{"a": slot(0), "b": slot(1), "operation": "Add", "output": slot(2)}]}


def part(name, kind, display, description, areas, surfaces, template, **kw):
    p = {"name": name, "kind": kind, "displayName": display, "description": description,
         "areas": areas, "attachmentSurfaces": surfaces, "template": template}
    p.update(kw)
    return p


def template(mass, visual, modules, com=(0, 0), cod=(0, 0), colliders=None):
    t = {"mass": round(mass, 6), "centerOfMass": list(com), "centerOfDrag": list(cod),
         "scale": [1, 1], "modules": modules, "visual": visual}
    if colliders is not None:
        t["colliders"] = colliders
    return t


# ---------------------------------------------------------------------------------------------
# Command

def across(y, bottom_w, top_w, top_y, inset=0.04):
    """A panel line across a trapezoid of the given widths at height y, kept inside it."""
    half = (bottom_w + (top_w - bottom_w) * y / top_y) / 2 - inset
    return [(-half, y), (half, y)]


def pod_capsule():
    w, h = 2.0, 1.5
    shell = node("shell", [
        trap(0, h - 0.25, w, 0.9, OFFWHITE, **grad(WHITE), **outlined()),
        trap(h - 0.25, h, 0.9, 0.8, LIGHT, **outlined()),
        rect(-w / 2, 0, w, 0.14, DARK, **outlined(0.025)),  # heat shield
        line(across(0.45, w, 0.9, h - 0.25), MID, 0.02),
        line(across(1.0, w, 0.9, h - 0.25), MID, 0.02),
        poly([(-0.28, 0.62), (0.22, 0.62), (0.16, 1.02), (-0.22, 1.02)], GLASS_DARK,
             **grad(GLASS_LIGHT, "vertical"), **outlined(0.03)),
        line([(-0.62, 0.3), (-0.62, 0.42)], INK, 0.02),
        rect(0.4, 0.62, 0.14, 0.14, RED, **outlined(0.015)),
    ])
    values = {"type": "ValuesModule",
              "values": [{"name": "torque", "floatValue": 8, "methods": [call(2, "Torque")]}]}
    return part(
        "PodCapsule", "pod", "单人太空舱", "坚固的单人指令舱/底部有隔热罩",
        [area(-1, 0, 2, 1.5)],
        [hsurf(-1, 0, 2, True), hsurf(-0.4, 1.5, 0.8, True)],
        template(1.6, node("PodCapsule", children=[shell, cap_bottom(2)]),
                 [values, {"type": "ControlModule"}, {"type": "TorqueModule", "torque": slot(0)}],
                 com=(0, 0.6), cod=(0, 0.5)),
        breakVelocity=10, dragMultiplier=0.08, centerOfRotation=[0, 0.75], simX=True,
        attachmentSprites=[{"surfaceId": 0, "inverse": True, "showInPick": True, "path": [1]}],
        dragSurfaces=[drag(150, 1.3), drag(30, 1.3)],
        snapPoints=stack_snaps(1.5))


def pod_command():
    w, h = 2.0, 2.0
    shell = node("shell", [
        trap(0, h - 0.3, w, 1.1, OFFWHITE, **grad(WHITE), **outlined()),
        trap(h - 0.3, h, 1.1, 1.0, LIGHT, **outlined()),
        rect(-1, 0, 2, 0.16, DARK, **outlined(0.025)),
        line(across(0.55, w, 1.1, h - 0.3), MID, 0.02),
        line(across(1.3, w, 1.1, h - 0.3), MID, 0.02),
        poly([(-0.62, 0.72), (-0.2, 0.72), (-0.22, 1.12), (-0.52, 1.12)], GLASS_DARK,
             **grad(GLASS_LIGHT, "vertical"), **outlined(0.03)),
        poly([(0.2, 0.72), (0.62, 0.72), (0.52, 1.12), (0.22, 1.12)], GLASS_DARK,
             **grad(GLASS_LIGHT, "vertical"), **outlined(0.03)),
        rect(-0.1, 1.45, 0.2, 0.2, GOLD, **outlined(0.015)),
    ])
    values = {"type": "ValuesModule",
              "values": [{"name": "torque", "floatValue": 14, "methods": [call(2, "Torque")]},
                         {"name": "rcsFuel", "floatValue": 0.2}]}
    return part(
        "PodCommand", "pod", "双人指令舱", "宽敞的双人指令舱/自带少量燃料",
        [area(-1, 0, 2, 2)],
        [hsurf(-1, 0, 2, True), hsurf(-0.5, 2, 1, True)],
        template(2.6, node("PodCommand", children=[shell, cap_bottom(2)]),
                 [values, {"type": "ControlModule"}, {"type": "TorqueModule", "torque": slot(0)},
                  {"type": "ResourceModule", "resourceType": "Fuel", "resourceAmount": slot(1),
                   "resourceSpace": 0.2}],
                 com=(0, 0.8), cod=(0, 0.7)),
        breakVelocity=10, dragMultiplier=0.08, centerOfRotation=[0, 1], simX=True,
        attachmentSprites=[{"surfaceId": 0, "inverse": True, "showInPick": True, "path": [1]}],
        dragSurfaces=[drag(155, 1.8), drag(25, 1.8)],
        snapPoints=stack_snaps(2))


def probe_core():
    body = node("body", [
        trap(0, 0.8, 1.6, 1.2, LIGHT, **grad(OFFWHITE), **outlined()),
        rect(-0.8, 0, 1.6, 0.12, DARK, **outlined(0.02)),
        rect(-0.5, 0.3, 1.0, 0.3, GOLD, **grad("#f0cf6a"), **outlined(0.02)),
        circle(0, 0.45, 0.09, GREEN, **outlined(0.015)),
        line([(-0.55, 0.8), (-0.55, 1.0)], INK, 0.03),
        circle(-0.55, 1.0, 0.05, RED),
    ])
    values = {"type": "ValuesModule",
              "values": [{"name": "torque", "floatValue": 3, "methods": [call(2, "Torque")]},
                         {"name": "power", "floatValue": 10}]}
    return part(
        "ProbeCore", "probe", "探测器核心", "无人控制核心/内置小电池",
        [area(-0.8, 0, 1.6, 0.8)] if False else [area(-1, 0, 2, 1)],
        [hsurf(-1, 0, 2, True), hsurf(-0.6, 1, 1.2, True)],
        template(0.4, node("ProbeCore", children=[node("frame", [
            rect(-1, 0, 2, 1, "#00000000"),
            trap(0.8, 1.0, 1.2, 1.2, MID, **outlined(0.02))]), body]),
            [values, {"type": "ControlModule"}, {"type": "TorqueModule", "torque": slot(0)},
             {"type": "ResourceModule", "resourceType": "Power", "resourceAmount": slot(1),
              "resourceSpace": 10}],
            com=(0, 0.45), cod=(0, 0.5)),
        breakVelocity=8, dragMultiplier=0.1, centerOfRotation=[0, 0.5], simX=True,
        snapPoints=stack_snaps(1))


# ---------------------------------------------------------------------------------------------
# Tanks

def fuel_tank(name, display, height, fuel, dry, stripe):
    w = 2.0
    shapes = shaded_body(-1, 0, w, height, WHITE, LIGHT)
    shapes.append(rect(-1, 0, w, height, "none", **outlined()))
    band = 0.22
    shapes += [rect(-1, 0, w, band, stripe, **outlined(0.02)),
               rect(-1, height - band, w, band, stripe, **outlined(0.02))]
    if height >= 2:
        # checker band that makes rolls readable
        for i in range(4):
            shapes.append(rect(-1 + i * 0.5, height / 2 - 0.15, 0.5, 0.3,
                               INK if i % 2 == 0 else WHITE, **outlined(0.015)))
    for k in range(1, int(height * 2)):
        y = k * 0.5
        if abs(y - height / 2) > 0.2 and band < y < height - band:
            shapes.append(line([(-0.98, y), (0.98, y)], LIGHT, 0.015))
    shapes.append(line([(0.55, band), (0.55, height - band)], MID, 0.015))
    body = node("body", shapes)
    modules = [tank_mass_values(fuel, dry),
               {"type": "ResourceModule", "resourceType": "Fuel", "resourceAmount": slot(0),
                "resourceSpace": fuel}]
    return part(
        name, "tank", display, "液体燃料箱",
        [area(-1, 0, 2, height)],
        [hsurf(-1, height, 2, True), hsurf(-1, 0, 2, True),
         vsurf(-1, 0, height), vsurf(1, 0, height)],
        template(fuel + dry, node(name, children=[body, cap_top(2, height), cap_bottom(2)]),
                 modules, com=(0, height / 2), cod=(0, height / 2)),
        breakVelocity=7, dragMultiplier=0.1, centerOfRotation=[0, height / 2], simX=True,
        attachmentSprites=[{"surfaceId": 0, "inverse": True, "showInPick": True, "path": [1]},
                           {"surfaceId": 1, "inverse": True, "showInPick": True, "path": [2]}],
        snapPoints=stack_snaps(height))


# ---------------------------------------------------------------------------------------------
# Engines

def flame_node(y, length, width):
    return node("flame", [
        poly([(-width / 2, 0), (width / 2, 0), (0.12 * width, -length), (-0.12 * width, -length)],
             ORANGE + "e0", **grad(YELLOW + "40", "vertical")),
        poly([(-width / 4, 0), (width / 4, 0), (0, -length * 0.55)], "#fff6c8"),
    ], position=[0, y], active=False, sortingOrder=-2)


def engine_modules(thrust, isp, nozzle_node_path, flame_path, cover_path, solid=None):
    """Engine wiring: throttle slot 0 drives the flame animation and, times the consumption,
    the propellant flow. Solid boosters also carry their own tank."""
    consumption = round(thrust / (isp * G0), 6)
    values = [{"name": "throttle", "floatValue": 0,
               "methods": [call(0, "Recalculate"), call(3 if not solid else 4, "TargetTime")]},
              {"name": "consumption", "floatValue": consumption},
              {"name": "flow", "floatValue": 0, "methods": [call(1 if not solid else 2, "FlowPerSecond")]}]
    links = [{"a": slot(0), "b": slot(1), "operation": "Multiply", "output": slot(2)}]
    modules = []
    resource = "Fuel"
    if solid:
        fuel, dry = solid
        resource = "SolidFuel"
        values[0]["methods"][0] = call(0, "Recalculate")
        values += [{"name": "fuel", "floatValue": fuel, "methods": [call(0, "Recalculate")]},
                   {"name": "dryMass", "floatValue": dry},
                   {"name": "mass", "floatValue": round(fuel + dry, 6),
                    "methods": [call("Part", "SetMass")]}]
        links.append({"a": slot(3), "b": slot(4), "operation": "Add", "output": slot(5)})
    modules.append({"type": "ValuesModule", "values": values, "links": links})
    if solid:
        modules.append({"type": "ResourceModule", "resourceType": "SolidFuel",
                        "resourceAmount": slot(3), "resourceSpace": solid[0]})
    flow_index = len(modules)
    engine_index = flow_index + 1
    modules.append({"type": "FlowModule", "resourceType": resource, "flowType": "Negative",
                    "flowPerSecond": slot(2), "maxFlow": slot(1), "global": bool(solid),
                    "onStateChange": [call(engine_index, "OnSourceStateChange")]})
    modules.append({"type": "EngineModule", "engineOn": bool(solid) and False, "thrust": thrust,
                    "resourceSources": [flow_index], "consumption": slot(1),
                    "throttle": slot(0), "flameLenght": 14.5, "deflectedParticles": True,
                    "interstagePath": cover_path})
    modules.append({"type": "MoveModule", "pourpose": "flame", "time": 0, "targetTime": slot(0),
                    "animationTime": 0.25,
                    "animationElements": [
                        {"type": "Scale", "node": flame_path, "X": [[0, 0.6], [1, 1]],
                         "Y": [[0, 0.3], [1, 1]]},
                        {"type": "Active", "node": flame_path, "X": [[0, -1], [0.02, 1]]}]})
    return modules, consumption


def liquid_engine(name, display, description, height, bell_top, bell_bottom_w, thrust, isp,
                  mass, mount_color):
    w = 2.0
    plate = min(0.35, height * 0.25)
    mount = node("mount", [
        rect(-0.3, bell_top - 0.05, 0.6, height - plate - bell_top + 0.1, MID, **grad(LIGHT),
             **outlined(0.025)),
        rect(0.3, bell_top + 0.03, 0.16, max(0.12, (height - plate - bell_top) * 0.7), DARK,
             **outlined(0.015)),
        line([(-0.25, height - plate), (-0.45, bell_top + 0.05)], DARK, 0.04),
        line([(0.25, height - plate), (0.45, bell_top + 0.05)], DARK, 0.04),
        trap(height - plate, height, 0.9, w, mount_color, **grad(LIGHT), **outlined()),
    ])
    bell = node("bell", [
        trap(0, bell_top, bell_bottom_w, 0.5, COPPER, **grad("#d9a27c"), **outlined()),
        line([(-bell_bottom_w / 2 + 0.05, 0.2), (bell_bottom_w / 2 - 0.05, 0.2)], "#6e4630", 0.02),
        rect(-bell_bottom_w / 2, 0, bell_bottom_w, 0.06, DARK),
    ])
    cover = node("cover", [
        rect(-1, 0, 2, height - plate, LIGHT, **grad(OFFWHITE), **outlined()),
        line([(-0.98, (height - plate) / 2), (0.98, (height - plate) / 2)], MID, 0.02),
    ], active=False, sortingOrder=2)
    modules, consumption = engine_modules(thrust, isp, None, [3], [2])
    return part(
        name, "engine", display, description,
        [area(-1, 0, 2, height)],
        [hsurf(-1, height, 2, True), hsurf(-1, 0, 2)],
        template(mass, node(name, children=[mount, bell, cover, flame_node(0, 2.5 * bell_bottom_w, bell_bottom_w * 0.9)]),
                 modules, com=(0, height * 0.6), cod=(0, height / 2)),
        breakVelocity=9, dragMultiplier=0.1, centerOfRotation=[0, height / 2], simX=True,
        attachmentSprites=[{"surfaceId": 1, "inverse": False, "showInPick": False, "path": [2]}],
        snapPoints=stack_snaps(height)), consumption


def solid_booster():
    w, h = 1.0, 4.0
    body = node("body", shaded_body(-0.5, 0.5, w, h - 1.0, OFFWHITE, LIGHT, **outlined(0.03)) + [
        rect(-0.5, 1.0, w, 0.2, ORANGE), rect(-0.5, h - 0.9, w, 0.2, ORANGE),
        line([(-0.48, 2.0), (0.48, 2.0)], MID, 0.015), line([(-0.48, 2.6), (0.48, 2.6)], MID, 0.015),
        trap(h - 0.5, h, w, 0.3, RED, **outlined()),
    ])
    bell = node("bell", [trap(0, 0.5, 0.8, 0.45, DARK, **grad(MID), **outlined())])
    cover = node("cover", [rect(-0.5, 0, w, 0.5, LIGHT, **outlined())], active=False, sortingOrder=2)
    fuel, dry, thrust, isp = 3.2, 0.55, 170.0, 250.0
    modules, consumption = engine_modules(thrust, isp, None, [3], [2], solid=(fuel, dry))
    return part(
        "BoosterSolid", "booster", "固体助推器", "点燃后无法关闭的固体火箭",
        [area(-0.5, 0, 1, h)],
        [hsurf(-0.5, h, 1), hsurf(-0.5, 0, 1), vsurf(-0.5, 0, h), vsurf(0.5, 0, h)],
        template(fuel + dry, node("BoosterSolid", children=[body, bell, cover, flame_node(0, 2.6, 0.75)]),
                 modules, com=(0, 2), cod=(0, 2)),
        breakVelocity=8, dragMultiplier=0.1, centerOfRotation=[0, 2], simX=True,
        attachmentSprites=[{"surfaceId": 1, "inverse": False, "showInPick": False, "path": [2]}],
        snapPoints=stack_snaps(h)), consumption


# ---------------------------------------------------------------------------------------------
# Staging

def separator_stack():
    ring = node("ring", [
        rect(-1, 0, 2, 0.5, DARK, **grad(MID, "vertical"), **outlined()),
        rect(-1, 0.21, 2, 0.08, YELLOW),
        *[line([(-0.75 + i * 0.5, 0.05), (-0.75 + i * 0.5, 0.2)], INK, 0.03) for i in range(4)],
    ])
    return part(
        "SeparatorStack", "separator", "级间分离器", "点击后切断上方连接/把上面一级推开",
        [area(-1, 0, 2, 0.5)],
        [hsurf(-1, 0.5, 2), hsurf(-1, 0, 2)],
        template(0.12, node("SeparatorStack", children=[ring]),
                 [{"type": "SeparatorModule", "separated": False, "separationForce": [0, 25],
                   "onSeparate": [call(0, "SeparateSurface", 0)]}],
                 com=(0, 0.25), cod=(0, 0.25)),
        breakVelocity=8, dragMultiplier=0.1, centerOfRotation=[0, 0.25], simX=True,
        snapPoints=stack_snaps(0.5))


def side_separator_piece(name, display, x0, w, surfaces, modules, hidden, children):
    return part(
        name, "side-separator", display, "连接侧挂助推器/点击后向两侧分开",
        [area(x0, 0, w, 2)], surfaces,
        template(0.05 if hidden else 0.1, node(name, children=children), modules,
                 com=(x0 + w / 2, 1), cod=(x0 + w / 2, 1)),
        breakVelocity=8, dragMultiplier=0.1, centerOfRotation=[x0 + w / 2, 1], hidden=hidden)


def side_separators():
    beam = lambda x0, w: node("beam", [
        rect(x0, 0.2, w, 1.6, DARK, **grad(MID), **outlined()),
        rect(x0, 0.9, w, 0.2, YELLOW),
        line([(x0 + w / 2, 0.25), (x0 + w / 2, 0.85)], INK, 0.02),
        line([(x0 + w / 2, 1.15), (x0 + w / 2, 1.75)], INK, 0.02)])
    whole = side_separator_piece(
        "SeparatorSide", "侧向分离器", 0, 0.5, [vsurf(0, 0, 2), vsurf(0.5, 0, 2)],
        [{"type": "SeparatorModule", "separated": False, "separationForce": [0, 0],
          "leftHalfTemplate": "SeparatorSideLeft", "rightHalfTemplate": "SeparatorSideRight",
          "onSeparate": [call(0, "SideSeparator")]}], False, [beam(0, 0.5)])
    whole["flip2stickX"] = True
    left = side_separator_piece(
        "SeparatorSideLeft", "侧向分离器 (左)", 0, 0.25, [vsurf(0, 0, 2)],
        [{"type": "SeparatorModule", "separated": False, "separationForce": [-8, 0],
          "onSeparate": [call(0, "ApplyForce")]}], True, [beam(0, 0.25)])
    right = side_separator_piece(
        "SeparatorSideRight", "侧向分离器 (右)", 0.25, 0.25, [vsurf(0.5, 0, 2)],
        [{"type": "SeparatorModule", "separated": False, "separationForce": [8, 0],
          "onSeparate": [call(0, "ApplyForce")]}], True, [beam(0.25, 0.25)])
    return [whole, left, right]


def fairing():
    # The skirt (hitbox only) encloses a payload 2 units tall sitting on the stage below; the
    # cone above it is solid.
    cone = [poly([(-1, 2), (1, 2), (0.75, 2.9), (0.3, 3.4), (-0.3, 3.4), (-0.75, 2.9)], WHITE,
                 **grad(LIGHT), **outlined())]
    skirt = [rect(-1, 0, 2, 2, OFFWHITE, **grad(WHITE), **outlined()),
             line([(0, 0.02), (0, 3.38)], MID, 0.03),
             rect(-1, 0, 2, 0.15, DARK)]
    front = node("front", skirt + cone + [line([(-0.9, 1.0), (0.9, 1.0)], LIGHT, 0.02)], sortingOrder=20)
    back = node("back", [rect(-1, 0, 2, 2, DARK + "80")], sortingOrder=-20)
    main = part(
        "FairingPayload", "fairing", "整流罩", "保护里面的载荷免受气流/点击后分成两半",
        [area(-1, 0, 2, 2, hitbox=True), area(-1, 2, 2, 1.5)],
        [hsurf(-1, 0, 2), hsurf(-1, 2, 2)],
        template(0.35, node("FairingPayload", children=[front, back]),
                 [{"type": "FairingModule", "front": [0], "back": [1],
                   "fairingHalfTemplate": "FairingHalf", "pushForce": 6,
                   "leftJoints": [], "rightJoints": []}],
                 com=(0, 2.3), cod=(0, 2.5),
                 colliders=[{"type": "box", "start": [-1, 2], "size": [2, 1.5], "breakVelocity": 8},
                            {"type": "box", "start": [-1, 0], "size": [0.1, 2], "breakVelocity": 8},
                            {"type": "box", "start": [0.9, 0], "size": [0.1, 2], "breakVelocity": 8}]),
        breakVelocity=8, dragMultiplier=0.05, centerOfRotation=[0, 1.75], depth=-1, simX=True,
        dragSurfaces=[drag(30, 1.2), drag(150, 1.2)])
    half_shell = [poly([(-1, 0), (0, 0), (0, 3.4), (-0.3, 3.4), (-0.75, 2.9), (-1, 2)], WHITE,
                       **grad(OFFWHITE), **outlined())]
    half = part(
        "FairingHalf", "fairing", "整流罩 (半)", "",
        [area(-1, 0, 1, 3.4)], [hsurf(-1, 0, 1)],
        template(0.17, node("FairingHalf", children=[
            node("inside", [rect(-1, 0, 1, 2, DARK + "60")]),
            node("outerLeft", half_shell + [line([(-0.97, 1.0), (-0.03, 1.0)], LIGHT, 0.02)]),
            node("outerRight", half_shell + [line([(-0.97, 1.6), (-0.03, 1.6)], LIGHT, 0.02)], active=False)]),
            [], com=(-0.5, 1.7), cod=(-0.5, 1.7)),
        breakVelocity=8, dragMultiplier=0.1, centerOfRotation=[-0.5, 1.7], hidden=True,
        dragSurfaces=[drag(180, 3)])
    return [main, half]


# ---------------------------------------------------------------------------------------------
# Landing and surface

def parachute():
    pack = node("pack", [
        trap(0, 0.35, 1.0, 0.7, RED, **grad("#e0625a"), **outlined()),
        trap(0.35, 0.5, 0.7, 0.4, LIGHT, **outlined()),
        line([(-0.3, 0.2), (0.3, 0.2)], "#8a2b27", 0.02)])
    canopy = node("canopy", [
        *[line([(0, 0), (x, 4.0)], INK, 0.02) for x in (-2.2, -1.1, 0, 1.1, 2.2)],
        poly([(-2.4, 4.0), (2.4, 4.0), (2.0, 4.9), (1.0, 5.4), (-1.0, 5.4), (-2.0, 4.9)], ORANGE,
             **grad(WHITE, "vertical"), **outlined()),
        line([(-0.8, 4.0), (-0.6, 5.4)], WHITE, 0.05), line([(0.8, 4.0), (0.6, 5.4)], WHITE, 0.05),
    ], position=[0, 0.5], active=False, sortingOrder=-5)
    values = {"type": "ValuesModule",
              "values": [{"name": "time", "floatValue": 0, "methods": [call(1, "UpdateDeploymentPercent")]},
                         {"name": "targetTime", "floatValue": 0, "methods": [call(2, "TargetTime")]}]}
    chute = {"type": "ParachuteModule", "maxDeployVelocity": 250, "minDeployHeight": 3000,
             "drag": 60, "dragCurve": [[0, 0], [1, 0.2], [2, 1], [3, 0]], "moveModule": 2,
             "parachute": [1]}
    move = {"type": "MoveModule", "pourpose": "canopy", "time": slot(0), "targetTime": slot(1),
            "animationTime": 1.5,
            "animationElements": [
                {"type": "Scale", "node": [1], "X": [[0, 0.05], [1, 0.3], [2, 1], [3, 1]],
                 "Y": [[0, 0.05], [1, 0.7], [2, 1], [3, 1]]},
                {"type": "Active", "node": [1], "X": [[0, -1], [0.05, 1], [2.95, 1], [3, -1]]}]}
    return part(
        "Parachute", "parachute", "降落伞", "在大气中减速/点击两次完全展开",
        [area(-0.5, 0, 1, 0.5)], [hsurf(-0.5, 0, 1)],
        template(0.1, node("Parachute", children=[pack, canopy]), [values, chute, move],
                 com=(0, 0.2), cod=(0, 0.3)),
        breakVelocity=8, dragMultiplier=1, centerOfRotation=[0, 0.25], simX=True,
        dragSurfaces=[drag(90, 0.05)])


def docking_port():
    ring = node("port", [
        rect(-0.5, 0, 1, 0.3, MID, **grad(LIGHT), **outlined()),
        trap(0.3, 0.5, 1.0, 0.8, LIGHT, **outlined()),
        rect(-0.25, 0.42, 0.5, 0.08, YELLOW),
        *[rect(x, 0.46, 0.08, 0.06, INK) for x in (-0.4, 0.32)]])
    return part(
        "DockingPort", "docking-port", "对接口", "靠近另一个对接口时自动对接",
        [area(-0.5, 0, 1, 0.5)], [hsurf(-0.4, 0.5, 0.8), hsurf(-0.5, 0, 1, True)],
        template(0.1, node("DockingPort", children=[ring]),
                 [{"type": "DockingPortModule", "pullDistance": 3, "pullForce": 3, "dockDistance": 0.3}],
                 com=(0, 0.25), cod=(0, 0.25)),
        breakVelocity=8, dragMultiplier=0.1, centerOfRotation=[0, 0.25], simX=True,
        snapPoints=stack_snaps(0.5))


def landing_leg():
    # Attaches on its left edge (x = 0) to the side of a tank; flips to stick on the other side.
    strut = node("strut", [
        rect(0, 0.9, 0.3, 0.6, MID, **grad(LIGHT), **outlined()),
        line([(0.15, 0.9), (0.4, -0.1)], DARK, 0.08),
        line([(0.05, 1.0), (0.3, 0.1)], LIGHT, 0.04),
        trap(-0.15, -0.05, 0.45, 0.3, DARK, cx=0.4, **outlined(0.02)),
    ], position=[0, 0])
    values = {"type": "ValuesModule",
              "values": [{"name": "time", "floatValue": 0},
                         {"name": "targetTime", "floatValue": 0, "methods": [call(2, "TargetTime")]}]}
    leg = {"type": "LandingLegModule", "moveModule": 2, "closed": 0, "open": 1,
           "onTimeWarpWarningOpen": "时间扭曲时无法展开着陆腿",
           "onTimeWarpWarningClose": "时间扭曲时无法收起着陆腿"}
    move = {"type": "MoveModule", "pourpose": "leg", "time": slot(0), "targetTime": slot(1),
            "animationTime": 1.2,
            "animationElements": [
                {"type": "RotationZ", "node": [0, 0], "X": [[0, 0], [1, 35]]},
                {"type": "CenterOfMass", "X": [[0, 0.2], [1, 0.45]], "Y": [[0, 1.0], [1, 0.7]]}]}
    visual = node("LandingLeg", children=[node("pivot", children=[strut], position=[0, 0])])
    return part(
        "LandingLeg", "leg", "着陆腿", "点击展开或收起",
        [area(0, 0, 0.5, 1.5)], [vsurf(0, 0.5, 1)],
        template(0.08, visual, [values, leg, move], com=(0.2, 1.0), cod=(0.2, 0.75),
                 colliders=[{"type": "box", "start": [0, 0.5], "size": [0.4, 1.0]},
                            {"type": "polygon", "points": [[0.1, -0.15], [0.65, -0.15], [0.55, 0], [0.2, 0]],
                             "breakVelocity": 14}]),
        breakVelocity=12, dragMultiplier=0.1, centerOfRotation=[0.25, 0.75], flip2stickX=True,
        dragSurfaces=[drag(0, 1.5), drag(270, 0.5)])


def rover_wheel():
    tyre = node("tyre", [
        circle(0, 0, 0.5, INK, **outlined(0.03)),
        circle(0, 0, 0.33, MID, **grad(LIGHT, "vertical")),
        *[line([(0, 0), (0.3 * math.cos(a), 0.3 * math.sin(a))], DARK, 0.05)
          for a in (0, 2 * math.pi / 3, 4 * math.pi / 3)],
        circle(0, 0, 0.08, YELLOW),
    ], position=[0, 0.5])
    mount = node("mount", [rect(-0.15, 0.5, 0.3, 0.5, DARK, **outlined(0.02))])
    values = {"type": "ValuesModule",
              "values": [{"name": "throttle", "floatValue": 0, "methods": [call(0, "Recalculate")]},
                         {"name": "maxFlow", "floatValue": 0.4},
                         {"name": "flow", "floatValue": 0, "methods": [call(1, "FlowPerSecond")]}],
              "links": [{"a": slot(0), "b": slot(1), "operation": "Multiply", "output": slot(2)}]}
    flow = {"type": "FlowModule", "resourceType": "Power", "flowType": "Negative",
            "flowPerSecond": slot(2), "maxFlow": slot(1), "global": True,
            "onStateChange": [call(2, "OnSourceStateChange")]}
    wheel = {"type": "WheelModule", "on": False, "resourceSources": [1], "throttle": slot(0),
             "wheel": {"power": 900, "traction": 2.5, "maxAngularVelocity": 900, "wheelSize": 0.5,
                       "node": [1]}}
    return part(
        "RoverWheel", "wheel", "车轮", "电动车轮/消耗电力",
        [area(-0.5, 0, 1, 1)], [hsurf(-0.5, 1, 1)],
        template(0.12, node("RoverWheel", children=[mount, tyre]), [values, flow, wheel],
                 com=(0, 0.5), cod=(0, 0.5),
                 colliders=[{"type": "circle", "center": [0, 0.5], "radius": 0.5, "breakVelocity": 15}]),
        breakVelocity=15, dragMultiplier=0.1, centerOfRotation=[0, 0.5], simX=True)


# ---------------------------------------------------------------------------------------------
# Utility

def rcs_block():
    consumption = round(2.0 / (240 * G0), 7)
    body = node("block", [rect(0, 0.1, 0.3, 0.3, LIGHT, **grad(OFFWHITE), **outlined(0.02)),
                          rect(0.3, 0.17, 0.15, 0.16, DARK)])
    # The nozzle points along its node's -x axis, so the thrust normal is the nozzle's -x.
    nozzle = node("nozzle", [trap(0, 0.1, 0.12, 0.06, MID)], position=[0.45, 0.25], rotation=90)
    plume = node("plume", [poly([(0, 0), (0.35, 0.1), (0.35, -0.1)], "#e8f4ffc0")],
                 position=[0.45, 0.25], rotation=0, active=False, scale=[0, 0])
    effect = {"type": "MoveModule", "pourpose": "plume", "time": 0, "targetTime": 0,
              "animationTime": 0.1,
              "animationElements": [{"type": "Scale", "node": [2], "X": [[0, 0], [0.9, 1]], "Y": [[0, 0], [0.9, 1]]},
                                    {"type": "Active", "node": [2], "X": [[0, -1], [0.05, 1]]}]}
    rcs = {"type": "RcsModule", "effect": 0, "torqueAngle": 50, "directionAngle": 50,
           "thrust": 2.0, "resourceConsuption": consumption, "thrustNode": [2]}
    return part(
        "RcsBlock", "rcs", "姿态控制推进器", "消耗燃料的小推进器/点击开关 RCS",
        [area(0, 0, 0.5, 0.5)], [vsurf(0, 0, 0.5)],
        template(0.04, node("RcsBlock", children=[body, nozzle, plume]), [effect, rcs],
                 com=(0.2, 0.25), cod=(0.2, 0.25)),
        breakVelocity=8, dragMultiplier=0.1, centerOfRotation=[0.25, 0.25], flip2stickX=True)


def reaction_wheel():
    body = node("body", [rect(-1, 0, 2, 0.5, MID, **grad(LIGHT, "vertical"), **outlined()),
                         circle(0, 0.25, 0.18, DARK, **outlined(0.02)), circle(0, 0.25, 0.06, YELLOW),
                         line([(-0.9, 0.25), (-0.3, 0.25)], DARK, 0.03), line([(0.3, 0.25), (0.9, 0.25)], DARK, 0.03)])
    values = {"type": "ValuesModule",
              "values": [{"name": "torque", "floatValue": 12, "methods": [call(1, "Torque")]}]}
    return part(
        "ReactionWheel", "reaction-wheel", "反作用轮", "无需燃料即可转向",
        [area(-1, 0, 2, 0.5)], [hsurf(-1, 0.5, 2, True), hsurf(-1, 0, 2, True)],
        template(0.15, node("ReactionWheel", children=[body]),
                 [values, {"type": "TorqueModule", "torque": slot(0)}], com=(0, 0.25), cod=(0, 0.25)),
        breakVelocity=8, dragMultiplier=0.1, centerOfRotation=[0, 0.25], simX=True,
        snapPoints=stack_snaps(0.5))


def battery():
    body = node("body", [rect(-1, 0, 2, 0.5, INK, **grad(DARK, "vertical"), **outlined()),
                         *[rect(-0.85 + i * 0.45, 0.12, 0.35, 0.26, GREEN if i < 3 else DARK, **outlined(0.015))
                           for i in range(4)]])
    values = {"type": "ValuesModule", "values": [{"name": "power", "floatValue": 60}]}
    return part(
        "Battery", "battery", "电池组", "储存电力",
        [area(-1, 0, 2, 0.5)], [hsurf(-1, 0.5, 2, True), hsurf(-1, 0, 2, True)],
        template(0.1, node("Battery", children=[body]),
                 [values, {"type": "ResourceModule", "resourceType": "Power", "resourceAmount": slot(0),
                           "resourceSpace": 60}], com=(0, 0.25), cod=(0, 0.25)),
        breakVelocity=8, dragMultiplier=0.1, centerOfRotation=[0, 0.25], simX=True,
        snapPoints=stack_snaps(0.5))


def generator():
    body = node("body", [rect(-0.35, 0, 0.7, 1, DARK, **grad(MID), **outlined()),
                         *[rect(-0.5 if s < 0 else 0.35, 0.15 + k * 0.25, 0.15, 0.12, MID, **outlined(0.01))
                           for s in (-1, 1) for k in range(3)],
                         circle(0, 0.8, 0.1, YELLOW, **outlined(0.015))])
    flow = {"type": "FlowModule", "resourceType": "Power", "flowType": "Positive",
            "flowPerSecond": 0.25, "maxFlow": 0.25, "global": True}
    return part(
        "Generator", "generator", "同位素发电机", "持续产生电力",
        [area(-0.5, 0, 1, 1)], [hsurf(-0.5, 1, 1), hsurf(-0.5, 0, 1)],
        template(0.2, node("Generator", children=[body]), [flow], com=(0, 0.5), cod=(0, 0.5)),
        breakVelocity=8, dragMultiplier=0.1, centerOfRotation=[0, 0.5], simX=True,
        snapPoints=stack_snaps(1))


# ---------------------------------------------------------------------------------------------
# Structure

def nose_cone(name, display, w, h, mass):
    shapes = [poly([(-w / 2, 0), (w / 2, 0), (w * 0.3, h * 0.55), (w * 0.1, h), (-w * 0.1, h),
                    (-w * 0.3, h * 0.55)], WHITE, **grad(LIGHT), **outlined()),
              rect(-w / 2, 0, w, 0.15, DARK),
              line([(-w * 0.38, h * 0.35), (w * 0.38, h * 0.35)], LIGHT, 0.02)]
    return part(
        name, "nose-cone", display, "减小空气阻力",
        [area(-w / 2, 0, w, h)], [hsurf(-w / 2, 0, w)],
        template(mass, node(name, children=[node("cone", shapes)]), [], com=(0, h * 0.35), cod=(0, h * 0.4)),
        breakVelocity=8, dragMultiplier=0.04, centerOfRotation=[0, h / 2], simX=True,
        dragSurfaces=[drag(25, h), drag(155, h)],
        snapPoints=[{"type": "FuelTank", "position": [0, 0], "snapX": True, "snapY": False}])


def beam():
    shapes = [rect(-0.25, 0, 0.5, 2, MID, **grad(LIGHT), **outlined())]
    for k in range(4):
        shapes.append(line([(-0.22, k * 0.5 + 0.05), (0.22, k * 0.5 + 0.45)], DARK, 0.03))
    return part(
        "StructuralBeam", "structural", "结构梁", "轻便的连接件",
        [area(-0.25, 0, 0.5, 2)],
        [hsurf(-0.25, 2, 0.5), hsurf(-0.25, 0, 0.5), vsurf(-0.25, 0, 2), vsurf(0.25, 0, 2)],
        template(0.05, node("StructuralBeam", children=[node("beam", shapes)]), [], com=(0, 1), cod=(0, 1)),
        breakVelocity=10, dragMultiplier=0.1, centerOfRotation=[0, 1], simX=True)


def plate(name, display, w):
    shapes = [rect(-w / 2, 0, w, 0.5, MID, **grad(LIGHT, "vertical"), **outlined())]
    for k in range(int(w * 2) - 1):
        shapes.append(circle(-w / 2 + 0.25 + k * 0.5 + 0.25, 0.25, 0.05, DARK))
    return part(
        name, "structural", display, "可以连接车轮和其它部件",
        [area(-w / 2, 0, w, 0.5)],
        [hsurf(-w / 2, 0.5, w, True), hsurf(-w / 2, 0, w, True), vsurf(-w / 2, 0, 0.5), vsurf(w / 2, 0, 0.5)],
        template(0.04 * w, node(name, children=[node("plate", shapes)]), [], com=(0, 0.25), cod=(0, 0.25)),
        breakVelocity=10, dragMultiplier=0.1, centerOfRotation=[0, 0.25], simX=True,
        snapPoints=stack_snaps(0.5))


# ---------------------------------------------------------------------------------------------

def main():
    engines = []
    lifter, _ = liquid_engine("EngineLifter", "主级发动机", "大推力的一级发动机", 1.5, 0.85, 1.5,
                              125.0, 285.0, 1.0, MID)
    vacuum, _ = liquid_engine("EngineVacuum", "真空发动机", "高效率的上面级发动机", 1.5, 1.0, 1.7,
                              40.0, 335.0, 0.45, LIGHT)
    spark, _ = liquid_engine("EngineSpark", "小型发动机", "轻便的小发动机", 1.0, 0.55, 0.9,
                             55.0, 300.0, 0.3, LIGHT)
    booster, _ = solid_booster()
    files = {
        "10_command.json": [pod_capsule(), pod_command(), probe_core()],
        "20_tanks.json": [fuel_tank("TankSmall", "小型燃料箱", 1.0, 1.0, 0.2, INK),
                          fuel_tank("TankMedium", "中型燃料箱", 2.0, 2.0, 0.35, INK),
                          fuel_tank("TankLarge", "大型燃料箱", 4.0, 4.0, 0.65, ORANGE)],
        "30_engines.json": [lifter, vacuum, spark, booster],
        "40_staging.json": [separator_stack(), *side_separators(), *fairing()],
        "50_landing.json": [parachute(), docking_port(), landing_leg(), rover_wheel()],
        "60_utility.json": [rcs_block(), reaction_wheel(), battery(), generator()],
        "70_structure.json": [nose_cone("NoseCone", "鼻锥", 2, 1.5, 0.08),
                              nose_cone("NoseConeSmall", "小鼻锥", 1, 1, 0.03),
                              beam(), plate("PlateWide", "宽平板", 4), plate("Plate", "平板", 2)],
    }
    for name, parts in files.items():
        with open(os.path.join(OUT, name), "w", encoding="utf-8") as f:
            json.dump({"parts": parts}, f, ensure_ascii=False, indent=1)
            f.write("\n")


if __name__ == "__main__":
    main()
