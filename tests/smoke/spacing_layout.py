#!/usr/bin/python3
# The spacing-table editor's layout as the program's state report gives it
# (MORVEK_PROBE): every button and scroll bar lies inside the window's
# client area where the display really shows it, and no two parts of the
# layout (buttons, scroll bars, fields, the labels' texts, the sample)
# cover each other. Prints each fault; exits 1 when there is one.
import sys

client = None
parts = []
for line in open(sys.argv[1], encoding="utf-8"):
    f = line.rstrip("\n").split("\t")
    if f[0] == "editor" and client is None:
        client = tuple(int(v) for v in f[2:6])
    elif f[0] == "part" and client is not None and len(parts) < 64:
        x, y, w, h = (int(v) for v in f[3:7])
        parts.append(("%s %s %s" % (f[1], f[2], f[7] if len(f) > 7 else ""), x, y, w, h))
if client is None:
    print("no spacing editor in the state report")
    sys.exit(1)
cx, cy, cw, ch = client
faults = []
for name, x, y, w, h in parts:
    if w <= 0 or h <= 0:
        faults.append("%s has no size: %d x %d" % (name, w, h))
    if x < cx or y < cy or x + w > cx + cw or y + h > cy + ch:
        faults.append("%s (%d,%d %dx%d) leaves the window (%d,%d %dx%d)" % (name, x, y, w, h, cx, cy, cw, ch))
for i, (a, ax, ay, aw, ah) in enumerate(parts):
    for b, bx, by, bw, bh in parts[i + 1:]:
        across = min(ax + aw, bx + bw) - max(ax, bx)
        down = min(ay + ah, by + bh) - max(ay, by)
        if across > 0 and down > 0:
            faults.append("%s (%d,%d %dx%d) covers %s (%d,%d %dx%d)" % (a, ax, ay, aw, ah, b, bx, by, bw, bh))
for fault in faults:
    print(fault)
print("%d parts checked, %d faults" % (len(parts), len(faults)))
sys.exit(1 if faults else 0)
