// Property panels: strips of small controls that the program draws itself
// inside a toolkit window (images, labels, number fields, colour swatches,
// icon and text buttons, combo boxes, progress bars and text edits). They
// make the status line of the document windows, the colour bar, the plot
// window's side panel, the point editor's and the text editor's bars and
// the panels of plug-in modules.
//
// The owner creates a panel with its items, lays it out (panel_redraw mode
// 0) whenever its window's size or the items' visibility change, draws it
// (mode 1) on update events, and after changing values draws only what
// changed (mode 2). The window's event handler hands every event to
// panel_event first; user actions reach the panel's item callback with a
// reason, and button clicks are broadcast as PANEL_MSG_ITEM_CHANGED too.
// A tooltip shows when the pointer has rested on an item for one second.
//
// All panels form one list in creation order. User-interface thread only.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "document/panelmsg.h"
#include "platform/toolkit/xvt.h"

struct PropPanel;
struct OwnerDrawList;
class CCalcEditMorvek;

// ---------------------------------------------------------------- records

// Item types.
enum : int32_t {
    PANEL_IMAGE = 0,
    PANEL_LABEL = 1,
    PANEL_NUMBER = 2,   // a double, "%.3lf"
    PANEL_INTEGER = 3,  // "%i"
    PANEL_LONG = 4,     // "%ld"
    PANEL_SWATCH = 5,   // a colour 0xRRGGBB
    PANEL_ICON_BUTTON = 6,
    PANEL_TEXT_BUTTON = 7,
    PANEL_COMBO = 8,
    PANEL_PROGRESS = 9,  // a percentage
    PANEL_TEXT_EDIT = 16,
};

// Panel flags.
enum : uint32_t {
    PANEL_BELOW_ANCHOR = 0x1,  // top = the anchor's bottom
    PANEL_ABOVE_ANCHOR = 0x2,  // bottom = the anchor's top
    PANEL_RIGHT_OF_ANCHOR = 0x4,
    PANEL_LEFT_OF_ANCHOR = 0x8,
    PANEL_DOCK_TOP = 0x10,
    PANEL_DOCK_BOTTOM = 0x20,
    PANEL_DOCK_LEFT = 0x40,  // with PANEL_DOCK_RIGHT: a vertical panel
    PANEL_DOCK_RIGHT = 0x80,
    PANEL_KEEP_LAYOUT = 0x100,  // a size event does not lay it out again
    PANEL_HIDDEN = 0x200,       // not drawn, no input
    // Reached from the keyboard (with the window's other such panels):
    // Tab and Shift+Tab go from item to item, the arrows too and choose in
    // lists, Space and Enter press a button, Alt with an item's access key
    // presses it or goes to it. Its window takes such keys
    // (xvt_win_set_access_keys).
    PANEL_KEYS = 0x400,
    PANEL_FRESH = 0x4000,     // the first appended item gets a gap of 6
    PANEL_TRACKING = 0x8000,  // a button press is being tracked
};

// Item flags.
enum : uint32_t {
    PITEM_UNPLACED = 0x1,  // by the layout: collapsed or no room; moved 5000 pixels off
    PITEM_RIGHT = 0x2,     // in the right-hand group of its row
    PITEM_BOTTOM_ROW = 0x4,
    PITEM_CENTRED = 0x8,
    PITEM_TEXT_LEFT = 0x10,
    PITEM_TEXT_CENTRE = 0x20,  // neither: right-aligned
    PITEM_NEW_ROW = 0x80,
    PITEM_OVERLAP = 0x100,  // 4 pixels over the previous item
    PITEM_TOGGLE = 0x200,
    PITEM_TALL = 0x400,  // bold font, its own height
    PITEM_DISABLED = 0x800,
    PITEM_HIDDEN = 0x1000,     // keeps its place, an empty field
    PITEM_COLLAPSED = 0x2000,  // takes no room
    PITEM_SHOWN_PRESSED = 0x4000,
    PITEM_PRESSED = 0x8000,  // pressed or checked
    PITEM_BITMAP = 0x10000,  // an image value that is a picture
    PITEM_NO_VALUE = 0x20000,
    PITEM_COMBO_WINDOW = 0x40000,  // a combo measured by its window
    PITEM_CLICKABLE = 0x80000,     // a colour swatch that reacts to clicks
    PITEM_EDITABLE = 0x100000,     // a click opens the inline number edit
    PITEM_OWN_COMBO = 0x200000,    // the caller owns the combo
    PITEM_KEY_FOCUS = 0x400000,    // it has the keyboard focus (a PANEL_KEYS panel's button or list)
};

