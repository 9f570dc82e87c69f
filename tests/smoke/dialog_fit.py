#!/usr/bin/python3
"""Whether the dialogs of a state report (MORVEK_PROBE) show their texts whole and
keep their controls apart, as the display really shows them.

A report's "dialog" line gives the dialog's client area on the screen; each of its
"control" lines the control's own place, the place the display shows it at and the
room its whole text takes there (width on one line, height at the control's width).
A dialog fits when every control lies inside the client area, shows its whole text
(a static text may wrap within its height; a button, check box, radio button, edit
field, drop-down list or group box shows its text on one line) and no two controls
cover each other (a group box frames others and is left out of that).

usage: dialog_fit.py REPORT...   prints each fault; exit 1 when there is one.
As a module: faults(dialog) for a dialog of parse(text).
"""
import sys

PUSHBUTTON, RADIO, CHECK, EDIT, TEXT, LBOX, LISTBUTTON, LISTEDIT, GROUP = 12, 13, 14, 17, 18, 19, 20, 21, 22
ONE_LINE = (PUSHBUTTON, RADIO, CHECK, EDIT, LISTBUTTON, LISTEDIT, GROUP)
KIND = {12: "button", 13: "radio", 14: "check", 15: "hscroll", 16: "vscroll", 17: "edit", 18: "text", 19: "list",
        20: "droplist", 21: "combo", 22: "group", 23: "multiedit", 24: "icon", 25: "picture", 26: "colorpicker",
        27: "slider"}


def parse(text):
    """The dialogs of a report: id, title, client (x, y, w, h) and controls."""
    dialogs = []
    for line in text.splitlines():
        f = line.split("\t")
        if f[0] == "dialog" and len(f) >= 7:
            dialogs.append({"id": int(f[1]), "title": f[2], "client": tuple(int(v) for v in f[3:7]), "controls": []})
        elif f[0] == "control" and dialogs and len(f) >= 15:
            dialogs[-1]["controls"].append({
                "id": int(f[1]), "kind": int(f[2]), "text": f[3],
                "own": tuple(int(v) for v in f[4:8]), "shown": tuple(int(v) for v in f[9:13]),
                "need": (int(f[13]), int(f[14]))})
    return dialogs


def name(c):
    return "%s %d %r" % (KIND.get(c["kind"], "control"), c["id"], c["text"])


def covered(a, b):
    ax, ay, aw, ah = a
    bx, by, bw, bh = b
    return min(ax + aw, bx + bw) - max(ax, bx) > 0 and min(ay + ah, by + bh) - max(ay, by) > 0


def text_faults(c):
    x, y, w, h = c["own"]
    need_w, need_h = c["need"]
    if need_w <= 0:
        return []
    if c["kind"] == TEXT:
        if need_h > h:
            return ["%s needs %d pixels of height for its text, has %d (width %d)" % (name(c), need_h, h, w)]
        return []
    out = []
    if c["kind"] in ONE_LINE and need_w > w:
        out.append("%s needs %d pixels for its text, has %d" % (name(c), need_w, w))
    if c["kind"] in (PUSHBUTTON, RADIO, CHECK, EDIT) and need_h > h:
        out.append("%s needs %d pixels of height, has %d" % (name(c), need_h, h))
    return out


def faults(d):
    out = []
    cx, cy, cw, ch = d["client"]
    for c in d["controls"]:
        x, y, w, h = c["shown"]
        if x < cx or y < cy or x + w > cx + cw or y + h > cy + ch:
            out.append("%s (%d,%d %dx%d) leaves the dialog's client area (%d,%d %dx%d)" % (
                name(c), x - cx, y - cy, w, h, 0, 0, cw, ch))
        out += text_faults(c)
    parts = [c for c in d["controls"] if c["kind"] != GROUP]
    for i, a in enumerate(parts):
        for b in parts[i + 1:]:
            if covered(a["shown"], b["shown"]):
                out.append("%s (%d,%d %dx%d) and %s (%d,%d %dx%d) cover each other" % (
                    name(a), a["shown"][0] - cx, a["shown"][1] - cy, a["shown"][2], a["shown"][3],
                    name(b), b["shown"][0] - cx, b["shown"][1] - cy, b["shown"][2], b["shown"][3]))
    return out


def main(paths):
    total = 0
    checked = 0
    for path in paths:
        with open(path, encoding="utf-8") as f:
            dialogs = parse(f.read())
        if not dialogs:
            print("%s: no dialog in the report" % path)
            total += 1
        for d in dialogs:
            checked += 1
            for fault in faults(d):
                print("dialog %d %r: %s" % (d["id"], d["title"], fault))
                total += 1
    print("%d dialogs checked, %d faults" % (checked, total))
    return 1 if total else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
