// The in-place text editor's status panel: font, caret offset, character
// height, line width, line, column and character count, with the buttons
// of the window's status line. It stands in for the window's own status
// panel while the editor is open.
#include "ui/teditpanel.h"

#include <algorithm>

#include "document/object.h"
#include "document/doccontext.h"
#include "platform/toolkit/xvt.h"
#include "text/tedit.h"
#include "text/teditinput.h"
#include "text/teditmode.h"
#include "ui/panel.h"
#include "document/view.h"
#include "ui/docstatus.h"
#include "ui/menu.h"

namespace {

// Eleven editor fields and eight status line buttons; the static_assert below stops the build when
// either part changes in size and this count does not follow.
constexpr int32_t PANEL_ITEMS = 19;
constexpr uint32_t PANEL_FLAGS = 0x114;

enum : int32_t {
    ITEM_FONT = 1,
    ITEM_LABEL_OFFSET = 2,
    ITEM_OFFSET_X = 3,
    ITEM_OFFSET_Y = 4,
    ITEM_LABEL_SIZE = 5,
    ITEM_HEIGHT = 6,
    ITEM_LINE_WIDTH = 7,
    ITEM_LINE = 8,
    ITEM_COLUMN = 9,
    ITEM_CHARS = 10,
};

// The editor's fields, then the status line's buttons.
constexpr std::array<PanelRow, 11> fields{{
    {0, PANEL_IMAGE, 0x1010, 0, 0, 0, 0},
    {ITEM_FONT, PANEL_LABEL, 0x20, 0, 0, 20, 0},
    {ITEM_LABEL_OFFSET, PANEL_IMAGE, 0x10, 7, 0, 0, 6},
    {ITEM_OFFSET_X, PANEL_NUMBER, 0x40, 0, 0, 8, 0},
    {ITEM_OFFSET_Y, PANEL_NUMBER, 0x40, 0, 0, 8, 0},
    {ITEM_LABEL_SIZE, PANEL_IMAGE, 0x10, 8, 0, 0, 6},
    {ITEM_HEIGHT, PANEL_NUMBER, 0x40, 0, 0, 8, 0},
    {ITEM_LINE_WIDTH, PANEL_NUMBER, 0x40, 0, 0, 8, 0},
    {ITEM_LINE, PANEL_INTEGER, 0x42, 0, 0, 4, 0},
    {ITEM_COLUMN, PANEL_INTEGER, 0x42, 0, 0, 4, 0},
    {ITEM_CHARS, PANEL_INTEGER, 0x42, 0, 0, 4, 0},
}};
constexpr auto rows = panel_rows_join(fields, docwin_status_buttons(16));
static_assert(rows.size() == PANEL_ITEMS);

// The window's own status panel and its update while the editor's is in.
StatusPanelSwap saved;

}  // namespace

int tedit_panel_create(DocContext* doc)
{
    if (!doc || !doc->window) return -1;
    PropPanel* p =
        panel_new_from_rows(static_cast<WINDOW>(doc->window), rows.data(), PANEL_ITEMS, PANEL_FLAGS, tedit_panel_item);
    // The window's own panel is still in place at this point, so a failed creation needs no
    // undoing.
    if (!p) return -1;
    // saved is one record for all windows, and saved.doc later tells tedit_panel_update whose
    // panel this is.
    docwin_status_swap_in(&saved, doc, p, tedit_panel_update);
    return 0;
}

void tedit_panel_free(DocContext* doc)
{
    docwin_status_swap_out(&saved, doc);
}

int16_t tedit_panel_item(PropPanel* panel, int32_t item, int32_t reason, int32_t, int32_t)
{
    if (reason != PANEL_REASON_CLICK && reason != PANEL_REASON_TOGGLE) return 0;
    DocContext* doc = docwin_panel_doc(panel);
    if (!doc) return 0;
    const MENU_TAG command = docwin_status_button_command(item);
    // A zero command ends the click unhandled, so nothing is sent to the editor or the menu.
    if (!command) return 0;
    // The editor is asked first; the command goes to the window's menu just when the editor does
    // not take it.
    if (!tedit_command(doc, int(command))) menu_command(panel->window, command, false, false);
    return 1;
}

void tedit_panel_update(DocContext* doc)
{
    if (!doc || saved.doc != doc) return;
    DocObject* obj = tedit_object(doc);
    const TextEditState* st = tedit_state(doc);
    PropPanel* p = docwin_status_panel(doc);
    if (!obj || !st || !panel_is_valid(p)) return;
    const double f = view_unit_factor(doc->unit);
    const ObjTextTail& t = obj->tail.text;
    // The slant and spacing branch below hides three of the number fields and changes the size
    // label. Resetting the images and showing the fields first brings the panel back after such a
    // tool is left.
    panel_set_item_image(p, ITEM_LABEL_OFFSET, 7);
    panel_set_item_image(p, ITEM_LABEL_SIZE, 8);
    for (int32_t id : {ITEM_OFFSET_X, ITEM_OFFSET_Y, ITEM_HEIGHT, ITEM_LINE_WIDTH}) panel_hide_item(p, id, 0);
    // Line and column count from 0 in the state and from 1 in the panel.
    panel_set_item_int(p, ITEM_LINE, st->line + 1);
    panel_set_item_int(p, ITEM_COLUMN, st->column + 1);
    // One is taken off for each line: a count of 12 over 2 lines is shown as 10.
    panel_set_item_int(p, ITEM_CHARS, st->count - t.line_count);
    panel_set_item_double(p, ITEM_OFFSET_X, st->caret_dx * f);
    panel_set_item_double(p, ITEM_OFFSET_Y, st->caret_dy * f);
    panel_set_item_text(p, ITEM_FONT, st->attr.font_name);
    panel_set_item_double(p, ITEM_HEIGHT, st->attr.size_factor * f);
    const int line = std::clamp(st->line, 0, std::max(0, std::min(t.line_count, t.line_capacity) - 1));
    panel_set_item_double(p, ITEM_LINE_WIDTH, t.lines ? t.lines[line].width * f : 0.0);
    if (doc->tool == TEDIT_TOOL_SLANT || doc->tool == TEDIT_TOOL_SPACING) {
        panel_set_item_image(p, ITEM_LABEL_SIZE, doc->tool == TEDIT_TOOL_SLANT ? 10 : 67);
        // These tools have one value to show, measure[0], which goes into the height field; the
        // other three number fields are hidden.
        for (int32_t id : {ITEM_OFFSET_X, ITEM_OFFSET_Y, ITEM_LINE_WIDTH}) panel_hide_item(p, id, 1);
        // The angle is shown as it is; the spacing in the display unit.
        panel_set_item_double(p, ITEM_HEIGHT, doc->measure[0] * (doc->tool == TEDIT_TOOL_SPACING ? f : 1.0));
    } else if (doc->tool == TEDIT_TOOL_FIT) {
        if (doc->interaction == IA_MOVE) panel_set_item_image(p, ITEM_LABEL_SIZE, 11);
        // The four measures are shown as they stand, without the unit factor f, and replace the
        // values written above.
        panel_set_item_double(p, ITEM_OFFSET_X, doc->measure[0]);
        panel_set_item_double(p, ITEM_OFFSET_Y, doc->measure[1]);
        panel_set_item_double(p, ITEM_HEIGHT, doc->measure[2]);
        panel_set_item_double(p, ITEM_LINE_WIDTH, doc->measure[3]);
    }
    panel_redraw(p, 2);
}
