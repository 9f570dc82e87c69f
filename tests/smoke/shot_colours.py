#!/usr/bin/python3
"""Colours of a screenshot (PNG) for the real-window tests, read with PIL.

usage: shot_colours.py PNG MEASURE [MEASURE...]; prints a line for each:

  gradient            the red-to-blue gradient: pixels of the red-purple-blue
      run (green low, red plus blue about 255) that have their right and
      lower neighbours in the run too (the page's grid dots stand alone);
      "count left right cx cy": their number, the mean red minus blue of the
      leftmost and of the rightmost fifth of them, and their centre
      ("count 0 0 0 0" under 100 of them)
  mean X0 Y0 X1 Y1    the mean colour of the rectangle: "r g b"
  both X0 Y0 X1 Y1    how many clearly red and clearly blue pixels the
      rectangle holds: "red blue"
"""
import sys

from PIL import Image, ImageChops, ImageMath


def gradient(im):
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
        return "%d 0 0 0 0" % len(pts)
    x0 = min(p[0] for p in pts)
    x1 = max(p[0] for p in pts)
    fifth = (x1 - x0) / 5.0
    left = [p[2] for p in pts if p[0] <= x0 + fifth]
    right = [p[2] for p in pts if p[0] >= x1 - fifth]
    cx = sum(p[0] for p in pts) // len(pts)
    cy = sum(p[1] for p in pts) // len(pts)
    return "%d %d %d %d %d" % (len(pts), sum(left) // len(left), sum(right) // len(right), cx, cy)


def mean(im, *box):
    px = list(im.crop(box).getdata())
    return " ".join(str(sum(p[i] for p in px) // len(px)) for i in range(3))


def both(im, *box):
    px = list(im.crop(box).getdata())
    red = sum(1 for r, g, b in px if r > 180 and b < 80 and g < 80)
    blue = sum(1 for r, g, b in px if b > 180 and r < 80 and g < 80)
    return "%d %d" % (red, blue)


MEASURES = {"gradient": (gradient, 0), "mean": (mean, 4), "both": (both, 4)}


def main(argv):
    im = Image.open(argv[1]).convert("RGB")
    at = 2
    while at < len(argv):
        fn, n = MEASURES[argv[at]]
        print(fn(im, *map(int, argv[at + 1:at + 1 + n])))
        at += 1 + n


if __name__ == "__main__":
    main(sys.argv)
