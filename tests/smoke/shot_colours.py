#!/usr/bin/python3
"""Colours of a screenshot (PNG) for the real-window tests, read with PIL.

  shot_colours.py gradient PNG           the red-to-blue gradient: pixels of
      the red-purple-blue run (green low, red plus blue about 255) that have
      their right and lower neighbours in the run too (the page's grid dots
      stand alone); prints "count left right cx cy": their number, the mean
      red minus blue of the leftmost and of the rightmost fifth of them, and
      their centre ("count 0 0 0 0" under 100 of them)
  shot_colours.py mean PNG X0 Y0 X1 Y1   the mean colour of the rectangle:
      "r g b"
  shot_colours.py both PNG X0 Y0 X1 Y1   how many clearly red and clearly
      blue pixels the rectangle holds: "red blue"
"""
import sys

from PIL import Image, ImageChops, ImageMath


def gradient(path):
    im = Image.open(path).convert("RGB")
    w, h = im.size
    r, g, b = im.split()
    run = ImageMath.eval("convert((g < 40) & (r + b >= 200) & (r + b <= 300) & ((r > 60) | (b > 60)), 'L')",
                         r=r, g=g, b=b).point(lambda v: 255 if v else 0).convert("1")
    # A pixel counts with its right and its lower neighbour (crops beyond
    # the edge are empty).
    kept = ImageChops.logical_and(ImageChops.logical_and(run, run.crop((1, 0, w + 1, h))), run.crop((0, 1, w, h + 1)))
    box = kept.getbbox()
    pts = []
    if box:
        k, px = kept.load(), im.load()
        for y in range(box[1], box[3]):
            for x in range(box[0], box[2]):
                if k[x, y]:
                    red, _, blue = px[x, y]
                    pts.append((x, y, red - blue))
    if len(pts) < 100:
        print(len(pts), 0, 0, 0, 0)
        return
    x0 = min(p[0] for p in pts)
    x1 = max(p[0] for p in pts)
    fifth = (x1 - x0) / 5.0
    left = [p[2] for p in pts if p[0] <= x0 + fifth]
    right = [p[2] for p in pts if p[0] >= x1 - fifth]
    cx = sum(p[0] for p in pts) // len(pts)
    cy = sum(p[1] for p in pts) // len(pts)
    print(len(pts), sum(left) // len(left), sum(right) // len(right), cx, cy)


def area(path, coords):
    x0, y0, x1, y1 = map(int, coords)
    return Image.open(path).convert("RGB").crop((x0, y0, x1, y1))


def mean(path, *coords):
    px = list(area(path, coords).getdata())
    print(*[sum(p[i] for p in px) // len(px) for i in range(3)])


def both(path, *coords):
    px = list(area(path, coords).getdata())
    red = sum(1 for r, g, b in px if r > 180 and b < 80 and g < 80)
    blue = sum(1 for r, g, b in px if b > 180 and r < 80 and g < 80)
    print(red, blue)


if __name__ == "__main__":
    {"gradient": gradient, "mean": mean, "both": both}[sys.argv[1]](*sys.argv[2:])
