// Property panels: records, layout and drawing.
#include "ui/panel.h"

#include "document/plugin.h"

#include "core/sysui.h"
#include "core/bus.h"
#include "core/calcedit.h"
#include "core/dlgcombo.h"
#include "render/bmp.h"
#include "ui/tool.h"
#include "core/viewframe.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

// Grows by one for each item painted, the empty fields of hidden items included; nothing here sets
// it back, so a reader has to compare two readings.
long panel_items_drawn = 0;

namespace {

// Ends of the doubly linked list of live panels. Membership in this list is what makes a panel
// pointer valid, so panel_new must link a panel and panel_free must unlink it before the memory
// goes.
PropPanel* g_first = nullptr;
PropPanel* g_last = nullptr;
// Images for the numbers that have no icon resource of their own; draw_image and draw_button fall
// back to it.
IconStrip* g_strip = nullptr;
XVT_FNTID g_text_font = nullptr;  // the toolkit's default font
XVT_FNTID g_bold_font = nullptr;

// The panel image numbers that have their own icon resource.
constexpr int PANEL_ICON_BASE = 300;
// Numbers 0 to 107 map to the resources 300 to 407; a number outside that range goes to the strip.
constexpr int PANEL_ICON_COUNT = 108;
// A combo's place until the layout moves it.
constexpr int OFF_SCREEN = 5000;
// The text-edit attributes of a text item: one line that scrolls.
constexpr unsigned long TEXT_ITEM_ATTRS = TX_AUTOHSCROLL | TX_ONEPAR;

constexpr COLOR GREY_TEXT = XVT_MAKE_COLOR(0x80, 0x80, 0x80);
constexpr COLOR GREY_ICON = XVT_MAKE_COLOR(0x87, 0x87, 0x87);

// Horizontal in the upper 16 bits, vertical in the lower: packed(10, 20) is 10 * 65536 + 20 =
// 655380. The casts to uint16_t keep the sign bits of a negative vertical value, as off-screen
// items have, out of the upper half.
long packed(int h, int v)
{
    return ((long)(uint16_t)h << 16) | (uint16_t)v;
}

// Made on first use. panel_exit destroys it and sets the pointer to null, so a later call makes a
// new one.
XVT_FNTID text_font()
{
    if (!g_text_font) g_text_font = xvt_font_create();
    return g_text_font;
}

XVT_FNTID bold_font()
{
    if (!g_bold_font) {
        g_bold_font = sys_look().font_12 ? xvt_font_copy(sys_look().font_12) : xvt_font_create_family("courier", 12, 0);
        xvt_font_set_style(g_bold_font, XVT_FS_BOLD);
    }
    return g_bold_font;
}

// The pointer leads into the panel's item array, which panel_append_item may reallocate, so it
// must not be kept across an append.
PropPanelItem* item_of(const PropPanel* p, int32_t id)
{
    if (!panel_is_valid(p)) return nullptr;
    int32_t i = panel_find_item(p, id);
    return i < 0 ? nullptr : &p->items[i];
}

// The items an accessor touches: one by id, or every one for -1.
template <typename F>
void for_items(PropPanel* p, int32_t id, F f)
{
    if (!panel_is_valid(p)) return;
    // An item whose own id is -1 cannot be addressed singly, as -1 stands for the whole panel here
    // and for no item in panel_find_item.
    if (id == -1) {
        for (int32_t i = 0; i < p->count; ++i) f(p->items[i]);
    } else if (PropPanelItem* it = item_of(p, id)) {
        f(*it);
    }
}

bool is_button(const PropPanelItem& it)
{
    return it.type == PANEL_ICON_BUTTON || it.type == PANEL_TEXT_BUTTON;
}

// Forces a button to be drawn at the next changed-items redraw.
void mark_for_redraw(PropPanelItem& it)
{
    // value_changed compares this with 0 or 1, so -1 differs from both states. Other kinds are
    // left alone, and a change of their flags shows when they are next drawn.
    if (is_button(it)) it.drawn_value.pressed = -1;
}

void set_flag(PropPanelItem& it, uint32_t flag, bool on)
{
    it.flags = on ? it.flags | flag : it.flags & ~flag;
}

// Keeps a window's drawing tools, font and clipping and puts them back.
struct SavedDrawing {
    WINDOW win;
    DRAW_CTOOLS ct{};
    XVT_FNTID font;
    RCT clip{};
    // Must stay below clip: members are initialised in the order of their declaration, and this
    // one's initialiser fills clip, which would be emptied again if it came later.
    bool clipped;
    explicit SavedDrawing(WINDOW w) : win(w), font(xvt_dwin_get_font(w)), clipped(xvt_dwin_get_clip(w, &clip))
    {
        xvt_dwin_get_draw_ctools(w, &ct);
    }
    ~SavedDrawing()
    {
        xvt_dwin_set_draw_ctools(win, &ct);
        if (font) {
            xvt_dwin_set_font(win, font);
            // The font handle from xvt_dwin_get_font belongs to this object, so it is destroyed
            // after being put back.
            xvt_font_destroy(font);
        }
        xvt_dwin_set_clip(win, clipped ? &clip : nullptr);
    }
};

}  // namespace

// ---------------------------------------------------------------- module

int panel_init(int bitmap)
{
    // A second call replaces the strip. If the new one cannot be loaded, g_strip is left null and
    // -1 is returned before the tips and the host requests are set up.
    if (g_strip) bmp_strip_free(g_strip);
    g_strip = bmp_strip_load(bitmap, 15, 15);
    if (!g_strip) return -1;
    text_font();
    bold_font();
    tip_init();
    plugin_host_set_group(HOST_PANEL, panel_host_request);
    return 0;
}

int panel_exit()
{
    plugin_host_unset_group(HOST_PANEL, panel_host_request);
    tip_exit();
    int rc = g_strip ? bmp_strip_free(g_strip) : 0;
    g_strip = nullptr;
    for (XVT_FNTID* f : {&g_text_font, &g_bold_font}) {
        if (*f) xvt_font_destroy(*f);
        *f = nullptr;
    }
    // A failure of bmp_strip_free is passed on only when negative; the rest of the shutdown has
    // been done by then in either case.
    return rc < 0 ? rc : 0;
}

void panel_set_font(WINDOW win)
{
    xvt_dwin_set_font(win, text_font());
}

void panel_unset_font(WINDOW) {}

// ---------------------------------------------------------------- panels

PropPanel* panel_list_first()
{
    return g_first;
}

// Compares addresses and does not look into the panel asked about, so it can be called with a
// pointer to a panel already freed. The public functions here rely on it before they touch a
// panel.
int16_t panel_is_valid(const PropPanel* panel)
{
    if (!panel) return 0;
    for (PropPanel* p = g_first; p; p = p->next)
        if (p == panel) return 1;
    return 0;
}

