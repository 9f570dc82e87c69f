// Symbol objects: the painter of the symbol component.
#pragma once

#include <cstdint>
#include <cstddef>

struct DocContext;
struct DocObject;

// Painter of symbol objects: the glyph outline through the render stage.
void sym_draw_object(DocContext* doc, DocObject* obj);

// The symbol dialog.
constexpr int SYM_DLG = 135;
// Undo actions of the symbol tool and dialog.
constexpr intptr_t SYM_ACT_INSERT = 26;
constexpr intptr_t SYM_ACT_CHANGE = 30;
// Which value the dialog computes from the other two and the logo.
enum : int32_t { SYM_CALC_HEIGHT = 0, SYM_CALC_WIDTH = 1, SYM_CALC_FACTOR = 2 };

// The height of the last confirmed symbol dialog and whether it was taken:
// in digitizer mode every dialog starts with it, elsewhere with the
// object's own height. It lives as long as the program runs.
struct SymHeightMemory {
    double height = 0.0;
    int16_t taken = 0;
};
SymHeightMemory& sym_height_memory();
// A string number the next symbol dialog takes as its title (0 for none);
// the dialog clears it.
extern int32_t sym_pending_title;

// Computes the chosen one of width, height and width factor from the other
// two and the logo's advance width and units; 0 where a divisor is 0.
void sym_recompute(int32_t choice, double* width, double* height, double* factor, double advance, double units);

// The symbol tool: creates a symbol through the symbol dialog; placed at
// once when the dialog gave a position, else left to the pointer. The
// dialog's answer.
int16_t sym_tool(DocContext* doc);
// The tool selector's entry: sym_tool.
int sym_place_object(DocContext* doc);
// The symbol dialog for the document's current symbol object; nonzero
// when the symbol was changed.
int16_t sym_edit_object(DocContext* doc);

// The symbol dialog (135) for the document's current symbol object; flag 1:
// the object was just made (a new or imported symbol). 1 when confirmed.
int16_t sym_dlg_run(DocContext* doc, int32_t flags);

// The point-data dialog (143) for the current point-data object: 1 when
// confirmed (position, size and factor written back; one undo step unless
// the document is inserting the object).
int16_t point_obj_dlg(DocContext* doc);
// point_obj_dlg, and when confirmed the document is marked modified.
int16_t point_obj_edit(DocContext* doc);
