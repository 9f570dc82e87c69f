// Owner-drawn drop-down lists: the list of controls, their entries, the
// drawing of one entry and the selection hand-over.
#include "core/dlgcombo.h"

#include "core/dlink.h"

#include "platform/os/charset.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

OwnerDrawList* g_first = nullptr;
OwnerDrawList* g_last = nullptr;
// The shared font: its character height, 0 while no control exists.
int g_font_height = 0;
// Control numbers of created combos, counted for the program's life.
int32_t g_next_control_id = 0;

// The system's colours of list entries.
constexpr uint32_t kWindow = 0xFFFFFF;
constexpr uint32_t kWindowText = 0x000000;
constexpr uint32_t kHighlight = 0x3399FF;
constexpr uint32_t kHighlightText = 0xFFFFFF;
constexpr uint32_t kGreyText = 0x6D6D6D;
// Shorter than the 40-byte text field, so in a zeroed entry the cut text still ends in a null
// byte.
constexpr int kMaxListText = 35;
// The field's frame and margins around its entry, in pixels.
constexpr int kFieldFrame = 6;
constexpr const char* kFontFace = "DejaVu Sans";

int screen_width()
{
    return (int)xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_WIDTH);
}

void set_rgb(cairo_t* cr, uint32_t rgb)
{
    cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
}

void apply_font(cairo_t* cr)
{
    // "MS Sans Serif" of normal weight; its stand-in on Linux.
    cairo_select_font_face(cr, kFontFace, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    // With no control alive the shared height is 0, and the size is worked out from the screen
    // width instead.
    cairo_set_font_size(cr, g_font_height > 0 ? g_font_height : dlg_combo_font_height(screen_width()));
}

// The text height of the shared font in pixels.
int text_height()
{
    // A one-pixel surface is enough, since only the font's metrics are asked for and nothing is
    // drawn.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
    cairo_t* cr = cairo_create(s);
    apply_font(cr);
    cairo_font_extents_t fe;
    cairo_font_extents(cr, &fe);
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    return std::max(1, (int)std::ceil(fe.ascent + fe.descent));
}

void link(OwnerDrawList* c)
{
    dlink_insert_before(g_first, g_last, c, nullptr);
}

void unlink(OwnerDrawList* c)
{
    dlink_remove(g_first, g_last, c);
    c->prev = c->next = nullptr;
}

// Compares addresses without reading through c, so it can be asked about a control that has
// already been freed.
bool is_live(const OwnerDrawList* c)
{
    for (const OwnerDrawList* p = g_first; p; p = p->next)
        if (p == c) return true;
    return false;
}

void free_items(OwnerDrawList* c)
{
    // An array passed with ODL_CALLER_ITEMS is only forgotten here; freeing it stays with the
    // caller.
    if (c->items_owned) std::free(c->items);
    c->items = nullptr;
    c->items_owned = false;
    c->count = 0;
}

bool draw_proc(WINDOW, cairo_t* cr, int index, const RCT* rct, unsigned state, void* data)
{
    const OwnerDrawList* c = static_cast<const OwnerDrawList*>(data);
    // The toolkit hands back the raw pointer given at creation, so the list is searched before any
    // field of it is read.
    return is_live(c) && dlg_combo_draw_item(c, cr, index, *rct, state & XVT_ODS_SELECTED, state & XVT_ODS_FOCUS);
}

// Gives the toolkit control its entries' texts; false at the first it
// refuses.
bool add_entries(OwnerDrawList* c)
{
    xvt_list_clear(c->hwnd);
    for (int32_t i = 0; i < c->count; ++i) {
        const OwnerDrawItem& e = c->items[i];
        // An entry's text may fill all 40 bytes without a null byte; the extra byte here ends it.
        char text[sizeof e.text + 1];
        std::memcpy(text, e.text, sizeof e.text);
        text[sizeof e.text] = 0;
        if (!xvt_list_add(c->hwnd, -1, text)) return false;
    }
    return true;
}

void fill_rect(cairo_t* cr, double left, double top, double right, double bottom, uint32_t rgb)
{
    set_rgb(cr, rgb);
    cairo_rectangle(cr, left, top, right - left, bottom - top);
    cairo_fill(cr);
}

void draw_swatch(const OwnerDrawList* c, cairo_t* cr, const OwnerDrawItem& e, const RCT& r, int b)
{
    const int h = c->item_height, d = h - 4;
    // With an item height of 16, d is 12: the swatch is 14 pixels wide, or 26 when wide, and 12
    // high, ending 2 pixels above the entry's bottom.
    const int left = r.left + b, right = left + ((c->flags & ODL_WIDE_SWATCH) ? 2 * d : d) + 2;
    const int top = r.bottom - 2 - d, bottom = r.bottom - 2;
    fill_rect(cr, left, top, right, bottom, uint32_t(e.color) & 0xFFFFFF);
    set_rgb(cr, 0);
    cairo_set_line_width(cr, 1);
    cairo_rectangle(cr, left + 0.5, top + 0.5, right - left - 1, bottom - top - 1);
    cairo_stroke(cr);
    // Painted after the frame and inset by one pixel, so the black outline stays. With d = 12 it
    // covers left + 1 to left + 14, the middle of the 26 pixels.
    if ((c->flags & ODL_WIDE_SWATCH) && (c->flags & ODL_TWO_COLOURS))
        fill_rect(cr, left + 1, top + 1, left + d + 2, bottom - 1, uint32_t(c->second_color) & 0xFFFFFF);
}

void draw_check(const OwnerDrawList* c, cairo_t* cr, const OwnerDrawItem& e, const RCT& r)
{
    // All sizes follow from the item height: 18 gives m = 3, so the tick runs from (x, y) down to
    // (x + 3, y + 3) and up to (x + 6, y - 6).
    const int h = c->item_height, y = r.bottom - h / 2, m = h / 6, x = r.left + 2;
    set_rgb(cr, 0);
    if (((e.flags >> 8) & 0xFF) == '*') {
        cairo_arc(cr, x + m, y, m, 0, 2 * M_PI);
        cairo_fill(cr);
        return;
    }
    const int width = screen_width() <= 640 ? 1 : 2;
    // Pixel centres for an odd width, pixel edges for an even one.
    const double o = width % 2 ? 0.5 : 0;
    cairo_set_line_width(cr, width);
    cairo_move_to(cr, x + o, y + o);
    cairo_line_to(cr, x + m + o, y + m + o);
    cairo_line_to(cr, x + 2 * m + o, y - 2 * m + o);
    cairo_stroke(cr);
}

}  // namespace

