// What the render stage asks of the floors above it: the plot job it draws
// for (its scale, how its plotter takes curves, the plotted-extent table,
// the abort switch, the print and PostScript output of bitmaps) and the
// exchange floor's point files and EPS pieces, which the print output
// shares. One record of slots, each filled by the floor that owns the work
// at its start (plot/plotserve.cpp, exchange/expserve.cpp) and emptied at
// its exit. The render stage and the print output call them only through
// the functions below; an empty slot answers as each says.
#pragma once

#include "geometry/geom.h"

#include <cstdint>

struct DocContext;
struct DocObject;
struct PathLayer;
typedef int32_t ImageHandle;

// How the current plotter takes curves.
struct OutPlotCurves {
    double tolerance;  // the plot's curve tolerance (quality factor by quality level)
    // The radius window of the arcs the plotter draws itself; 0 for none.
    double max_arc_radius, min_arc_radius;
    int splines;  // the bound driver draws splines itself
    int arcs;     // the bound driver draws arcs itself
};

// Steps of a spline run the flattener samples for a plot (plot_curve_run).
enum : int {
    OUT_RUN_BEGIN = 0,         // the run begins; work is the spline work area
    OUT_RUN_LAST_SEGMENT = 1,  // its last segment is being sampled
    OUT_RUN_END = 2,           // the run has ended
};

struct OutServices {
    // ---- plot/
    double (*plot_scale)();                // the job's scale factor
    int (*plot_aborted)();                 // the job's abort switch is set
    uint32_t (*plot_caps)();               // the bound driver's capability word
    int (*plot_hatch_fill)();              // the plot window fills with hatching
    void (*plot_curves)(OutPlotCurves* out);
    // The plotted-extent test of an object part for the current segment:
    // 1 when it is not plotted now; else 0, and without segmentation the
    // layer (when given) gets the part's strip as its aux box.
    int (*plot_extent_refuses)(DocContext* ctx, DocObject* obj, int part, PathLayer* layer);
    void (*plot_extent_add)(DocContext* ctx, DocObject* obj, const float* box, int part, int part2);
    // An object of the plot document was drawn (the job's progress).
    void (*plot_object_done)(DocContext* ctx);
    // A step of a sampled spline run (OUT_RUN_*).
    void (*plot_curve_run)(DocContext* ctx, int step, double* work);
    // A text line to the plotter's channel through the bound driver.
    int (*plot_send_text)(const char* text);
    // A box of the plot document as the plot window shows it (mirrored,
    // turned): 1 when turned by 90 degrees.
    int (*plot_view_box)(DRect* box);
    // A bitmap placed at a document box on the running print; out gets
    // the box drawn.
    void (*print_bitmap)(ImageHandle image, const DRect* box, const void* data, int flags, DRect* out);
    // A bitmap placed at a document box in the PostScript output.
    void (*ps_bitmap)(ImageHandle image, const DRect* box, int flags);

    // ---- exchange/
    // The object's temporary point file, drawn into the output.
    void (*draw_tempfile)(DocContext* ctx, DocObject* obj, int part);
    // The PostScript colour of an object (EPS colour state) and the
    // current colour as CMYK fractions.
    int (*ps_object_colour)(DocContext* doc, DocObject* obj);
    void (*ps_cmyk)(double* cmyk);
    // The EPS page template: its header (end 0) or trailer (end 1).
    void (*eps_page)(DocContext* doc, int end);
    // The running export's scales from millimetres to its units.
    void (*export_scale)(double* sx, double* sy);
};

// The one record; each floor writes only its own slots.
OutServices& out_services();

// The slots as the render stage and the print output call them.
double out_plot_scale();           // empty: 1
int out_plot_aborted();            // empty: 0
uint32_t out_plot_caps();          // empty: 0
int out_plot_hatch_fill();         // empty: 0
OutPlotCurves out_plot_curves();   // empty: all 0
int out_plot_extent_refuses(DocContext* ctx, DocObject* obj, int part, PathLayer* layer);  // empty: 0
void out_plot_extent_add(DocContext* ctx, DocObject* obj, const float* box, int part, int part2);
void out_plot_object_done(DocContext* ctx);
void out_plot_curve_run(DocContext* ctx, int step, double* work);
int out_plot_send_text(const char* text);  // empty: 0
int out_plot_view_box(DRect* box);         // empty: 0, the box as it is
void out_print_bitmap(ImageHandle image, const DRect* box, const void* data, int flags, DRect* out);
void out_ps_bitmap(ImageHandle image, const DRect* box, int flags);
void out_draw_tempfile(DocContext* ctx, DocObject* obj, int part);
int out_ps_object_colour(DocContext* doc, DocObject* obj);  // empty: 0
void out_ps_cmyk(double* cmyk);                              // empty: black (0 0 0 1)
void out_eps_page(DocContext* doc, int end);
void out_export_scale(double* sx, double* sy);  // empty: 1, 1