PropPanel* panel_new(WINDOW win, int32_t count, uint32_t flags, PanelCallback callback)
{
    if (count < 0) return nullptr;
    PropPanel* p = new (std::nothrow) PropPanel{};
    if (!p) return nullptr;
    // With a count of 0 items stays null, which realloc in panel_append_item accepts as an empty
    // array.
    if (count > 0) {
        p->items = static_cast<PropPanelItem*>(calloc((size_t)count, sizeof(PropPanelItem)));
        if (!p->items) {
            delete p;
            return nullptr;
        }
    }
    for (int32_t i = 0; i < count; ++i) {
        p->items[i].id = i;
        // No real type equals -1, so an item never drawn is not taken for one that was already
        // shown as hidden.
        p->items[i].drawn_type = -1;
    }
    p->window = win;
    p->callback = callback;
    // PANEL_FRESH lasts until the first append, which gives that item a gap of 6.
    p->flags = flags | PANEL_FRESH;
    p->count = count;
    p->active = -1;
    // Appends go to the end unless insert_at is set to another index afterwards.
    p->insert_at = count;
    long width = xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_WIDTH);
    p->font = xvt_font_create_family("courier", width < 799 ? 7 : 8, XVT_FS_NONE);
    p->prev = g_last;
    if (g_last)
        g_last->next = p;
    else
        g_first = p;
    g_last = p;
    return p;
}

// rows must hold at least count entries. The ids come from the rows, so they need not match the
// index, and panel_find_item then has to search.
PropPanel* panel_new_from_rows(WINDOW win, const PanelRow* rows, int32_t count, uint32_t flags, PanelCallback callback)
{
    PropPanel* p = panel_new(win, count, flags, callback);
    if (!p) return nullptr;
    for (int32_t i = 0; i < count; ++i) {
        PropPanelItem& it = p->items[i];
        const PanelRow& r = rows[i];
        it.id = r.id;
        it.type = r.type;
        it.flags = r.flags;
        it.width = r.width;
        it.gap = r.gap;
        it.tooltip = r.tooltip;
        // A number starts at 0.0 and a label stays empty from calloc; r.value counts for the other
        // types.
        if (r.type == PANEL_NUMBER)
            it.value.d = 0.0;
        else if (r.type != PANEL_LABEL)
            it.value.i = r.value;
        it.drawn_type = -1;
    }
    return p;
}

// The destroy message goes out while the panel is still linked and whole, so subscribers can read
// it and may even free it, which is why it is looked up again before unlinking. Null or an unknown
// panel is ignored.
int panel_free(PropPanel* panel)
{
    if (!panel || !panel_is_valid(panel)) return 0;
    tip_hide();
    if (panel->edit) panel_edit_close(panel);
    if (xvt_vobj_is_valid(panel->window)) {
        MsgWindowRec rec{MSGREC_WINDOW,
                         (int32_t)sizeof(MsgWindowRec),
                         (void*)xvt_vobj_get_data(panel->window),
                         0,
                         panel,
                         0,
                         0,
                         0,
                         0};
        bus_broadcast(PANEL_MSG_DESTROY, &rec, 0);
    }
    // A subscriber may have freed it meanwhile.
    if (!panel_is_valid(panel)) return 0;
    if (panel->prev)
        panel->prev->next = panel->next;
    else
        g_first = panel->next;
    if (panel->next)
        panel->next->prev = panel->prev;
    else
        g_last = panel->prev;
    for (int32_t i = 0; i < panel->count; ++i) {
        PropPanelItem& it = panel->items[i];
        // A combo marked PITEM_OWN_COMBO is left alone here, and its owner has to destroy it.
        if (it.type == PANEL_COMBO && it.combo && !(it.flags & PITEM_OWN_COMBO)) dlg_combo_destroy(it.combo);
        if (it.type == PANEL_TEXT_EDIT && it.text_edit) xvt_tx_destroy(it.text_edit);
    }
    if (panel->font) xvt_font_destroy(panel->font);
    free(panel->items);
    delete panel;
    return 0;
}

// Inserts a copy of the item at insert_at and returns its new id, or -1 on failure. item must not
// point into this panel's own array, since realloc may move that array before the copy is made.
int32_t panel_append_item(PropPanel* panel, const PropPanelItem* item)
{
    if (!panel_is_valid(panel) || !item) return -1;
    PropPanelItem* grown =
        static_cast<PropPanelItem*>(realloc(panel->items, (size_t)(panel->count + 1) * sizeof(PropPanelItem)));
    if (!grown) return -1;
    panel->items = grown;
    // An insert_at out of range means the end.
    int32_t at = panel->insert_at < 0 || panel->insert_at > panel->count ? panel->count : panel->insert_at;
    std::memmove(&grown[at + 1], &grown[at], (size_t)(panel->count - at) * sizeof(PropPanelItem));
    grown[at] = *item;
    if (panel->flags & PANEL_FRESH) {
        grown[at].gap = 6;
        panel->flags &= ~PANEL_FRESH;
    }
    // The id is the old count and not the index. With three items and insert_at = 1 the new item
    // gets id 3 at index 1, and the items with ids 1 and 2 move up to 2 and 3.
    int32_t id = panel->count;
    grown[at].id = id;
    ++panel->count;
    // Moves on, so that a run of appends keeps its order.
    panel->insert_at = at + 1;
    return id;
}

// Returns the index of an id, or -1. In a panel without insertions the id is the index and the
// first test hits; otherwise the search runs up from there and then down.
int32_t panel_find_item(const PropPanel* panel, int32_t id)
{
    if (!panel || id == -1 || panel->count <= 0) return -1;
    if (id >= 0 && id < panel->count && panel->items[id].id == id) return id;
    // Goes upwards first: after an insertion the older items stand above their ids, while the
    // inserted one may stand below its own and is found by the second loop. Of duplicate ids, one
    // above wins over one below.
    int32_t from = id >= 0 && id < panel->count ? id + 1 : 0;
    for (int32_t i = from; i < panel->count; ++i)
        if (panel->items[i].id == id) return i;
    int32_t back = id >= 0 && id < panel->count ? id - 1 : panel->count - 1;
    for (int32_t i = back; i >= 0; --i)
        if (panel->items[i].id == id) return i;
    return -1;
}

void panel_set_hidden(PropPanel* panel, int hidden)
{
    if (!panel_is_valid(panel)) return;
    panel->flags = hidden ? panel->flags | PANEL_HIDDEN : panel->flags & ~PANEL_HIDDEN;
}

int panel_get_item_rect(const PropPanel* panel, int32_t id, RCT* out)
{
    const PropPanelItem* it = item_of(panel, id);
    if (!it) return 0;
    if (out) *out = it->rect;
    return 1;
}

