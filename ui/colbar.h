// The colour bar: a strip of swatches along every document window showing
// the colours of the most recent colour table. A swatch click colours the
// selection; buttons scroll the strip, open another table or pop up the
// whole table; a drop-down list switches between the recent tables. The
// menu item "~Farbleiste" shows or hides the bar in all windows
// ("COLORBARVISIBILE" in the settings).
//
// User-interface thread only.
#pragma once

#include <cstdint>

// Set while the colour bar's colour-table popup is open: the document
// windows then paint nothing on their update events.
extern int16_t col_bar_paint_suppressed;

struct DocContext;
struct PropPanel;

// The bar's items.
enum : int32_t {
    COLBAR_FORWARD_PAGE = 1020,
    COLBAR_FORWARD_ONE = 1021,
    COLBAR_BACK_PAGE = 1022,
    COLBAR_BACK_ONE = 1023,
    COLBAR_WHOLE_TABLE = 1024,
    COLBAR_OPEN = 1998,
    COLBAR_TABLES = 1999,
    COLBAR_FIRST_SWATCH = 2000,
};
constexpr int COLBAR_SWATCHES = 93;
constexpr int COLBAR_ITEMS = 100;

// Module start: state, the bus subscription; 0, -10 without memory.
int col_bar_init();
// Unloads the table, ends the subscription, frees the state; 0.
int col_bar_exit();
// Makes the bar panel of a new window (which becomes the current one),
// fills its list and shows the first colours. The panel, or null without
// window or state.
PropPanel* col_bar_create(DocContext* doc);
// The module's bus handler; 0.
int col_bar_on_message(uint32_t code, void* data, intptr_t user);
// Shows or hides the bar in every document window (the show flag
// inverted).
void col_bar_toggle();
// The item callback of the bar panels.
int16_t col_bar_item_cb(PropPanel* panel, int32_t item, int32_t reason, int32_t state, int32_t modifiers);

// For tests: the index of the first colour shown, the number of colours,
// and the menu item's id (0 before the menus were built).
int col_bar_start();
int col_bar_count();
long col_bar_menu_id();
