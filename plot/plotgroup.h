// Path grouping: for the modules that need all paths of an object together
// (loop direction, hatching), the plotter paths of each object are kept in
// a container the first time it is plotted and sent again from there for
// its further copies and segments.
#pragma once

struct DocContext;
struct DocObject;

// Switches grouping on for the running job when a module asks for it or
// hatching is on (PPF_GROUPING). 0, -1 without a job context, -2 when its
// state cannot be had.
int plot_group_begin();
// Ends grouping and frees the containers. 0.
int plot_group_end();
// Sends the object's stored paths: 0, or -2 when the object has none (it
// is then rendered as usual).
int plot_group_send(DocContext* ctx, DocObject* obj);
