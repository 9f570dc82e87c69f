// Keyboard nudging, alignment and mirroring of the selection in a document
// window.
#pragma once

#include <cstdint>

#include "platform/toolkit/xvt.h"

struct DocContext;

// Aligns the selection by an alignment code of the 3 x 3 alignment flyout
// (73, 75, 76; 72, 78, 74; 93, 77, 95).
void view_align_selection(DocContext* doc, int32_t code);
// Sets the mirror flags of the selection by a mirror code: 85 neither,
// 86 the first, 87 the second, 88 both.
void view_mirror_selection(DocContext* doc, int32_t code);
// Keyboard nudging: offered every key event of a document window, and
// every event while nudging runs (interaction IA_NUDGE); nonzero when it
// took the event.
int16_t view_nudge_event(DocContext* doc, EVENT* ep);
// One key of the nudging: arrows add 1 mm (10 with Control), letters and
// digits align to the margins, Enter applies; nonzero when taken.
int16_t view_nudge_key(DocContext* doc, EVENT* ep);
// Draws (on) or erases the preview frames at the nudge offset; on.
int16_t view_nudge_preview(DocContext* doc, int16_t on);
// The offset an alignment key gives the selection (from the pending one);
// 0.
int view_align_key_offset(DocContext* doc, double* dx, double* dy, const EVENT* ep);
// The double-press timer of the digit keys (500 ms, no window).
void nudge_timer_start();
void nudge_timer_stop();