// Stops at the first unplaced item, so this is the length of the run that begins at start, not the
// number of placed items in the panel. -1 means the panel is not valid.
int32_t panel_count_placed(const PropPanel* panel, int32_t start)
{
    if (!panel_is_valid(panel)) return -1;
    int32_t n = 0;
    for (int32_t i = std::max(0, start); i < panel->count && !(panel->items[i].flags & PITEM_UNPLACED); ++i) ++n;
    return n;
}

// Fills in a record of the caller's, which is not yet looked up in the panel. If the combo cannot
// be made, the type is set all the same and null is returned; the layout then takes the plain
// width and the field height.
OwnerDrawList* panel_make_edit_item(PropPanel* panel, PropPanelItem* item, int width, int height, uint32_t flags,
                                    int32_t combo_flags)
{
    if (!panel || !item) return nullptr;
    item->type = PANEL_COMBO;
    item->flags = flags;
    item->width = width;
    item->combo = dlg_combo_create(panel->window, 0, OFF_SCREEN, width, height, panel->font, combo_flags);
    if (item->combo) item->combo->on_select = panel_combo_cb;
    return item->combo;
}

TXEDIT panel_make_text_item(PropPanel* panel, PropPanelItem* item, int width, uint32_t flags)
{
    if (!panel || !item) return BAD_TXEDIT;
    item->type = PANEL_TEXT_EDIT;
    item->flags = flags;
    item->width = width;
    RCT r{0, 0, 20, 20};
    // width serves twice: as the last argument here, and in size_item as a number of "H" widths.
    item->text_edit = xvt_tx_create(panel->window, &r, TEXT_ITEM_ATTRS, panel->font, 0, width);
    return item->text_edit;
}

// ---------------------------------------------------------------- accessors

uint32_t panel_get_item_flags(const PropPanel* panel, int32_t id)
{
    const PropPanelItem* it = item_of(panel, id);
    return it ? it->flags : 0;
}

void panel_set_item_flags(PropPanel* panel, int32_t id, uint32_t flags)
{
    if (PropPanelItem* it = item_of(panel, id)) it->flags = flags;
}

void panel_check_item(PropPanel* panel, int32_t id, int state)
{
    if (PropPanelItem* it = item_of(panel, id)) set_flag(*it, PITEM_PRESSED, state != 0);
}

// Returns whether the item was enabled before. For -1 that is the state of the last item touched,
// and 0 comes back when there was none, since hidden items are passed over and keep their state.
int16_t panel_enable_item(PropPanel* panel, int32_t id, int enable)
{
    int16_t previous = 0;
    for_items(panel, id, [&](PropPanelItem& it) {
        if (it.flags & PITEM_HIDDEN) return;
        previous = (it.flags & PITEM_DISABLED) ? 0 : 1;
        set_flag(it, PITEM_DISABLED, !enable);
        if (it.type == PANEL_COMBO && it.combo) dlg_combo_enable(it.combo, enable);
        if (it.type == PANEL_TEXT_EDIT && it.text_edit) {
            xvt_tx_set_colors(it.text_edit, enable ? COLOR_BLACK : COLOR_LTGRAY, COLOR_WHITE);
            unsigned long attrs = xvt_tx_get_attrs(it.text_edit);
            // A disabled edit still shows its text but takes no typing; the other attributes are
            // kept by changing just this one bit.
            xvt_tx_set_attrs(it.text_edit, enable ? attrs & ~TX_READONLY : attrs | TX_READONLY);
        }
        mark_for_redraw(it);
    });
    return previous;
}

void panel_show_item_value(PropPanel* panel, int32_t id, int show)
{
    for_items(panel, id, [&](PropPanelItem& it) {
        set_flag(it, PITEM_NO_VALUE, !show);
        mark_for_redraw(it);
    });
}

void panel_collapse_item(PropPanel* panel, int32_t id, int collapse)
{
    for_items(panel, id, [&](PropPanelItem& it) {
        // Takes effect at the next layout, which turns PITEM_COLLAPSED into PITEM_UNPLACED and
        // closes the space. PITEM_HIDDEN, in contrast, leaves the item its place.
        set_flag(it, PITEM_COLLAPSED, collapse != 0);
        if (it.type == PANEL_COMBO && it.combo) dlg_combo_show(it.combo, collapse);
    });
}

void panel_hide_item(PropPanel* panel, int32_t id, int hide)
{
    for_items(panel, id, [&](PropPanelItem& it) {
        set_flag(it, PITEM_HIDDEN, hide != 0);
        if (it.type == PANEL_COMBO && it.combo) dlg_combo_show(it.combo, hide);
    });
}

void panel_set_item_int(PropPanel* panel, int32_t id, int32_t value)
{
    if (PropPanelItem* it = item_of(panel, id)) {
        // The whole value is cleared first, so nothing of an earlier value of another kind stays
        // behind the integer.
        std::memset(&it->value, 0, sizeof it->value);
        it->value.i = value;
    }
}
void panel_set_item_value(PropPanel* panel, int32_t id, int32_t value)
{
    panel_set_item_int(panel, id, value);
}
void panel_set_item_image(PropPanel* panel, int32_t id, int32_t value)
{
    panel_set_item_int(panel, id, value);
}
void panel_set_item_data(PropPanel* panel, int32_t id, int32_t value)
{
    panel_set_item_int(panel, id, value);
}

void panel_set_item_picture(PropPanel* panel, int32_t id, PICTURE picture)
{
    if (PropPanelItem* it = item_of(panel, id)) {
        std::memset(&it->value, 0, sizeof it->value);
        it->value.picture = picture;
    }
}

void panel_set_item_double(PropPanel* panel, int32_t id, double value)
{
    PropPanelItem* it = item_of(panel, id);
    if (!it) return;
    // A text edit keeps its number as text in the control, so it is written there with three
    // decimals and value stays untouched.
    if (it->type == PANEL_TEXT_EDIT) {
        panel_set_text_double(panel, id, value);
        return;
    }
    std::memset(&it->value, 0, sizeof it->value);
    it->value.d = value;
}

void panel_set_item_text(PropPanel* panel, int32_t id, const char* text)
{
    if (PropPanelItem* it = item_of(panel, id)) {
        std::memset(&it->value, 0, sizeof it->value);
        if (text) std::snprintf(it->value.text, sizeof it->value.text, "%s", text);
    }
}

void panel_set_text(PropPanel* panel, int32_t id, const char* text)
{
    PropPanelItem* it = item_of(panel, id);
    if (!it || it->type != PANEL_TEXT_EDIT || !it->text_edit) return;
    // The selection of the edit being typed in survives the change.
    TXEDIT active = xvt_tx_get_active(panel->window);
    int first = 0, last = 0;
    if (active) xvt_tx_get_sel(active, &first, &last);
    // Suspended while its paragraph is replaced, so the moment without text is not shown; the
    // resume must follow on the same edit.
    xvt_tx_suspend(it->text_edit);
    xvt_tx_clear(it->text_edit);
    xvt_tx_add_par(it->text_edit, 0, text ? text : "");
    xvt_tx_resume(it->text_edit);
    if (active) xvt_tx_set_sel(active, first, last);
}

