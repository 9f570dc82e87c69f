// The in-place text editor on screen: caret, blinking, selection highlight,
// range redraw and glyph drawing (text/tedit.h has the calls other
// components make). Window coordinates are the toolkit's pixels.
#pragma once

#include <cstdint>

#include "geometry/geom.h"
#include "platform/toolkit/xvt.h"

struct DocContext;
struct DocObject;
struct TextEditState;

// A point turned by a matrix (x' = a x + b y, y' = c x + d y) about a
// centre.
DPoint tedit_transform_point(DPoint p, const double m[4], DPoint centre);
// The bounding box of a rectangle's corners turned by a matrix about a
// point.
DRect tedit_rotated_box(DRect r, const double m[4], DPoint centre);
// A point of the text frame (mm) in the drawing: turned by the text's
// forward matrix about its position; and that point in the window.
DPoint tedit_frame_to_world(const TextEditState* st, const DocObject* o, double x, double y);
PNT tedit_frame_to_window(DocContext* doc, const TextEditState* st, const DocObject* o, double x, double y);
// A rectangle of the text frame (mm) slanted by an angle about its bottom
// edge, turned like the text and mapped into the window: five points, the
// fifth the first.
void tedit_slanted_polygon(DocContext* doc, DocObject* obj, double top, double left, double bottom, double right,
                           double slant_deg, PNT out[5]);

// The caret blink record and its 400 ms timer: 1 when the timer runs.
int caret_blink_start(DocContext* doc);
void caret_blink_stop();
// The window's timer event.
void caret_blink_tick(DocContext* doc, EVENT* ep);
// Draws (1) or erases (0) the caret; exclusive or, so each state once.
void caret_draw(int show);
// While a menu of the program is open the caret does not blink.
void caret_menu_open(bool open);
// Draws or erases the caret of the window with its hidden flag held.
int tedit_caret_force(DocContext* doc, int show);
// Hides the caret of that window (flag 0x2).
void tedit_caret_hide_in(DocContext* doc);

// The selection polygons of characters first..last: xor 1 inverts them,
// xor 0 takes the characters off the screen (the window paints what lies
// beneath them anew) and grows the dirty rectangle.
void tedit_draw_selection(DocContext* doc, DocObject* obj, int first, int last, int xor_mode);
// The union of those polygons' window boxes.
void tedit_selection_rect(DocContext* doc, DocObject* obj, int first, int last, RCT* out);
// Inverts the highlight of the current selection (twice: gone again).
void tedit_toggle_highlight(DocContext* doc);
// all 1 selects the whole text, 0 removes the selection.
void tedit_select_all(DocContext* doc, int all);
// Empties the dirty rectangle.
void tedit_reset_dirty(DocContext* doc);
// The device clip around live highlight changes.
void tedit_clip_to_client(DocContext* doc, RCT* saved);
void tedit_clip_restore(DocContext* doc, const RCT* saved);
// Widens a window rectangle by the tab ruler's area and one pixel.
void tedit_ruler_area(DocContext* doc, RCT* r);
// Draws character `index`: 1 on success.
int tedit_draw_glyph(DocContext* doc, DocObject* obj, int index);
// The editor's part of the window events: the blink timer, focus and
// repaint; nonzero when it took the event.
int16_t tedit_event_filter(DocContext* doc, EVENT* ep);
