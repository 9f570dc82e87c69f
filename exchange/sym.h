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
