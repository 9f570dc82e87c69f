// The path collectors: one per output kind (screen, plotter, printer
// device, export), each gathering the paths the render stage generates for
// one object and handing them, at the object's end, to its output: the
// document window, the plotter driver, the printer's device or an export
// writer (through an ExportDriver).
//
// Within an object: begin replaces the previous container (freed), points
// and layers accumulate, the end step consumes the container (screen,
// device and export free it; the plotter keeps it until the next begin, as
// the paths actually sent, for the hatch pass).
//
// Events (records DrawEventRecord of document/objframe.h and
// OutputEventRecord below): EV_DRAW_PATHS_BEGIN/END around a screen draw,
// EV_DC_PATHS_BEGIN/END around a device output (a subscriber may replace
// the container), EV_PLOT_PATH_BEGIN/END around each plotter layer (a
// subscriber may put another layer into the record, which is sent and kept
// instead).
//
// Failures: -20 (pool), -30 (layer), -40 (container) leave the collector
// without the failed part; no message is shown. User-interface thread only.
#pragma once

#include <cstdint>

#include "geometry/flatten.h"
#include "geometry/plane.h"
#include "geometry/pool.h"

struct ArryHeader;
struct DocContext;
struct DocObject;
struct DrawDC;
struct OutlineContainer;
struct OutlineJob;
struct PathLayer;
struct PathPoint;
struct PointPool;

// The collector of one output kind (module state).
struct ExportDriver;
struct PathCollector {
    OutlineContainer* paths;  // the object's layers; owned by the collector
    PointPool* pool;          // the current path
    PathLayer* layer;         // the current layer
    ExportDriver* driver;     // export collector only
    int32_t path_points;      // points of the current path: the room a new path starts with
};

// The callbacks through which export writers receive collected paths
// (built and owned by the exporter). Every callback may be empty; each
// gets the context and the writer's own data first.
struct ExportDriver {
    void* user;
    DocContext* ctx;
    // Which curves the writer wants flattened; the walk sets the source
    // per path. Arcs and circles are flattened as well when the writer has
    // no `arc` or `circle`.
    FlattenParams flatten;
    void (*begin_document)(DocContext* ctx, void* user);
    void (*end_document)(DocContext* ctx, void* user);
    void (*begin_object)(DocContext* ctx, void* user, OutlineContainer* c);
    void (*end_object)(DocContext* ctx, void* user, OutlineContainer* c);
    void (*begin_layer)(DocContext* ctx, void* user, PathLayer* layer);
    void (*end_layer)(DocContext* ctx, void* user, PathLayer* layer);
    void (*begin_path)(DocContext* ctx, void* user, PointPool* collected);
    void (*end_path)(DocContext* ctx, void* user, PointPool* flattened);
    void (*move_to)(DocContext* ctx, void* user, const PathPoint* p);
    void (*line_to)(DocContext* ctx, void* user, const PathPoint* p);
    void (*arc)(DocContext* ctx, void* user, const ArcInfo* arc);
    void (*circle)(DocContext* ctx, void* user, const ArcInfo* circle);
    // A spline run, knots 2 .. last of the work area (x at i, y at i + 1010).
    void (*curve)(DocContext* ctx, void* user, int first, int last, int closed, int ends_path, double* work);
};

// The record of the output events (MSGREC_OUTPUT).
struct OutputEventRecord {
    int32_t tag;  // MSGREC_OUTPUT
    int32_t size;
    DocContext* doc;
    int32_t value;
    PathLayer* layer;  // the layer being sent; a subscriber may replace it
    int32_t value2;
};

// What the collector of an output kind holds for the object being drawn,
// set aside while a nested object is drawn within it (the temporary point
// file drawn at the end of its object): suspend takes the collector's
// container, path and layer away, so that the nested object begins a
// container of its own; resume frees what the nested object left and puts
// the object's own back. The collector is that of the output kind in the
// order in which draw_outline_begin chooses it.
struct OutCollectorSaved {
    PathCollector* collector;  // null when the output kind has none
    OutlineContainer* paths;
    PointPool* pool;
    PathLayer* layer;
};
void out_collector_suspend(const DocContext* ctx, OutCollectorSaved* saved);
void out_collector_resume(OutCollectorSaved* saved);

