// The status line and the colour bar of the document windows.
#include "ui/docstatus.h"

#include "core/bus.h"
#include "core/msgcodes.h"
#include "ui/colbar.h"
#include "ui/doccontext.h"
#include "ui/docpaint.h"
#include "ui/menu.h"
#include "ui/panel.h"
#include "ui/viewtrack.h"
#include "ui/docwin.h"

namespace {

// The status line, in order. Widths in characters, 0 for pictures and
// buttons. The value is the picture; for the four edit fields it is the
// page layout's field code (1 x, 2 y, 8 width, 4 height) of the value
// typed into them, which the layout finds from the item id of the edit's
// value event (1113).
const PanelRow status_items[STATUS_ITEM_COUNT] = {
    {0, PANEL_IMAGE, 0x1010, 1, 0, 0, 0},
    {1, PANEL_LABEL, 0x20, 0, 0, 16, 0},
    {2, PANEL_IMAGE, 0x10, 7, 0, 0, 6},
    {3, PANEL_NUMBER, 0x100040, 1, 0, 15, 0},
    {4, PANEL_NUMBER, 0x100040, 2, 0, 15, 0},
    {5, PANEL_IMAGE, 0x10, 8, 0, 0, 6},
    {6, PANEL_NUMBER, 0x100040, 8, 0, 15, 0},
    {7, PANEL_NUMBER, 0x100040, 4, 0, 15, 0},
    {8, PANEL_NUMBER, 0x42, 0, 0, 8, 0},
    {9, PANEL_NUMBER, 0x42, 0, 0, 8, 0},
    {10, PANEL_SWATCH, 0x42, 0, 0, 0, 0},
    {1000, PANEL_ICON_BUTTON, 0x90, 60, 5500, 0, 16},
    {1001, PANEL_ICON_BUTTON, 0x110, 58, 5501, 0, 0},
    {1002, PANEL_ICON_BUTTON, 0x110, 59, 5502, 0, 0},
    {1003, PANEL_ICON_BUTTON, 0x10, 56, 5503, 0, 6},
    {1004, PANEL_ICON_BUTTON, 0x110, 57, 5504, 0, 0},
    {11, PANEL_ICON_BUTTON, 0x10, 61, 5505, 0, 6},
    {12, PANEL_ICON_BUTTON, 0x110, 62, 5506, 0, 0},
    {13, PANEL_ICON_BUTTON, 0x10, 68, 5507, 0, 6},
    {14, PANEL_ICON_BUTTON, 0x110, 69, 5508, 0, 0},
    {15, PANEL_ICON_BUTTON, 0x110, 70, 5509, 0, 0},
    {17, PANEL_ICON_BUTTON, 0x110, 98, 5560, 0, 0},
    {18, PANEL_ICON_BUTTON, 0x110, 99, 5561, 0, 0},
    {16, PANEL_ICON_BUTTON, 0x110, 71, 5510, 0, 0},
    {19, PANEL_ICON_BUTTON, 0x110, 96, 5558, 0, 6},
    {20, PANEL_ICON_BUTTON, 0x110, 97, 5559, 0, 0},
    {1008, PANEL_ICON_BUTTON, 0x10, 76, 5538, 0, 6},
    {1009, PANEL_ICON_BUTTON, 0x110, 77, 5539, 0, 0},
    {1010, PANEL_ICON_BUTTON, 0x110, 78, 5540, 0, 0},
    {1005, PANEL_ICON_BUTTON, 0x210, 72, 5511, 0, 6},
    {1006, PANEL_ICON_BUTTON, 0x310, 73, 5512, 0, 0},
    {1007, PANEL_ICON_BUTTON, 0x310, 74, 5513, 0, 0},
    {1011, PANEL_ICON_BUTTON, 0x210, 95, 5557, 0, 0},
};

// The menu command of each button.
const PanelCommand status_commands[] = {
    {1000, 257}, {1001, 258},  {1002, 260},  {1003, 513},  {1004, 514},  {11, 270},    {12, 264},
    {13, 789},   {14, 790},    {15, 786},    {16, 787},    {17, 783},    {18, 784},    {19, 541},
    {20, 542},   {1008, 1027}, {1009, 1025}, {1010, 1026}, {1005, 1033}, {1006, 1034}, {1011, 539},
};

constexpr int32_t STATUS_FILL_BUTTON = 1007;

}  // namespace

int docwin_create_status_bar(DocContext* doc)
{
    if (!doc || !doc->window) return -1;
    PropPanel* p =
        panel_new_from_rows(doc->window, status_items, STATUS_ITEM_COUNT, STATUS_PANEL_FLAGS, docwin_status_cb);
    if (!p) return -1;
    for (int i = 0; i < STATUS_ITEM_COUNT; ++i)
        if (p->items[i].type == PANEL_SWATCH) p->items[i].tooltip_text = view_status_colour_text();
    p->anchor = (doc->view_flags & VIEW_TOOLS) ? &doc->view.toolstrip_rect : nullptr;
    panel_set_hidden(p, (doc->view_flags & VIEW_STATUS) ? 0 : 1);
    docwin_of(doc)->status_panel = p;
    MsgWindowRec rec{MSGREC_WINDOW, int32_t(sizeof(MsgWindowRec)), doc, 0, p, 0, 0, 0, 0};
    bus_broadcast(WIN_MSG_PANEL_BUILT, &rec, 0);
    return 0;
}

