// The point editor's property panel.
#include "ui/digipanel.h"

#include <algorithm>

#include "core/settings.h"
#include "pointedit/digi.h"
#include "pointedit/digidraw.h"
#include "pointedit/digistore.h"
#include "document/doccontext.h"
#include "platform/toolkit/xvt.h"
#include "document/guide.h"
#include "ui/panel.h"
#include "document/view.h"
#include "ui/docpaint.h"
#include "ui/docstatus.h"
#include "ui/menu.h"

namespace {

// The editor's fields, the status line's buttons, then its own buttons.
constexpr std::array<PanelRow, 12> fields{{
    {DIGI_PANEL_KIND, PANEL_IMAGE, 0x1010, 0, 0, 0, 0},
    {DIGI_PANEL_TOTAL, PANEL_LONG, 0x40, 0, 0, 7, 4},
    {DIGI_PANEL_SELECTED, PANEL_LONG, 0x40, 0, 0, 7, 2},
    {DIGI_PANEL_LABEL_A, PANEL_IMAGE, 0x10, 7, 0, 0, 6},
    {DIGI_PANEL_A1, PANEL_NUMBER, 0x40, 0, 0, 8, 0},
    {DIGI_PANEL_A2, PANEL_NUMBER, 0x40, 0, 0, 8, 2},
    {DIGI_PANEL_LABEL_B, PANEL_IMAGE, 0x10, 8, 0, 0, 6},
    {DIGI_PANEL_B1, PANEL_NUMBER, 0x40, 0, 0, 8, 0},
    {DIGI_PANEL_B2, PANEL_NUMBER, 0x40, 0, 0, 8, 2},
    {DIGI_PANEL_X, PANEL_NUMBER, 0x42, 0, 0, 8, 6},
    {DIGI_PANEL_Y, PANEL_NUMBER, 0x42, 0, 0, 8, 2},
    {DIGI_PANEL_COLOUR, PANEL_SWATCH, 0x1042, 0, 0, 4, 6},
}};
// The ids are what digi_panel_cb receives. Eight of these buttons have an entry in the command
// table below; the other five are toggles with a case of their own in the callback.
constexpr std::array<PanelRow, 13> buttons{{
    {1005, PANEL_ICON_BUTTON, 0x210, 72, 5511, 0, 6},
    {1006, PANEL_ICON_BUTTON, 0x310, 73, 5512, 0, 0},
    {DIGI_PANEL_FILL, PANEL_ICON_BUTTON, 0x310, 74, 5513, 0, 0},
    {13, PANEL_ICON_BUTTON, 0x310, 75, 5514, 0, 0},
    {DIGI_PANEL_COLOURED_MARKS, PANEL_ICON_BUTTON, 0x310, 91, 5545, 0, 6},
    {DIGI_PANEL_LARGE_MARKS, PANEL_ICON_BUTTON, 0x310, 92, 5546, 0, 0},
    {DIGI_PANEL_MARGINS, PANEL_ICON_BUTTON, 0x210, 93, 5555, 0, 6},
    {DIGI_PANEL_FIT_MARGINS, PANEL_ICON_BUTTON, 0x310, 94, 5556, 0, 0},
    {1549, PANEL_ICON_BUTTON, 0x10, 103, 5565, 0, 6},
    {1538, PANEL_ICON_BUTTON, 0x110, 66, 5537, 0, 0},
    {1552, PANEL_ICON_BUTTON, 0x110, 100, 5562, 0, 6},
    {1553, PANEL_ICON_BUTTON, 0x110, 101, 5563, 0, 0},
    {1554, PANEL_ICON_BUTTON, 0x110, 102, 5564, 0, 0},
}};
// The order of the three groups is the order of the items in the panel. The 6 goes to the status
// line's buttons, which are shared with the ordinary status line.
constexpr auto rows = panel_rows_join(fields, docwin_status_buttons(6), buttons);
// The panel is made with DIGI_PANEL_ITEMS as its row count, so the two must agree: 12 fields and
// 13 own buttons leave 8 for the status line's. Adding a row means raising the constant.
static_assert(rows.size() == DIGI_PANEL_ITEMS);

// The menu commands of the editor's own buttons.
const PanelCommand commands[] = {{1005, 1033}, {1006, 1034}, {13, 1548},   {1549, 1549},
                                 {1538, 1538}, {1552, 1552}, {1553, 1553}, {1554, 1554}};

// The window's own status line and update while the editor's panel is in.
StatusPanelSwap saved;

// Changes the program-wide flags, not those of one window. Before the settings exist the call does
// nothing.
void set_option(int32_t bit, bool on)
{
    if (!app_options) return;
    if (on)
        app_options->global_flags |= bit;
    else
        app_options->global_flags &= ~bit;
}

void invalidate(DocContext* doc)
{
    // A null rectangle stands for the whole window; a document without a window is passed over.
    if (doc->window) xvt_dwin_invalidate_rect(static_cast<WINDOW>(doc->window), nullptr);
}

}  // namespace