// ---------------------------------------------------------------- screen
int out_screen_init();
int out_screen_exit();
// Opens an object: takes the job's prepared container, or makes one with a
// layer in the object's colour. 0, -10 no collector, -30 no layer, -40 no
// container.
int out_screen_begin(DocContext* ctx, DocObject* obj, OutlineJob* job);
// A point of kind 1, or any point while there is no current path, starts a
// new path in the current layer. 0, -10 no collector, -20 no pool.
int out_screen_add_point(DocContext* ctx, const PathPoint* p);
// The context sinks: forwarders to out_screen_add_point.
void out_screen_move_to(DocContext* ctx, const PathPoint* p);
void out_screen_draw_to(DocContext* ctx, const PathPoint* p);
// Makes the layer current and appends it. 0, -10 no layer, -20 no
// collector, -30 no container.
int out_screen_add_layer(PathLayer* layer);
OutlineContainer* out_screen_paths();
// An empty container for the paths of the next object: the one the
// collector kept while a window is painted, or a new one.
OutlineContainer* out_screen_new_paths(int capacity);
int out_screen_set_paths(OutlineContainer* c);
// Ends the object: the collected paths are freed (or kept emptied while a
// window is painted), and the collector holds no container, layer or path
// until the next object begins; points that reach it meanwhile (a frame
// drawn through the window's point sinks) are dropped.
void out_screen_release();
// An empty layer for the paths of the next object, as layr_new(1) makes
// it: one the collector kept while a window is painted, or a new one.
PathLayer* out_screen_new_layer();
PathLayer* out_screen_current_layer();
// While a window is painted the screen collector keeps the paths of the
// objects drawn, emptied, for the paths of the next ones instead of freeing
// them: 1 starts keeping (holds nest), 0 ends a hold; the last end frees
// what was kept.
void out_screen_hold_pools(int hold);
// Draws the collected layers into the window (or the context's own target
// with VIEW_BITMAP), through the view cache store when it is on. 0; -20
// without paths, -30 with one point or none (cached drawing), -100 when a
// point list cannot be had.
int out_screen_draw(DocContext* ctx, DocObject* obj);

// --------------------------------------------------------------- plotter
int out_plot_init();
int out_plot_exit();
int out_plot_begin(DocContext* ctx, DocObject* obj, OutlineJob* job);
// The plotter collector (made by out_plot_init).
extern PathCollector* out_plot_collector;
// A point into the plotter collector: a move opens a new path, any other
// point continues the open one. 0, -10, -20. (Inline: every point of a
// plot job comes this way; a point that continues the open path goes
// straight into it, as the collector would put it.)
int out_plot_open_path_point(const PathPoint* p);
inline int out_plot_add_point(DocContext*, const PathPoint* p)
{
    PathCollector* c = out_plot_collector;
    if (c && p && c->pool && pt_kind(p->code) != PT_MOVE) {
        if (pool_append_point(c->pool, p) < 0) return -20;
        ++c->path_points;
        return 0;
    }
    return out_plot_open_path_point(p);
}
// Room in the open path of the plotter collector for lines (each of code
// PT_LINE) written in place by the caller: from `at` up to `end`, the
// path's box in `box` to grow by each line as out_plot_add_point grows it.
// Nothing else may add to the collector until the room is closed.
struct PlotLineRoom {
    PathPoint* at;   // the next line's place (null: no room)
    PathPoint* end;  // the end of the room
    DRect box;       // the path's box
};
// Room for 1 to n lines (the path's free room, or n more where it has
// none); null `at` where out_plot_add_point would not take a line in
// place (no open path, a box to be measured again...).
PlotLineRoom out_plot_open_lines(int n);
// The lines written into the room (up to r.at) become points of the path,
// its box r.box, as if out_plot_add_point had added them one by one.
void out_plot_close_lines(PlotLineRoom r);
// The plotter collector as the context's point sink (its move_to and
// draw_to while a plot job captures the render stage's points); the render
// stage's plain point loop adds to it without the call.
void out_plot_capture(DocContext* ctx, const PathPoint* p);
int out_plot_add_layer(PathLayer* layer);
OutlineContainer* out_plot_paths();
int out_plot_set_paths(OutlineContainer* c);
// The last layer of the container; null without one.
PathLayer* out_plot_current_layer();
// A new container with one layer in the default colour, replacing (and
// freeing) the one held. 0, -10, -30, -40.
int out_plot_new_paths();
// Removes the layers without paths. 0, -10.
int out_plot_drop_empty();
// Frees the container. 0.
int out_plot_clear();
// Sends every layer to the driver (plot_send_layer) between
// EV_PLOT_PATH_BEGIN and _END, with path_out before each. 0, -10 without
// paths, or the driver's error (the remaining layers are not sent).
int out_plot_send(DocContext* ctx, DocObject* obj);
// Hands one collected layer to the plot job: 0, or the job's failure code
// (the remaining layers are then not sent). The plot job installs it
// (plot_send_layer, plot/plotsend.h) when it starts and when a job runs;
// without one the layers are collected and not sent.
using OutLayerSender = int (*)(PathLayer* layer, int progress_units);
void out_plot_set_sender(OutLayerSender send);