int dlg_combo_font_height(int width)
{
    return width < 800 ? 8 : width < 1024 ? 10 : 14;
}

OwnerDrawList* dlg_combo_create(WINDOW owner, int x, int y, int width, int height, XVT_FNTID, int32_t flags)
{
    // The braces zero every field, so callback, entries and toolkit control start out null.
    OwnerDrawList* c = new (std::nothrow) OwnerDrawList{};
    if (!c) return nullptr;
    c->flags = flags;
    c->owner = owner;
    // Must come before link, which makes the list non-empty, and before text_height, which
    // measures with this size. Later controls keep the first one's height.
    if (!g_first) g_font_height = dlg_combo_font_height(screen_width());
    link(c);
    c->item_height = text_height();
    if (flags & ODL_DIALOG_LIST) {
        c->hwnd = xvt_win_get_ctl(owner, x);
        RCT cr{};
        if (c->hwnd && xvt_vobj_get_client_rect(c->hwnd, &cr)) c->item_width = cr.right - cr.left;
    } else {
        if (x < 0) x = 500;
        if (y < 0) y = 200;
        if (width < 0) width = 100;
        if (height < 0) height = 200;
        // Counted even if the toolkit control is then not made, so a number is not given out
        // twice.
        c->control_id = ++g_next_control_id;
        c->item_width = width;
        // The closed list is its field, one entry high; height is what the
        // open list may take.
        c->rect = RCT{(short)y, (short)x, (short)(y + c->item_height + kFieldFrame), (short)(x + width)};
        // With an invalid owner hwnd stays null; the record still takes entries, and the functions
        // that need the toolkit control check for it.
        if (xvt_vobj_is_valid(owner))
            c->hwnd = xvt_ctl_create(WC_LISTBUTTON, &c->rect, "Combo", owner, CTL_FLAG_OWNER_DRAW, 0, c->control_id);
    }
    if (c->hwnd) xvt_list_set_draw_proc(c->hwnd, draw_proc, c, c->item_height);
    return c;
}