// The value of an item: at most 19 characters of text.
constexpr int PANEL_TEXT_MAX = 19;
union PanelValue {
    int32_t i;  // image number, colour, percentage, combo selection
    double d;
    char text[PANEL_TEXT_MAX + 1];
    PICTURE picture;  // an image with PITEM_BITMAP
    int16_t pressed;  // drawn value of buttons: the pressed state
};

struct PropPanelItem {
    int32_t id;
    int32_t type;
    RCT rect;
    uint32_t flags;
    uint32_t drawn_flags;
    int32_t tooltip;           // a string resource, 0 for none
    const char* tooltip_text;  // or a text of the caller's, null for none
    int16_t baseline;
    int32_t width;  // characters for texts and numbers, pixels for text buttons and bars
    int32_t gap;    // pixels free before the item
    OwnerDrawList* combo;
    TXEDIT text_edit;
    PanelValue drawn_value;
    PanelValue value;
    int32_t edit_state;  // a number field's state flags, which choose its colour
    int32_t drawn_type;  // -1 after a full redraw
    char access;         // its access key (a lower-case letter; a text button underlines it), 0 none
};

// Told of user actions: (panel, item id, reason, state, modifiers).
typedef int16_t (*PanelCallback)(PropPanel* panel, int32_t item, int32_t reason, int32_t state, int32_t modifiers);

struct PropPanel {
    PropPanel* prev;
    PropPanel* next;
    WINDOW window;
    PanelCallback callback;
    RCT rect;
    const RCT* anchor;  // a neighbour the panel is placed against, or null
    uint32_t flags;
    XVT_FNTID font;  // of the text edits and combos
    int32_t count;
    int32_t active;     // the text item with the focus or the button pressed, -1 none
    int32_t insert_at;  // where panel_append_item inserts, -1 at the end
    int16_t pressed_before;
    int16_t modifiers;  // of the last mouse event that hit an item
    PropPanelItem* items;
    CCalcEditMorvek* edit;  // the open inline edit, null none
    WINDOW edit_owner;
    int32_t edit_open;
    int32_t key = -1;  // the button or list with the keyboard focus (PANEL_KEYS), -1 none
    // Items moved since the panel was last drawn whole: drawing only what
    // changed would leave what stood where they were.
    bool moved = false;
};

// Reasons of the item callback.
enum : int32_t {
    PANEL_REASON_CLICK = 1,
    PANEL_REASON_TOGGLE = 2,  // state: the new pressed state
    PANEL_REASON_LEAVE = 3,   // an answer of 0 keeps the focus
    PANEL_REASON_ENTER = 4,
    PANEL_REASON_KEY = 5,
    PANEL_REASON_SELECT = 7,  // state: the new selection
    PANEL_REASON_RETURN = 8,
};
// Modifiers of the callback.
enum : int32_t { PANEL_MOD_SHIFT = 1, PANEL_MOD_CONTROL = 2 };

// The record of PANEL_MSG_ITEM_CHANGED and PANEL_MSG_DESTROY, MsgWindowRec,
// is in document/panelmsg.h (modules below the windows read it too).

// The user event that hands an inline edit's value to the document window
// (its pointer: the edit field).
constexpr long UEV_PANEL_EDIT_VALUE = 1113;

// ---------------------------------------------------------------- module

// Loads the icon strip (bitmap resource, 15 x 15 cells), makes the fonts
// and the tooltip state: 0, or -1 when the strip cannot be had.
int panel_init(int bitmap);
// 0, or the strip release's error.
int panel_exit();
// The host's panel requests (HOST_PANEL, record HostPanelRec of
// document/plugin_api.h); panel_init installs them.
int32_t panel_host_request(int32_t request, void* p, void* q);

// Sets the window's font to the panel text font, in which panels measure
// and draw their texts; panel_unset_font does nothing.
void panel_set_font(WINDOW win);
void panel_unset_font(WINDOW win);

// Items drawn since start (the drawing counter of redraws).
extern long panel_items_drawn;

// ---------------------------------------------------------------- panels

// A panel of n zeroed items with ids 0..n-1 in the window, appended to the
// list; null when out of memory.
PropPanel* panel_new(WINDOW win, int32_t count, uint32_t flags, PanelCallback callback);

