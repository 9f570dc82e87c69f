// Guide lines of the document views.
#pragma once

#include "geometry/geom.h"
#include "platform/toolkit/xvt.h"

#include <cstdint>

struct DocContext;

// Module start; 0.
int guide_init();
// Module end; 0.
int guide_exit();

// The window's guide list (`guides`): made with the window; 0, -10 module
// not started, -20 no context, -30 out of memory. Freed with the window.
int guide_list_new(DocContext* doc);
int guide_list_free(DocContext* doc);
// 0 when a margin guide exists, -1 when none, negative without a list.
int guide_has_margin_guides(DocContext* doc);
// Appends the four margin guides from the page margins; -10 without a list.
int guide_add_margin_guides(DocContext* doc);
// Moves the margin guides to the box (force: also without the point
// editor's option); -10 without a list, -5 refused.
int guide_move_margin_guides(DocContext* doc, double top, double left, double bottom, double right, int force);
// The box of the margin guides: 0 when one was found, negative otherwise.
int guide_margin_box(DocContext* doc, DRect* box);
// Stores the box as the frame block of the current object (point editor).
int guide_set_object_frame(DocContext* doc, double a, double b, double c, double d);
// The guide list in a document: when the document has a list, writes the
// record `tag`, the stream's byte count and the list's stored stream at the
// descriptor's position, leaving the descriptor behind the record (0; 0
// and nothing written without a list; negative when a write failed). Reading replaces the list by the one at
// the descriptor's position (a list whose type is not that of guides is
// dropped and an empty one made); negative when it cannot be read.
int guide_list_write(int fd, DocContext* doc, uint32_t tag);
int guide_list_read(int fd, DocContext* doc);
// The guide dialog (139) of the window.
int guide_dialog(DocContext* doc);
// The mouse handling of the guide lines in a document window (grabbing,
// dragging, pulling new guides out of the rulers): nonzero when it took
// the event.
int guide_mouse(WINDOW win, EVENT* ep);