int dlg_combo_destroy(OwnerDrawList* c)
{
    // The list search makes a second destroy of the same pointer harmless, as long as no new
    // control has taken its address.
    if (!c || !is_live(c)) return 0;
    // Taken out of the list first, so that a draw request arriving during the teardown fails the
    // is_live test in draw_proc.
    unlink(c);
    if (c->hwnd && xvt_vobj_is_valid(c->hwnd)) {
        // A dialog's list belongs to the dialog: it only loses the draw callback, while a created
        // combo's window is destroyed.
        if (c->flags & ODL_DIALOG_LIST)
            xvt_list_set_draw_proc(c->hwnd, nullptr, nullptr, 0);
        else
            xvt_vobj_destroy(c->hwnd);
    }
    free_items(c);
    delete c;
    if (!g_first) g_font_height = 0;
    return 0;
}

int dlg_combo_set_items(OwnerDrawList* c, const OwnerDrawItem* items, int count)
{
    if (!c) return -1;
    // Frees the old copy before the new entries are read, so items must not point into the
    // control's own array.
    dlg_combo_clear(c);
    count = items ? std::max(0, count) : 0;
    if (count > 0 && (c->flags & ODL_CALLER_ITEMS)) {
        // items_owned stays false from the clear above, which keeps free_items away from the
        // caller's array.
        c->items = const_cast<OwnerDrawItem*>(items);
    } else if (count > 0) {
        c->items = static_cast<OwnerDrawItem*>(std::malloc(sizeof(OwnerDrawItem) * size_t(count)));
        if (!c->items) return -1;
        std::memcpy(c->items, items, sizeof(OwnerDrawItem) * size_t(count));
        c->items_owned = true;
    }
    c->count = count;
    if (!c->hwnd) return 0;
    return add_entries(c) ? 0 : -1;
}

int dlg_combo_set_list(OwnerDrawList* c, const char* text, char separator)
{
    if (!c || !text) return 0;
    int n = 0;
    // The number of separators plus one is the most entries the text can give: "a;b;c" has two and
    // needs three slots.
    for (const char* p = text; *p; ++p) n += *p == separator;
    OwnerDrawItem* items = static_cast<OwnerDrawItem*>(std::calloc(size_t(n) + 1, sizeof(OwnerDrawItem)));
    if (!items) return -1;
    int count = 0;
    for (const char* p = text; *p;) {
        const char* end = std::strchr(p, separator);
        if (!end) end = p + std::strlen(p);
        // An empty first text is kept as an entry, so ";a" gives "" and "a", while "a;;b" ends
        // after "a". A trailing separator adds nothing.
        if (end == p && count > 0) break;  // two separators in a row
        const size_t len = std::min<size_t>(size_t(end - p), kMaxListText);
        std::memcpy(items[count++].text, p, len);
        if (!*end) break;
        p = end + 1;
    }
    // The old entries go only once the new array is complete, so running out of memory above
    // leaves the control as it was.
    dlg_combo_clear(c);
    c->items = items;
    c->items_owned = true;
    c->count = count;
    if (c->hwnd && !add_entries(c)) return -1;
    return 0;
}

void dlg_combo_clear(OwnerDrawList* c)
{
    if (!c) return;
    if (c->hwnd) xvt_list_clear(c->hwnd);
    free_items(c);
}

int dlg_combo_get_sel(OwnerDrawList* c)
{
    return c && c->hwnd ? xvt_list_get_sel_index(c->hwnd) : -1;
}

void dlg_combo_set_sel(OwnerDrawList* c, int index)
{
    if (!c || !c->hwnd) return;
    // The bound is the toolkit's own count, which is lower than c->count when it refused an entry.
    if (index < 0 || index >= xvt_list_count_all(c->hwnd))
        xvt_list_clear_sel(c->hwnd);
    else
        xvt_list_set_sel(c->hwnd, index, true);
}

int dlg_combo_hook(WINDOW, EVENT* ep)
{
    if (!ep || ep->type != E_CONTROL || !ep->v.ctl.ci.win) return 0;
    for (OwnerDrawList* c = g_first; c; c = c->next) {
        if (c->hwnd != ep->v.ctl.ci.win) continue;
        // Without a callback the event counts as not handled, and the caller can deal with it.
        if (!c->on_select) return 0;
        c->on_select(c, 1, dlg_combo_get_sel(c));
        return 1;
    }
    return 0;
}