// One item of a panel laid down in a fixed table: its id, kind, flags, first
// value (the image of a field or button), tooltip string, width and gap.
struct PanelRow {
    int32_t id, type;
    uint32_t flags;
    int32_t value;
    int32_t tooltip;
    int32_t width, gap;
};

// A button that runs a menu command, for panels whose buttons stand for
// menu items.
struct PanelCommand {
    int32_t item;
    MENU_TAG command;
};

// A panel's rows joined from parts in order (each part a std::array).
template <size_t... N>
constexpr std::array<PanelRow, (N + ...)> panel_rows_join(const std::array<PanelRow, N>&... parts)
{
    std::array<PanelRow, (N + ...)> all{};
    size_t at = 0;
    ((std::copy(parts.begin(), parts.end(), all.begin() + at), at += N), ...);
    return all;
}

// The menu command of `item` in a table of them, 0 when it has none.
template <size_t N>
MENU_TAG panel_command_of(const PanelCommand (&table)[N], int32_t item)
{
    for (const PanelCommand& c : table)
        if (c.item == item) return c.command;
    return 0;
}

// A panel whose `count` items come from `rows`; number items start at 0,
// labels without a value.
PropPanel* panel_new_from_rows(WINDOW win, const PanelRow* rows, int32_t count, uint32_t flags, PanelCallback callback);
// Frees the panel with its text edits and combos (unless the caller owns
// them), after telling PANEL_MSG_DESTROY while its window exists; null is
// accepted. 0.
int panel_free(PropPanel* panel);
// Inserts a copy of the item at the insertion index; its id is the old
// count. -1 when the panel cannot grow (nothing changes).
int32_t panel_append_item(PropPanel* panel, const PropPanelItem* item);
// The index of the item with the id, searched from the id on in both
// directions; -1 when none.
int32_t panel_find_item(const PropPanel* panel, int32_t id);
// Whether the panel is in the list of panels.
int16_t panel_is_valid(const PropPanel* panel);
// The first panel of the list (creation order), null when none.
PropPanel* panel_list_first();

// Mode 0 lays the panel out, 1 draws it all, 2 draws the items whose value,
// pressed state or visibility changed. 0, or 1 for a hidden panel that was
// not drawn (or a null one).
int panel_redraw(PropPanel* panel, int mode);
// Hides (hidden 1) or shows the panel: its flag PANEL_HIDDEN.
void panel_set_hidden(PropPanel* panel, int hidden);

// The item's rectangle: 1, or 0 for an invalid panel or a missing item.
int panel_get_item_rect(const PropPanel* panel, int32_t id, RCT* out);
// How many items in a row from the start index are placed; -1 for an
// invalid panel.
int32_t panel_count_placed(const PropPanel* panel, int32_t start);
// Makes the record a combo item: an owner-drawn drop-down list in the
// panel's window (off screen until the layout places it). The combo, null
// when it could not be made.
OwnerDrawList* panel_make_edit_item(PropPanel* panel, PropPanelItem* item, int width, int height, uint32_t flags,
                                    int32_t combo_flags);
// Makes the record a text edit item of the width in characters; its edit.
TXEDIT panel_make_text_item(PropPanel* panel, PropPanelItem* item, int width, uint32_t flags);

// ---------------------------------------------------------------- accessors
// Each finds the item by id; an invalid panel or a missing item changes
// nothing and reads 0. Id -1 means every item where noted. They change
// flags and values only: the caller redraws.

