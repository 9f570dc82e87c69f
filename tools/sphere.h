// The spherize effect's ("Kugelsatz") command and dialog; the mapping
// itself and the effect's words are document/spheremap.h's.
//
// User-interface thread only.
#pragma once

#include "document/spheremap.h"
#include "platform/toolkit/xvt.h"

#include <cstdint>

struct DocContext;
struct DocObject;

// Dialog 174 and its controls.
enum : int {
    DLG_SPHERE = 174,
    SPHERE_CTL_OK = 1,
    SPHERE_CTL_CANCEL = 2,
    SPHERE_CTL_PX = 4,
    SPHERE_CTL_PY = 5,
    SPHERE_CTL_HEIGHT = 6,
    SPHERE_CTL_WIDTH = 7,
    SPHERE_CTL_X = 8,
    SPHERE_CTL_Y = 9,
    SPHERE_CTL_EQUAL = 10,
};

// The dialog's record.
struct SphereParams {
    DocContext* document;
    int32_t px, py;  // used parts, percent
    double x, y;     // the object's position
    double width;    // the sphere's size ("b =", "h =")
    double height;
    int16_t equal;  // height and width tied
};

// Sets the effect of the object from the record in one undo step. 0.
int sphere_apply(DocContext* doc, DocObject* obj, const SphereParams* params);

// The spherize command ("Kugelsa&tz...") on the first selected object: 0,
// 1 when the dialog was cancelled, -1 when the object refuses the effect.
int sphere_command(DocContext* doc);
long sphere_dlg_cb(WINDOW dlg, EVENT* ev);
