// The status line and the colour bar of a document window.
//
// The status line is a property panel (ui/panel.h) along the window's top
// edge beside the tool strip: the object and pointer fields that pointer
// tracking fills (ui/viewtrack.h) and a row of picture buttons for the most
// used commands, each running its menu command. Modules add their own items
// on WIN_MSG_PANEL_BUILT. Both panels live as long as the window.
#pragma once

#include <array>
#include <cstdint>

#include "document/statusface.h"
#include "ui/panel.h"

struct DocContext;
struct PropPanel;

// A tool's own status panel in the window's place while the tool runs (the
// point editor's, the text editor's, and every tool that brings one): the
// window's panel and its update wait here, hidden, and come back when the
// tool ends. One record per tool, kept by the tool.
struct StatusPanelSwap {
    DocContext* doc = nullptr;   // whose panel is swapped; null while none is
    PropPanel* panel = nullptr;  // the window's own panel and update
    void (*update)(DocContext* doc) = nullptr;
};

// Fills the status face of the floors below (document/statusface.h) with
// the window's modified mark and status line; the remove empties it.
void docwin_status_face_install();
void docwin_status_face_remove();

// Room for the status line's items and its panel flags.
constexpr int32_t STATUS_ITEM_COUNT = 33;
constexpr uint32_t STATUS_PANEL_FLAGS = 0x114;

// Builds the status line into status_panel and broadcasts
// WIN_MSG_PANEL_BUILT: 0, or -1 when the panel was not made.
int docwin_create_status_bar(DocContext* doc);
// 0; -10 without a context, -20 when the panel does not exist.
int docwin_free_status_bar(DocContext* doc);
// The colour bar of the window into colour_bar: 0.
int docwin_create_colour_bar(DocContext* doc);
// 0; -10 without a context, -20 when the panel does not exist.
int docwin_free_colour_bar(DocContext* doc);

// Anchors panel beside the tool strip (when the window shows one), hides
// the window's status panel and puts panel with its update in its place;
// panel shows when the window shows its status line.
void docwin_status_swap_in(StatusPanelSwap* swap, DocContext* doc, PropPanel* panel, void (*update)(DocContext*));
// Puts the window's own panel and update back (shown when the window shows
// its status line), then frees the tool's panel. False, with nothing done,
// when the swap does not hold doc.
bool docwin_status_swap_out(StatusPanelSwap* swap, DocContext* doc);
// The panel the window's status line shows now: the window's own or the
// one a tool swapped in; null for a context without a window.
PropPanel* docwin_status_panel(const DocContext* doc);

// The buttons of the status line a tool's own panel shows too, in its
// order: new, open, save, print and plot, the three zoom buttons; the
// first stands `gap` after the item before it.
constexpr std::array<PanelRow, 8> docwin_status_buttons(int32_t gap)
{
    return {{
        {1000, PANEL_ICON_BUTTON, 0x90, 60, 5500, 0, gap},
        {1001, PANEL_ICON_BUTTON, 0x110, 58, 5501, 0, 0},
        {1002, PANEL_ICON_BUTTON, 0x110, 59, 5502, 0, 0},
        {1003, PANEL_ICON_BUTTON, 0x10, 56, 5503, 0, 6},
        {1004, PANEL_ICON_BUTTON, 0x110, 57, 5504, 0, 0},
        {1008, PANEL_ICON_BUTTON, 0x10, 76, 5538, 0, 6},
        {1009, PANEL_ICON_BUTTON, 0x110, 77, 5539, 0, 0},
        {1010, PANEL_ICON_BUTTON, 0x110, 78, 5540, 0, 0},
    }};
}
// The menu command of one of those buttons, 0 for any other item.
MENU_TAG docwin_status_button_command(int32_t item);
// The document of a tool's own panel (the window's data), null without.
DocContext* docwin_panel_doc(PropPanel* panel);

// The status line's item callback: the buttons run their menu commands
// (1); the fill button sets the filled display to its new state (0).
int16_t docwin_status_cb(PropPanel* panel, int32_t item, int32_t reason, int32_t state, int32_t modifiers);
