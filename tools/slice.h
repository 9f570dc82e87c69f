// Slicing objects ("S&lice..."): a pattern of closed shapes (stripes,
// rings, a straight or a bent cut) is laid over the object's frame and the
// object keeps its area outside the shapes, or inside them ("Invertieren").
// With "BiColor" a second object in a second colour fills the shapes
// within the object's outline, the shapes cut from the first colour
// widened by a gap on each side. Five rows of a fixed pattern table give
// each pattern its picture, parameter labels and defaults.
//
// The pattern is a path layer in world millimetres that the command owns
// while it runs. The settings live for the program run and are not stored.
//
// User-interface thread only; one slice at a time.
#pragma once

#include "core/colour.h"
#include "platform/toolkit/xvt.h"

#include <cstdint>

struct DocContext;
struct DocObject;
struct PathLayer;

// Dialog 167 and its controls.
enum : int {
    DLG_SLICE = 167,
    SLICE_CTL_OK = 1,
    SLICE_CTL_CANCEL = 2,
    SLICE_CTL_DEFAULTS = 4,
    SLICE_CTL_PREVIEW = 5,
    SLICE_CTL_PICTURE = 6,
    SLICE_CTL_ROW = 7,
    SLICE_CTL_INVERT = 8,
    SLICE_CTL_BICOLOR = 9,
    SLICE_CTL_COLOUR = 10,
    SLICE_CTL_PREVIEW_AREA = 11,
    SLICE_CTL_PARAM = 12,  // 12 to 19
    SLICE_CTL_LABEL = 20,  // 20 to 27
    SLICE_CTL_GAP = 30,
};

// Rows, parameters, codes.
enum : int32_t {
    SLICE_ROWS = 5,
    SLICE_PARAMS = 8,
    SLICE_ACT = 53,             // "Slice"
    SLICE_ERR_PARAM = -1000,    // -1000 - i: parameter i out of range
    SLICE_ERR_GAP = -1018,      // the gap does not fit
    SLICE_ERR_CONTAINER = -10,  // the pattern cannot be made
    SLICE_ERR_LAYER = -20,      // the pattern's layer cannot be made
    SLICE_ERR_REFUSED = -30,    // no object, or one that refuses
    SLICE_ERR_CANCELLED = -40,  // the dialog was not confirmed
    SLICE_ERR_GEOMETRY = -50,   // the engine failed: nothing was changed
    SLICE_CHECK_ONLY = 1,       // generator flag: only check the parameters
    SLICE_NO_ROTATION = 2,      // generator flag: ignore the object's rotation
    SLICE_FIRST_COLOUR = 0x07000000,
};

struct SliceSettings {
    int32_t pattern;  // row 0 to 4; -1 until the dialog ran once
    double params[SLICE_PARAMS];
    uint16_t invert;
    uint16_t bicolor;
    double gap;      // widening R of the shapes cut from the first colour, mm
    int32_t colour;  // packed second colour
    ColorSpec colour_spec;
};
SliceSettings* slice_settings();
// Back to the start values (pattern -1).
void slice_reset_settings();

// The frame the generators lay the pattern over: the object's box in
// world millimetres, its position and its rotation in degrees.
struct SliceFrame {
    double top, left, bottom, right;
    double x, y;
    double rotation;
};
// The frame of the document's first selected object; false without one.
bool slice_frame_of(DocContext* doc, SliceFrame* out);

// The pattern transform: (x, y) -> (cx + a (x - cx) + b (y - cy),
// cy + c (x - cx) + d (y - cy)).
struct SliceTransform {
    double a, b, c, d;
    double cx, cy;
};

// Transforms the point and appends it to the pattern: code 1 (masked with
// 7) starts a new path, any other code is appended to the last one.
void slice_put_point(PathLayer* pattern, const SliceTransform* t, int32_t code, double x, double y);
// Replaces the pattern by a new empty layer. 0 or SLICE_ERR_LAYER.
int slice_reset_pattern(PathLayer** pattern);
// A closed curve of |n| sections about (cx, cy), clockwise for n < 0.
void slice_circle(const SliceTransform* t, double cx, double cy, double r, int n, PathLayer* pattern);

// A row's generator: 0, or SLICE_ERR_PARAM - i, SLICE_ERR_GAP, or
// SLICE_ERR_LAYER.
using SliceGenerator = int (*)(const SliceFrame* frame, const SliceSettings* s, int flags, PathLayer** pattern);
struct SlicePatternRow {
    SliceGenerator generator;
    int32_t type;                  // also the picture's bitmap number
    int32_t labels[SLICE_PARAMS];  // string ids, -1 for an unused slot
    double defaults[SLICE_PARAMS];
};
const SlicePatternRow* slice_pattern_row(int row);
// Runs the settings' row's generator on the frame.
int slice_run_generator(const SliceFrame* frame, const SliceSettings* s, int flags, PathLayer** pattern);

// The object's area outside (inside with invert) the pattern, and with
// BiColor the second colour's area, as containers in world millimetres
// (the second null without BiColor). 1, or SLICE_ERR_GEOMETRY.
int slice_generate(DocContext* doc, DocObject* obj, PathLayer** pattern, const SliceSettings* s,
                   struct OutlineContainer** first, struct OutlineContainer** second);

// Applies the settings to the object in one undo step ("Slice"). 0 or a
// code above (the document is then unchanged).
int slice_apply(DocContext* doc, DocObject* obj, const SliceSettings* s);

// The command: dialog 167, then the slice. 0 or a code above.
int slice_command(DocContext* doc, DocObject* obj);
long slice_dlg_cb(WINDOW dlg, EVENT* ev);
// Draws the object and the pattern into the preview area of the dialog;
// 0 or a generator's code.
int slice_preview(WINDOW dlg, DocContext* doc, const SliceSettings* s, PathLayer** pattern);
