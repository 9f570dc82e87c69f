// Shadows of objects ("&Schatten..."): a new black outline object holding
// the area that the object's outline sweeps when it is moved by an offset.
// A block shadow is that area without the object (or, with a distance d,
// without the object grown by d); an outline shadow is the area united
// with the object, with the object's contour at -d added as a loop, so the
// shadow reaches d under the object.
//
// The geometry runs on path layers in world millimetres, flattened and
// oriented by the kernel's rule (outer loops clockwise, y up). The
// parameters live for the program run and are not stored.
//
// User-interface thread only; one shadow at a time.
#pragma once

#include "platform/toolkit/xvt.h"

#include <cstdint>

struct DocContext;
struct DocObject;
struct PathLayer;

// Dialog 156 and its controls; bitmaps of its pictures.
enum : int {
    DLG_SHADOW = 156,
    SHADOW_CTL_OK = 1,
    SHADOW_CTL_CANCEL = 2,
    SHADOW_CTL_BLOCK = 4,
    SHADOW_CTL_OUTLINE = 5,
    SHADOW_CTL_DX = 6,
    SHADOW_CTL_DY = 7,
    SHADOW_CTL_DISTANCE = 8,
    SHADOW_CTL_DIST_LABEL = 9,
    SHADOW_CTL_PICTURE = 1000,  // 1000 to 1002
    SHADOW_BITMAP_FIRST = 207,  // 207 to 209
};

// Kinds, undo action and messages.
enum : int {
    SHADOW_OUTLINE = 0,
    SHADOW_BLOCK = 1,
    SHADOW_UNDO_ACTION = 43,        // "Schatten"
    SHADOW_MSG_BAD_OFFSET = 2034,   // "Falsche Schattengröße !"
    SHADOW_MSG_BAD_CONTOUR = 2035,  // "Falsche Konturgröße !"
    SHADOW_STR_DISTANCE = 2170,     // "Abstand:"
    SHADOW_STR_CONTOUR = 2171,      // "Kontur:"
    SHADOW_MSG_FAILED = 4190,       // the shadow could not be made
    SHADOW_MSG_REFUSED = 2384,      // "... bekommt keinen Schatten ..." (groups, pictures, ...)
    SHADOW_MSG_FITTED = 2385,       // "... im Formensatz oder auf einem Pfad ..."
};

// Return codes.
enum : int {
    SHADOW_ERR_REFUSED = -10,    // no object, or one that refuses the shadow
    SHADOW_ERR_CANCELLED = -20,  // the dialog was not confirmed
    SHADOW_ERR_GEOMETRY = -30,   // the engine failed: nothing was changed
    SHADOW_ERR_EMPTY = -40,      // the shadow has no area
};

// The values the dialog keeps between uses in one program run.
struct ShadowParams {
    DocContext* document;
    int16_t mode;     // SHADOW_BLOCK or SHADOW_OUTLINE
    double dx, dy;    // offset, millimetres (y up)
    double distance;  // block: gap; outline: contour width; millimetres
};
ShadowParams* shadow_params();
// Puts the parameters back to their start values (block, 0, 0, 0).
void shadow_reset_params();

// The direction of the vector in radians (the special angles exactly).
double shadow_direction(double dx, double dy);

// Appends to out one closed band per run of the layer's loops whose
// segments face the offset (a run wrapping over a loop's start is one
// band); each band is the area between the run and its moved copy,
// clockwise. The number of bands goes to *bands. false when memory ran out.
bool shadow_sweep_bands(PathLayer* source, PathLayer* out, int* bands, double dx, double dy);

// The engine: the shadow of the (flattened, oriented) loops of source as a
// new layer, or null when the engine failed. distance: the gap (block) or
// the contour width (outline); its sign plays no part.
PathLayer* shadow_compute(PathLayer* source, double dx, double dy, double distance, int mode);

// Makes the shadow of obj with the parameters as the document's only
// selected object, in one undo step. 0 or a code above (the document is
// then unchanged; an engine failure has been reported to the user).
int shadow_apply(DocContext* doc, DocObject* obj);

// The command: dialog 156, then the shadow. 0 or a code above.
int shadow_command(DocContext* doc, DocObject* obj);
long shaddow_dlg_cb(WINDOW dlg, EVENT* ev);
