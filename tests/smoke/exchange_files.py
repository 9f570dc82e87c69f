#!/usr/bin/python3
"""Files for the import and export test of the program on a virtual display,
written and read back by ezdxf, an independent DXF library.

  exchange_files.py dxf PATH      writes a circle and a closed polyline and
                                  prints the drawing's box: "B x0 y0 x1 y1"
  exchange_files.py eps PATH      writes an EPS file of a filled path with
                                  curves in the Illustrator 3 dialect (its box
                                  is measured by ghostscript)
  exchange_files.py check PATH    reads a DXF file, audits it and prints
                                  "A ERRORS" and the box of its entities
                                  "B x0 y0 x1 y1" (mm)
  exchange_files.py paths PATH    reads a DXF file and prints each polyline
                                  as a line "P x0 y0 x1 y1 ..." (mm), closed
                                  ones with their first vertex repeated

Several of them go in one call, in order (`dxf A eps B`): ezdxf is loaded
once, which takes seconds on a busy machine.
"""
import sys

import ezdxf
from ezdxf import bbox


def box_line(doc):
    ext = bbox.extents(doc.modelspace(), fast=False)
    if not ext.has_data:
        return "B none"
    return "B %.4f %.4f %.4f %.4f" % (ext.extmin.x, ext.extmin.y, ext.extmax.x, ext.extmax.y)


def write_dxf(target):
    doc = ezdxf.new("R2000")
    msp = doc.modelspace()
    msp.add_circle((30, 25), 15)
    msp.add_lwpolyline([(60, 10), (110, 10), (110, 45), (85, 60), (60, 45)], close=True)
    doc.saveas(target)
    print(box_line(doc))


def write_eps(target):
    # A drop shape of four Bezier curves, filled, in points, in the
    # Illustrator 3 dialect (m, c, f) that the import reads, with a prolog
    # that gives those words their PostScript meaning for ghostscript.
    with open(target, "w", encoding="ascii") as f:
        f.write("%!PS-Adobe-3.0 EPSF-3.0\n%%Creator: Adobe Illustrator(TM) 3.2\n"
                "%%BoundingBox: 0 0 200 200\n%%EndComments\n%%BeginProlog\n"
                "/m {moveto} def /l {lineto} def /c {curveto} def /k {setcmykcolor} def "
                "/f {closepath fill} def\n%%EndProlog\n%%BeginSetup\n%%EndSetup\n"
                "0 0 0 1 k\n100 20 m\n160 20 180 80 150 120 c\n130 150 110 170 100 190 c\n"
                "90 170 70 150 50 120 c\n20 80 40 20 100 20 c\nf\n%%Trailer\nshowpage\n%%EOF\n")


def check(path):
    doc = ezdxf.readfile(path)
    auditor = doc.audit()
    print("A %d" % len(auditor.errors))
    print(box_line(doc))


def paths(path):
    doc = ezdxf.readfile(path)
    for e in doc.modelspace():
        if e.dxftype() == "LWPOLYLINE":
            pts = [(p[0], p[1]) for p in e.get_points("xy")]
            closed = e.closed
        elif e.dxftype() == "POLYLINE":
            pts = [(v.dxf.location.x, v.dxf.location.y) for v in e.vertices]
            closed = e.is_closed
        elif e.dxftype() == "LINE":
            pts = [(e.dxf.start.x, e.dxf.start.y), (e.dxf.end.x, e.dxf.end.y)]
            closed = False
        else:
            continue
        if closed and pts:
            pts.append(pts[0])
        print("P " + " ".join("%.5f %.5f" % p for p in pts))


if __name__ == "__main__":
    jobs = {"dxf": write_dxf, "eps": write_eps, "check": check, "paths": paths}
    for at in range(1, len(sys.argv) - 1, 2):
        jobs[sys.argv[at]](sys.argv[at + 1])
