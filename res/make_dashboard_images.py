#!/usr/bin/env python3
"""Draws the dashboard's pictures: the correction-service coverage maps (one per correction
satellite and one for "none"), the two gauges (faces and arms, turned by the program about their
centres) and the constellation list's status icon strip. Run it from anywhere; it rewrites the
files it owns."""
import math
import os
import sys

# Everything in res/ but the scripts is compiled into the program: no bytecode cache beside them.
sys.dont_write_bytecode = True
from png_shapes import circle, poly, segment, write_png
from png_shapes import render as render_ss

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "images")

# ---------------------------------------------------------------------------------------------
# Coverage maps: 456 x 186, an equirectangular world from 73.5 N to 73.5 S, the footprint of the
# satellite (where it stands more than about 10 degrees above the horizon) lit, the satellite
# marked on the equator at its longitude.

MAP_W, MAP_H = 456, 186
LAT_TOP = 73.5
LAT_SPAN = 2 * LAT_TOP

# The longitude over which each correction satellite stands, by its id.
SATELLITE_LONGITUDES = {358: -54.0, 402: -98.0, 484: 64.5, 525: 25.0, 609: 143.5, 643: 98.0}

CONTINENTS = [
    # North America
    [(-168, 66), (-140, 70), (-95, 72), (-80, 70), (-62, 58), (-55, 50), (-70, 43), (-81, 30), (-81, 25),
     (-97, 26), (-97, 19), (-87, 15), (-78, 8), (-84, 10), (-105, 20), (-117, 32), (-124, 40), (-125, 49),
     (-138, 58), (-152, 58), (-165, 60)],
    # Greenland
    [(-50, 60), (-42, 60), (-20, 70), (-20, 73.5), (-60, 73.5), (-55, 68)],
    # South America
    [(-78, 8), (-60, 10), (-50, 0), (-35, -6), (-40, -22), (-48, -28), (-58, -38), (-65, -42), (-68, -55),
     (-74, -50), (-72, -30), (-70, -18), (-81, -5)],
    # Europe and Asia
    [(-10, 36), (-9, 43), (-2, 44), (-5, 48), (5, 53), (10, 57), (5, 62), (15, 69), (28, 71), (60, 70),
     (80, 73), (105, 73), (140, 72), (180, 68), (180, 65), (160, 60), (142, 52), (140, 40), (122, 30),
     (120, 22), (108, 20), (105, 10), (100, 14), (98, 8), (92, 22), (80, 12), (77, 8), (72, 20), (58, 25),
     (50, 30), (56, 26), (45, 13), (35, 30), (33, 35), (27, 37), (22, 40), (12, 44), (15, 38), (8, 44),
     (3, 43)],
    # Africa
    [(-17, 21), (-16, 12), (-8, 4), (9, 4), (9, -1), (13, -12), (12, -18), (18, -34), (26, -34), (33, -26),
     (40, -15), (40, -3), (51, 12), (43, 12), (32, 30), (20, 32), (10, 37), (-5, 36)],
    # Australia
    [(114, -22), (122, -18), (131, -12), (137, -12), (142, -11), (146, -19), (153, -26), (150, -37),
     (140, -38), (131, -31), (115, -34)],
    # Antarctic coast
    [(-180, -66), (180, -66), (180, -73.5), (-180, -73.5)],
]

VISIBLE_ANGLE = math.radians(71.0)  # central angle at which the satellite is 10 degrees up


def to_pixel(lon, lat):
    return (lon + 180.0) / 360.0 * MAP_W, (LAT_TOP - lat) / LAT_SPAN * MAP_H


def to_lonlat(x, y):
    return x / MAP_W * 360.0 - 180.0, LAT_TOP - y / MAP_H * LAT_SPAN


LAND = [poly([to_pixel(lon, lat) for lon, lat in c]) for c in CONTINENTS]


