// The document part of a document context: what a document is and how it
// is drawn. One record per open document (and per copy that the plot,
// print and export paths render): its file, page and margins, the object
// list and the selection, undo, the text defaults, the view it is drawn
// through (document/view.h), the drawing callbacks and the pointer and
// key state its editors and tools read. The floors below the user
// interface see only this part.
//
// The full record of a document window (DocRecord, ui/doccontext.h) begins
// with this part, so a pointer to either is a pointer to the other and the
// output paths may copy this part bytewise: it holds no member that breaks
// when copied; owned blocks are reached through pointers that a copy
// shares and never frees.
//
// What the lower floors tell the window (repaint, the modified mark, the
// status and menu state, the tool cursor) goes through the window's faces:
// document/statusface.h, paintface.h, menuface.h, windowface.h, toolface.h
// and pointerface.h, one record per role.
#pragma once

#include <cstdint>

#include "document/view.h"
#include "document/xform.h"
#include "geometry/geom.h"
#include "platform/toolkit/xvt.h"

struct DocObject;
struct UndoStack;
struct ModuleDataList;
struct PointPool;
struct ArryHeader;
class CMeasurements;

// Window kind (`kind`).
enum : uint32_t {
    WINKIND_DOCUMENT = 0x1,
    WINKIND_PLOT_DOCUMENT = 0x2,  // the plot window's own document (job preview)
    WINKIND_POINT_EDIT = 0x10,
    WINKIND_PLOT = 0x20,  // a copy rendering for plotter, printer or export
    WINKIND_TEXT_EDIT = 0x80,
    WINKIND_SPACING_EDITOR = 0x200,
    WINKIND_NO_WINDOW = 0x400,  // a plot context without a plot window: segments plot silently
};

// Document flags (`doc_flags`).
enum : uint32_t {
    DOC_LOAD = 0x1,
    DOC_HIDDEN = 0x2,
    DOC_LINKED = 0x4,
    DOC_ALL_FRAMES = 0x8,  // show every object as its frame
    DOC_MODIFIED = 0x10,
    DOC_UNTITLED = 0x20,
    DOC_PREVIEW = 0x200,
    DOC_NEW = 0x400,
    DOC_DROPPED = 0x800,
    DOC_NO_LAYOUT = 0x1000,
    DOC_CAN_DELETE = 0x20000000,
    DOC_CAN_REDO = 0x40000000,
    DOC_CAN_UNDO = 0x80000000u,
};

// View flags (`view_flags`).
enum : uint32_t {
    VIEW_RULERS = 0x1,
    VIEW_TOOLS = 0x2,
    VIEW_STATUS = 0x4,
    VIEW_MARGINS = 0x8,
    VIEW_GRID = 0x10,
    VIEW_SNAP = 0x20,
    VIEW_SMOOTH = 0x40,
    VIEW_AUX_CONTOURS = 0x80,
    VIEW_CACHE = 0x100,
    VIEW_DRAW_ALL = 0x200,
    VIEW_BITMAP = 0x400,
    VIEW_GUIDES = 0x1000,
    VIEW_GUIDES_LOCKED = 0x2000,
    VIEW_GUIDES_MAGNETIC = 0x4000,
    VIEW_FILLED = 0x8000,
    VIEW_DIMENSIONS = 0x10000,
    VIEW_DEFAULT = 0x51CF,
};

// The document's text defaults, copied into every new text object, with
// the current font and symbol directories.
struct DocTextDefaults {
    double width;
    double height;
    double width_factor;
    double letter_spacing;
    double line_spacing;
    int32_t spacing_mode;
    int32_t text_align;
    double italic_angle;
    // Which value the text layout computes: 0 height, 1 width, 2 width
    // factor, 3 letter spacing.
    int32_t computed;
    char font_name[256];
    char font_dir[32];
    char symbol_dir[32];
};

