// Tool selection, end move, test plot and head positioning: the tool (knife
// or pen) and its speed and acceleration strings before each object, frame
// and mark of a plot job; the move of the head to its return position at
// the job's end; and the two direct port actions of the plot window, a
// test plot of a small square and a positioning move.
//
// Tools are numbered from 0 (the description's pen 1). The plot window's
// tool selection (PlotWindow::tool) counts the same way, except with the
// description's PDF_TOOL_BY_COLOUR, where its entry 0 is the automatic
// choice by colour and entry n is tool n - 1.
#pragma once

struct DocContext;
struct DocObject;
struct PortChannel;

// The tool argument of frames, marks and cut lines: the current tool (or
// the default tool while the tool follows the colour).
constexpr int PLOT_TOOL_DEFAULT = -100;

// The path_out callback of a plot job: selects the tool for an object (the
// plot window's current tool, or the tool of the object's colour), for
// PLOT_TOOL_DEFAULT, or the tool given, and sends its tool, speed and
// acceleration strings; a tool of an object listed in the main section's
// "TOOLCOMPENSATION_OFF" (1-based) suspends the tool compensation. 0.
int plot_select_tool(DocContext* ctx, DocObject* obj, int tool);
// Around a plot job (running 1 at its start, 0 at its end): the settings
// the tool selection reads for every object ("TOOLCOMPENSATION_OFF") are
// read once for the job.
void plot_tool_job(int running);
// The tool of the object's colour in the tool table's colour list; the
// default tool when no entry matches or the matching entry has none.
int plot_tool_by_colour(DocContext* ctx, DocObject* obj);
// Moves the head to its return position at the end of a job
// ("PLOT_RETURNPOS" 0 lower left, 1 left at the segment's height, 2 bottom
// at the segment's width, 3 the segment's far corner; with
// "PLOTEND_MOVETOMAX" the plot area's far sides instead).
void plot_end_move(DocContext* ctx);
// Whether that move parks the head at the plot area's lower-left corner,
// where the default abort parks it, and draws nothing there.
bool plot_end_parks_at_corner();
// The test plot: a 20 mm square with its diagonals at the job position, 25
// mm further right each time, in a job of its own on the plotter's port.
void plot_test(DocContext* ctx);
// The document's name (its OEM characters as Windows-1252) as the job
// name of the port.
void plot_port_job_name(PortChannel* port, const DocContext* ctx);
// Moves the head to the job position (to_job_position 1) or to the origin
// (0) of the plot area.
void plot_goto_position(DocContext* ctx, int to_job_position);