int dlg_combo_mouse_down(WINDOW win, EVENT* ep)
{
    if (!ep || ep->type != E_MOUSE_DOWN) return 0;
    for (OwnerDrawList* c = g_first; c; c = c->next) {
        // Lists of a dialog are passed over: creation fills rect only for created combos, and the
        // hit test below depends on it.
        if (c->owner != win || !c->hwnd || (c->flags & ODL_DIALOG_LIST) || !xvt_vobj_is_visible(c->hwnd)) continue;
        if (!xvt_rect_has_point(&c->rect, ep->v.mouse.where)) continue;
        xvt_scr_set_focus_vobj(c->hwnd);
        xvt_list_drop_down(c->hwnd, true);
        break;
    }
    // Stays 0 even after a list was opened, so the caller cannot tell from it that the click was
    // used.
    return 0;
}

void dlg_combo_redraw(OwnerDrawList* c)
{
    if (c && c->hwnd) xvt_list_redraw(c->hwnd);
}

void dlg_combo_show(OwnerDrawList* c, int hide)
{
    if (c && c->hwnd) xvt_vobj_set_visible(c->hwnd, hide == 0);
}

void dlg_combo_enable(OwnerDrawList* c, int enable)
{
    if (c && c->hwnd) xvt_vobj_set_enabled(c->hwnd, enable != 0);
}

void dlg_combo_move(OwnerDrawList* c, long top_left, long bottom_right)
{
    if (!c) return;
    // 0x00640028 unpacks to left 100 and top 40; the casts to short also bring back negative
    // coordinates.
    const short left = (short)(top_left >> 16), top = (short)top_left;
    const short right = (short)(bottom_right >> 16), bottom = (short)bottom_right;
    c->rect = RCT{top, left, bottom, right};
    RCT r{};
    if (!c->hwnd || !xvt_vobj_get_outer_rect(c->hwnd, &r)) return;
    // The window keeps its present size, while rect, which the mouse test uses, takes both given
    // points even if their size differs.
    const RCT moved{top, left, (short)(top + r.bottom - r.top), (short)(left + r.right - r.left)};
    xvt_vobj_move(c->hwnd, &moved);
}

bool dlg_combo_draw_item(const OwnerDrawList* c, cairo_t* cr, int index, const RCT& r, bool selected, bool focused)
{
    if (!c || !cr || index < 0 || index >= c->count || !c->items) return false;
    const OwnerDrawItem& e = c->items[index];
    const int h = c->item_height;
    cairo_save(cr);
    // Smoothing is off for fills and lines to keep their edges sharp, and is turned on again
    // before the text.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    fill_rect(cr, r.left, r.top, r.right, r.bottom, selected ? kHighlight : kWindow);
    const int b = (c->flags & ODL_CHECK) ? 8 : 2;
    if ((c->flags & ODL_SWATCH) && (e.flags & ODI_SWATCH)) draw_swatch(c, cr, e, r, b);
    if ((c->flags & ODL_CHECK) && (e.flags & ODI_CHECK)) draw_check(c, cr, e, r);
    if ((e.flags & ODI_SEPARATOR) && !focused) {
        set_rgb(cr, 0);
        cairo_set_line_width(cr, 1);
        cairo_move_to(cr, r.left + 2, r.bottom - 0.5);
        cairo_line_to(cr, r.right, r.bottom - 0.5);
        cairo_stroke(cr);
    }
    int x = r.left + b;
    // The indent follows the control's flags and not the entry's, so texts line up even where an
    // entry has no swatch. With height 16 and b = 2 the text starts at 20, or at 34 with both
    // swatch flags, past swatches ending at 16 and 28.
    if (c->flags & ODL_SWATCH) x += h + 2;
    if (c->flags & ODL_WIDE_SWATCH) x += h - 2;
    // Grey text wins over the selection colour, so a selected entry is then grey on the highlight.
    const uint32_t ink = (c->flags & ODL_GREY_TEXT) ? kGreyText : selected ? kHighlightText : kWindowText;
    set_rgb(cr, ink);
    apply_font(cr);
    cairo_font_extents_t fe;
    cairo_font_extents(cr, &fe);
    const std::string text = cp1252_to_utf8(std::string_view(e.text, strnlen(e.text, sizeof e.text)));
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    // Cairo places text by its baseline, hence the ascent added to the top of the text line.
    cairo_move_to(cr, x, r.bottom - h - 1 + fe.ascent);
    cairo_show_text(cr, text.c_str());
    cairo_restore(cr);
    return true;
}
