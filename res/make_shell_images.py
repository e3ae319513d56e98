#!/usr/bin/env python3
"""Draws the shell's images in res/images: the program icon, the tool-strip, navigator, status-bar
and tab icon strips, the caption ornament and the splash picture. Plain geometric shapes in one
palette, anti-aliased by supersampling. Run it from anywhere; it rewrites only the files it owns."""
import math
import os
import sys

# Everything in res/ but the scripts is compiled into the program: no bytecode cache beside them.
sys.dont_write_bytecode = True
import png_shapes
from png_shapes import circle, rect, ring
from png_shapes import poly as polygon
from png_shapes import segment as line

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "images")

NAVY = (31, 58, 96)
BLUE = (56, 106, 141)
SKY = (145, 184, 213)
GOLD = (247, 208, 77)
GREEN = (58, 150, 80)
RED = (190, 50, 40)
GREY = (120, 120, 125)
WHITE = (255, 255, 255)
ORANGE = (240, 140, 30)


def write_png(name, w, h, pixels):
    png_shapes.write_png(os.path.join(HERE, name), w, h, pixels)


def render(w, h, layers, ss=3, background=None):
    return png_shapes.render(w, h, layers, ss, background)


def shifted(shape, ox, oy):
    return lambda x, y: shape(x - ox, y - oy)


def scaled(layers, s):
    return [(lambda sh: (lambda x, y: sh(x / s, y / s)))(sh) for sh, _ in layers], [c for _, c in layers]


def strip(size, icons, ss=3):
    """Icons drawn on a 24-unit canvas, scaled to size and placed side by side."""
    w = size * len(icons)
    layers = []
    s = size / 24.0
    for i, icon in enumerate(icons):
        for shape, colour in icon:
            layers.append(((lambda sh, ox: (lambda x, y: sh((x - ox) / s, y / s)))(shape, i * size), colour))
    return w, size, render(w, size, layers, ss)


# Icons on a 24 x 24 canvas.
def satellite():
    return [(rect(9, 9, 15, 15), NAVY), (rect(2, 10, 8, 14), BLUE), (rect(16, 10, 22, 14), BLUE),
            (line(12, 15, 12, 20, 1.5), GREY), (circle(12, 21, 2), GOLD)]


def globe():
    return [(circle(12, 12, 10), BLUE), (ring(12, 12, 9, 10.2), NAVY), (line(2, 12, 22, 12, 1.2), SKY),
            (line(12, 2, 12, 22, 1.2), SKY), (ring(12, 12, 5, 6), SKY)]


def book():
    return [(rect(4, 3, 20, 21), NAVY), (rect(6, 4, 19, 19), WHITE), (line(8, 8, 17, 8, 1.2), GREY),
            (line(8, 11, 17, 11, 1.2), GREY), (line(8, 14, 15, 14, 1.2), GREY)]


def terminal():
    return [(rect(2, 4, 22, 20), NAVY), (rect(3.5, 7, 20.5, 18.5), (20, 30, 40)),
            (polygon([(6, 9), (10, 12), (6, 15), (6, 13.5), (8, 12), (6, 10.5)]), GREEN),
            (line(11, 15, 16, 15, 1.5), GREEN)]


def profile():
    return [(circle(12, 8, 4.5), BLUE), (polygon([(4, 21), (6, 14), (18, 14), (20, 21)]), BLUE),
            (rect(15, 15, 22, 22), GOLD), (line(16.5, 17.5, 20.5, 17.5, 1), NAVY), (line(16.5, 20, 20.5, 20, 1), NAVY)]


def logging():
    return [(rect(5, 2, 19, 22), GREY), (rect(6.5, 3.5, 17.5, 20.5), WHITE), (circle(12, 12, 4), RED),
            (circle(12, 12, 2), WHITE)]


def plug():
    return [(rect(7, 9, 17, 17), NAVY), (rect(8.5, 4, 10.5, 9), GREY), (rect(13.5, 4, 15.5, 9), GREY),
            (line(12, 17, 12, 22, 2), BLUE)]


def gear():
    teeth = [(line(12, 12, 12 + 10 * math.cos(a), 12 + 10 * math.sin(a), 3.5), GREY)
             for a in [i * math.pi / 4 for i in range(8)]]
    return teeth + [(circle(12, 12, 7), GREY), (circle(12, 12, 3), WHITE)]


def bars(colour):
    return [(rect(3, 15, 7, 21), colour), (rect(10, 10, 14, 21), colour), (rect(17, 4, 21, 21), colour)]


def table():
    return [(rect(3, 4, 21, 20), NAVY), (rect(4.5, 8, 19.5, 18.5), WHITE), (line(4, 12, 20, 12, 1), GREY),
            (line(4, 15.5, 20, 15.5, 1), GREY), (line(10, 8, 10, 19, 1), GREY)]


def play():
    return [(circle(12, 12, 10), GREEN), (polygon([(9, 7), (18, 12), (9, 17)]), WHITE)]


def radio():
    return [(rect(6, 9, 18, 21), NAVY), (line(9, 9, 5, 2, 1.5), GREY), (circle(12, 15, 3), SKY)]


