#include "ui/probe.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "docfile/nativehook.h"
#include "document/object.h"
#include "document/select.h"
#include "document/undo.h"
#include "fonts/spacewin.h"
#include "platform/os/charset.h"
#include "platform/os/osdir.h"
#include "platform/os/osfile.h"
#include "platform/toolkit/backend.h"
#include "platform/toolkit/ctlgeom.h"
#include "platform/toolkit/xvt.h"
#include "platform/toolkit/xvtinput.h"
#include "ui/doccontext.h"
#include "ui/docwin.h"
#include "ui/panel.h"
#include "ui/plotwin/plotwin.h"
#include "ui/tool.h"
#include "document/view.h"
#include "core/dlgcombo.h"

namespace {

std::string probe_path;
long probe_seq = 0;

// Program text (Windows-1252) without tabs and line breaks, as UTF-8.
std::string field(const char* text)
{
    std::string s = text ? text : "";
    for (char& c : s)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return cp1252_to_utf8(s);
}

void on_probe()
{
    if (!probe_path.empty()) probe_write(probe_path.c_str());
}

// The window's own scroll bars: which, their range and position, and
// where the display shows them.
void write_scroll_bars(std::string& out, DocContext* doc, PNT origin)
{
    char line[160];
    for (WIN_TYPE bar : {WC_HSCROLL, WC_VSCROLL}) {
        RCT r;
        if (!xvt_sbar_get_shown_rect(doc->window, bar, &r)) continue;
        int min = 0, max = 0;
        xvt_sbar_get_range(doc->window, bar, &min, &max);
        std::snprintf(line, sizeof line, "scrollbar\t%s\t%d\t%d\t%d\t%d\t%d\t%d\t%d\n", bar == WC_HSCROLL ? "h" : "v",
                      min, max, xvt_sbar_get_pos(doc->window, bar), origin.h + r.left, origin.v + r.top,
                      r.right - r.left, r.bottom - r.top);
        out += line;
    }
}

void write_document(std::string& out, DocContext* doc)
{
    char line[512];
    int undo = doc->undo ? doc->undo->count : 0;
    int redo = doc->undo ? doc->undo->redo_limit - doc->undo->count : 0;
    int current = -1, index = 0;
    for (DocObject* obj = doc->first_object; obj && current < 0; obj = obj->next, ++index)
        if (obj == doc->current_object) current = index;
    std::snprintf(line, sizeof line,
                  "document\t%s\tobjects\t%d\tselected\t%d\tmodified\t%d\tundo\t%d\tredo\t%d\ttool\t%d\tcurrent\t%d\n",
                  field(doc->file.name).c_str(), (int)doc->object_count, (int)doc->selected_count,
                  (doc->doc_flags & DOC_MODIFIED) ? 1 : 0, undo, redo, (int)doc->tool, current);
    out += line;
    PNT origin{0, 0};
    if (!doc->window || !xvt_vobj_get_screen_origin(doc->window, &origin)) return;
    RCT client;
    xvt_vobj_get_client_rect(doc->window, &client);
    std::snprintf(line, sizeof line, "client\t%d\t%d\t%d\t%d\n", origin.h, origin.v, client.right - client.left,
                  client.bottom - client.top);
    out += line;
    DRect page{doc->page_height, 0, 0, doc->page_width};
    RCT pr = view_world_to_window_rect(doc, page);
    std::snprintf(line, sizeof line, "page\t%.3f\t%.3f\tpx\t%d\t%d\t%d\t%d\n", doc->page_width, doc->page_height,
                  origin.h + pr.left, origin.v + pr.top, origin.h + pr.right, origin.v + pr.bottom);
    out += line;
    // The canvas (where the document is drawn) and the two rulers.
    const RCT* parts[3] = {&doc->view.client_rect, &doc->view.hruler_rect, &doc->view.vruler_rect};
    out += "view";
    for (const RCT* r : parts) {
        std::snprintf(line, sizeof line, "\t%d\t%d\t%d\t%d", origin.h + r->left, origin.v + r->top, origin.h + r->right,
                      origin.v + r->bottom);
        out += line;
    }
    out += "\n";
    write_scroll_bars(out, doc, origin);
    if (doc->view_flags & VIEW_TOOLS) {
        int rows = 0;
        const int32_t* list = tool_active_list(doc, &rows);
        const RCT& strip = doc->view.toolstrip_rect;
        for (int i = 0; list && i < rows; ++i) {
            std::snprintf(line, sizeof line, "cell\t%d\t%d\t%d\t%d\t%d\t%d\n", i + 1, (int)list[i],
                          origin.h + strip.left, origin.v + strip.top + TOOL_CELL * i, TOOL_CELL, TOOL_CELL);
            out += line;
        }
    }
    // The cells of the palettes open, the top one last: depth, cell index,
    // the id it shows, and where it lies.
    for (int d = 0; d < tool_palette_stack.depth && d < TOOL_PALETTE_DEPTH; ++d) {
        const PaletteSlot& p = tool_palette_stack.slots[d];
        for (int k = 0; k < p.rows * p.columns; ++k) {
            const int id = p.list ? int(p.list[k]) : k + 1;
            if (id < 0) continue;
            std::snprintf(line, sizeof line, "palette\t%d\t%d\t%d\t%d\t%d\t%d\t%d\n", d, k, id,
                          origin.h + p.rect.left + TOOL_CELL * (k % p.columns),
                          origin.v + p.rect.top + TOOL_CELL * (k / p.columns), TOOL_CELL, TOOL_CELL);
            out += line;
        }
    }
    index = 0;
    for (DocObject* obj = doc->first_object; obj; obj = obj->next, ++index) {
        RCT r = view_world_to_window_rect(doc, obj->frame);
        std::snprintf(line, sizeof line,
                      "object\t%d\ttype\t%d\tmm\t%.3f\t%.3f\t%.3f\t%.3f\tpx\t%d\t%d\t%d\t%d\tselected\t%d\tmember\t%d"
                      "\tat\t%.3f\t%.3f\t%.3f\t%.3f\t%.6f\n",
                      index, (int)obj->type, obj->frame.top, obj->frame.left, obj->frame.bottom, obj->frame.right,
                      origin.h + r.left, origin.v + r.top, origin.h + r.right, origin.v + r.bottom,
                      sel_is_selected(doc, obj) ? 1 : 0, (obj->flags & OBJF_MEMBER) ? 1 : 0, obj->x, obj->y, obj->width,
                      obj->height, obj->width_factor);
        out += line;
    }
}

// Every document window: its title, whether it is the current document
// and holds the focus, how many update events it has painted, how often it
// was made current, its object count, and where its client area lies on
// the screen.
void write_windows(std::string& out)
{
    char line[512];
    char title[256];
    const WINDOW focus = xvt_scr_get_focus_vobj();
    for (DocContext* doc = doc_list_head; doc; doc = docwin_of(doc)->next_doc) {
        if (!doc->window) continue;
        bool focused = false;
        for (WINDOW w = focus; w && !focused; w = xvt_vobj_get_parent(w)) focused = w == doc->window;
        PNT origin{0, 0};
        xvt_vobj_get_screen_origin(doc->window, &origin);
        RCT client;
        xvt_vobj_get_client_rect(doc->window, &client);
        xvt_vobj_get_title(doc->window, title, sizeof title);
        // The whole window without the window manager's frame: the client
        // area and the scroll bars beside it.
        RCT outer = client;
        for (WIN_TYPE bar : {WC_HSCROLL, WC_VSCROLL}) {
            RCT r;
            if (!xvt_sbar_get_shown_rect(doc->window, bar, &r)) continue;
            outer = RCT{std::min(outer.top, r.top), std::min(outer.left, r.left), std::max(outer.bottom, r.bottom),
                        std::max(outer.right, r.right)};
        }
        std::snprintf(line, sizeof line,
                      "window\t%s\tcurrent\t%d\tfocus\t%d\tpaints\t%u\tactivations\t%u\tobjects\t%d\tpx\t%d\t%d\t%d\t%d"
                      "\touter\t%d\t%d\t%d\t%d\n",
                      field(title).c_str(), doc == docwin_current() ? 1 : 0, focused ? 1 : 0,
                      docwin_of(doc)->paint_count, docwin_of(doc)->activations, (int)doc->object_count, origin.h, origin.v,
                      client.right - client.left, client.bottom - client.top, origin.h + outer.left,
                      origin.v + outer.top, outer.right - outer.left, outer.bottom - outer.top);
        out += line;
    }
}

// What has the keyboard: its kind and id, and the title of the window
// that holds it (itself unless it is a control).
void write_keyboard(std::string& out)
{
    const WINDOW focus = xvt_scr_get_focus_vobj();
    if (!focus) return;
    WINDOW holder = focus;
    while (xvt_vobj_get_parent(holder) && xvt_vobj_get_type(holder) >= WC_PUSHBUTTON)
        holder = xvt_vobj_get_parent(holder);
    char title[256];
    xvt_vobj_get_title(holder, title, sizeof title);
    char line[400];
    std::snprintf(line, sizeof line, "keyboard\t%d\t%d\t%s\n", (int)xvt_vobj_get_type(focus), xvt_vobj_get_id(focus),
                  field(title).c_str());
    out += line;
}

// The entries of a list, drop-down list or combo box control, each as
// "entry", the control's id, its index and its text.
void write_entries(std::string& out, WINDOW ctl)
{
    const WIN_TYPE type = xvt_vobj_get_type(ctl);
    if (type != WC_LBOX && type != WC_LISTBUTTON && type != WC_LISTEDIT) return;
    char line[512];
    char text[256];
    const int n = xvt_list_count_all(ctl);
    for (int i = 0; i < n; ++i) {
        if (!xvt_list_get_elt(ctl, i, text, sizeof text)) continue;
        std::snprintf(line, sizeof line, "entry\t%d\t%d\t%s\n", xvt_vobj_get_id(ctl), i, field(text).c_str());
        out += line;
    }
}

// The entries of a list box that the display shows whole, each as "row",
// the control's id, the entry's index, 1 when it is selected, and its
// place on the screen.
void write_rows(std::string& out, WINDOW ctl, PNT origin)
{
    if (xvt_vobj_get_type(ctl) != WC_LBOX) return;
    char line[160];
    RCT r;
    const int n = xvt_list_count_all(ctl);
    for (int i = 0; i < n; ++i) {
        if (!xvt_list_get_shown_entry_rect(ctl, i, &r)) continue;
        std::snprintf(line, sizeof line, "row\t%d\t%d\t%d\t%d\t%d\t%d\t%d\n", xvt_vobj_get_id(ctl), i,
                      xvt_list_is_sel(ctl, i) ? 1 : 0, origin.h + r.left, origin.v + r.top, r.right - r.left,
                      r.bottom - r.top);
        out += line;
    }
}

// One control of a shown window: its id, kind, text, place on the screen
// and enabled state; then where the display really shows it and the room
// its whole text takes there (width on one line, height at its width; 0 0
// when the display cannot tell or the control shows no text); last
// whether it is checked (a check box or radio button).
void write_control(std::string& out, WINDOW ctl, PNT origin)
{
    char line[640];
    char text[256];
    RCT r, shown;
    xvt_vobj_get_outer_rect(ctl, &r);
    xvt_ctl_get_shown_rect(ctl, &shown);
    int need_w = 0, need_h = 0;
    xvt_ctl_get_text_need(ctl, &need_w, &need_h);
    xvt_vobj_get_title(ctl, text, sizeof text);
    std::snprintf(line, sizeof line, "control\t%d\t%d\t%s\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\n",
                  xvt_vobj_get_id(ctl), (int)xvt_vobj_get_type(ctl), field(text).c_str(), origin.h + r.left,
                  origin.v + r.top, r.right - r.left, r.bottom - r.top, xvt_vobj_is_enabled(ctl) ? 1 : 0,
                  origin.h + shown.left, origin.v + shown.top, shown.right - shown.left, shown.bottom - shown.top,
                  need_w, need_h, xvt_ctl_is_checked(ctl) ? 1 : 0);
    out += line;
}

// Every dialog that is shown, with its client area on the screen and each
// control (write_control) and the entries of its lists.
void write_dialogs(std::string& out)
{
    WINDOW tops[64];
    int n = std::min(xvt_win_list(NULL_WIN, tops, 64), 64);
    char line[512];
    char text[256];
    for (int i = 0; i < n; ++i) {
        WIN_TYPE type = xvt_vobj_get_type(tops[i]);
        if ((type != WD_MODAL && type != WD_MODELESS) || !xvt_vobj_is_visible(tops[i])) continue;
        PNT origin{0, 0};
        if (!xvt_vobj_get_screen_origin(tops[i], &origin)) continue;
        xvt_vobj_get_title(tops[i], text, sizeof text);
        RCT client;
        xvt_vobj_get_client_rect(tops[i], &client);
        std::snprintf(line, sizeof line, "dialog\t%d\t%s\t%d\t%d\t%d\t%d\n", xvt_vobj_get_id(tops[i]),
                      field(text).c_str(), origin.h, origin.v, client.right - client.left,
                      client.bottom - client.top);
        out += line;
        WINDOW kids[256];
        int k = std::min(xvt_win_list(tops[i], kids, 256), 256);
        for (int j = 0; j < k; ++j) {
            if (!xvt_vobj_is_visible(kids[j])) continue;
            write_control(out, kids[j], origin);
            write_entries(out, kids[j]);
            write_rows(out, kids[j], origin);
        }
    }
}

void write_part(std::string& out, const char* kind, int index, const RCT& r, PNT origin, const char* text)
{
    char line[512];
    std::snprintf(line, sizeof line, "part\t%s\t%d\t%d\t%d\t%d\t%d\t%s\n", kind, index, origin.h + r.left,
                  origin.v + r.top, r.right - r.left, r.bottom - r.top, field(text).c_str());
    out += line;
}

// Every spacing-table editor that is shown: its client area, then each
// part of its layout on the screen: the buttons and scroll bars where the
// display really shows them, the fields, the labels' texts and the sample.
void write_editors(std::string& out)
{
    WINDOW tops[64];
    const int n = std::min(xvt_win_list(NULL_WIN, tops, 64), 64);
    char line[512];
    char text[256];
    for (int i = 0; i < n; ++i) {
        const SpacingEditor* e = spe_of(tops[i]);
        PNT origin{0, 0};
        if (!e || !xvt_vobj_is_visible(tops[i]) || !xvt_vobj_get_screen_origin(tops[i], &origin)) continue;
        RCT client;
        xvt_vobj_get_client_rect(tops[i], &client);
        xvt_vobj_get_title(tops[i], text, sizeof text);
        std::snprintf(line, sizeof line, "editor\t%s\t%d\t%d\t%d\t%d\n", field(text).c_str(), origin.h, origin.v,
                      client.right - client.left, client.bottom - client.top);
        out += line;
        for (int id = 0; id < SPE_BUTTONS; ++id) {
            if (!e->buttons[id]) continue;
            RCT r;
            xvt_ctl_get_shown_rect(e->buttons[id], &r);
            xvt_vobj_get_title(e->buttons[id], text, sizeof text);
            write_part(out, "button", id, r, origin, text);
        }
        for (int k = 0; k < 3; ++k) {
            if (!e->scrolls[k]) continue;
            RCT r;
            xvt_ctl_get_shown_rect(e->scrolls[k], &r);
            write_part(out, "scroll", SPE_SCROLL_LEFT + k, r, origin, "");
        }
        for (int f = 0; f < SPE_FIELDS; ++f) {
            write_part(out, "field", f, spe_field_rect(e, f), origin, "");
            write_part(out, "label", f, spe_label_rect(e, f), origin, e->fields[SPE_FIELDS + f].text);
        }
        write_part(out, "sample", 0, e->sample, origin, "");
    }
}

// What an item shows or stands for: its tooltip, a text button's text, a
// list's chosen entry, a text item's text.
void item_text(const PropPanel* p, const PropPanelItem& it, char* text, size_t size)
{
    text[0] = 0;
    if (it.tooltip_text)
        std::snprintf(text, size, "%s", it.tooltip_text);
    else if (it.type == PANEL_TEXT_BUTTON)
        std::snprintf(text, size, "%s", it.value.text);
    else if (it.type == PANEL_COMBO && it.combo) {
        const int sel = dlg_combo_get_sel(it.combo);
        if (sel >= 0 && sel < it.combo->count && it.combo->items) std::snprintf(text, size, "%s", it.combo->items[sel].text);
    } else if (it.type == PANEL_TEXT_EDIT)
        panel_get_text(p, it.id, text, int(size));
    else if (!(it.flags & PITEM_HIDDEN))
        panel_item_format(&it, text, int(size));
}

// The property panels of every window (the plot window's side panel, the
// status lines): each item's id, type, tooltip string, text (item_text),
// place on the screen, whether it has the keyboard focus and its access
// key.
void write_panels(std::string& out)
{
    char line[512];
    char title[256];
    char text[256];
    for (PropPanel* p = panel_list_first(); p; p = p->next) {
        PNT origin{0, 0};
        if (!p->window || !xvt_vobj_get_screen_origin(p->window, &origin)) continue;
        WINDOW top = p->window;
        while (xvt_vobj_get_parent(top) && xvt_vobj_get_type(xvt_vobj_get_parent(top)) != W_SCREEN &&
               xvt_vobj_get_type(top) != W_DOC && xvt_vobj_get_type(top) != W_TASK)
            top = xvt_vobj_get_parent(top);
        xvt_vobj_get_title(top, title, sizeof title);
        std::snprintf(line, sizeof line, "panel\t%s\n", field(title).c_str());
        out += line;
        PropPanel* focus_panel = nullptr;
        int32_t focus_id = -1;
        panel_key_focus(p->window, &focus_panel, &focus_id);
        for (int i = 0; i < p->count; ++i) {
            const PropPanelItem& it = p->items[i];
            item_text(p, it, text, sizeof text);
            const char access[2] = {it.access, 0};
            std::snprintf(line, sizeof line, "item\t%d\t%d\t%d\t%s\t%d\t%d\t%d\t%d\t%d\t%s\t%d\n", (int)it.id,
                          (int)it.type, (int)it.tooltip, field(text).c_str(), origin.h + it.rect.left,
                          origin.v + it.rect.top, it.rect.right - it.rect.left, it.rect.bottom - it.rect.top,
                          focus_panel == p && focus_id == it.id ? 1 : 0, access,
                          (it.flags & (PITEM_UNPLACED | PITEM_HIDDEN | PITEM_COLLAPSED)) ? 0 : 1);
            out += line;
        }
    }
}

// The input the program was handed: how many key presses, pointer button
// presses and wheel turns ("input N"), how many pointer moves ("moves N"),
// and the title of its window that holds the keyboard focus ("focus
// TITLE", none when no window of the program does).
void write_input(std::string& out)
{
    XvtInputView v;
    if (!xvt_app_get_input_view(&v)) return;
    out += "input\t" + std::to_string(v.events) + "\n";
    out += "moves\t" + std::to_string(v.moves) + "\n";
    if (v.focused) out += "focus\t" + field(v.focus.c_str()) + "\n";
}

// The file chooser that is open: its title, folder, filter in use, its
// buttons' texts, 1 when its accept button takes a press, the files
// selected, the entries listed (-1 before it lists any), the text of its
// location field, the file its accept button would take now and 1 while
// the location field's completions are shown, then its filters in order.
void write_chooser(std::string& out)
{
    XvtChooserView v;
    if (!xvt_dm_get_shown_chooser(&v)) return;
    out += "chooser\t" + field(v.title.c_str()) + "\t" + field(v.folder.c_str()) + "\t" + std::to_string(v.filter) +
           "\t" + field(v.accept.c_str()) + "\t" + field(v.cancel.c_str()) + "\t" + (v.accept_enabled ? "1" : "0") +
           "\t" + std::to_string(v.selected) + "\t" + std::to_string(v.listed) + "\t" + field(v.location.c_str()) +
           "\t" + field(v.file.c_str()) + "\t" + (v.completing ? "1" : "0") + "\n";
    for (size_t i = 0; i < v.filters.size(); ++i)
        out += "filter\t" + std::to_string(i) + "\t" + field(v.filters[i].c_str()) + "\n";
}

// Whether the program had caught up when the report was written: 1 when
// the input sent before the ask was handled and the painting done, 0 when
// the report was written while the program was still busy.
void write_settled(std::string& out)
{
    out += "settled\t" + std::to_string(xvt_app_probe_settled() ? 1 : 0) + "\n";
}

// The menu bar of a window as the user finds it: "menubar", the window's
// kind and title, then each item (popups first, their items after them) as
// "menuitem", its command id, the id of the popup holding it (0 on the
// bar), whether it is enabled and checked, and its text ('~' before the
// access key).
void write_menu_items(std::string& out, const MENU_ITEM* items, MENU_TAG parent)
{
    char line[512];
    for (const MENU_ITEM* it = items; it && (it->tag || it->text || it->separator); ++it) {
        if (it->separator) continue;
        std::snprintf(line, sizeof line, "menuitem\t%d\t%d\t%d\t%d\t%s\n", (int)it->tag, (int)parent,
                      it->enabled ? 1 : 0, it->checked ? 1 : 0, field(it->text).c_str());
        out += line;
        if (it->child) write_menu_items(out, it->child, it->tag);
    }
}

void write_menu_bar(std::string& out, const char* kind, WINDOW win)
{
    if (!win || !xvt_vobj_is_valid(win)) return;
    MENU_ITEM* items = xvt_menu_get_tree(win);
    if (!items) return;
    char title[256] = "";
    xvt_vobj_get_title(win, title, sizeof title);
    out += std::string("menubar\t") + kind + "\t" + field(title) + "\n";
    write_menu_items(out, items, 0);
    xvt_res_free_menu_tree(items);
}

// The menu bars of the front document window, the task window and the
// plot window.
void write_menu_bars(std::string& out)
{
    if (DocContext* doc = docwin_current()) write_menu_bar(out, "document", doc->window);
    write_menu_bar(out, "task", reinterpret_cast<WINDOW>(xvt_vobj_get_attr(NULL_WIN, ATTR_TASK_WINDOW)));
    write_menu_bar(out, "plot", plotwin_state().win);
}

}  // namespace