// Builds the panel, sets its buttons from the stored options and the window's view flags, and only
// then swaps it in for the status line. A failure returns before the swap, so the window keeps its
// own line.
int digi_panel_create(DocContext* doc)
{
    if (!doc || !doc->window) return -1;
    PropPanel* p = panel_new_from_rows(static_cast<WINDOW>(doc->window), rows.data(), DIGI_PANEL_ITEMS,
                                       DIGI_PANEL_FLAGS, digi_panel_cb);
    if (!p) return -1;
    const int32_t opts = digi_options();
    panel_check_item(p, DIGI_PANEL_COLOURED_MARKS, (opts & DIGI_OPT_COLOURED_MARKS) ? 1 : 0);
    panel_check_item(p, DIGI_PANEL_LARGE_MARKS, (opts & DIGI_OPT_LARGE_MARKS) ? 1 : 0);
    panel_check_item(p, DIGI_PANEL_MARGINS, (opts & DIGI_OPT_MARGINS) ? 1 : 0);
    panel_check_item(p, DIGI_PANEL_FIT_MARGINS, (opts & DIGI_OPT_FIT_MARGINS) ? 1 : 0);
    // Fitting the margins can be chosen only while margins are shown; the callback keeps the same
    // rule when the margins button is toggled.
    panel_enable_item(p, DIGI_PANEL_FIT_MARGINS, (opts & DIGI_OPT_MARGINS) ? 1 : 0);
    panel_check_item(p, DIGI_PANEL_FILL, (doc->view_flags & VIEW_FILLED) ? 1 : 0);
    // From here on the window's status updates reach digi_panel_update. The single saved record
    // holds one window's swap at a time, and digi_panel_free needs it to undo the swap.
    docwin_status_swap_in(&saved, doc, p, digi_panel_update);
    return 0;
}

int digi_panel_free(DocContext* doc)
{
    docwin_status_swap_out(&saved, doc);
    return 0;
}

// Tries an item as a command first and as a display toggle second. Returns 1 for an item it
// handled, and 0 for other reasons, a panel without a document or an unknown item.
int16_t digi_panel_cb(PropPanel* panel, int32_t item, int32_t reason, int32_t state, int32_t)
{
    if (reason != PANEL_REASON_CLICK && reason != PANEL_REASON_TOGGLE) return 0;
    DocContext* doc = docwin_panel_doc(panel);
    if (!doc) return 0;
    // Zero means the table has no entry; then the status line's own buttons are asked. Item 13,
    // for example, becomes command 1548.
    MENU_TAG command = panel_command_of(commands, item);
    if (!command) command = docwin_status_button_command(item);
    if (command) {
        // The editor gets the command first; the general menu handler runs only when the editor
        // does not take it, so a command is not carried out twice.
        if (!digi_menu_command(doc, int16_t(command))) menu_command(panel->window, command, false, false);
        return 1;
    }
    const bool on = state != 0;
    switch (item) {
    case DIGI_PANEL_COLOURED_MARKS:
    case DIGI_PANEL_LARGE_MARKS:
        set_option(item == DIGI_PANEL_COLOURED_MARKS ? DIGI_OPT_COLOURED_MARKS : DIGI_OPT_LARGE_MARKS, on);
        invalidate(doc);
        return 1;
    case DIGI_PANEL_MARGINS:
        set_option(DIGI_OPT_MARGINS, on);
        // The stored option and the window's view flag are changed together: the option sets the
        // button when a panel is next made, the flag belongs to this window.
        if (on)
            doc->view_flags |= VIEW_MARGINS;
        else
            doc->view_flags &= ~uint32_t(VIEW_MARGINS);
        // The menus are brought up to date because the flag was changed here and not through a
        // menu command.
        menu_update_state(doc);
        panel_enable_item(panel, DIGI_PANEL_FIT_MARGINS, on ? 1 : 0);
        invalidate(doc);
        return 1;
    case DIGI_PANEL_FIT_MARGINS: {
        set_option(DIGI_OPT_FIT_MARGINS, on);
        DRect extent{};
        // Without an extent neither the guides nor the frame are touched, though the option is
        // already stored. The guides move only when the option goes on; the frame takes the extent
        // in both cases.
        if (digi_get_extent_rect(doc, &extent) >= 0) {
            if (on) guide_move_margin_guides(doc, extent.top, extent.left, extent.bottom, extent.right, 0);
            if (digi_state()) digi_state()->frame = extent;
        }
        return 1;
    }
    case DIGI_PANEL_FILL:
        docwin_set_fill_display(doc, on ? 1 : 0);
        return 1;
    default:
        return 0;
    }
}

