// Colour choice: the colour dialogs and giving the selected objects a
// colour.
#pragma once

#include <cstdint>

struct DocContext;
struct DocObject;
struct ColorSpec;

// Asks for a colour (ask 1) and gives it to the current object and every
// further selected object under one undo action; nothing when the dialog
// is cancelled. 0.
int col_set_selection_color(DocContext* doc, DocObject* obj, int ask, uint32_t colour, const ColorSpec* spec,
                            void* unused);
