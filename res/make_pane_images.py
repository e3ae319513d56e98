#!/usr/bin/env python3
"""Draws res/images/141.png, the icon strip of the input terminal and the communication log:
17 images of 16 x 16 on light grey RGB(192, 192, 192), which the program's mask makes
transparent. Plain shapes, anti-aliased by supersampling against the grey. Rewrites only that file."""
import math
import os
import sys

# Everything in res/ but the scripts is compiled into the program: no bytecode cache beside them.
sys.dont_write_bytecode = True
from png_shapes import circle as disc
from png_shapes import poly, rect, write_png

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "images")
SS = 4
GREY = (192, 192, 192)
WHITE = (255, 255, 255)
BLUE = (40, 90, 190)
GREEN = (40, 150, 60)
RED = (200, 40, 40)
YELLOW = (235, 190, 60)
DARK = (90, 70, 20)


def band(x0, y0, x1, y1, half):
    dx, dy = x1 - x0, y1 - y0
    length = math.hypot(dx, dy)

    def inside(x, y):
        t = ((x - x0) * dx + (y - y0) * dy) / (length * length)
        if t < 0 or t > 1:
            return False
        px, py = x0 + t * dx, y0 + t * dy
        return math.hypot(x - px, y - py) <= half
    return inside


def arrow(colour, left):
    shaft = rect(4, 7, 11, 9)
    head = poly([(4, 8), (8, 4), (8, 12)]) if left else poly([(12, 8), (8, 4), (8, 12)])
    if left:
        shaft = rect(6, 7, 12, 9)
    else:
        shaft = rect(4, 7, 10, 9)
    return [(disc(8, 8, 7.5), colour), (shaft, WHITE), (head, WHITE)]


def folder(extra):
    return [(rect(1, 4, 7, 6), YELLOW), (rect(1, 5, 15, 14), YELLOW), (rect(1, 5, 15, 5.6), DARK)] + extra


ICONS = [
    arrow(BLUE, True),                                           # 0 received, selected
    arrow(GREEN, False),                                         # 1 sent, selected
    arrow(BLUE, True),                                           # 2 received
    arrow(GREEN, False),                                         # 3 sent
    folder([(band(8, 13, 8, 7, 1.2), GREEN), (poly([(8, 5), (5, 9), (11, 9)]), GREEN)]),     # 4 folder, up arrow
    [(disc(6.5, 6.5, 5), DARK), (disc(6.5, 6.5, 3.6), WHITE), (band(10, 10, 14.5, 14.5, 1.6), DARK)],  # 5 magnifier
    [(rect(1, 4, 7, 6), DARK), (rect(1, 5, 13, 14), DARK), (poly([(3, 8), (16, 8), (14, 14), (1, 14)]), YELLOW)],  # 6 open folder
    [(lambda x, y: 4.5 <= math.hypot(x - 8, y - 8) <= 6.5 and not (x > 8 and y < 8), GREEN),
     (poly([(8, 0.5), (8, 5.5), (12, 3)]), GREEN)],              # 7 circular arrows
    folder([(band(5, 10, 11, 10, 1.2), GREEN), (poly([(13, 10), (10, 7), (10, 13)]), GREEN)]),  # 8 folder, right arrow
    [(rect(6, 1, 13, 8), WHITE), (rect(3, 3, 10, 10), WHITE)] + folder([]),                  # 9 documents into a folder
    [(band(3, 3, 13, 13, 1.6), RED), (band(13, 3, 3, 13, 1.6), RED)],                        # 10 clear
    [(lambda x, y: 4 <= math.hypot(x - 9, y - 9) <= 6 and y < 10, BLUE), (poly([(1, 9), (5, 5), (5, 12)]), BLUE)],  # 11 undo
    [(rect(2 + 4 * (i % 3), 2 + 4 * (i // 3), 4.5 + 4 * (i % 3), 4.5 + 4 * (i // 3)), c)
     for i, c in enumerate([RED, GREEN, BLUE, YELLOW, BLUE, RED, GREEN, RED, YELLOW])],      # 12 grid
    [(disc(8, 8, 7.5), BLUE), (disc(8, 4.5, 1.2), WHITE), (rect(7, 7, 9, 12.5), WHITE)],     # 13 information
    [(disc(8, 8, 7.5), RED), (rect(3.5, 7, 12.5, 9), WHITE)],                                 # 14 no entry
    [(disc(8, 8, 7.5), BLUE), (rect(5, 4.5, 7, 11.5), WHITE), (rect(9, 4.5, 11, 11.5), WHITE)],  # 15 pause
    [(disc(8, 8, 7.5), BLUE), (poly([(6, 4.5), (6, 11.5), (12, 8)]), WHITE)],                # 16 play
]


def main():
    w, h = 16 * len(ICONS), 16
    pixels = []
    for py in range(h):
        for px in range(w):
            layers = ICONS[px // 16]
            lx = px % 16
            acc = [0, 0, 0]
            for sy in range(SS):
                for sx in range(SS):
                    x, y = lx + (sx + 0.5) / SS, py + (sy + 0.5) / SS
                    colour = GREY
                    for inside, c in layers:
                        if inside(x, y):
                            colour = c
                    for k in range(3):
                        acc[k] += colour[k]
            pixel = tuple(round(v / (SS * SS)) for v in acc)
            pixels.append(pixel)
    write_png(os.path.join(HERE, "141.png"), w, h, pixels)


if __name__ == "__main__":
    main()
