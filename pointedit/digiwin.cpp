// The point editor's window slots (see digiwin.h).
#include "pointedit/digiwin.h"

// Forwards the editor's window calls through one shared table of function pointers, which starts
// all null and is tested on every call.
DigiWindowSlots& digi_window()
{
    static DigiWindowSlots slots{};
    return slots;
}

int digi_window_panel_create(DocContext* doc)
{
    // An empty slot answers 0 just as a made panel does; only -1 tells of a failure.
    return digi_window().panel_create ? digi_window().panel_create(doc) : 0;
}

int digi_window_panel_free(DocContext* doc)
{
    return digi_window().panel_free ? digi_window().panel_free(doc) : 0;
}

void digi_window_show_colour(DocContext* doc, int32_t rgb)
{
    if (digi_window().panel_show_colour) digi_window().panel_show_colour(doc, rgb);
}

int digi_window_open_palette(DocContext* doc)
{
    return digi_window().open_tool_palette ? digi_window().open_tool_palette(doc) : 0;
}
