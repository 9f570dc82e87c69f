// Calculator edit fields: a numeric edit field that, when its text ends in
// "=", evaluates the text as an arithmetic expression (letters standing for
// page, margin and selection positions of the document) and shows the
// result. The property panels' inline edits and the text dialog use them.
#pragma once

#include <cstdint>
#include <string>

#include "core/calc.h"
#include "platform/toolkit/xvt.h"

struct DocContext;

// State flags of a field: which axis it stands for, and its background.
enum : int32_t {
    CALC_EDIT_X = 0x1,      // a horizontal position
    CALC_EDIT_Y = 0x2,      // a vertical position
    CALC_EDIT_WIDTH = 0x4,  // a size
    CALC_EDIT_HEIGHT = 0x8,
    CALC_EDIT_PLAIN = 0x10,  // the plain white background
};

// A calculator field: its state flags, its own evaluator, the edit control
// it is bound to (not owned) and the caller's item number.
class CCalcEditMorvek {
  public:
    CCalcEditMorvek(int32_t item_, WINDOW control_, int32_t flags_) : flags(flags_), control(control_), item(item_) {}
    // The evaluator's result when the text ends in "=", else the text
    // unchanged.
    std::string Evaluate(const std::string& text) const;

    int32_t flags;
    CFL_Calc calc;
    WINDOW control;
    int32_t item;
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
// with the result written into the buffer, 0 when nothing changed (or the
// field is null), -10 without a document. The letters L, R, S, E, T, B, U,
// O and C stand for positions of the document's page, margins and
// selection in position fields; in size fields, and H and W everywhere,
// for 0.
int calc_edit_evaluate(DocContext* doc, CCalcEditMorvek* field, char* text, int size);

// A dialog's calculator fields, made from a table of rows (the field's item
// number and state flags); fields[i] stands for rows[i].
struct CalcEditRow {
    int ctl;
    int32_t flags;
};
void calc_edits_create(WINDOW dlg, const CalcEditRow* rows, int count, CCalcEditMorvek** fields);
// When item id is one of the fields and its text ends in "=", the field
// shows the value of its expression instead.
void calc_edits_evaluate(DocContext* doc, WINDOW dlg, const CalcEditRow* rows, int count, CCalcEditMorvek* const* fields,
                         int id);
// Deletes the fields and leaves them null.
void calc_edits_destroy(CCalcEditMorvek** fields, int count);

// What the letters are computed from: the page and its margins, the box of
// the selection (when there is one), and the position of a single selected
// text object.
struct CalcDocValues {
    double page_width = 0, page_height = 0;
    double margin_left = 0, margin_right = 0, margin_top = 0, margin_bottom = 0;
    bool has_selection = false;
    double sel_left = 0, sel_right = 0, sel_top = 0, sel_bottom = 0;
    bool single_text = false;
    double text_y = 0;
};
// The document's values; 0, or negative when it has none. The document
// layer installs it (the core does not read documents).
typedef int (*CalcDocValuesFn)(DocContext* doc, CalcDocValues* out);
void calc_edit_set_doc_values(CalcDocValuesFn fn);
