#!/usr/bin/env python3
"""Draws the small images of res/images that no artist supplies: plain geometric icons in one
palette, anti-aliased by supersampling. Run it from anywhere; it rewrites the files it owns."""
import math
import os
import sys

# Everything in res/ but the scripts is compiled into the program: no bytecode cache beside them.
sys.dont_write_bytecode = True
from png_shapes import circle, poly, rect, ring, segment, write_png
from png_shapes import render as render_ss

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "images")
SS = 4  # supersampling per axis


def render(w, h, layers):
    return render_ss(w, h, layers, SS)


BLUE = (0x1f, 0x5f, 0x9f)
DARK = (0x00, 0x33, 0x66)
GREEN = (0x2e, 0xa0, 0x3c)
GREY = (0x99, 0x99, 0x99)
WHITE = (0xff, 0xff, 0xff)
ORANGE = (0xe0, 0x80, 0x20)

ICONS = {
    # A rover: a disc with an antenna mast.
    "IDR_INFO_ROVERINFO": [(circle(8, 10, 5), BLUE), (rect(7.2, 1.5, 8.8, 6), DARK), (circle(8, 2, 1.6), DARK)],
    # A base station: a tripod with a disc on top.
    "IDR_INFO_BASEINFO": [(segment(8, 7, 3, 15, 1.6), DARK), (segment(8, 7, 13, 15, 1.6), DARK),
                          (segment(8, 7, 8, 15, 1.6), DARK), (circle(8, 5, 4), BLUE)],
    # Navigation: a compass needle.
    "IDR_INFO_NAVIGATION": [(ring(8, 8, 6, 7.5), BLUE), (poly([(8, 2.5), (10.2, 8), (5.8, 8)]), (0xc0, 0x30, 0x30)),
                            (poly([(8, 13.5), (10.2, 8), (5.8, 8)]), DARK)],
    # Satellites: a body with two solar wings.
    "IDR_INFO_SATELLITES": [(poly([(8, 4.5), (11.5, 8), (8, 11.5), (4.5, 8)]), DARK),
                            (poly([(1, 6), (4, 3), (6, 5), (3, 8)]), BLUE), (poly([(10, 11), (13, 8), (15, 10), (12, 13)]), BLUE)],
    # Time: a clock.
    "IDR_INFO_TIME": [(circle(8, 8, 7), BLUE), (circle(8, 8, 5.6), WHITE), (segment(8, 8, 8, 4, 1.4), DARK),
                      (segment(8, 8, 11, 8, 1.4), DARK)],
    # Correction service received / not received.
    "IDR_NAVIGATION_CORVANTA_ON": [(circle(8, 8, 6.5), (0x1d, 0x7a, 0x2a)), (circle(8, 8, 5.2), GREEN), (circle(6.5, 6.5, 1.8), (0x9e, 0xe0, 0xa6))],
    "IDR_NAVIGATION_CORVANTA_OFF": [(circle(8, 8, 6.5), (0x77, 0x77, 0x77)), (circle(8, 8, 5.2), (0xbb, 0xbb, 0xbb))],
    # Dual frequency: two carriers.
    "IDR_NAVIGATION_DUALFREQ": [(lambda x, y: abs(y - (5 + 2.2 * math.sin(x * 0.9))) <= 0.9, BLUE),
                                (lambda x, y: abs(y - (11 + 2.2 * math.sin(x * 0.55))) <= 0.9, ORANGE)],
}


def clock_face():
    layers = [(circle(22, 22, 21), (0xb0, 0xb0, 0xb0)), (circle(22, 22, 19.5), (0xf4, 0xf4, 0xf4))]
    for i in range(12):
        a = i * math.pi / 6
        inner = 15.5 if i % 3 else 13.5
        layers.append((segment(22 + inner * math.sin(a), 22 - inner * math.cos(a),
                               22 + 18 * math.sin(a), 22 - 18 * math.cos(a), 1.6 if i % 3 else 2.2), (0x66, 0x66, 0x66)))
    layers.append((circle(22, 22, 1.8), (0x7e, 0x7e, 0x7e)))
    return layers


def caption_button(glyph):
    """20 x 60: normal, hot and pressed frames stacked top to bottom."""
    frames = []
    for state in range(3):
        back = [None, (0xdd, 0xe8, 0xf4), (0xb5, 0xcd, 0xe8)][state]
        layers = []
        if back:
            layers.append((rect(1, 1, 19, 19), (0x7f, 0x9d, 0xb9)))
            layers.append((rect(2, 2, 18, 18), back))
        layers += glyph
        frames += render(20, 20, layers)
    return frames


REFRESH = [(lambda x, y: 3.6 <= math.hypot(x - 10, y - 10) <= 5.4 and not (x > 10 and y < 10), (0x2a, 0x6a, 0x2a)),
           (poly([(10, 2.5), (14.5, 5.2), (10, 8)]), (0x2a, 0x6a, 0x2a))]
MENU = [(poly([(6, 8), (14, 8), (10, 13)]), (0x33, 0x33, 0x33))]
CLOSE = [(segment(6, 6, 14, 14, 2), (0x33, 0x33, 0x33)), (segment(14, 6, 6, 14, 2), (0x33, 0x33, 0x33))]

if __name__ == "__main__":
    os.makedirs(HERE, exist_ok=True)
    for name, layers in ICONS.items():
        write_png(os.path.join(HERE, name + ".png"), 16, 16, render(16, 16, layers))
    write_png(os.path.join(HERE, "IDR_CLOCK_FACE.png"), 44, 44, render(44, 44, clock_face()))
    for name, glyph in (("IDS_DOCKINGPANE_REFRESH_IMAGE", REFRESH), ("IDS_DOCKINGPANE_MENU_IMAGE", MENU),
                        ("IDS_DOCKINGPANE_CLOSE_IMAGE", CLOSE)):
        write_png(os.path.join(HERE, name + ".png"), 20, 60, caption_button(glyph))
