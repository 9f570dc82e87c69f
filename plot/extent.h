// The plotted-extent table: for jobs that are not tiled at fixed borders,
// the boxes of all objects measured before the job, which decide in which
// pass of the media each object is plotted.
#pragma once

#include "geometry/geom.h"

struct DocContext;
struct DocObject;

// Makes the table for a job on ctx whose copies are not tiled at fixed
// borders and do not fit the media side by side, measuring every object
// once; no table otherwise. 0, or -1 / -2 when memory runs out (the job
// then runs without table).
int plot_extent_begin(DocContext* ctx);
// Frees the table. 0.
int plot_extent_end();
// Before each copy of a segment is output (first: the first pass of the
// copy column). 0.
int plot_extent_pass_begin(DocContext* ctx, int column, int row, int first);
// After each copy: 1 when the copy is complete, 0 after the media was fed
// for another pass over the same copy column; 1 without a table.
int plot_extent_feed(DocContext* ctx, int column, int row);

// Records an object's box in the measuring pass (box: top, left, bottom,
// right in job millimetres, or null). `part` is the character index of a
// text (-1 for other objects), `part2` the index that created the entry.
void plot_extent_add(DocContext* doc, DocObject* obj, const float* box, int part, int part2);
// 0 plot the object now, 1 not in this pass, -1 already plotted
// completely. 0 without a table, for a negative index or an unknown object.
int plot_extent_check(DocContext* doc, DocObject* obj, int part);
// The object's strip rectangle into *out: 0; or the current segment
// rectangle with -10 without a table, -20 for a negative index, -30 for an
// unknown object.
int plot_extent_clip(DRect* out, DocContext* doc, DocObject* obj, int part);
