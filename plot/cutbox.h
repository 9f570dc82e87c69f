// The box of what a plot job cuts of an object: the job's extent, the
// plot-area check, QuickPlot's page and the segments' test of what reaches
// into them take it rather than the object's box, which a painter may
// draw beyond (round letters' overshoot, a text anchored at its right
// edge, an arc's bulge). User-interface thread only.
#pragma once

#include "geometry/geom.h"

struct DocContext;
struct DocObject;

// In the document's millimetres, under the placement of the groups being
// walked: the box of the outline the painter draws for a text, a sign
// frame, a group or a placed document (its letters wherever they lie,
// round letters' overshoot and descenders, its contour lines as the
// document shows them), captured through the screen's collector with the
// context as it is afterwards; for an outline object its box grown to its
// curves; else (a bitmap, a plug-in object, nothing drawn) its box.
DRect plot_object_box(DocContext* doc, DocObject* obj);
