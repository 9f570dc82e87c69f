// The render stage: the one road from an object's stored outline to every
// output. A painter fills an OutlineJob saying where the object's points
// come from and how they are stored, then calls draw_outline_begin,
// draw_outline_points (once, or once per colour layer after
// draw_outline_add_layer) and draw_outline_end. The stage maps every point
// into document coordinates (placement transform, distortions, shape fit,
// text arc), keeps statistics, broadcasts the outline events and feeds the
// points to the document context's drawing callbacks; at begin and end it
// hands the object to the path collector of the context's output kind
// (render/out.h). It also offers the point capture (an outline recorded
// into at most DRAW_CAPTURE_MAX points) and the conversion of collected
// curves to the precision of the output.
//
// Point records in memory: 6-byte points as DrawPoint6, 10-byte points as
// GlyphPoint (geometry/arcfit.h), 20-byte and container points as
// PathPoint. Read from a file (`fd`) they come in their stored forms: 6
// bytes {int16 code, x, y}, 10 bytes {int16 code, float x, y} or 20 bytes
// {int32 code, double x, y}, little-endian. The point kind is the low three
// bits of the code; kind 6 (close) goes on as kind 2.
//
// Events (MSG_CLASS_RENDER, record ObjMsgRecord of the document and the
// object): EV_OUTLINE_BEGIN, EV_OUTLINE_POINTS_BEGIN, EV_OUTLINE_PATH_BEGIN
// and _END around each path, EV_OUTLINE_POINTS_END, EV_OUTLINE_END; none in
// the measuring draw modes.
//
// User-interface thread only. The capture and the curve tolerance are
// module state; nested painters run begin, points and end in turn.
#pragma once

#include "document/xform.h"
#include "geometry/geom.h"
#include "document/doccontext.h"

#include <cstdint>

struct DocContext;
struct DocObject;
struct Glyph;
struct OutlineContainer;
struct PathLayer;
struct PointPool;

// Flags of OutlineJob::flags.
enum : uint32_t {
    OJF_READ_BUFFER = 0x1,      // begin allocates `points` for `count` points, end frees them
    OJF_POINT20 = 0x2,          // PathPoint records, used as stored (not scaled)
    OJF_IN_MEMORY = 0x4,        // all `count` points are in `points`; nothing is read
    OJF_NO_VIEWCACHE = 0x8,     // no screen view cache or filled-view renderer
    OJF_NO_AFTER_PATH = 0x10,   // the device-context collector calls no after_path
    OJF_COPY = 0x20,            // mapped points also go to `copy`
    OJF_TEMPFILE_AFTER = 0x40,  // end draws the temp point file when not printing
    OJF_BEGUN = 0x80,           // set by begin; after a copy, whether the temp file was drawn
    OJF_MATRIX = 0x100,         // 10-byte points are multiplied by `matrix`
    OJF_EMIT = 0x200,           // points reach the callbacks, events are sent (set by begin)
    OJF_POINT10 = 0x400,        // GlyphPoint records, scaled
    OJF_ADD_STATS = 0x800,      // end adds the statistics to the object's
    OJF_NO_XFORM = 0x1000,      // no placement transform is pushed or popped
    OJF_INTERPOLATE = 0x2000,   // straight segments are subdivided before distortion
    OJF_NO_EXTENT = 0x4000,     // no plotted-extent test in a plot window
    OJF_GLYPH = 0x8000,         // points are read in chunks from `glyph`
    OJF_CONTAINER = 0x10000,    // PathPoint records in memory, scaled (also together with OJF_POINT20)
};

// A 6-byte point (stored as int16 code, x, y).
struct DrawPoint6 {
    int16_t code;
    int16_t x;
    int16_t y;
};

// At most this many points are captured.
constexpr int DRAW_CAPTURE_MAX = 499;

// The saved state and buffer of a point capture.
struct OutlineCapture {
    DocMoveToFn move_to;
    DocDrawToFn draw_to;
    DocSplineOutFn spline_out;
    PathPoint* points;  // room for DRAW_CAPTURE_MAX + 1 points; null when none could be had
    int32_t count;
    uint32_t fine_curves;  // the saved VIEW_SMOOTH bit
};