def coverage_map(longitude):
    """The map's pixels (RGB) with the footprint of a satellite at that longitude, or none."""
    cos_visible = math.cos(VISIBLE_ANGLE)
    edge = math.cos(VISIBLE_ANGLE - math.radians(1.6))
    sat = to_pixel(longitude, 0.0) if longitude is not None else None

    def colour(x, y):
        lon, lat = to_lonlat(x, y)
        land = any(inside(x, y) for inside in LAND)
        lit = False
        near_edge = False
        if longitude is not None:
            c = math.cos(math.radians(lat)) * math.cos(math.radians(lon - longitude))
            lit = c > cos_visible
            near_edge = cos_visible < c < edge
        if sat and (x - sat[0]) ** 2 + (y - sat[1]) ** 2 <= 5.5 ** 2:
            return (0xff, 0xff, 0xff) if (x - sat[0]) ** 2 + (y - sat[1]) ** 2 <= 3.2 ** 2 else (0x10, 0x20, 0x60)
        if near_edge:
            return (0x10, 0x50, 0x20)
        grid = min(abs(x - round(x / (MAP_W / 12)) * (MAP_W / 12)), 99) < 0.5 or abs(lat) < 0.4
        if land:
            base = (0x4c, 0xa8, 0x4c) if lit else ((0xb4, 0xb4, 0xa8) if longitude is not None else (0xa0, 0xa0, 0xa0))
        else:
            base = (0x9c, 0xd8, 0xf0) if lit else ((0x4a, 0x74, 0xa8) if longitude is not None else (0x80, 0x88, 0x90))
        if grid:
            base = tuple(min(255, v + 0x28) for v in base)
        return base

    out = []
    ss = 2
    for py in range(MAP_H):
        for px in range(MAP_W):
            acc = [0, 0, 0]
            for sy in range(ss):
                for sx in range(ss):
                    c = colour(px + (sx + 0.5) / ss, py + (sy + 0.5) / ss)
                    acc[0] += c[0]
                    acc[1] += c[1]
                    acc[2] += c[2]
            out.append(tuple(round(v / (ss * ss)) for v in acc))
    # A one-pixel frame.
    for px in range(MAP_W):
        out[px] = out[(MAP_H - 1) * MAP_W + px] = (0x40, 0x40, 0x40)
    for py in range(MAP_H):
        out[py * MAP_W] = out[py * MAP_W + MAP_W - 1] = (0x40, 0x40, 0x40)
    return out


# ---------------------------------------------------------------------------------------------
# Gauges: 115 x 116 with alpha; faces and arms share the centre, so an arm turned about its own
# centre turns about the face's.

G_W, G_H = 115, 116
CX, CY = G_W / 2.0, G_H / 2.0
SS = 4


def polar(angle_deg, radius):
    """A point at the angle (clockwise from up) and radius from the centre."""
    a = math.radians(angle_deg)
    return CX + radius * math.sin(a), CY - radius * math.cos(a)


def arc_band(r0, r1, a0, a1):
    """The ring between r0 and r1 from angle a0 to a1 (clockwise from up, degrees)."""
    def inside(x, y):
        r = math.hypot(x - CX, y - CY)
        if not r0 <= r <= r1:
            return False
        a = math.degrees(math.atan2(x - CX, -(y - CY)))
        return a0 <= a <= a1
    return inside


BEZEL = (0x55, 0x5b, 0x63)
FACE = (0xf6, 0xf6, 0xf2)
TICK = (0x33, 0x33, 0x33)


def speed_face():
    layers = [(circle(CX, CY, 56.5), BEZEL), (circle(CX, CY, 53), FACE),
              (arc_band(44, 49, -135, 45), (0x8c, 0xc8, 0x6e)), (arc_band(44, 49, 45, 105), (0xf0, 0xc0, 0x40)),
              (arc_band(44, 49, 105, 135), (0xd8, 0x50, 0x40))]
    for i in range(11):  # 0 to 100 in steps of 10 over three quarters of a turn
        a = -135 + i * 27
        inner = 38 if i % 2 == 0 else 42
        layers.append((segment(*polar(a, inner), *polar(a, 50), 2.4 if i % 2 == 0 else 1.4), TICK))
    for i in range(50):  # small ticks every 2
        a = -135 + i * 5.4
        layers.append((segment(*polar(a, 47), *polar(a, 50), 0.8), TICK))
    return layers


