// Owner-drawn drop-down lists: combo boxes whose entries show a colour
// swatch, a check mark or a separator beside their text, used by the
// colour dialogs, the colour bar, the property panels and the plot
// window's tool lists.
#pragma once

#include <cstdint>

#include "platform/toolkit/xvt.h"

struct OwnerDrawItem {
    int32_t flags;  // 0x01 swatch, 0x04 check mark, 0x10 separator line
    int32_t color;  // 0xRRGGBB
    char text[40];
};

struct OwnerDrawList;
// Told when the selection changed: (control, 1, the selected index).
typedef void (*DlgComboSelectFn)(OwnerDrawList* control, int event, int selection);

// One control, in the global list of all of them.
struct OwnerDrawList {
    OwnerDrawList* prev;
    OwnerDrawList* next;
    int32_t flags;
    WINDOW owner;
    DlgComboSelectFn on_select;  // set by the caller after creation
    OwnerDrawItem* items;
    int32_t count;
    int32_t item_height;
    int32_t item_width;
    RCT rect;  // the control's place in its owner
    int32_t second_color;
    WINDOW ctl;
    int32_t control_id;
};

// A new drop-down list in the owner at (x, y) with the size; null when it
// cannot be made.
OwnerDrawList* dlg_combo_create(WINDOW owner, int x, int y, int width, int height, XVT_FNTID font, int32_t flags);
// Destroys the control (null is ignored); 0.
int dlg_combo_destroy(OwnerDrawList* control);
// The selected index, -1 for none.
int dlg_combo_get_sel(OwnerDrawList* control);
// Replaces the entries by copies of count items: 0, or -1 without memory
// (the old entries stay).
int dlg_combo_set_items(OwnerDrawList* control, const OwnerDrawItem* items, int count);
// Selects an entry (-1: none).
void dlg_combo_set_sel(OwnerDrawList* control, int index);
// Marks the control for drawing.
void dlg_combo_redraw(OwnerDrawList* control);
// Shows the control (hide 0) or hides it.
void dlg_combo_show(OwnerDrawList* control, int hide);
void dlg_combo_enable(OwnerDrawList* control, int enable);
// Moves the control, keeping its size, to the top-left point; the points
// are packed with the horizontal coordinate in the high 16 bits.
void dlg_combo_move(OwnerDrawList* control, long top_left, long bottom_right);
// A mouse-down in a combo's rectangle focuses it and opens its list; 0.
int dlg_combo_mouse_down(WINDOW win, EVENT* ep);
