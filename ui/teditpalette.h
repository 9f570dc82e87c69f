// The palettes of the in-place text editor: the context palette of its
// current sub-mode at the pointer (with the flyouts of the zoom and
// alignment items) and the alignment palette beside the strip. Window code,
// reached by the editor through its window slots (text/teditinput.h).
//
// User-interface thread only.
#pragma once

#include <cstdint>

#include "platform/toolkit/xvt.h"

struct DocContext;

// The right button in the client area: the context palette of the
// current sub-mode at the pointer.
void tedit_context_palette(DocContext* doc);
// Callbacks of the palettes.
void tedit_palette_hover(DocContext* doc, PNT where);
void tedit_palette_pick(DocContext* doc);
void tedit_palette_pick_numeric(DocContext* doc);
// The alignment palette beside the strip's alignment tool, and its pick.
void tedit_align_palette(DocContext* doc);
void tedit_align_pick(DocContext* doc);
// Makes a tool of the editor's strip current with the strip's one-step
// memory; a tool not in the strip only becomes the current one.
void tedit_take_tool(DocContext* doc, int32_t tool);