// The per-object record a painter zeroes and fills.
struct OutlineJob {
    DocContext* ctx;            // set by begin
    DocObject* object;          // set by begin
    DocObject* capture_object;  // the object whose outline the capture records
    uint32_t flags;             // OJF_*
    int fd;                     // open point file, -1 for none
    OutlineContainer* source;   // painter's use
    OutlineContainer* layers;   // prepared empty container, taken over by the screen collector
    int32_t count;              // points to generate
    void* points;               // point buffer
    int32_t capacity;           // points the buffer holds (chunk size of file reads)
    PathPoint* copy;            // copy of the mapped points (OJF_COPY)
    int32_t copy_capacity;      // points `copy` holds
    int32_t stat_points;        // points generated
    int32_t stat_paths;         // paths begun (points of kind 1)
    double stat_length;         // summed segment length, document millimetres
    Xform xform;                // the prepared distortion; the previous transform while pushed
    Xform* saved_xform;         // &xform while the placement is pushed
    int32_t saved_flags;        // flags of the previous transform
    double scale_x, scale_y;    // factors applied to stored coordinates
    double offset_x, offset_y;  // added after scaling
    double mirror_y_ref;        // y' = mirror_y_ref - y with the object's mirror-y switch
    double mirror_x_ref;        // x' = mirror_x_ref - x with its mirror-x switch
    double slant;               // x grows by slant times y
    int32_t part;               // part or character number
    int32_t part2;              // second number for the plotted-extent table
    Glyph* glyph;               // glyph point source (OJF_GLYPH)
    double matrix[4];           // a, b, c, d: x' = a x + b y, y' = c x + d y (OJF_MATRIX)
    OutlineCapture capture;     // the point capture
    int32_t distortion;         // the distortion begin set up (the stage's own)
    void* arc_layout;           // the text-on-arc layout installed in the job, or null
};

// A growable array of path points (draw_push_point).
struct PointArray {
    PathPoint* points;  // from malloc, grown with realloc
    int32_t count;
    int32_t capacity;
};

// The curve tolerance handed to the flattening of collected paths and to
// the sampling of spline runs: set by draw_outline_end for each output
// (restored after the screen, left set after the plotter).
extern double draw_curve_tolerance;
// The curve tolerance of plotter output: the description's QUALFAKT
// divided by the plot quality.
double draw_plot_tolerance();

// The object begin and end of the filled-view renderer of the document
// windows; empty slots while none is installed.
struct DrawFillHooks {
    int (*object_begin)(DocContext* doc, DocObject* obj);
    void (*object_end)(DocContext* doc, DocObject* obj);
};
extern DrawFillHooks draw_fill_hooks;

// Prepares the job and opens the object in the collector of the output
// kind (tested in the order export, device, screen, plotter). 0.
int draw_outline_begin(OutlineJob* job, DocContext* ctx, DocObject* obj);
// Generates the job's points. 0; -1 when nothing was generated (no points,
// no glyph source, or the plotted-extent table holds the object back).
int draw_outline_points(OutlineJob* job);
// Hands a new colour layer to the collector of the output kind (screen,
// plotter, device, export: the first set), which makes it current. 0, -10
// for no layer.
int draw_outline_add_layer(DocContext* ctx, PathLayer* layer);
// An empty layer for draw_outline_add_layer, as layr_new(1) makes it (the
// screen collector's kept ones while a window is painted).
PathLayer* draw_outline_new_layer(DocContext* ctx);
// Finishes the object: transform, buffers, statistics, the collector's
// output. 0.
int draw_outline_end(OutlineJob* job);
// The plotter collector's current layer when the output is the plotter.
PathLayer* draw_outline_plot_layer(DocContext* ctx);
// The current layer of the collector of the output kind (screen, plotter,
// device, export: the first set); null without one.
PathLayer* draw_outline_current_layer(DocContext* ctx);

// Appends {code, x, y}, growing the array; 0, -10 without array, -20 when
// memory runs out (the array is unchanged).
int draw_push_point(PointArray* array, int32_t code, double x, double y);

// The point capture. Begin makes the job's capture the active one: the
// context's move_to, draw_to and spline_out go to the capture, fine curves
// are on. 0; -1 when the buffer cannot be had (the callbacks are switched
// all the same; points are then dropped). End restores the callbacks and,
// with `close`, closes the captured path when its ends differ by more than
// 0.001. Free releases the buffer and ends the active capture.
int draw_capture_begin(DocContext* ctx, DocObject* obj, OutlineJob* job);
int draw_capture_end(DocContext* ctx, DocObject* obj, OutlineJob* job, int close);
int draw_capture_free(DocContext* ctx, DocObject* obj, OutlineJob* job);
// The job whose capture is active, or null.
OutlineJob* draw_capture_active();

// Converts the curves of every path of the container for the output (see
// draw_flatten_pool); a converted path replaces the collected one, which is
// freed. 0, -10 for no container.
int draw_flatten_paths(DocContext* ctx, DocObject* obj, OutlineContainer* c, int16_t force, const int32_t* caps);
// The pool converted for the output of the context: the pool itself when
// nothing needed converting, else a new pool (the source is then freed);
// null when memory runs out (the source is left as it was). `caps` is null
// or a capability word (the plot parameters' for the printer). With
// `force` every curve is flattened, whatever the driver draws itself.
PointPool* draw_flatten_pool(DocContext* ctx, PointPool* pool, int16_t force, const int32_t* caps);

// The callbacks of a new document context: the screen collector's point
// sinks and the curve-run flattener; the other slots empty.
void draw_default_callbacks(DrawCallbacks* cb);