def heading_face():
    layers = [(circle(CX, CY, 56.5), BEZEL), (circle(CX, CY, 53), FACE)]
    for i in range(36):
        a = i * 10
        inner = 40 if i % 9 == 0 else (44 if i % 3 == 0 else 47)
        layers.append((segment(*polar(a, inner), *polar(a, 50), 2.2 if i % 9 == 0 else 1.0), TICK))
    # The rose: north in red, the other cardinal points dark.
    for a in (90, 180, 270):
        layers.append((poly([polar(a, 34), polar(a + 90 - 45, 7), polar(a - 90 + 45, 7)]), (0x70, 0x78, 0x80)))
    layers.append((poly([polar(0, 36), polar(45, 7), polar(-45, 7)]), (0xc8, 0x28, 0x28)))
    return layers


SPEED_ARM = (0xd0, 0x18, 0x18)
HEADING_LIGHT = (0xff, 0xc8, 0x00)
HEADING_DARK = (0x30, 0x34, 0x3c)


def speed_arm():
    """Unturned, the arm points from the centre to the upper right (45 degrees)."""
    return [(segment(*polar(225, 8), *polar(45, 46), 3.2), SPEED_ARM), (circle(CX, CY, 6), (0x40, 0x40, 0x40)),
            (circle(CX, CY, 2.5), (0xc0, 0xc0, 0xc0))]


def heading_arm():
    """Unturned, the needle's light end points to the lower right (135 degrees)."""
    return [(poly([polar(135, 44), polar(135 + 90, 6), CX_CY(), polar(135 - 90, 6)]), HEADING_LIGHT),
            (poly([polar(315, 44), polar(315 + 90, 6), CX_CY(), polar(315 - 90, 6)]), HEADING_DARK),
            (circle(CX, CY, 4), (0x40, 0x40, 0x40))]


def CX_CY():
    return (CX, CY)


# ---------------------------------------------------------------------------------------------
# The constellation list's status icons: six filled 13 x 13 squares in one strip.

ICON_COLOURS = [(0x99, 0x99, 0x99), (0x00, 0xa0, 0x00), (0xff, 0x80, 0x40), (0x40, 0x80, 0x80),
                (0x00, 0x00, 0xff), (0xe0, 0x20, 0x20)]


def status_icons():
    w = 13 * len(ICON_COLOURS)
    pixels = []
    for y in range(13):
        for x in range(w):
            c = ICON_COLOURS[x // 13]
            border = x % 13 in (1, 11) or y in (1, 11)
            if x % 13 in (0, 12) or y in (0, 12):
                pixels.append((0xff, 0x00, 0xff))  # the mask colour: left out when drawn
            elif border:
                pixels.append(tuple(v * 2 // 3 for v in c))
            else:
                pixels.append(c)
    return w, pixels


if __name__ == "__main__":
    os.makedirs(HERE, exist_ok=True)
    for sat, lon in SATELLITE_LONGITUDES.items():
        write_png(os.path.join(HERE, "IDR_CORVANTAMAP%d.png" % sat), MAP_W, MAP_H, coverage_map(lon))
    write_png(os.path.join(HERE, "IDR_CORVANTAMAPNONE.png"), MAP_W, MAP_H, coverage_map(None))
    for name, layers in (("IDR_GAUGE_1_FACE", speed_face()), ("IDR_GAUGE_1_ARM", speed_arm()),
                         ("IDR_GAUGE_2_FACE", heading_face()), ("IDR_GAUGE_2_ARM", heading_arm())):
        write_png(os.path.join(HERE, name + ".png"), G_W, G_H, render_ss(G_W, G_H, layers, SS))
    w, pixels = status_icons()
    write_png(os.path.join(HERE, "IDB_REPORTSTATUS_ICONS.png"), w, 13, pixels)