def battery(colour):
    return [(rect(3, 7, 19, 17), GREY), (rect(19, 10, 21.5, 14), GREY), (rect(4.5, 8.5, 17.5, 15.5), WHITE),
            (rect(5.5, 9.5, 13, 14.5), colour)]


def flag():
    return [(line(6, 3, 6, 21, 1.5), GREY), (polygon([(6.5, 4), (19, 7.5), (6.5, 11)]), RED)]


def sky():
    return [(ring(12, 12, 9, 10.3), NAVY), (ring(12, 12, 4.5, 5.5), SKY), (circle(15, 7, 2), GOLD),
            (circle(7, 15, 2), GREEN)]


def raw():
    return [(rect(3, 3, 21, 21), NAVY), (line(6, 8, 18, 8, 1.5), GOLD), (line(6, 12, 15, 12, 1.5), GOLD),
            (line(6, 16, 17, 16, 1.5), GOLD)]


def almanac():
    return [(rect(4, 3, 20, 21), NAVY), (rect(5.5, 4.5, 18.5, 19.5), WHITE), (ring(12, 12, 5, 6), SKY),
            (circle(12, 12, 2), BLUE), (circle(16.5, 8.5, 1.8), GOLD)]


def clock():
    return [(circle(12, 12, 10), NAVY), (circle(12, 12, 8.5), WHITE), (line(12, 12, 12, 6, 1.5), NAVY),
            (line(12, 12, 16, 14, 1.5), NAVY)]


def small_square(colour):
    return [(rect(3, 3, 21, 21), colour), (rect(7, 7, 17, 17), WHITE)]


def main():
    os.makedirs(HERE, exist_ok=True)
    # Program icon (334) and window-class icon (192).
    for name in ("334.png", "192.png"):
        w, h, px = strip(48, [globe()], ss=4)
        write_png(name, w, h, px)
    # Tool-bar button icon of controls created from resources (147).
    w, h, px = strip(16, [satellite()])
    write_png("147.png", w, h, px)
    # Tool strip: User Guide, Input Terminal, View/Edit Profile, Data Logging, Connections, Preferences.
    w, h, px = strip(24, [book(), terminal(), profile(), logging(), plug(), gear()])
    write_png("7502.png", w, h, px)
    # Navigator: 7612 .. 7619, 7620, 7621, 7623, 7631, 7622, 7633, 7632, 4004, 4009, 7634.
    w, h, px = strip(24, [satellite(), globe(), bars(BLUE), bars(GREEN), flag(), sky(), table(), raw(),
                          table(), play(), clock(), gear(), book(), battery(GREEN), radio(), globe(), sky(),
                          almanac()])
    write_png("7501.png", w, h, px)
    # Status panes: 173, 176, 178, 180, 182, 187, 186, 184.
    w, h, px = strip(16, [plug(), logging(), battery(GREEN), battery(ORANGE), battery(RED), clock(),
                          radio(), satellite()])
    write_png("7503.png", w, h, px)
    # Tab images (139): two 16 x 16 frames.
    w, h, px = strip(16, [small_square(BLUE), small_square(GREEN)])
    write_png("139.png", w, h, px)
    # Caption ornament (216): 24 x 9 grip of three dots.
    px = render(24, 9, [(circle(6, 4.5, 2), SKY), (circle(12, 4.5, 2), SKY), (circle(18, 4.5, 2), SKY)], 4)
    write_png("216.png", 24, 9, px)
    write_png("IDR_SPLASHSCREEN.png", 569, 263, splash())


def splash():
    """A receiver's view of the sky: a horizon disc with orbits and satellites over a soft glow."""
    w, h = 569, 263
    cx, cy = 150, 131

    def glow(x, y):
        t = min(1.0, math.hypot(x - cx, y - cy) / 260.0)
        return (round(SKY[0] + (NAVY[0] - SKY[0]) * t), round(SKY[1] + (NAVY[1] - SKY[1]) * t),
                round(SKY[2] + (NAVY[2] - SKY[2]) * t))

    layers = [(lambda x, y: True, glow), (circle(cx, cy, 100), BLUE), (ring(cx, cy, 98, 101), WHITE),
              (ring(cx, cy, 65, 66.5), SKY), (ring(cx, cy, 32, 33.5), SKY),
              (line(cx - 100, cy, cx + 100, cy, 1.3), SKY), (line(cx, cy - 100, cx, cy + 100, 1.3), SKY)]
    for angle, radius, colour in ((40, 80, GOLD), (150, 50, GREEN), (250, 90, GOLD), (310, 30, ORANGE),
                                  (200, 70, GREEN), (95, 20, GOLD)):
        a = math.radians(angle)
        layers.append((circle(cx + radius * math.cos(a), cy - radius * math.sin(a), 6), colour))
    # Stylised signal arcs on the right.
    for r in (40, 70, 100):
        layers.append(((lambda rr: (lambda x, y: rr - 4 <= math.hypot(x - 330, y - 131) <= rr
                                    and x > 330 and abs(y - 131) < (x - 330) * 0.9))(r), WHITE))
    layers.append((circle(330, 131, 10), GOLD))
    return render(w, h, layers, ss=2)


if __name__ == "__main__":
    main()
