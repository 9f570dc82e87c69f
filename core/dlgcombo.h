// Owner-drawn drop-down lists: combo boxes (or list boxes of a dialog)
// whose entries show a colour swatch, a check mark or a separator beside
// their text, used by the colour dialogs, the colour bar, the property
// panels and the plot window's tool lists.
//
// Every control is kept in one list in creation order. The toolkit draws
// each entry through this module; a selection the user makes arrives as
// the control's E_CONTROL event at its owner, whose handler passes it to
// dlg_combo_hook. All controls share one font, made with the first and
// dropped with the last. Colours are in the toolkit's order 0x00RRGGBB.
//
// User-interface thread only.
#pragma once

#include <cstdint>

#include "platform/toolkit/xvt.h"

// Entry flags.
enum : int32_t {
    ODI_SWATCH = 0x01,     // a colour swatch before the text
    ODI_CHECK = 0x04,      // a check mark; second byte '*': a filled dot instead of a tick
    ODI_SEPARATOR = 0x10,  // a line along the entry's bottom
};

struct OwnerDrawItem {
    int32_t flags;  // ODI_*
    int32_t color;  // 0x00RRGGBB
    char text[40];
};

// Control flags.
enum : int32_t {
    ODL_SWATCH = 0x001,        // entries show their swatch
    ODL_CALLER_ITEMS = 0x002,  // the caller owns the entries' array
    ODL_CHECK = 0x004,         // entries may show a check mark (text indented 8 pixels instead of 2)
    ODL_DIALOG_LIST = 0x008,   // an existing list of a dialog, taken by its item number
    ODL_GREY_TEXT = 0x020,     // all texts in the grey-text colour
    ODL_WIDE_SWATCH = 0x200,   // swatches twice as wide
    ODL_TWO_COLOURS = 0x400,   // with ODL_WIDE_SWATCH: the swatch's left half in second_color
    ODL_NATIVE_OWNER = 0x800,  // owner is a native window (the same windows here)
};

struct OwnerDrawList;
// Told when the selection changed: (control, 1, the selected index).
typedef void (*DlgComboSelectFn)(OwnerDrawList* control, int event, int selection);

// One control, in the global list of all of them.
struct OwnerDrawList {
    OwnerDrawList* prev;
    OwnerDrawList* next;
    int32_t flags;  // ODL_*
    WINDOW owner;
    DlgComboSelectFn on_select;  // set by the caller after creation
    OwnerDrawItem* items;
    int32_t count;
    int32_t item_height;  // the shared font's text height in pixels
    int32_t item_width;   // the control's width
    RCT rect;             // a created combo's place in its owner
    int32_t second_color;
    WINDOW hwnd;  // the toolkit control, null when it could not be made
    int32_t control_id;
    bool items_owned;  // items is the control's own copy, freed with it
};

// A new control of the owner. Without ODL_DIALOG_LIST a drop-down list at
// (x, y) with the width, its list height tall (defaults when negative:
// 500, 200, 100, 200) and the next control number of the program; with it
// the owner's list control with item number x, whose width becomes
// item_width. font is not used. Null without memory; a control that cannot
// be made leaves hwnd null.
OwnerDrawList* dlg_combo_create(WINDOW owner, int x, int y, int width, int height, XVT_FNTID font, int32_t flags);
// Unlinks and frees the control, its own entries and a created combo's
// window (null is ignored); the last control takes the shared font with it.
// 0.
int dlg_combo_destroy(OwnerDrawList* control);
// Replaces the entries: with ODL_CALLER_ITEMS the control keeps the
// caller's array (it must live as long as the entries are shown and can be
// changed in place, then dlg_combo_redraw), otherwise a copy of its own.
// 0, or -1 when the array cannot be copied or the control refuses an entry
// (the entries before it stay).
int dlg_combo_set_items(OwnerDrawList* control, const OwnerDrawItem* items, int count);
// Entries (flags 0, colour 0) from texts separated by separator, each cut
// to 35 characters; two separators in a row end the list. A null text
// changes nothing. 0, -1 without memory. The control owns the entries.
int dlg_combo_set_list(OwnerDrawList* control, const char* text, char separator);
// Removes every entry.
void dlg_combo_clear(OwnerDrawList* control);
// The selected index, -1 for none.
int dlg_combo_get_sel(OwnerDrawList* control);
// Selects an entry (-1: none).
void dlg_combo_set_sel(OwnerDrawList* control, int index);
// For the handlers of windows that hold such controls: a selection the
// user made in one of them goes to its on_select. Nonzero when handled.
int dlg_combo_hook(WINDOW win, EVENT* ep);
// A mouse-down in a created combo's rectangle focuses it and opens its
// list; 0.
int dlg_combo_mouse_down(WINDOW win, EVENT* ep);
// Marks the control for drawing.
void dlg_combo_redraw(OwnerDrawList* control);
// Shows the control (hide 0) or hides it.
void dlg_combo_show(OwnerDrawList* control, int hide);
void dlg_combo_enable(OwnerDrawList* control, int enable);
// Moves the control, keeping its size, to the top-left point and records
// both points in rect; the points are packed with the horizontal
// coordinate in the high 16 bits.
void dlg_combo_move(OwnerDrawList* control, long top_left, long bottom_right);

// Draws entry index of the control into cr inside rct (left, top, right,
// bottom), selected or not, with the focus or not. False, drawing nothing,
// for an index outside the entries.
bool dlg_combo_draw_item(const OwnerDrawList* control, cairo_t* cr, int index, const RCT& rct, bool selected,
                         bool focused);
// The shared font's character height in pixels for the screen's width:
// 8 below 800, 10 below 1024, 14 otherwise.
int dlg_combo_font_height(int screen_width);