namespace {

// Frees the panel a window keeps in one of its slots. 0; -10 without a
// document, -20 when the slot is empty.
int free_window_panel(DocContext* doc, PropPanel* DocRecord::*slot)
{
    if (!doc) return -10;
    PropPanel* p = docwin_of(doc)->*slot;
    if (!p) return -20;
    docwin_of(doc)->*slot = nullptr;
    panel_free(p);
    return 0;
}

}  // namespace

int docwin_free_status_bar(DocContext* doc)
{
    return free_window_panel(doc, &DocRecord::status_panel);
}

int docwin_create_colour_bar(DocContext* doc)
{
    if (!doc) return 0;
    docwin_of(doc)->colour_bar = col_bar_create(doc);
    return 0;
}

int docwin_free_colour_bar(DocContext* doc)
{
    return free_window_panel(doc, &DocRecord::colour_bar);
}

MENU_TAG docwin_status_button_command(int32_t item)
{
    static constexpr PanelCommand commands[] = {{1000, 257}, {1001, 258},  {1002, 260},  {1003, 513},
                                                {1004, 514}, {1008, 1027}, {1009, 1025}, {1010, 1026}};
    return panel_command_of(commands, item);
}

DocContext* docwin_panel_doc(PropPanel* panel)
{
    if (!panel || !panel->window) return nullptr;
    return reinterpret_cast<DocContext*>(xvt_vobj_get_data(panel->window));
}

int16_t docwin_status_cb(PropPanel* panel, int32_t item, int32_t reason, int32_t state, int32_t)
{
    if (!panel || (reason != PANEL_REASON_CLICK && reason != PANEL_REASON_TOGGLE)) return 0;
    if (item == STATUS_FILL_BUTTON) {
        DocContext* doc = docwin_panel_doc(panel);
        if (doc && docwin_of(doc)->status_panel == panel) docwin_set_fill_display(doc, state ? 1 : 0);
        return 0;
    }
    const MENU_TAG command = panel_command_of(status_commands, item);
    if (!command) return 0;
    menu_command(panel->window, command, false, false);
    return 1;
}

// ---------------------------------------------------------------- a tool's own panel

namespace {

// The place of a panel that leaves the status line is painted again: the
// panel that comes may be narrower or hold other items, and what the one
// that left showed must not stay beside them.
void repaint_place_of(DocContext* doc, const PropPanel* leaving)
{
    if (!leaving || !doc->window || (leaving->flags & PANEL_HIDDEN)) return;
    xvt_dwin_invalidate_rect(doc->window, &leaving->rect);
    // The panels' edge meets the tool strip's: the strip is drawn after
    // them again, as a whole paint draws it.
    if (doc->view_flags & VIEW_TOOLS) xvt_dwin_invalidate_rect(doc->window, &doc->view.toolstrip_rect);
}

}  // namespace

void docwin_status_swap_in(StatusPanelSwap* swap, DocContext* doc, PropPanel* panel, void (*update)(DocContext*))
{
    panel->anchor = (doc->view_flags & VIEW_TOOLS) ? &doc->view.toolstrip_rect : nullptr;
    *swap = StatusPanelSwap{doc, docwin_of(doc)->status_panel, docwin_of(doc)->status_callback};
    repaint_place_of(doc, swap->panel);
    if (swap->panel) panel_set_hidden(swap->panel, 1);
    docwin_of(doc)->status_panel = panel;
    docwin_of(doc)->status_callback = update;
    panel_set_hidden(panel, (doc->view_flags & VIEW_STATUS) ? 0 : 1);
}

bool docwin_status_swap_out(StatusPanelSwap* swap, DocContext* doc)
{
    if (!doc || swap->doc != doc) return false;
    PropPanel* mine = docwin_of(doc)->status_panel;
    repaint_place_of(doc, mine);
    docwin_of(doc)->status_panel = swap->panel;
    docwin_of(doc)->status_callback = swap->update;
    if (swap->panel) panel_set_hidden(swap->panel, (doc->view_flags & VIEW_STATUS) ? 0 : 1);
    *swap = StatusPanelSwap{};
    if (mine && mine != docwin_of(doc)->status_panel) panel_free(mine);
    return true;
}

PropPanel* docwin_status_panel(const DocContext* doc)
{
    if (!doc || !doc->window) return nullptr;
    return docwin_of(doc)->status_panel;
}

// ---------------------------------------------------------------- the floors' face

void docwin_status_face_install()
{
    DocStatusFace f{};
    f.set_modified = docwin_set_modified;
    f.status_changed = view_update_status;
    f.redraw_status = view_redraw_status;
    statusface_install(&f);
}

void docwin_status_face_remove()
{
    statusface_install(nullptr);
}