// Lengths of the record's texts, with their terminating zero.
constexpr int DOC_CREATOR_LEN = 21;
constexpr int DOC_DATE_LEN = 11;
constexpr int DOC_TEXT_LEN = 254;
constexpr int DOC_INFO_TEXTS = 8;
constexpr int DOC_INFO_TEXT_LEN = 41;

// Chooses a tool when its tool-strip cell is clicked (a negative id:
// quietly); nonzero when the tool created an object.
using DocToolSelectFn = int16_t (*)(struct DocContext* doc, int32_t tool);
// Offered every window event before anything else; nonzero consumes it.
using DocEventFilter = int16_t (*)(struct DocContext* doc, EVENT* ep);

struct PathPoint;
struct DrawDC;

// The drawing callbacks of a document context: where the render stage, the
// collectors and the plot engine hand what they produce. Any slot may be
// empty. Points are in world millimetres.
//
// path_out: before an object (or a colour layer of it) is output, with the
//   object (null from the plot engine) and a pen or tool number.
// move_to, draw_to: every generated point; move_to for a point of kind 1.
// arc_out: a three-point arc, for drivers that draw arcs themselves.
// spline_out: a spline run, knots first .. last of the work area (x at
//   index i, y at i + 1010; geometry/spline.h).
// object_begin: before a drawing that bypasses the render stage in a plot
//   context (weeding frame, marks, dimensioning, plug-in drawing).
// after_path: after an object's plotter output or a printed layer.
using DocPathOutFn = int (*)(struct DocContext* doc, DocObject* obj, int pen);
using DocMoveToFn = void (*)(struct DocContext* doc, const PathPoint* pt);
using DocDrawToFn = void (*)(struct DocContext* doc, const PathPoint* pt);
using DocArcOutFn = int (*)(struct DocContext* doc, const PathPoint* start, const PathPoint* through,
                            const PathPoint* end);
using DocSplineOutFn = int (*)(struct DocContext* doc, int first, int last, int closed, int ends_path, double* work);
using DocObjectBeginFn = int (*)(struct DocContext* doc, DocObject* obj);
using DocAfterPathFn = int (*)(struct DocContext* doc, DocObject* obj);

struct DrawCallbacks {
    DocPathOutFn path_out;
    DocMoveToFn move_to;
    DocDrawToFn draw_to;
    DocArcOutFn arc_out;
    DocSplineOutFn spline_out;
    DocObjectBeginFn object_begin;
    DocAfterPathFn after_path;
};

// Draw modes (`draw_mode`): the views, and the passes that only measure
// (no output, no outline events, no callbacks).
enum : int32_t {
    DRAW_OUTLINE = 0,
    DRAW_FILLED = 1,
    DRAW_MEASURE_GROUP = 98,   // a group member's frame from its points
    DRAW_MEASURE_PATH = 99,    // widens the frame of the partner on a path
    DRAW_MEASURE_EXTENT = 100  // the plotted-extent table's boxes
};

inline bool draw_mode_measuring(int32_t mode)
{
    return mode == DRAW_MEASURE_GROUP || mode == DRAW_MEASURE_PATH || mode == DRAW_MEASURE_EXTENT;
}

// Output kinds (`output_kind`): which collector an object's paths reach.
enum : uint32_t {
    OUT_SCREEN = 0x01,
    OUT_PLOTTER = 0x04,
    OUT_DEVICE = 0x08,
    OUT_CAPTURE = 0x10,  // with OUT_SCREEN: layers are collected, nothing drawn
    // With OUT_PLOTTER: the writer frames the engine's own figures itself.
    OUT_OWN_FIGURES = 0x20,
    OUT_EXPORT = 0x40,
};

// Document flag set while the print job renders the document.
constexpr uint32_t DOC_PRINTING = 0x100;