uint32_t panel_get_item_flags(const PropPanel* panel, int32_t id);
void panel_set_item_flags(PropPanel* panel, int32_t id, uint32_t flags);
// Sets (1) or clears the pressed flag.
void panel_check_item(PropPanel* panel, int32_t id, int state);
// Enables or disables the items that are not hidden (-1: all); the
// previous enabled state of the last item touched (1 enabled).
int16_t panel_enable_item(PropPanel* panel, int32_t id, int enable);
// Shows the value (1) or an empty field (0) (-1: all).
void panel_show_item_value(PropPanel* panel, int32_t id, int show);
// Collapses (1) or restores the item (-1: all).
void panel_collapse_item(PropPanel* panel, int32_t id, int collapse);
// Hides (1) or shows the item, which keeps its place (-1: all).
void panel_hide_item(PropPanel* panel, int32_t id, int hide);
// An integer value: image number, colour, percentage (four names of one
// operation).
void panel_set_item_int(PropPanel* panel, int32_t id, int32_t value);
void panel_set_item_value(PropPanel* panel, int32_t id, int32_t value);
void panel_set_item_image(PropPanel* panel, int32_t id, int32_t value);
void panel_set_item_data(PropPanel* panel, int32_t id, int32_t value);
// A picture as the image of an item with PITEM_BITMAP.
void panel_set_item_picture(PropPanel* panel, int32_t id, PICTURE picture);
// A double; a text edit item shows it as "%.3f".
void panel_set_item_double(PropPanel* panel, int32_t id, double value);
// A text of at most 19 characters (longer ones are cut).
void panel_set_item_text(PropPanel* panel, int32_t id, const char* text);
// The text of a text edit item.
void panel_set_text(PropPanel* panel, int32_t id, const char* text);
void panel_set_text_int(PropPanel* panel, int32_t id, int value);
void panel_set_text_double(PropPanel* panel, int32_t id, double value);
// The first line of a text edit item (at most 254 characters), each comma
// a point; into buf of size bytes. buf, or null for no such item.
char* panel_get_text(const PropPanel* panel, int32_t id, char* buf, int size);
int panel_get_text_int(const PropPanel* panel, int32_t id);
double panel_get_text_double(const PropPanel* panel, int32_t id);

// The item's value as its field shows it.
void panel_item_format(const PropPanelItem* item, char* buf, int size);

// ---------------------------------------------------------------- input

// Hands a window event to the window's panels: nonzero when one took it.
// Events no panel took go on to the combos and the text edits.
int16_t panel_event(WINDOW win, EVENT* ep);
// Offers the event to the window's text edits with the panel text font
// set: 1 when one took it.
int16_t panel_tx_event(WINDOW win, EVENT* ep);
// Gives the keyboard focus to an item of a PANEL_KEYS panel (a text item
// takes the text focus): 0, -1 when the item cannot have it or the item
// with the focus refused to leave.
int panel_focus_item(PropPanel* panel, int32_t id);
// The item with the keyboard focus among the window's panels: its panel
// and id, false when none has it.
bool panel_key_focus(WINDOW win, PropPanel** panel, int32_t* id);
// Moves the text focus to a text item: 0, -1 when the item with the focus
// refused to leave, -2 when the new one answered 0 to its enter reason.
int panel_activate_text_item(PropPanel* panel, int32_t id);
// Opens the inline number edit over the item: 0, 1 when the item is
// disabled, hidden or collapsed (nothing done), -10 without panel, -20
// without item.
int panel_edit_open(PropPanel* panel, int32_t id);
// Closes it: 0, -10 without panel, -20 when none is open.
int panel_edit_close(PropPanel* panel);
// The selection callback of panel combos.
void panel_combo_cb(OwnerDrawList* combo, int event, int selection);
// The first visible panel of the window holding the point, null none.
PropPanel* panel_at_point(WINDOW win, PNT where);
// The first item with a value whose rectangle holds the point, -1 none.
int32_t panel_item_at_point(const PropPanel* panel, PNT where);

// ---------------------------------------------------------------- tooltips

struct TipState {
    WINDOW timer_win;  // hidden, with the 100 ms timer
    long timer;
    PropPanel* panel;  // under the pointer
    XVT_FNTID font;
    int16_t text_height;  // 0 until measured
    int16_t text_offset;
    int32_t item;        // under the pointer, -1 none
    int32_t drawn_item;  // of the last drawing, -1 none
    long rest_ms;        // how long the pointer has rested on the item
    int16_t shown;
    int16_t drawn;
    int16_t button_held;
    int16_t trapped;  // the pointer is trapped for the tooltip
    RCT box;          // the tooltip on screen while drawn
    // A cell of a document window's tool strip under the pointer instead
    // of a panel item: its window (null none), rectangle and tool name.
    WINDOW cell_win;
    RCT cell;
    char cell_text[64];
    char text[255];  // the tooltip on screen while drawn
};

int tip_init();
int tip_exit();
// Takes the tooltip away and stops its timer.
void tip_hide();
// Follows the pointer over the window's panels and the cells of its tool
// strip (the tool's name); never consumes the event.
void tip_event(WINDOW win, EVENT* ep);
const TipState& tip_state();
