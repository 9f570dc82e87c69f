// The full record of a document window: the document part (DocContext,
// document/doccontext.h) first, then what only its window holds: its
// place in the document list, the tool strip, the status and colour bars,
// and the pointer bookkeeping of the window's event handling.
//
// The document windows create, link and free the records (ui/docwin.h).
// Every context that reaches a window's code was made by docwin_create, so
// docwin_of may widen it; contexts made elsewhere (a plot copy, a scratch
// record of the file reader) carry only the document part and never reach
// the window's code.
#pragma once

#include <cstdint>

#include "document/doccontext.h"

struct ToolDescriptor;
struct PropPanel;

// Fills the status line in place of the standard fields.
using DocStatusFn = void (*)(DocContext* doc);

struct DocRecord : DocContext {
    int32_t spare_index;
    DocContext* prev_doc;
    DocContext* next_doc;
    int32_t ref_count;
    int16_t spare_short;
    int16_t painted;  // the window had its first update event
    int32_t previous_tool;
    int32_t tool_submode;
    int32_t tool_count;
    const ToolDescriptor* tool_table;
    const int32_t* tool_list;  // the ids the tool strip shows
    uint8_t spare_byte;
    int16_t alt_down;
    int16_t spare_short2;
    int16_t press_v;
    int16_t press_h;
    int16_t last_h;
    int16_t last_v;
    DPoint pointer_prev;
    int16_t cursor_set;
    int32_t export_state[3];
    int32_t colour_bar_state;
    PropPanel* colour_bar;
    PropPanel* status_panel;
    DocStatusFn status_callback;
    int32_t text_state[2];
    void* spare_ptr;
    // The pointer in window pixels before its latest update.
    int16_t pointer_prev_v;
    int16_t pointer_prev_h;
    // Update events the window has painted, and how often it was made the
    // current document: the program's state report tells them, so that a
    // test knows a repaint is done and that the windows are at rest.
    uint32_t paint_count;
    uint32_t activations;
    // A sign converted from an older program's file: the file it was read
    // from, which it shows until its first save (that save asks before it
    // replaces a file of the sign's new name). No name otherwise.
    FILE_SPEC converted_from;
};

// The window record a context made by docwin_create belongs to.
inline DocRecord* docwin_of(DocContext* doc)
{
    return static_cast<DocRecord*>(doc);
}
inline const DocRecord* docwin_of(const DocContext* doc)
{
    return static_cast<const DocRecord*>(doc);
}
