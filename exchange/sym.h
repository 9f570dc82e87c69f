// Symbol objects: the painter of the symbol component.
#pragma once

#include <cstdint>

struct DocContext;
struct DocObject;

// Painter of symbol objects: the glyph outline through the render stage.
void sym_draw_object(DocContext* doc, DocObject* obj);

// The symbol tool: runs the symbol dialog and places the chosen symbol as a
// new object; nonzero when an object was placed.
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
