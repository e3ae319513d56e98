#!/usr/bin/env python3
"""Draws the playback dialog's 24 x 24 button pictures: play (175), stop (177), pause (181),
forward (183) and rewind (185). Run it from anywhere; it rewrites the files it owns."""
import os
import sys

sys.dont_write_bytecode = True
from png_shapes import poly, rect, render, write_png

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "images")
GREEN = (0x2e, 0xa0, 0x3c)
DARK = (0x00, 0x33, 0x66)
RED = (0xb0, 0x30, 0x30)

ICONS = {
    "175": [(poly([(7, 4), (20, 12), (7, 20)]), GREEN)],
    "177": [(rect(6, 6, 18, 18), RED)],
    "181": [(rect(6, 5, 10.5, 19), DARK), (rect(13.5, 5, 18, 19), DARK)],
    "183": [(poly([(3, 6), (12, 12), (3, 18)]), DARK), (poly([(12, 6), (21, 12), (12, 18)]), DARK)],
    "185": [(poly([(21, 6), (12, 12), (21, 18)]), DARK), (poly([(12, 6), (3, 12), (12, 18)]), DARK)],
}

if __name__ == "__main__":
    for name, layers in ICONS.items():
        write_png(os.path.join(HERE, name + ".png"), 24, 24, render(24, 24, layers, 4))
