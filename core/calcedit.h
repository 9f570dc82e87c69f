// Calculator edit fields: a numeric edit field that, when its text ends in
// "=", evaluates the text as an arithmetic expression (letters standing for
// page, margin and selection positions of the document) and shows the
// result. The property panels' inline edits and the text dialog use them.
#pragma once

#include <cstdint>

#include "platform/toolkit/xvt.h"

struct DocContext;
struct CCalcEditMorvek;

// State flags of a field: which axis it stands for, and its background.
enum : int32_t {
    CALC_EDIT_X = 0x1,      // a horizontal position
    CALC_EDIT_Y = 0x2,      // a vertical position
    CALC_EDIT_WIDTH = 0x4,  // a size
    CALC_EDIT_HEIGHT = 0x8,
    CALC_EDIT_PLAIN = 0x10,  // the plain white background
};

// A field for the edit control (not owned) of a dialog or panel item; its
// background is set from the flags. Null when out of memory.
CCalcEditMorvek* calc_edit_create(int32_t item, WINDOW control, int32_t flags);
// The background of the flags: white with 0x10, light yellow with any of
// 0x1 to 0x8, else light blue.
COLOR calc_edit_color(int32_t flags);
// Sets the control's font; 0.
int calc_edit_set_font(CCalcEditMorvek* field, XVT_FNTID font);
// The control, null for a null field; the item, 0 for a null field.
WINDOW calc_edit_get_ctl(const CCalcEditMorvek* field);
int32_t calc_edit_get_item(const CCalcEditMorvek* field);
// Deletes the field (null is ignored); 0.
int calc_edit_destroy(CCalcEditMorvek* field);
// Evaluates the text in the buffer (size bytes) when it ends in "=": 1
// with the result written into the buffer, 0 when nothing changed, -10
// without a document.
int calc_edit_evaluate(DocContext* doc, CCalcEditMorvek* field, char* text, int size);
