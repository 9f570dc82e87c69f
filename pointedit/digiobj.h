// The point editor's "&Auflösen": copies of the selected loops become a
// new outline object of the document, one layer in a colour the user
// picks, framed by the margin guides. The edited object keeps its loops.
//
// User-interface thread only.
#pragma once

#include <cstdint>

struct DocContext;
struct DocObject;
struct UndoEntry;

// Undo action of the command ("Auflösen").
constexpr int32_t DIGI_UNDO_DISSOLVE = 64;

// The command with its undo entry: 1 when an object was made, 0 when no
// loop is selected or the colour choice was cancelled.
int digi_loops_to_object(DocContext* doc);
// The new object without undo; null when nothing was made.
DocObject* digi_make_loop_object(DocContext* doc);
// Restorer of the command's undo entry.
int16_t digi_loops_to_object_undo(DocContext* doc, UndoEntry* entry, int mode);
