// Window layout, zoom, scrolling and rulers of a document window: the
// strips and rectangles of the view, the zoom with its history and the
// scroll bars.
#pragma once

#include <cstdint>

#include "geometry/geom.h"

struct DocContext;

// Lays out the strips and rectangles, recomputes scale, page rectangle and
// scroll state; with invalidate set invalidates the whole window.
void view_layout(DocContext* doc, int invalidate);
// Invalidates the client rectangle; with rulers set and rulers shown also
// both rulers.
void view_invalidate(DocContext* doc, int rulers);
// Zooms so that the rectangle (null: the page) fits: 1 changed, 0 not.
int view_zoom_rect(DocContext* doc, const DRect* rect);
// Zooms to all objects (with Control held: to the selection).
void view_zoom_fit(DocContext* doc);
// Restores the previous view, or fits the page when there is none.
void view_back(DocContext* doc);
// Sets range and position of both scroll bars.
void view_update_scrollbars(DocContext* doc);