// Shows the counts and pointer first, then what the tool and interaction add. Positions are scaled
// by the factor of the window's display unit, so 10 with a factor of 0.5 would show as 5.
void digi_panel_update(DocContext* doc)
{
    if (!doc || !digi_state()) return;
    PropPanel* p = docwin_status_panel(doc);
    // The status panel may be the window's ordinary one, which has other items; only the window
    // whose line was swapped out has the editor's fields.
    if (!panel_is_valid(p) || saved.doc != doc) return;
    const double f = view_unit_factor(doc->unit);
    panel_set_item_image(p, DIGI_PANEL_LABEL_A, 7);
    panel_set_item_image(p, DIGI_PANEL_LABEL_B, 8);
    // Everything that depends on the tool starts hidden, so values of an earlier interaction
    // cannot linger; the branches below show again what applies.
    for (int32_t id : {DIGI_PANEL_KIND, DIGI_PANEL_A1, DIGI_PANEL_A2, DIGI_PANEL_B1, DIGI_PANEL_B2})
        panel_hide_item(p, id, 1);
    panel_set_item_double(p, DIGI_PANEL_X, doc->pointer.x * f);
    panel_set_item_double(p, DIGI_PANEL_Y, doc->pointer.y * f);
    int32_t total = digi_state()->total_points, selected = digi_state()->total_selected;
    bool values = false;
    double a1 = 0, a2 = 0, b1 = 0, b2 = 0;
    // While a loop is being entered, the counts come from the input instead of the stored points,
    // and the image follows the type: type 2 shows image 21.
    if (doc->tool == DIGI_TOOL_INPUT && digi_state()->input_loop >= 0) {
        panel_set_item_image(p, DIGI_PANEL_KIND, 19 + digi_state()->input_type);
        panel_hide_item(p, DIGI_PANEL_KIND, 0);
        total = digi_state()->input_total;
        selected = digi_state()->input_loop_points;
    }
    // During a drag the first pair is the pointer and the second the document's measure. The
    // second label depends on whether the reference point or something else is dragged.
    if (doc->interaction == IA_POINT_DRAG) {
        panel_set_item_image(p, DIGI_PANEL_LABEL_B, doc->tool == DIGI_TOOL_REFPOINT ? 9 : 11);
        values = true;
        a1 = doc->pointer.x;
        a2 = doc->pointer.y;
        b1 = doc->measure[0];
        b2 = doc->measure[1];
    } else if (doc->interaction == IA_MEASURE) {
        panel_set_item_image(p, DIGI_PANEL_LABEL_A, 11);
        panel_set_item_image(p, DIGI_PANEL_LABEL_B, 27);
    }
    panel_set_item_int(p, DIGI_PANEL_TOTAL, total);
    panel_set_item_int(p, DIGI_PANEL_SELECTED, selected);
    // The numbers are filled before they are unhidden, all four with the same unit factor as the
    // pointer fields.
    if (values) {
        panel_set_item_double(p, DIGI_PANEL_A1, a1 * f);
        panel_set_item_double(p, DIGI_PANEL_A2, a2 * f);
        panel_set_item_double(p, DIGI_PANEL_B1, b1 * f);
        panel_set_item_double(p, DIGI_PANEL_B2, b2 * f);
        for (int32_t id : {DIGI_PANEL_A1, DIGI_PANEL_A2, DIGI_PANEL_B1, DIGI_PANEL_B2}) panel_hide_item(p, id, 0);
    }
    panel_redraw(p, 2);
}

void digi_panel_show_colour(DocContext* doc, int32_t rgb)
{
    // Calls for a window that is not in the editor are ignored, since its status panel has no
    // colour field of this kind.
    if (!doc || saved.doc != doc) return;
    PropPanel* p = docwin_status_panel(doc);
    if (!panel_is_valid(p)) return;
    // Zero is black and a valid colour, so only negative values hide the field.
    if (rgb >= 0) {
        panel_set_item_value(p, DIGI_PANEL_COLOUR, rgb);
        panel_hide_item(p, DIGI_PANEL_COLOUR, 0);
    } else {
        panel_hide_item(p, DIGI_PANEL_COLOUR, 1);
    }
    panel_redraw(p, 2);
}
