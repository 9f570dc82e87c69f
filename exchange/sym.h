// Symbol objects: the painter of the symbol component.
#pragma once

struct DocContext;
struct DocObject;

// Painter of symbol objects: the glyph outline through the render stage.
void sym_draw_object(DocContext* doc, DocObject* obj);