void panel_set_text_int(PropPanel* panel, int32_t id, int value)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d", value);
    panel_set_text(panel, id, buf);
}

// 12.5 becomes "12.500", and more than three decimals are rounded away, so reading the text back
// may give a slightly different number.
void panel_set_text_double(PropPanel* panel, int32_t id, double value)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.3f", value);
    panel_set_text(panel, id, buf);
}

// Gives the first line only, cut to size, and returns buf, or null if the item is missing or is no
// text edit.
char* panel_get_text(const PropPanel* panel, int32_t id, char* buf, int size)
{
    const PropPanelItem* it = item_of(panel, id);
    if (!it || it->type != PANEL_TEXT_EDIT || !buf || size <= 0) return nullptr;
    char line[255] = "";
    xvt_tx_get_text(it->text_edit, line, sizeof line);
    line[std::strcspn(line, "\r\n")] = '\0';
    // Lets a decimal comma through: "12,5" becomes "12.5", which atof reads in full where it would
    // stop at the comma in the C locale.
    for (char* c = line; *c; ++c)
        if (*c == ',') *c = '.';
    std::snprintf(buf, (size_t)size, "%s", line);
    return buf;
}

int panel_get_text_int(const PropPanel* panel, int32_t id)
{
    char buf[255];
    // 0 stands for a missing item as well as for text that does not start with a number, so a
    // caller cannot tell the two apart.
    return panel_get_text(panel, id, buf, sizeof buf) ? std::atoi(buf) : 0;
}

double panel_get_text_double(const PropPanel* panel, int32_t id)
{
    char buf[255];
    return panel_get_text(panel, id, buf, sizeof buf) ? std::atof(buf) : 0.0;
}

// A text button's label: its text, or the whole of its tooltip text when
// the text is that label cut to the value's size.
static const char* button_label(const PropPanelItem& it)
{
    // strnlen, as a value that fills the array need not have a terminator.
    const size_t n = strnlen(it.value.text, sizeof it.value.text);
    if (it.tooltip_text && n == size_t(PANEL_TEXT_MAX) && std::strncmp(it.tooltip_text, it.value.text, n) == 0)
        return it.tooltip_text;
    return it.value.text;
}