// --------------------------------------------------------- device context
int out_dc_init();
int out_dc_exit();
int out_dc_begin(DocContext* ctx, DocObject* obj, OutlineJob* job);
int out_dc_add_point(DocContext* ctx, const PathPoint* p);
int out_dc_add_layer(PathLayer* layer);
OutlineContainer* out_dc_paths();
int out_dc_set_paths(OutlineContainer* c);
PathLayer* out_dc_current_layer();
// Hands each layer with points to the context's path_out (the print
// binding paints it there) as the collector's current layer, then
// after_path unless the job flags have OJF_NO_AFTER_PATH. 0, -10.
int out_dc_draw(DocContext* ctx, DocObject* obj, uint32_t job_flags);

// ----------------------------------------------------------------- export
int out_export_init();
int out_export_exit();
int out_export_begin(DocContext* ctx, DocObject* obj, OutlineJob* job);
int out_export_add_point(DocContext* ctx, const PathPoint* p);
// The context sinks of an export: forwarders to out_export_add_point.
void out_export_move_to(DocContext* ctx, const PathPoint* p);
void out_export_draw_to(DocContext* ctx, const PathPoint* p);
// The export context's path_out: does nothing; 0.
int out_export_path_out(DocContext* ctx, DocObject* obj, int pen);
int out_export_add_layer(PathLayer* layer);
OutlineContainer* out_export_paths();
int out_export_set_paths(OutlineContainer* c);
PathLayer* out_export_current_layer();
// Installs the driver; 0, -10 for none, -20 without collector.
int out_export_set_driver(ExportDriver* driver);
ExportDriver* out_export_driver();
// Puts back the driver an exporter found installed (null for none), so that
// no driver it frees stays installed. 0, -20 without collector.
int out_export_restore_driver(ExportDriver* driver);
// Walks the collected paths through the installed driver and frees them.
int out_export_end(DocContext* ctx, DocObject* obj, uint32_t job_flags);
// Walks a container through a driver: objects, layers, paths, and per
// path its points flattened as the driver asks. 0, -10 no container (or no
// work area), -20 no driver.
int out_export_walk(OutlineContainer* c, ExportDriver* driver);

// ------------------------------------------------------- GDI+ stand-ins
// The smoothed drawing behind the debug window's "Flag 4": a drawing
// object on a target (null when none can be made) and its release.
struct DrawGraphics;
DrawGraphics* draw_gdiplus_begin(DrawDC* target);
void draw_gdiplus_end(DrawGraphics* g);
// Appends {float x, float y} to a float point list (an array of 8-byte
// elements). 0, or the array module's failure.
int draw_gdiplus_add_point(ArryHeader* list, float x, float y);
// The glyph-outline entry of the TrueType driver: always -1, so that the
// driver takes its outlines the ordinary way.
int draw_gdiplus_glyph(void* font, int character, void* out);
// Releases a font object kept by a font handle (a toolkit font); 0.
int draw_font_free(void* font);