int probe_init()
{
    std::string path = os_getenv("MORVEK_PROBE");
    if (path.empty()) return 0;
    probe_path = path;
    xvt_app_set_probe_handler(on_probe);
    return 0;
}

int probe_exit()
{
    xvt_app_set_probe_handler(nullptr);
    probe_path.clear();
    return 0;
}

int probe_write(const char* path)
{
    if (!path || !*path) return -10;
    std::string out = "seq\t" + std::to_string(++probe_seq) + "\n";
    if (DocContext* doc = docwin_current()) write_document(out, doc);
    write_windows(out);
    write_keyboard(out);
    write_dialogs(out);
    write_editors(out);
    write_panels(out);
    write_chooser(out);
    write_input(out);
    const TipState& tip = tip_state();
    if (tip.drawn) out += "tip\t" + field(tip.text) + "\n";
    for (int i = 0; i < xvt_dm_get_shown_count(); ++i) out += "message\t" + field(xvt_dm_get_shown(i)) + "\n";
    out += "boxes\t" + std::to_string(xvt_dm_get_open_count()) + "\n";
    out += "menus\t" + std::to_string(app_menu_open ? 1 : 0) + "\n";
    write_menu_bars(out);
    write_settled(out);
    return os_replace_file(path, out.data(), out.size()) ? 0 : -10;
}
