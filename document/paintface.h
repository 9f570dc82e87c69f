// The paint face: how the floors below the user interface have a
// document's window painted, laid out and scrolled. The painting module of
// the window floor (ui/docpaint.cpp) fills it when the document windows
// start and empties it when they end; without it (a batch run, a test of a
// lower floor alone) each call does only its document part, described at
// the call.
//
// All of it runs on the user-interface thread.
#pragma once

#include <cstdint>

#include "platform/toolkit/xvt.h"

struct DocContext;
struct PathPoint;

// The slots. Any slot may be empty.
struct DocPaintFace {
    // Paints the document into its window (docwin_paint) and switches the
    // filled display (docwin_set_fill_display) of ui/docpaint.h.
    void (*paint)(DocContext* doc, int in_output_order);
    void (*fill_display)(DocContext* doc, int on);
    // The move-to and draw-to callbacks of contexts drawing straight into
    // a window (view_fill_moveto and view_fill_lineto of ui/viewfill.h).
    void (*fill_moveto)(DocContext* doc, const PathPoint* pt);
    void (*fill_lineto)(DocContext* doc, const PathPoint* pt);
    // The window's layout, the way back and the scroll bars
    // (view_layout, view_back, view_scroll of ui/viewlayout.h).
    void (*layout)(DocContext* doc, int invalidate);
    void (*back)(DocContext* doc);
    void (*scroll)(DocContext* doc, const EVENT* ep);
    // Draws the guide lines in exclusive or (guide_draw_all of ui/guide.h).
    void (*draw_guides)(DocContext* doc);
};

// Installs the slots (copied); null empties them.
void paintface_install(const DocPaintFace* face);

// Invalidates a window rectangle {top, left, bottom, right} (either order)
// of the document's window; nothing without a window.
void doc_invalidate_rect(DocContext* doc, const int16_t rect[4]);
// Invalidates the whole drawing area of the document's window; nothing
// without a window.
void doc_invalidate(DocContext* doc);
// With flag set and a window: recomputes the handles and box of the
// current object and repaints its old and new screen rectangles. Returns
// flag; 0 without a document.
int doc_refresh_current_object(DocContext* doc, int flag);
// Paints the document into its window; nothing without the document
// windows.
void doc_paint(DocContext* doc, int in_output_order);
// The window shows the document's objects filled (on 1) or as outlines
// (0), repainted with its menu state. Without the document windows: the
// document's draw mode and view flag alone.
void doc_fill_display(DocContext* doc, int on);
// The move-to and draw-to callbacks of a context that draws straight into
// a window (the filled display's, ui/viewfill.h); nothing without the
// document windows.
void doc_fill_moveto(DocContext* doc, const PathPoint* pt);
void doc_fill_lineto(DocContext* doc, const PathPoint* pt);
// The window's layout (invalidate: repaint it all), the way back to the
// previous view, a scroll bar event; nothing without the document windows.
void doc_layout(DocContext* doc, int invalidate);
void doc_back(DocContext* doc);
void doc_scroll(DocContext* doc, const EVENT* ep);
// Draws the document's guide lines into its window in exclusive or: a
// second draw erases them. Nothing without the document windows.
void doc_draw_guides(DocContext* doc);
