// Window layout, zoom, scrolling and rulers of a document window: keeps the
// view (document/view.h) of each window consistent with the window. It lays out
// the strips (tool strip, status panel, rulers, colour bar) and the client
// and page rectangles, zooms to a rectangle, the page, the objects or the
// selection and back through a five-entry history, scrolls with the
// window's scroll bars, paints the rulers with their pointer markers and
// answers the window's update event.
//
// Layout in pixels of the window's client area: the tool strip at the
// left (37 pixels a tool), the status panel against it, the horizontal
// ruler (16 pixels high) below the status panel, the vertical ruler (22
// pixels wide) right of the tool strip, the client rectangle below and
// right of both. VIEW_MSG_LAYOUT goes out with the DocContext itself as
// its data once the strips and the client rectangle are placed, before the
// scale and the page rectangle are computed.
//
// Zoom never takes the document beyond 300000 pixels across both ways
// (view_zoom_limit), on every path, fitting the objects included; the
// zoom at which the page fits the window is always allowed, so that the
// whole view shows the page whatever lies far beside it.
//
// User-interface thread only. Nothing here allocates.
#pragma once

#include <cstdint>

#include "geometry/geom.h"
#include "platform/toolkit/xvt.h"

struct DocContext;

// Pixels of the tool strip per tool, and the sizes of the rulers.
constexpr int VIEW_TOOL_ROW = 37;
constexpr int VIEW_HRULER_HEIGHT = 16;
constexpr int VIEW_VRULER_WIDTH = 22;
// The largest extent of the document in window pixels a zoom allows is
// half of this.
constexpr double VIEW_COORD_LIMIT = 300000.0;

// Lays out strips and rectangles, recomputes scale, page rectangle and
// scroll state (with the scroll bars), broadcasts VIEW_MSG_LAYOUT; with
// invalidate set invalidates the whole window. Nothing for a context
// without window.
void view_layout(DocContext* doc, int invalidate);
// Invalidates the client rectangle; with rulers set and rulers shown also
// both rulers.
void view_invalidate(DocContext* doc, int rulers);
// After the colour bar came or went: lays out, drops the view cache,
// updates the scroll bars and invalidates the whole window.
void view_relayout(DocContext* doc, WINDOW win);

// Zooms so that the rectangle (null: the page) fits, 95 per cent of the
// client area, centred: 1 changed, 0 for a rectangle without width or
// height (nothing changes). The caller invalidates.
int view_zoom_rect(DocContext* doc, const DRect* rect);
// Lowers the zoom so that the objects and the page stay within the
// coordinate limit, never below the zoom at which the page fits.
void view_zoom_limit(DocContext* doc);
// Pushes the history and zooms to all objects (Control held: the
// selection) with 30 pixels of margin; invalidates client and rulers.
void view_zoom_fit(DocContext* doc);
// Remembers the zoom and origin unless the newest entry has the same zoom
// (the oldest of five goes); updates the menu states. 0.
int view_history_push(DocContext* doc);
// Restores the newest remembered view, or fits the page when there is
// none.
void view_back(DocContext* doc);

// Computes the scroll state from the page and the objects' boxes (the
// object being placed left out), then updates the scroll bars.
void view_scroll_ranges(DocContext* doc);
// Sets range and position of both scroll bars.
void view_update_scrollbars(DocContext* doc);
// A scroll event of the window (E_HSCROLL or E_VSCROLL): line, page and
// thumb scrolling. Pixels are moved and only the uncovered strip and the
// moved ruler are painted again.
void view_scroll(DocContext* doc, const EVENT* ep);

// Paints both rulers, the square where they meet and the pointer markers.
void view_draw_rulers(DocContext* doc);
// The square where the two rulers meet (empty without them).
RCT view_ruler_corner(const DocContext* doc);
// Moves the pointer markers of the rulers to the pointer (pointer_h,
// pointer_v); with erase_only set only removes them.
void view_ruler_markers(DocContext* doc, int16_t erase_only);

// The document window's update handler: rulers, tool strip and the
// client area (between WIN_MSG_DIB_PAINT_BEGIN and _END) as far as they
// meet the update rectangle.
void view_update_event(WINDOW win, const RCT* update);
