// Tool selection, end move, test plot and head positioning.
#pragma once

struct DocContext;
struct DocObject;

// The path_out callback of a plot job: selects the tool for an object (or
// the default tool for -100: frames, marks, cut lines) and sends its tool,
// speed and acceleration strings. 0.
int plot_select_tool(DocContext* ctx, DocObject* obj, int tool);
// Moves the head to its return position at the end of a job.
void plot_end_move(DocContext* ctx);
