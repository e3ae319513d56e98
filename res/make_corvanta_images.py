#!/usr/bin/env python3
"""Draws res/images/IDB_REPORTSTATUS_ICONS.png, the In-Use icons of the correction-satellite list:
three dots of 13 x 13 side by side, grey (not in use), green (the satellite the receiver tracks)
and orange (the satellite the user selected), each with a darker rim and a small highlight, on
magenta RGB(255, 0, 255), which the program's mask makes transparent. Rewrites only that file."""
import os
import sys

# Everything in res/ but the scripts is compiled into the program: no bytecode cache beside them.
sys.dont_write_bytecode = True
from png_shapes import circle, write_png

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "images")
SIZE = 13
MASK = (255, 0, 255)

# (rim, face, highlight) of each dot, in icon order.
DOTS = [
    ((110, 110, 110), (170, 170, 170), (225, 225, 225)),
    ((20, 110, 35), (45, 190, 70), (170, 240, 180)),
    ((170, 85, 0), (250, 150, 30), (255, 220, 160)),
]


def main():
    w, h = SIZE * len(DOTS), SIZE
    pixels = []
    for py in range(h):
        for px in range(w):
            rim, face, light = DOTS[px // SIZE]
            layers = [(circle(6.5, 6.5, 5.5), rim), (circle(6.5, 6.5, 4.3), face), (circle(5.0, 5.0, 1.6), light)]
            # Hard edges against the mask colour: a blended rim pixel would not be masked out.
            x, y = px % SIZE + 0.5, py + 0.5
            colour = MASK
            for inside, c in layers:
                if inside(x, y):
                    colour = c
            pixels.append(colour)
    write_png(os.path.join(HERE, "IDB_REPORTSTATUS_ICONS.png"), w, h, pixels)


if __name__ == "__main__":
    main()