// The buffer is emptied before anything else, so a null item or a type without text gives an empty
// string and not old contents.
void panel_item_format(const PropPanelItem* item, char* buf, int size)
{
    if (!buf || size <= 0) return;
    buf[0] = '\0';
    if (!item) return;
    switch (item->type) {
    case PANEL_LABEL:
        std::snprintf(buf, (size_t)size, "%.*s", PANEL_TEXT_MAX, item->value.text);
        break;
    case PANEL_TEXT_BUTTON:
        std::snprintf(buf, (size_t)size, "%s", button_label(*item));
        break;
    case PANEL_NUMBER:
        std::snprintf(buf, (size_t)size, "%.3lf", item->value.d);
        break;
    case PANEL_INTEGER:
        std::snprintf(buf, (size_t)size, "%i", item->value.i);
        break;
    case PANEL_LONG:
        std::snprintf(buf, (size_t)size, "%ld", (long)item->value.i);
        break;
    case PANEL_PROGRESS:
        // Values out of range are clamped: -5 reads "0 %" and 140 reads "100 %", in step with the
        // bar that draw_item paints.
        std::snprintf(buf, (size_t)size, "%d %%", std::clamp(item->value.i, 0, 100));
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------- layout

namespace {

// The heights within a row, from the panel fonts.
struct RowMetrics {
    int H;            // row height
    int icon_bottom;  // m
    int box_top, box_bottom, baseline;
    int bold_top, bold_bottom, bold_baseline;
    int char_h, char_0;  // widths of "H" and "0"
};

// With a text ascent of 10 and descent of 3, the box is 18 high and the row 27; icon_bottom is 27
// - 3 = 24, the box runs from 5 to 23 and its baseline is 23 - 2 - 3 = 18. The text font is left
// selected in the window, so the caller has to restore the font.
RowMetrics row_metrics(WINDOW win)
{
    RowMetrics m{};
    int leading = 0, a = 0, d = 0, A = 0, D = 0;
    xvt_dwin_set_font(win, bold_font());
    xvt_dwin_get_font_metrics(win, &leading, &A, &D);
    panel_set_font(win);
    xvt_dwin_get_font_metrics(win, &leading, &a, &d);
    m.char_h = xvt_dwin_get_text_width(win, "H", 1);
    m.char_0 = xvt_dwin_get_text_width(win, "0", 1);
    // 27 is the least height, since an icon button needs 26.
    m.H = std::max(a + d + 5, 27);
    m.icon_bottom = m.H - (m.H - 20) / 2;
    int T = a + d + 5;
    m.box_bottom = m.H - (m.H - T) / 2;
    m.box_top = m.box_bottom - T;
    m.baseline = m.box_bottom - 2 - d;
    int B = A + D + 4;
    m.bold_bottom = m.H - (m.H - B) / 2;
    m.bold_top = m.bold_bottom - B;
    m.bold_baseline = m.bold_bottom - 2 - D;
    return m;
}

int combo_height(const PropPanelItem& it, int fallback)
{
    if (it.combo) {
        int h = it.combo->rect.bottom - it.combo->rect.top;
        if (h > 0) return h;
    }
    return fallback;
}

// Width and, within the row, top, bottom and baseline of an item.
int size_item(PropPanelItem& it, const RowMetrics& m)
{
    int width = 0, top = m.box_top, bottom = m.box_bottom, base = m.baseline;
    switch (it.type) {
    case PANEL_IMAGE:
        width = 20, top = m.icon_bottom - 20, bottom = m.icon_bottom;
        break;
    case PANEL_LABEL:
    case PANEL_TEXT_EDIT:
        width = it.width * m.char_h + 4;
        break;
    case PANEL_NUMBER:
    case PANEL_INTEGER:
    case PANEL_LONG:
        // Numbers are measured in digits, so a width of 8 leaves room for eight of them plus 2
        // pixels on either side.
        width = it.width * m.char_0 + 4;
        break;
    case PANEL_SWATCH:
        width = m.box_bottom - m.box_top;
        break;
    case PANEL_ICON_BUTTON:
        // Three pixels larger on each side than the 20 pixel image, so both are centred on the
        // same line: with icon_bottom at 24 an image runs from 4 to 24 and a button from 1 to 27.
        width = 26, top = m.icon_bottom - 23, bottom = m.icon_bottom + 3;
        break;
    case PANEL_TEXT_BUTTON:
        width = it.width;
        if (it.flags & PITEM_TALL)
            top = m.bold_top, bottom = m.bold_bottom, base = m.bold_baseline;
        else
            top = m.icon_bottom - 23, bottom = m.icon_bottom + 3;
        break;
    case PANEL_COMBO: {
        width = it.combo && it.combo->rect.right > it.combo->rect.left ? it.combo->rect.right - it.combo->rect.left
                                                                       : it.width;
        int T = m.box_bottom - m.box_top;
        int h = combo_height(it, T);
        // One kind is centred on the text box, the other on the full row; a combo taller than the
        // box sticks out equally above and below.
        if (it.flags & PITEM_COMBO_WINDOW)
            top = m.box_top + (T - h) / 2;
        else
            top = (m.H - h) / 2;
        bottom = top + h;
        break;
    }
    case PANEL_PROGRESS:
        width = it.width;
        break;
    default:
        break;
    }
    it.rect.top = (short)top;
    it.rect.bottom = (short)bottom;
    it.baseline = (short)base;
    return width;
}

// x is the next free place from the left and r the room used by the right group, both for the
// current row; the max fields keep the widest of each over the rows, from which a side-docked
// panel gets its width.
struct RowWalk {
    int x = 6, r = 0;
    int max_x = 0, max_r = 0;
    int rows = 0, bottom_rows = 0;
};

// The end of a row: right-group items become offsets from the panel's
// right edge; items that need more room than the row has are not placed.
void end_row(PropPanel* p, int32_t from, int32_t to, RowWalk& w, int limit)
{
    w.r += 6;
    for (int32_t j = from; j < to; ++j) {
        PropPanelItem& it = p->items[j];
        int need;
        if ((it.flags & PITEM_RIGHT) && !(it.flags & PITEM_CENTRED)) {
            it.rect.left = (short)(it.rect.left - w.r);
            it.rect.right = (short)(it.rect.right - w.r);
            // The room the left group takes plus the distance of this item from the right edge, so
            // a right-group item gives way as soon as it would run into the left group.
            need = w.x - it.rect.left;
        } else {
            need = it.rect.right;
        }
        if (need > limit) it.flags |= PITEM_UNPLACED;
    }
    w.max_x = std::max(w.max_x, w.x);
    w.max_r = std::max(w.max_r, w.r);
    w.x = 6;
    w.r = 0;
}

// Horizontal place of an item within its row.
void place_item(PropPanelItem& it, int width, RowWalk& w)
{
    const bool right = it.flags & PITEM_RIGHT;
    if (it.flags & PITEM_CENTRED) {
        it.rect.left = 0, it.rect.right = (short)width;
    } else if (it.flags & PITEM_UNPLACED) {
        // A collapsed item takes no width, but its gap still counts, so the group after it stays
        // set apart.
        it.rect.left = 0, it.rect.right = (short)width;
        (right ? w.r : w.x) += it.gap;
    } else if (right) {
        // Takes back the 3 pixel spacing and one more, so without a gap the borders of neighbours
        // fall on the same pixel.
        if (it.flags & PITEM_OVERLAP) w.r -= 4;
        it.rect.left = (short)w.r;
        w.r += width;
        it.rect.right = (short)w.r;
        w.r += 3 + it.gap;
    } else {
        if (it.flags & PITEM_OVERLAP) w.x -= 4;
        w.x += it.gap;
        it.rect.left = (short)w.x;
        w.x += width;
        it.rect.right = (short)w.x;
        w.x += 3;
    }
}

// Final window positions: the rows' offsets added to each item.
void position_items(PropPanel* p, const std::vector<int>& offset, int bottom_rows, int rows, bool vertical)
{
    const RCT& pr = p->rect;
    int pw = pr.right - pr.left;
    int k = 0;  // the row (from 1)
    bool bottom = false;
    for (int32_t i = 0; i < p->count; ++i) {
        PropPanelItem& it = p->items[i];
        bool placed = !(it.flags & PITEM_UNPLACED);
        if (i == 0 || (placed && (it.flags & PITEM_NEW_ROW))) {
            // Clamped to the offsets there are, because k - 1 is used as an index into them below.
            if (i == 0 || placed) k = std::min(k + 1, (int)offset.size());
            bottom = (it.flags & PITEM_BOTTOM_ROW) && k > rows - bottom_rows;
        }
        int width = it.rect.right - it.rect.left;
        if (it.flags & PITEM_CENTRED) {
            it.rect.left = (short)(pr.left + (pw - width) / 2);
            it.rect.right = (short)(it.rect.left + width);
        } else {
            int base = (it.flags & PITEM_RIGHT) ? pr.right : pr.left;
            it.rect.left = (short)(it.rect.left + base);
            it.rect.right = (short)(it.rect.right + base);
        }
        // Bottom rows are measured up from the lower edge and the others down from the upper one,
        // which is why panel_layout sums the two groups in opposite directions.
        int dy = bottom ? pr.bottom - offset[k - 1] - (vertical ? 5 : 0) : pr.top + offset[k - 1] + (vertical ? 5 : 2);
        xvt_rect_offset(&it.rect, 0, (short)dy);
        it.baseline = (short)(it.baseline + dy);
        if (!placed) {
            // Far outside the window, so that the combo or edit of an unplaced item disappears
            // when move_controls moves it along.
            xvt_rect_offset(&it.rect, -OFF_SCREEN, -OFF_SCREEN);
            it.baseline = (short)(it.baseline - OFF_SCREEN);
        }
    }
}

void move_controls(PropPanel* p)
{
    for (int32_t i = 0; i < p->count; ++i) {
        PropPanelItem& it = p->items[i];
        if (it.type == PANEL_COMBO && it.combo) {
            dlg_combo_move(it.combo, packed(it.rect.left, it.rect.top), packed(it.rect.right, it.rect.bottom));
        } else if (it.type == PANEL_TEXT_EDIT && it.text_edit) {
            RCT r = it.rect;
            // Keeps the edit clear of the sunken border that draw_field paints around it.
            xvt_rect_inflate(&r, -2, -2);
            xvt_tx_move(it.text_edit, &r);
            xvt_tx_reset(it.text_edit);
        }
    }
}

// Works in passes: measure and place each item within its row, sum the row offsets, fix the
// panel's rectangle, then shift the items to window positions and move their controls. It paints
// nothing; if something has moved, it leaves moved set for panel_redraw.
void panel_layout(PropPanel* p)
{
    RCT area;
    xvt_vobj_get_client_rect(p->window, &area);
    if (p->anchor) {
        if (p->flags & PANEL_BELOW_ANCHOR) area.top = p->anchor->bottom;
        if (p->flags & PANEL_ABOVE_ANCHOR) area.bottom = p->anchor->top;
        if (p->flags & PANEL_RIGHT_OF_ANCHOR) area.left = p->anchor->right;
        if (p->flags & PANEL_LEFT_OF_ANCHOR) area.right = p->anchor->left;
    }
    if (p->flags & PANEL_HIDDEN) {
        // An empty rectangle at the corner of the area; the items keep the places of the last
        // layout.
        p->rect = RCT{area.top, area.left, area.top, area.left};
        return;
    }
    SavedDrawing keep(p->window);
    const RCT was = p->rect;
    std::vector<RCT> placed((size_t)p->count);
    // Unplaced items are compared as empty rectangles, so one that stays unplaced does not count
    // as moved.
    for (int32_t i = 0; i < p->count; ++i)
        placed[(size_t)i] = (p->items[i].flags & PITEM_UNPLACED) ? RCT{} : p->items[i].rect;
    const RowMetrics m = row_metrics(p->window);
    const bool vertical = p->flags & (PANEL_DOCK_LEFT | PANEL_DOCK_RIGHT);
    // A panel docked at a side takes its width from its items, so nothing can be too wide for it.
    const int limit = vertical ? INT_MAX : area.right - area.left - 10;

    int row_entries = 1;
    for (int32_t i = 0; i < p->count; ++i) {
        PropPanelItem& it = p->items[i];
        // Clears the mark from the last layout too, so an item that did not fit then gets another
        // chance in a wider window.
        set_flag(it, PITEM_UNPLACED, it.flags & PITEM_COLLAPSED);
        if (it.flags & PITEM_NEW_ROW) ++row_entries;
    }
    std::vector<int> offset((size_t)row_entries, m.H);
    offset[0] = 0;

    RowWalk w;
    int32_t row_start = 0;
    // Runs one step past the last item so that the last row is ended too; the break then comes
    // before that index is used. An empty panel leaves at once.
    for (int32_t i = 0; i <= p->count; ++i) {
        if (i == p->count || i == 0 || (p->items[i].flags & PITEM_NEW_ROW)) {
            if (i > 0) end_row(p, row_start, i, w, limit);
            if (i == p->count) break;
            row_start = i;
            // A row whose first item is collapsed is not counted.
            if (!(p->items[i].flags & PITEM_UNPLACED)) {
                w.rows = std::min(w.rows + 1, row_entries);
                if (p->items[i].flags & PITEM_BOTTOM_ROW) ++w.bottom_rows;
            }
        }
        PropPanelItem& it = p->items[i];
        int width = size_item(it, m);
        // A text button is as wide as its label needs.
        if (it.type == PANEL_TEXT_BUTTON) {
            xvt_dwin_set_font(p->window, (it.flags & PITEM_TALL) ? bold_font() : text_font());
            // it.width is a lower limit; 12 pixels are added to the measured label, so a longer
            // label cannot be cut off.
            width = std::max(width, xvt_dwin_get_text_width(p->window, button_label(it), -1) + 12);
        }
        place_item(it, width, w);
        if (it.flags & PITEM_TALL) {
            int& e = offset[(size_t)std::max(0, w.rows - 1)];
            e = std::max(e, it.rect.bottom - it.rect.top + 4);
        }
    }
    int rows = w.rows, bottom_rows = std::min(w.bottom_rows, rows);
    // With four rows of 27, two of them at the bottom, the start values 0, 27, 27, 27 become 0, 27
    // for the top rows and 54, 27 for the bottom ones, the last two counted up from the lower
    // edge.
    for (int i = 1; i <= rows - bottom_rows - 1; ++i) offset[i] += offset[i - 1];
    for (int i = rows - 2; i >= rows - bottom_rows && i >= 0; --i) offset[i] += offset[i + 1];

    p->rect = area;
    // Two rows of 27 give 2 * 29 + 2 = 60. The width adds the widest left group to the widest
    // right group, even if they stand in different rows.
    int height = (m.H + 2) * rows + 2, width = w.max_x + w.max_r;
    if (p->flags & PANEL_DOCK_TOP) p->rect.bottom = (short)(p->rect.top + height);
    if (p->flags & PANEL_DOCK_BOTTOM) p->rect.top = (short)(p->rect.bottom - height);
    if (p->flags & PANEL_DOCK_RIGHT) p->rect.left = (short)(p->rect.right - width);
    if (p->flags & PANEL_DOCK_LEFT) p->rect.right = (short)(p->rect.left + width);
    position_items(p, offset, bottom_rows, rows, vertical);
    move_controls(p);
    // Set but not cleared here, so a move survives further layouts until a redraw has dealt with
    // it.
    if (std::memcmp(&was, &p->rect, sizeof was) != 0) p->moved = true;
    for (int32_t i = 0; i < p->count && !p->moved; ++i) {
        const RCT now = (p->items[i].flags & PITEM_UNPLACED) ? RCT{} : p->items[i].rect;
        p->moved = std::memcmp(&now, &placed[(size_t)i], sizeof now) != 0;
    }
}

}  // namespace

// ---------------------------------------------------------------- drawing

namespace {

COLOR rgb_colour(int32_t rgb)
{
    return XVT_MAKE_COLOR((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// A sunken field; editable numbers in their edit colour.
void draw_field(WINDOW win, const PropPanelItem& it)
{
    // Labels and numbers pass their type as the frame kind; the other kinds
    // would include the kind that draws only where an update is due.
    const bool typed = it.type >= PANEL_LABEL && it.type <= PANEL_LONG;
    view_draw_frame(win, it.rect, typed ? it.type : 0, 1, 1, 0, 0);
    if (it.flags & PITEM_EDITABLE) {
        CBRUSH b{PAT_SOLID, calc_edit_color(it.edit_state)};
        xvt_dwin_set_cbrush(win, &b);
        xvt_dwin_set_std_cpen(win, STD_PEN_HOLLOW);
        RCT in{(short)(it.rect.top + 1), (short)(it.rect.left + 1), (short)(it.rect.bottom - 1),
               (short)(it.rect.right - 1)};
        xvt_dwin_draw_rect(win, &in);
    }
}

void draw_text(WINDOW win, const PropPanelItem& it, const char* text, COLOR colour)
{
    if (!text || !*text) return;
    xvt_dwin_set_font(win, (it.flags & PITEM_TALL) ? bold_font() : text_font());
    int tw = xvt_dwin_get_text_width(win, text, -1);
    int x;
    // In a field from 10 to 60 a text 20 wide starts at 12 when left, 25 when centred and 38 by
    // default, which is against the right side.
    if (it.flags & PITEM_TEXT_LEFT)
        x = it.rect.left + 2;
    else if (it.flags & PITEM_TEXT_CENTRE)
        x = it.rect.left + (it.rect.right - it.rect.left - tw) / 2;
    else
        x = it.rect.right - tw - 2;
    int y = it.baseline;
    if (it.type == PANEL_TEXT_BUTTON && (it.flags & PITEM_PRESSED)) ++x, ++y;
    xvt_dwin_set_fore_color(win, colour);
    // The text stays inside its field: what stood beside it would stay
    // there when a shorter value is drawn (digits of a longer one in front
    // of the new value).
    RCT outer{};
    // The caller's clipping, such as the panel area set by panel_redraw, still holds: the field is
    // cut to it, nothing is drawn if they do not meet, and it is put back at the end.
    const bool had = xvt_dwin_get_clip(win, &outer);
    RCT field = it.rect;
    if (!had || xvt_rect_intersect(&field, &it.rect, &outer)) {
        xvt_dwin_set_clip(win, &field);
        xvt_dwin_draw_text(win, x, y, text, -1);
        // A text button's access key is underlined where it first occurs.
        const char* key = it.type == PANEL_TEXT_BUTTON && it.access ? text : nullptr;
        while (key && *key && std::tolower((unsigned char)*key) != it.access) ++key;
        if (key && *key) {
            const int from = x + xvt_dwin_get_text_width(win, text, int(key - text));
            const int to = from + xvt_dwin_get_text_width(win, key, 1);
            CPEN pen{1, PAT_SOLID, P_SOLID, colour};
            xvt_dwin_set_cpen(win, &pen);
            xvt_dwin_draw_set_pos(win, PNT{(short)(y + 2), (short)from});
            xvt_dwin_draw_line(win, PNT{(short)(y + 2), (short)to});
        }
    }
    xvt_dwin_set_clip(win, had ? &outer : nullptr);
}

// The dotted frame of the item with the keyboard focus.
void draw_key_focus(WINDOW win, const PropPanelItem& it)
{
    if (!(it.flags & PITEM_KEY_FOCUS)) return;
    RCT r = it.rect;
    xvt_rect_inflate(&r, -3, -3);
    CPEN pen{1, PAT_SOLID, P_DOT, COLOR_BLACK};
    CBRUSH none{PAT_HOLLOW, COLOR_BLACK};
    xvt_dwin_set_cpen(win, &pen);
    xvt_dwin_set_cbrush(win, &none);
    xvt_dwin_draw_rect(win, &r);
}

// An icon resource of the panel images centred in the rectangle: false when
// the number has none.
bool draw_panel_icon(WINDOW win, const RCT& r, int number, bool disabled)
{
    // False sends draw_image on to the strip, for a number out of range as well as for a resource
    // that does not load.
    if (number < 0 || number >= PANEL_ICON_COUNT) return false;
    PICTURE pict = xvt_res_get_icon(PANEL_ICON_BASE + number);
    if (!pict) return false;
    int w = 0, h = 0;
    xvt_pict_get_size(pict, &w, &h);
    tool_draw_icon(win, &r, disabled, w, h, pict);
    return true;
}

void draw_picture(WINDOW win, const RCT& r, PICTURE pict)
{
    if (pict) xvt_dwin_draw_pict(win, pict, &r, nullptr);
}

void draw_image(WINDOW win, PropPanelItem& it)
{
    const bool disabled = it.flags & PITEM_DISABLED;
    // The picture before it (or the empty field of a hidden item) goes
    // first: pictures have transparent parts.
    view_draw_frame(win, it.rect, 0, 0, 0, 0, 0);
    if (it.flags & PITEM_BITMAP) {
        draw_picture(win, it.rect, it.value.picture);
    } else if (!draw_panel_icon(win, it.rect, it.value.i, disabled)) {
        bmp_strip_draw(g_strip, 0, it.value.i, win, &it.rect, 0, 0);
    }
    it.drawn_value.i = it.value.i;
}

void draw_button(WINDOW win, PropPanelItem& it)
{
    const bool pressed = it.flags & PITEM_PRESSED;
    const bool disabled = it.flags & PITEM_DISABLED;
    // A pressed toggle gets its own look unless PITEM_SHOWN_PRESSED asks for the plain pressed
    // one.
    const int style = (pressed && (it.flags & PITEM_TOGGLE) && !(it.flags & PITEM_SHOWN_PRESSED)) ? 2 : 1;
    // Set before drawing because the icon path returns early; without it value_changed would have
    // the button drawn again at each redraw.
    it.drawn_value.pressed = pressed ? 1 : 0;
    if (it.type == PANEL_ICON_BUTTON) {
        int n = it.value.i;
        PICTURE icon = !(it.flags & PITEM_BITMAP) && n >= 0 && n < PANEL_ICON_COUNT
                           ? xvt_res_get_icon(PANEL_ICON_BASE + n)
                           : nullptr;
        if (icon) {
            int w = 0, h = 0;
            xvt_pict_get_size(icon, &w, &h);
            tool_draw_button_face(win, pressed, disabled, &it.rect);
            tool_draw_icon(win, &it.rect, disabled, w, h, icon);
            draw_key_focus(win, it);
            return;
        }
        view_draw_frame(win, it.rect, it.type, pressed, 1, 0, (int16_t)style);
        RCT in = it.rect;
        xvt_rect_inflate(&in, -3, -3);
        // The picture follows the pressed face by one pixel, as draw_text does with a label.
        if (pressed) xvt_rect_offset(&in, 1, 1);
        if (it.flags & PITEM_BITMAP)
            draw_picture(win, in, it.value.picture);
        else
            bmp_strip_draw(g_strip, 0, n, win, &in, disabled ? GREY_ICON : COLOR_BLACK, 0);
        draw_key_focus(win, it);
        return;
    }
    view_draw_frame(win, it.rect, it.type, pressed, 1, 0, (int16_t)style);
    tool_draw_button_face(win, pressed, disabled, &it.rect);
    char text[128];
    panel_item_format(&it, text, sizeof text);
    draw_text(win, it, text, disabled ? GREY_TEXT : COLOR_BLACK);
    draw_key_focus(win, it);
}

// Two pixels stay free on each side for the frame. A swatch passes the whole inner width; a
// progress bar passes its share, so a field 104 wide at 50 % is filled for 100 * 50 / 100 = 50
// pixels.
void draw_fill_inside(WINDOW win, const RCT& r, int width, COLOR colour)
{
    RCT in{(short)(r.top + 2), (short)(r.left + 2), (short)(r.bottom - 2), (short)(r.left + 2 + width)};
    CBRUSH b{PAT_SOLID, colour};
    xvt_dwin_set_cbrush(win, &b);
    xvt_dwin_set_std_cpen(win, STD_PEN_HOLLOW);
    xvt_dwin_draw_rect(win, &in);
}

// Paints one item and records what was shown in the drawn fields, which the changed-items redraw
// compares with later. A type drawn without such a record would be repainted each time or go
// stale.
void draw_item(PropPanel* p, PropPanelItem& it)
{
    WINDOW win = p->window;
    ++panel_items_drawn;
    const bool disabled = it.flags & PITEM_DISABLED;
    const COLOR text_colour = disabled ? GREY_TEXT : COLOR_BLACK;
    char text[64];
    switch (it.type) {
    case PANEL_IMAGE:
        draw_image(win, it);
        break;
    case PANEL_LABEL:
    case PANEL_NUMBER:
    case PANEL_INTEGER:
    case PANEL_LONG:
        draw_field(win, it);
        if (!(it.flags & PITEM_NO_VALUE)) {
            panel_item_format(&it, text, sizeof text);
            draw_text(win, it, text, text_colour);
        }
        it.drawn_value = it.value;
        break;
    case PANEL_ICON_BUTTON:
    case PANEL_TEXT_BUTTON:
        draw_button(win, it);
        break;
    case PANEL_COMBO:
        draw_field(win, it);
        if (it.combo) {
            dlg_combo_redraw(it.combo);
            it.drawn_value.i = dlg_combo_get_sel(it.combo);
        }
        break;
    case PANEL_SWATCH:
        draw_field(win, it);
        // A hidden swatch (no colour for it) keeps its empty field; its
        // value means nothing and would show as black.
        if (!(it.flags & PITEM_HIDDEN))
            draw_fill_inside(win, it.rect, it.rect.right - it.rect.left - 4, rgb_colour(it.value.i));
        it.drawn_value.i = it.value.i;
        break;
    case PANEL_PROGRESS: {
        draw_field(win, it);
        // A hidden bar (no work under way) keeps its empty field: the share
        // of the last work, an aborted one too, would read as work going on.
        if (!(it.flags & PITEM_HIDDEN)) {
            int v = std::clamp(it.value.i, 0, 100);
            draw_fill_inside(win, it.rect, (it.rect.right - it.rect.left - 4) * v / 100, COLOR_DKGRAY);
            panel_item_format(&it, text, sizeof text);
            // A copy, so that the forced centring does not stay in the item's own flags.
            PropPanelItem centred = it;
            centred.flags = (centred.flags & ~PITEM_TEXT_LEFT) | PITEM_TEXT_CENTRE;
            draw_text(win, centred, text, COLOR_WHITE);
        }
        it.drawn_value.i = it.value.i;
        break;
    }
    case PANEL_TEXT_EDIT: {
        draw_field(win, it);
        // The edit draws itself, as on an update of its area.
        EVENT ev{};
        ev.type = E_UPDATE;
        ev.v.update.rct = it.rect;
        xvt_tx_process_event(win, &ev);
        break;
    }
    default:
        break;
    }
    it.drawn_flags = it.flags;
    it.drawn_type = it.type;
}

// Compares the part of the value that the type shows. Buttons go by their pressed state alone, so
// a new image number or label needs mark_for_redraw or a full redraw to appear. Combos and text
// edits report no change.
bool value_changed(const PropPanelItem& it)
{
    switch (it.type) {
    case PANEL_IMAGE:
    case PANEL_INTEGER:
    case PANEL_LONG:
    case PANEL_SWATCH:
    case PANEL_PROGRESS:
        return it.value.i != it.drawn_value.i;
    case PANEL_LABEL:
        return std::strncmp(it.value.text, it.drawn_value.text, sizeof it.value.text) != 0;
    case PANEL_NUMBER:
        return it.value.d != it.drawn_value.d;
    case PANEL_ICON_BUTTON:
    case PANEL_TEXT_BUTTON:
        return it.drawn_value.pressed != ((it.flags & PITEM_PRESSED) ? 1 : 0);
    default:
        return false;
    }
}

// draw_item handles these kinds even when hidden; for a swatch or a progress bar it then leaves
// out the contents.
bool keeps_field_when_hidden(int32_t type)
{
    return type == PANEL_SWATCH || type == PANEL_COMBO || type == PANEL_PROGRESS || type == 10 ||
           type == PANEL_TEXT_EDIT;
}

// An item as a full redraw shows it: a hidden one of the kinds that keep
// no field when hidden as an empty sunken field, any other drawn.
void draw_hidden_or_item(PropPanel* p, PropPanelItem& it)
{
    if (!(it.flags & PITEM_HIDDEN) || keeps_field_when_hidden(it.type)) {
        draw_item(p, it);
        return;
    }
    view_draw_frame(p->window, it.rect, it.type, 1, 1, 0, 0);
    ++panel_items_drawn;
    it.drawn_flags = it.flags;
    it.drawn_type = it.type;
}

}  // namespace

// Mode 0 only lays out, 1 paints everything, and other values paint just what has changed. Returns
// 1 when there is nothing to do because the panel is unknown or hidden, else 0. A layout should
// come first, since painting uses the places it stored.
int panel_redraw(PropPanel* panel, int mode)
{
    if (!panel_is_valid(panel)) return 1;
    if (mode == 0) {
        panel_layout(panel);
        return 0;
    }
    if (panel->flags & PANEL_HIDDEN) return 1;
    // After a move the old places hold remains of other items, so painting just the changed ones
    // would not do.
    if (panel->moved) mode = 1;
    panel->moved = false;
    WINDOW win = panel->window;
    SavedDrawing keep(win);
    RCT area = panel->rect;
    // Without overlap an empty clip is set, so that nothing is painted outside the part the caller
    // allowed.
    if (keep.clipped && !xvt_rect_intersect(&area, &panel->rect, &keep.clip)) area = RCT{0, 0, 0, 0};
    xvt_dwin_set_clip(win, &area);
    xvt_dwin_set_draw_mode(win, M_COPY);
    if (mode == 1) view_draw_frame(win, panel->rect, 0, 0, 1, 0, 0);
    // An item drawn again paints over the edge of the next one when that
    // overlaps it: the next one is drawn again too, as a full redraw
    // leaves it on top.
    bool drew_previous = false;
    for (int32_t i = 0; i < panel->count; ++i) {
        PropPanelItem& it = panel->items[i];
        if (it.flags & PITEM_UNPLACED) {
            drew_previous = false;
            continue;
        }
        const bool hidden = it.flags & PITEM_HIDDEN;
        if (mode == 1) {
            it.drawn_flags = 0;
            it.drawn_type = -1;
            draw_hidden_or_item(panel, it);
            continue;
        }
        // The effect runs on: if A is drawn again, an overlapping B follows, and then an
        // overlapping C. An unplaced item between them breaks the chain, as it paints nothing.
        const bool overlapped = drew_previous && (it.flags & PITEM_OVERLAP);
        // The type must match as well, so an item whose type changed while hidden gets its field
        // painted anew.
        const bool was_hidden = (it.drawn_flags & PITEM_HIDDEN) && it.drawn_type == it.type;
        if (hidden) {
            // An item hidden since its last drawing shows its empty field
            // now; what it showed before must not stay.
            drew_previous = !was_hidden || overlapped;
            if (drew_previous) draw_hidden_or_item(panel, it);
            it.drawn_flags = it.flags;
            it.drawn_type = it.type;
            continue;
        }
        // The exclusive or catches both directions: the item that gained the dotted frame and the
        // one that lost it.
        const bool focus_moved = (it.flags ^ it.drawn_flags) & PITEM_KEY_FOCUS;
        drew_previous = was_hidden || overlapped || focus_moved || value_changed(it);
        if (drew_previous) draw_item(panel, it);
    }
    return 0;
}
