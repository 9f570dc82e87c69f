// Plot dimensioning: ordinate dimensions and a part list cut or drawn with
// every copy of a job (settings key "MEASURE", levels 1 to 4): the page
// edges and the sheet's divisions along the top and the right, the
// objects' positions along the bottom and the left, and a list of the
// objects' sizes below. The numbers are set in the font "PLOT" (font list
// 0) and go through the job's plot transform.
//
// Values are document millimetres; geometry is in plotted millimetres (the
// document's divided by the job's scale) and is multiplied by the scale
// again when it is drawn. Levels: 1 page edges; 2 page edges and object
// positions; 3 page edges and part list; 4 all three.
//
// State: one PlotDimState from plot_dim_begin to plot_dim_end (job start
// and end); the chain fields live within one chain. User-interface thread.
#pragma once

#include <cstdint>
#include <vector>

struct DocContext;
struct DocObject;
struct DRect;

// Flags of one dimension (plot_dim_value) and of a dimension line
// (plot_dim_line).
enum : uint32_t {
    PDIM_LEFT = 0x1,           // the left chain (vertical, object positions)
    PDIM_RIGHT = 0x2,          // the right chain (vertical, page edges)
    PDIM_TOP = 0x4,            // the top chain (horizontal, page edges)
    PDIM_BOTTOM = 0x8,         // the bottom chain (horizontal, object positions)
    PDIM_FIRST = 0x10,         // the first value of a chain
    PDIM_CENTRED = 0x40,       // the text centred under the first span
    PDIM_DIAGONAL = 0x80,      // the sheet's diagonal value, at 45 degrees
    PDIM_ARROW_START = 0x100,  // an arrow at the line's start
    PDIM_ARROW_END = 0x200,    // an arrow at the line's end
    PDIM_SHORT = 0x400,        // a line of a short dimension (below 12.25 mm)
    PDIM_MM = 0x800,           // printed in millimetres whatever the unit
};

// The state of a job's dimensioning.
struct PlotDimState {
    DocObject* text;  // the dimension text: not in any list, 250-byte text buffer
    int32_t stack;    // preceding values of the chain within 17 mm
    int32_t last;     // the chain's previous value, plotted mm, truncated
    double extreme;   // largest absolute across-coordinate of the chain's extension lines
};

// The edges of a document: x values and y values, sorted.
struct PlotDimEdges {
    std::vector<double> x, y;
};

// Starts dimensioning for a job on ctx: 0; 255 no memory, 254 the font
// "PLOT" missing (message 2064) or no text object, 253 no text buffer.
// On failure "MEASURE" is 0.
int plot_dim_begin(DocContext* ctx);
// Frees the state.
void plot_dim_end();
// The state while dimensioning runs, else null.
const PlotDimState* plot_dim_state();
// Draws the dimensions of the copy being plotted; nothing without a state.
void plot_dimension(DocContext* ctx);
// The margin box {top, left, bottom, right} (plotted mm) that dimensioning
// at the level needs around every copy of ctx's document; turned with the
// job when it is rotated. Zero for level 0 or no context.
void plot_dim_space(DRect* out, DocContext* ctx, int level);

// One dimension of value v (document mm) with PDIM_* flags.
void plot_dim_value(DocContext* ctx, double value, uint32_t flags);
// One dimension line from (x1, y1) to (x2, y2), plotted mm, with its
// arrows and extension line.
void plot_dim_line(DocContext* ctx, double x1, double x2, double y1, double y2, uint32_t flags);
// The deepest stack of a sorted list (values 17 mm or less apart, as
// plotted, stack up); at least 1.
int plot_dim_depth(DocContext* ctx, const double* values, int count);
// The page's width and height, the sheet's extra coordinates and panel
// borders. 0.
int plot_dim_page_edges(DocContext* ctx, PlotDimEdges* edges);
// The positions of the objects that are output, without duplicates. 0; -1
// no objects; -2 no memory.
int plot_dim_object_edges(DocContext* ctx, PlotDimEdges* edges);
// One line of the part list for obj (the walk's state in the module). 0.
int plot_dim_partlist_cb(DocContext* ctx, DocObject* obj);
