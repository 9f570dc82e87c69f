#!/usr/bin/python3
"""An independent DXF reader for the import tests, built on ezdxf.

  dxf_oracle.py write PATH VERSION
      writes a drawing of LINE, ARC, CIRCLE, POLYLINE and LWPOLYLINE
      entities with bulges (VERSION R12: POLYLINE only) to PATH.
  dxf_oracle.py flatten PATH...
      reads each file and prints, for every entity of the kinds the import
      reads (LINE, ARC, CIRCLE, 2D POLYLINE, LWPOLYLINE) in the section of
      the file that holds the drawing (model space and the active paper
      space), its flattened points:
          F PATH          a file follows
          E x y x y ...   one entity, flattened within 0.0005
          X PATH MESSAGE  the file cannot be read
  dxf_oracle.py check PATH
      reads the file with the recover loader and audits it, then prints
          A ERRORS FIXES  the audit's error and fix counts
          P x y x y ...   each 2D POLYLINE, flattened within 0.0005
          C x y r         each CIRCLE
"""
import sys

import ezdxf
from ezdxf import path as ezpath
from ezdxf import recover

KINDS = ("LINE", "ARC", "CIRCLE", "POLYLINE", "LWPOLYLINE")


def write(target, version):
    doc = ezdxf.new(version)
    msp = doc.modelspace()
    msp.add_line((0, 0), (40, 0))
    msp.add_line((40, 0), (40, 25))
    msp.add_arc((20, 25), 20, 0, 180)
    msp.add_circle((70, 20), 12.5)
    msp.add_arc((70, 20), 18, 200, 340)
    msp.add_polyline2d([(0, 60, 0, 0, 0), (30, 60, 0, 0, 0.5), (30, 90, 0, 0, 0), (0, 90, 0, 0, -1)],
                       format="xyseb", close=True)
    msp.add_polyline2d([(50, 60), (60, 75), (80, 62)])
    if version != "R12":
        msp.add_lwpolyline([(100, 0, 0, 0, 1), (120, 0, 0, 0, 0), (120, 20, 0, 0, 0.25), (100, 30, 0, 0, 0)],
                           format="xyseb", close=True)
        msp.add_lwpolyline([(100, 50, 0, 0, -0.4), (140, 50, 0, 0, 0), (140, 80, 0, 0, 0)], format="xyseb")
    doc.saveas(target)


def entities(doc):
    seen = set()
    layouts = [doc.modelspace()]
    try:
        layouts.append(doc.layouts.active_layout())
    except Exception:
        pass
    for layout in layouts:
        for e in layout:
            if id(e) in seen:
                continue
            seen.add(id(e))
            kind = e.dxftype()
            if kind not in KINDS:
                continue
            if kind == "POLYLINE" and not e.is_2d_polyline:
                continue
            yield e


def flatten(files):
    out = sys.stdout
    for name in files:
        try:
            try:
                doc = ezdxf.readfile(name)
            except ezdxf.DXFStructureError:
                doc, _ = recover.readfile(name)
        except Exception as err:  # noqa: BLE001 - any failure is reported
            out.write("X %s %s\n" % (name, str(err).replace("\n", " ")))
            continue
        out.write("F %s\n" % name)
        for e in entities(doc):
            try:
                points = list(ezpath.make_path(e).flattening(0.0005))
            except Exception:  # noqa: BLE001 - an entity ezdxf cannot trace
                continue
            if not points:
                continue
            out.write("E " + " ".join("%.6f %.6f" % (p.x, p.y) for p in points) + "\n")


def check(name):
    out = sys.stdout
    try:
        doc, auditor = recover.readfile(name)
    except Exception as err:  # noqa: BLE001 - any failure is reported
        out.write("X %s %s\n" % (name, str(err).replace("\n", " ")))
        return
    audit = doc.audit()
    out.write("A %d %d\n" % (len(auditor.errors) + len(audit.errors), len(auditor.fixes) + len(audit.fixes)))
    for e in doc.modelspace():
        kind = e.dxftype()
        if kind == "POLYLINE" and e.is_2d_polyline:
            points = list(ezpath.make_path(e).flattening(0.0005))
            out.write("P " + " ".join("%.6f %.6f" % (p.x, p.y) for p in points) + "\n")
        elif kind == "CIRCLE":
            c = e.dxf.center
            out.write("C %.6f %.6f %.6f\n" % (c.x, c.y, e.dxf.radius))


def main(argv):
    if len(argv) == 3 and argv[1] == "check":
        check(argv[2])
        return 0
    if len(argv) >= 3 and argv[1] == "write":
        write(argv[2], argv[3] if len(argv) > 3 else "R2000")
        return 0
    if len(argv) >= 2 and argv[1] == "flatten":
        flatten(argv[2:])
        return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
