// Keyboard nudging, alignment and mirroring of the selection in a document
// window.
#pragma once

#include <cstdint>

struct DocContext;

// Aligns the selection by an alignment code of the 3 x 3 alignment flyout
// (73, 75, 76; 72, 78, 74; 93, 77, 95).
void view_align_selection(DocContext* doc, int32_t code);
// Sets the mirror flags of the selection by a mirror code: 85 neither,
// 86 the first, 87 the second, 88 both.
void view_mirror_selection(DocContext* doc, int32_t code);