// Interaction states of the pointer (`interaction`).
enum : int32_t {
    IA_NONE = 0,
    IA_MARGIN = 1,
    IA_ROTATE = 2,
    IA_SLANT = 3,
    IA_ARC = 4,
    IA_POINT_DRAG = 6,  // selected points of the point editor are dragged
    IA_MEASURE = 7,
    IA_MOVE = 10,
    IA_SCALE = 11,
    IA_CORNERS = 12,
    IA_PERSPECTIVE = 13,
    IA_PALETTE = 16,      // a flyout palette is open
    IA_POINT_INPUT = 14,  // the point editor's input line is active
    IA_NUDGE = 17,
};

struct DocContext {
    DocEventFilter event_filter;
    WINDOW window;  // the toolkit window; null for hidden contexts
    uint32_t kind;
    int32_t unit;
    FILE_SPEC file;  // the document's file
    double page_width;
    double page_height;
    double margin_top;
    double margin_bottom;
    double margin_left;
    double margin_right;
    PointPool* scratch_pool;  // owned: the baselines the alignment collects
    char creator[DOC_CREATOR_LEN];
    char created[DOC_DATE_LEN];           // creation date, short regional format
    char saved_version[DOC_TEXT_LEN];     // version text of the program that saved last
    char previous_version[DOC_TEXT_LEN];  // saved_version before the last save
    char title[DOC_TEXT_LEN];             // the name the window was created with
    char* info_texts[DOC_INFO_TEXTS];     // owned, DOC_INFO_TEXT_LEN each, made on first use
    char* info_note;                      // owned, DOC_TEXT_LEN, made on first use
    ViewTransform view;
    int16_t update_rect[4];
    uint32_t doc_flags;
    uint32_t view_flags;
    uint32_t output_kind;
    int32_t draw_mode;
    int16_t scrolled;  // the view was scrolled
    int16_t full_repaint;
    int16_t partial_repaint;
    RCT damaged_rect;  // union of the areas of objects marked for redraw
    int32_t tool;
    DocToolSelectFn tool_select_fn;  // the tools in use choose through it
    DocTextDefaults object_defaults;
    int16_t shift_down;
    int16_t control_down;
    int16_t button_down;    // a button went down in the client area and has not come up
    int32_t tablet_button;  // button of the last tablet event, 0 after the mouse
    DPoint pointer;
    UndoStack* undo;
    Xform xform;  // current placement transform of the drawing path
    ModuleDataList* module_data;
    double measure[4];  // dx, dy, distance and angle of the measure tool
    // The text dialog's mode word: 0x80 the attribute variant, 0x8000
    // the line spacing disabled (set by the text editor's attribute dialog).
    int32_t text_dialog_mode;
    DRect rubber_band;
    int16_t rubber_active;
    int16_t placing;
    // The document had no modified mark when the command now running
    // began: a placement it starts that is cancelled leaves it without.
    int16_t unmarked_before;
    int16_t creating;
    int32_t interaction;
    DocObject* first_object;
    DocObject* last_object;
    DocObject* sheet_object;  // the page object, not in the object list
    int16_t sheet_in_use;
    DocObject* current_object;    // head of the selection chain
    DocObject* picked_object;     // the selection's companion pointer
    DocObject* embedding_object;  // placed-document object drawing this context
    int32_t hit_handle;
    int32_t object_count;
    int32_t selected_count;
    ArryHeader* guides;           // the guide lines
    CMeasurements* measurements;  // the dimension lines
    // The pointer in window pixels (y down).
    int16_t pointer_v;
    int16_t pointer_h;
    int16_t select_extend;  // the selection tool adds and removes
    DrawCallbacks draw;
    DrawDC* draw_dc;                // own drawing target, used with VIEW_BITMAP
    int32_t spline_points_sampled;  // spline points sampled for the plotter
    // The preview picture stored in the document's file (an ImageHandle of
    // render/bitmaps/bmpimage.h, owned), -1 for none; the reader decodes
    // it only when asked to.
    int32_t stored_preview;
    int16_t plot_spare;  // the plot's output word (the dimensioning reads it)
    // A loaded placed document (DOC_LINKED): how many placed-document
    // objects show it; the last one to let go destroys the context.
    int32_t placed_refs;
};
