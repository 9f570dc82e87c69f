// The plot window's two panels: the tool bar of switches, sizes and file
// choices along the top, and the side panel of lists, job position, size,
// scale, copies, pages, the progress bar and the start and stop buttons
// along the right edge. Which items a plotter or print mode hides, how the
// values are shown, and what every change does to the plot settings and
// the job.
#include "core/bus.h"
#include "core/dlg.h"
#include "core/dlgcombo.h"
#include "core/msgcodes.h"
#include "plot/driver.h"
#include "plot/plot.h"
#include "plot/plotdef.h"
#include "plot/plotopts.h"
#include "plot/plotprev.h"
#include "plot/plottool.h"
#include "ui/plotwin/plotwin.h"
#include "ui/plotwin/preview.h"
#include "plot/segments.h"
#include "plot/sendfile.h"
#include "plot/tooltab.h"
#include "render/prnrec.h"
#include "document/doccontext.h"
#include "ui/panel.h"
#include "document/view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// String resources of the panels.
enum : int {
    STR_SELECTED_OBJECTS = 3001,
    // The speed and acceleration texts are read as first number plus list position, so the four of
    // each list must stay consecutive and in list order.
    STR_SPEED_FIRST = 3002,  // 3002 .. 3005
    STR_ACCEL_FIRST = 3006,  // 3006 .. 3009
    STR_NO_MEASURE = 3010,
    STR_MEASURE_LEVEL = 3011,
    STR_STANDARD = 3012,
    STR_HIGH_QUALITY = 3016,
    STR_LOW_QUALITY = 3017,
    STR_QUALITY_LEVEL = 3018,
    STR_PLOT = 3019,
    STR_PRINT = 3020,
    STR_CLOSE = 3022,
    STR_INTERRUPT = 3023,
    STR_SPOOLER_NO_ORIGIN = 2175,
    STR_JOB_STOPPED_AT = 2997,
    STR_JOB_STOPPED = 2998,
    STR_JOB_STOPPED_SENT = 2999,
    STR_SPOOLER_NO_PORT = 2176,
};

// One item as it is made.
struct ItemDef {
    // Handlers find an item by this id and not by its array index, because the two differ in a
    // tool bar that leaves items out.
    int32_t id;
    int32_t type;
    int32_t text;   // string resource shown as the tooltip (or the button text)
    int32_t image;  // icon of the panel's strip
    int32_t width;  // characters for fields, pixels for buttons, lists and bars
    uint32_t flags;
};

constexpr uint32_t kToggle = PITEM_TOGGLE;
constexpr uint32_t kRow = PITEM_NEW_ROW;

// The tool bar in the order of its items; 30 to 32 only on wide screens.
constexpr ItemDef kToolbarItems[] = {
    {PTB_MEDIA_LABEL, PANEL_IMAGE, 0, 50, 0, 0},
    {PTB_MEDIA_WIDTH, PANEL_NUMBER, 0, 0, 8, 0},
    {PTB_MEDIA_LENGTH, PANEL_NUMBER, 0, 0, 8, 0},
    {PTB_JOB_LABEL, PANEL_IMAGE, 0, 51, 0, 0},
    {PTB_MIRROR_HEIGHT, PANEL_NUMBER, 0, 0, 8, 0},
    {PTB_MIRROR_WIDTH, PANEL_NUMBER, 0, 0, 8, 0},
    {PTB_TOTAL_LABEL, PANEL_IMAGE, 0, 82, 0, 0},
    {PTB_TOTAL_Y, PANEL_NUMBER, 0, 0, 8, 0},
    {PTB_TOTAL_X, PANEL_NUMBER, 0, 0, 8, 0},
    {PTB_SEG_LABEL, PANEL_IMAGE, 0, 52, 0, 0},
    {PTB_SEGS_X, PANEL_INTEGER, 0, 0, 4, 0},
    {PTB_SEGS_Y, PANEL_INTEGER, 0, 0, 4, 0},
    {PTB_INITFILE, PANEL_ICON_BUTTON, 5515, 53, 0, kToggle | kRow},
    {PTB_INITFILE_NAME, PANEL_LABEL, 0, 0, 10, PITEM_TEXT_LEFT},
    {PTB_MIRROR, PANEL_ICON_BUTTON, 5516, 38, 0, kToggle},
    {PTB_ROTATE, PANEL_ICON_BUTTON, 5517, 37, 0, kToggle},
    {PTB_FILL, PANEL_ICON_BUTTON, 5518, 39, 0, kToggle},
    {PTB_BORDER, PANEL_ICON_BUTTON, 5519, 40, 0, kToggle},
    {PTB_REG_MARKS, PANEL_ICON_BUTTON, 5541, 80, 0, kToggle},
    {PTB_CUT_MARKS, PANEL_ICON_BUTTON, 5544, 83, 0, kToggle},
    {PTB_TO_ORIGIN, PANEL_ICON_BUTTON, 5520, 63, 0, kToggle},
    {PTB_NO_SEGMENTATION, PANEL_ICON_BUTTON, 5521, 64, 0, kToggle},
    {PTB_SPOOL, PANEL_ICON_BUTTON, 5522, 41, 0, kToggle},
    {PTB_SHOW_OBJECTS, PANEL_ICON_BUTTON, 5523, 65, 0, kToggle},
    {PTB_DIMENSIONS, PANEL_ICON_BUTTON, 5557, 95, 0, kToggle},
    {PTB_MAX_COPIES, PANEL_ICON_BUTTON, 5524, 44, 0, kRow},
    {PTB_RESET_SEGMENTS, PANEL_ICON_BUTTON, 5525, 45, 0, 0},
    {PTB_TEST_CUT, PANEL_ICON_BUTTON, 5526, 54, 0, 0},
    {PTB_SEGMENT_LINE, PANEL_ICON_BUTTON, 5527, 49, 0, kToggle},
    {PTB_AUTO_FEED, PANEL_ICON_BUTTON, 5528, 46, 0, kToggle},
    {PTB_FEED_AT_END, PANEL_ICON_BUTTON, 5529, 48, 0, kToggle},
    {PTB_CUT_OFF, PANEL_ICON_BUTTON, 5530, 47, 0, kToggle},
    {PTB_LEGEND, PANEL_ICON_BUTTON, 5531, 42, 0, kToggle},
    {PTB_LEGEND_NAME, PANEL_LABEL, 0, 0, 10, PITEM_TEXT_LEFT},
};

// The lists are wide enough for their longest German entries
// ("mittlere Geschwindigkeit", "Standard-Beschleunigung").
constexpr int kListWidth = 230, kListHeight = 150, kBigButton = 150;

// The side panel, items 0 to 26 in order.
constexpr ItemDef kSideItems[] = {
    {PSP_PROGRESS, PANEL_PROGRESS, 0, 0, kListWidth, kRow | PITEM_HIDDEN},
    {PSP_FILTER, PANEL_COMBO, 0, 0, kListWidth, kRow},
    {PSP_TOOL, PANEL_COMBO, 0, 0, kListWidth, kRow},
    {PSP_SPEED, PANEL_COMBO, 0, 0, kListWidth, kRow},
    {PSP_ACCEL, PANEL_COMBO, 0, 0, kListWidth, kRow},
    {PSP_MODULE_LIST, PANEL_COMBO, 0, 0, kListWidth, kRow | PITEM_COLLAPSED},
    {PSP_QUALITY, PANEL_COMBO, 0, 0, kListWidth, kRow},
    {PSP_MEASURE, PANEL_COMBO, 0, 0, kListWidth, kRow},
    {PSP_JOB_NOTE, PANEL_LABEL, 0, 0, PANEL_TEXT_MAX, kRow | PITEM_HIDDEN | PITEM_TEXT_LEFT},
    {PSP_GO_ORIGIN, PANEL_ICON_BUTTON, 5532, 43, 0, kRow},
    {PSP_RESET_ORIGIN, PANEL_ICON_BUTTON, 5533, 7, 0, 0},
    {PSP_POS_X, PANEL_TEXT_EDIT, 0, 0, 8, 0},
    {PSP_POS_Y, PANEL_TEXT_EDIT, 0, 0, 8, 0},
    {PSP_RESET_SIZE, PANEL_ICON_BUTTON, 5534, 8, 0, kRow},
    {PSP_HEIGHT, PANEL_TEXT_EDIT, 0, 0, 8, 0},
    {PSP_WIDTH, PANEL_TEXT_EDIT, 0, 0, 8, 0},
    {PSP_RESET_SCALE, PANEL_ICON_BUTTON, 5548, 85, 0, kRow},
    {PSP_SCALE, PANEL_TEXT_EDIT, 0, 0, 8, 0},
    {PSP_SPARE_EDIT, PANEL_TEXT_EDIT, 0, 0, 8, PITEM_HIDDEN},
    {PSP_RESET_COPIES, PANEL_ICON_BUTTON, 5535, 55, 0, kRow},
    {PSP_COPIES_X, PANEL_TEXT_EDIT, 0, 0, 8, 0},
    {PSP_COPIES_Y, PANEL_TEXT_EDIT, 0, 0, 8, 0},
    {PSP_RESET_PAGES, PANEL_ICON_BUTTON, 5547, 84, 0, kRow},
    {PSP_PAGES, PANEL_TEXT_EDIT, 0, 0, 8, 0},
    {PSP_SPARE_EDIT2, PANEL_TEXT_EDIT, 0, 0, 8, PITEM_HIDDEN},
    {PSP_START, PANEL_TEXT_BUTTON, 3019, 0, kBigButton, kRow | PITEM_TALL | PITEM_TEXT_CENTRE},
    {PSP_STOP, PANEL_TEXT_BUTTON, 0, 0, kBigButton, kRow | PITEM_TALL | PITEM_TEXT_CENTRE},
};
// plotwin_build_panels reads this table up to PSP_COUNT, and items appended by modules start at
// that index, so a missing row would be read past the end.
static_assert(sizeof kSideItems / sizeof kSideItems[0] == PSP_COUNT);

bool is_list(int32_t item)
{
    // Relies on the ids from PSP_FILTER to PSP_MEASURE being consecutive and belonging to lists; a
    // new item of another type must not be put between them.
    return item >= PSP_FILTER && item <= PSP_MEASURE;
}

PropPanel* toolbar()
{
    return plotwin_state().toolbar;
}

PropPanel* side()
{
    return plotwin_state().sidepanel;
}

DocContext* copy_of()
{
    return plot_job().window.plot_copy;
}

double unit_factor()
{
    // Job lengths are multiplied by this to be shown and typed ones divided by it: with a factor
    // of 0.1 a length of 250 shows as 25, and a typed 25 is stored as 250. Without a plot copy
    // unit 0 is used.
    const DocContext* c = copy_of();
    return view_unit_factor(c ? c->unit : 0);
}

bool printing()
{
    return plot_job().print_mode != 0;
}

// The print driver's option flag n (0 to 4: rotate, automatic feed, feed
// at job end, cut off, tool list); 0 outside print mode.
bool print_option(int n)
{
    // Without a driver record the options count as not offered, and so does a number outside 0 to
    // 4.
    if (!prn_job().record) return false;
    const int16_t offers[] = {prn_job().record->offer_rotate, prn_job().record->offer_auto_feed,
                              prn_job().record->offer_feed_at_end, prn_job().record->offer_cut_off,
                              prn_job().record->offer_tool_list};
    return n >= 0 && n < 5 && offers[n] != 0;
}

void make_item(PropPanel* p, PropPanelItem& it, const ItemDef& d)
{
    it = PropPanelItem{};
    it.id = d.id;
    it.tooltip = d.text;
    // The same mark that is set wherever an item's type or caption changes later.
    it.drawn_type = -1;
    switch (d.type) {
    case PANEL_COMBO:
        panel_make_edit_item(p, &it, d.width, kListHeight, d.flags, 0);
        // Written again after the helper has filled the item. The early return leaves the type,
        // width and flags to the helper, which was given them.
        it.id = d.id;
        // No entry is chosen yet; the lists are filled in plotwin_init_panels.
        it.value.i = -1;
        return;
    case PANEL_TEXT_EDIT:
        panel_make_text_item(p, &it, d.width, d.flags);
        it.id = d.id;
        return;
    case PANEL_TEXT_BUTTON:
        // For a button the text resource is its caption, so the number must not stay behind as a
        // tooltip. The stop button has no text here and is named by plotwin_label_buttons.
        it.tooltip = 0;
        if (d.text) std::snprintf(it.value.text, sizeof it.value.text, "%s", sys_load_text(d.text).c_str());
        break;
    case PANEL_IMAGE:
    case PANEL_ICON_BUTTON:
        it.value.i = d.image;
        break;
    default:
        break;
    }
    it.type = d.type;
    it.width = d.width;
    it.flags = d.flags;
}

// The panel messages: the panel building with the plot copy, the refresh
// without a context.
void broadcast_panel(uint32_t code, PropPanel* panel, DocContext* context)
{
    MsgWindowRec rec{MSGREC_WINDOW, int32_t(sizeof(MsgWindowRec)), context, 0, panel, 0, 0, 0, 0};
    bus_broadcast(code, &rec, 0);
}

void set_flag(PropPanel* p, int32_t id, uint32_t flag, bool on)
{
    // The item's other flags are read first and written back unchanged.
    const uint32_t f = panel_get_item_flags(p, id);
    panel_set_item_flags(p, id, on ? f | flag : f & ~flag);
}

void set_bit(uint32_t& word, uint32_t bit, bool on)
{
    word = on ? word | bit : word & ~bit;
}

void set_option(int32_t bit, bool on)
{
    // The argument may hold several bits: switching off the automatic feed clears two options in
    // one call.
    plot_job().settings.options = on ? plot_job().settings.options | bit : plot_job().settings.options & ~bit;
}

// A text resource with its "%d" replaced by the number.
std::string with_level(int id, int level)
{
    std::string t = sys_load_text(id);
    const size_t at = t.find("%d");
    if (at == std::string::npos) return t;
    // Only the first "%d" is replaced, and other percent signs are copied as they are: "x%dy" with
    // 7 gives "x7y".
    return t.substr(0, at) + std::to_string(level) + t.substr(at + 2);
}

void choose_entry(int32_t item, int selection)
{
    const int32_t index = panel_find_item(side(), item);
    if (index < 0) return;
    PropPanelItem& it = side()->items[index];
    // The item's value and its list control are set together; -1 stands for no choice.
    it.value.i = selection;
    if (it.combo) dlg_combo_set_sel(it.combo, selection);
}

// Gives a list its entries (drawn: with swatches and marks) and chooses
// one.
void fill_list(int32_t item, const std::vector<OwnerDrawItem>& entries, int selection)
{
    const int32_t index = panel_find_item(side(), item);
    if (index < 0) return;
    PropPanelItem& it = side()->items[index];
    // The entries go in before the selection, which is a position in the new list.
    if (it.combo) dlg_combo_set_items(it.combo, entries.data(), int(entries.size()));
    choose_entry(item, selection);
}

OwnerDrawItem entry(const std::string& text)
{
    OwnerDrawItem o{};
    // A text longer than the entry's field is cut off, still with its terminator.
    std::snprintf(o.text, sizeof o.text, "%s", text.c_str());
    return o;
}

std::vector<OwnerDrawItem> entries_of(const ToolListItem* items, int count)
{
    std::vector<OwnerDrawItem> out;
    // A null array gives an empty list, whatever the count says.
    for (int i = 0; items && i < count; ++i) {
        OwnerDrawItem o{};
        o.flags = items[i].flags;
        o.color = items[i].colour;
        // Copies the full size of the target field, so the text of a ToolListItem must be at least
        // as large. The terminator is then set by hand because a full source may have none.
        std::memcpy(o.text, items[i].text, sizeof o.text);
        o.text[sizeof o.text - 1] = 0;
        out.push_back(o);
    }
    return out;
}

void fill_filter_list()
{
    tool_list_build(0);
    const PlotWindow& w = plot_job().window;
    const int n = w.filter_entries ? w.total_entries : 0;
    // The list was just rebuilt and may be shorter than before; a position past its end falls back
    // to entry 0.
    if (w.filter >= n) plot_job().window.filter = 0;
    fill_list(PSP_FILTER, entries_of(w.filter_entries, n), plot_job().window.filter);
}

void fill_tool_list()
{
    tool_names_build();
    const PlotWindow& w = plot_job().window;
    const int n = w.tool_entries ? w.tool_entry_count : 0;
    // A tool outside the list shows as no choice, while the stored number is kept: with 8 entries,
    // tool 8 gives -1.
    fill_list(PSP_TOOL, entries_of(w.tool_entries, n), w.tool >= 0 && w.tool < n ? w.tool : -1);
}

std::vector<OwnerDrawItem> fixed_entries(int first, int count)
{
    std::vector<OwnerDrawItem> out;
    for (int i = 0; i < count; ++i) out.push_back(entry(sys_load_text(first + i)));
    return out;
}

std::vector<OwnerDrawItem> quality_entries()
{
    std::vector<OwnerDrawItem> out{entry(sys_load_text(STR_HIGH_QUALITY))};
    // The position in this list is 9 minus the level: the high entry at 0 is level 9, positions 1
    // to 7 are levels 8 to 2, and the low entry at 8 is level 1.
    for (int level = 8; level >= 2; --level) out.push_back(entry(with_level(STR_QUALITY_LEVEL, level)));
    out.push_back(entry(sys_load_text(STR_LOW_QUALITY)));
    return out;
}

std::vector<OwnerDrawItem> measure_entries()
{
    std::vector<OwnerDrawItem> out{entry(sys_load_text(STR_NO_MEASURE))};
    // Here the position is the level itself, with 0 for no measuring.
    for (int level = 1; level <= 4; ++level) out.push_back(entry(with_level(STR_MEASURE_LEVEL, level)));
    return out;
}

int clamp_quality(int q)
{
    return std::clamp(q, 1, 9);
}

// A number of the side panel: into its edit field, or while a drag shows
// it as a plain number into that.
void set_number(PropPanel* p, int32_t id, double v)
{
    const int32_t index = panel_find_item(p, id);
    if (index < 0) return;
    // plotwin_drag_items turns edit fields into plain numbers for the length of a drag, so the
    // item's present type decides where the value goes.
    if (p->items[index].type == PANEL_TEXT_EDIT)
        panel_set_text_double(p, id, v);
    else
        panel_set_item_double(p, id, v);
}

// The values the tool bar derives from the job: totals and segment counts.
void show_derived()
{
    PropPanel* tb = toolbar();
    const double uf = unit_factor();
    panel_set_item_double(tb, PTB_TOTAL_Y, plot_job().total_y * uf);
    panel_set_item_double(tb, PTB_TOTAL_X, plot_job().total_x * uf);
    panel_set_item_int(tb, PTB_SEGS_X, plot_job().params.seg_columns);
    panel_set_item_int(tb, PTB_SEGS_Y, plot_job().params.seg_rows);
}

bool media_endless_x()
{
    // Along an endless axis a typed job position is not limited and the tool bar shows no media
    // size.
    return (plot_job().desc.flags & PDF_NO_TILING_X) != 0;
}

bool media_endless_y()
{
    return (plot_job().desc.flags & PDF_NO_TILING_Y) != 0;
}

void redraw_preview()
{
    WINDOW win = plotwin_state().win;
    if (win == NULL_WIN) return;
    RCT a = plotwin_state().preview_area;
    // plotwin_layout sets the area 5 pixels in from its neighbours; a copy is widened by the same
    // 5, so the margin around it is redrawn too.
    xvt_rect_inflate(&a, 5, 5);
    xvt_dwin_invalidate_rect(win, &a);
}

// A new scale: the plotted sizes follow. Whether it changed.
bool set_scale(double s)
{
    // Written as a negated comparison so that a NaN fails it as well; zero, negative and infinite
    // scales also become 1.
    if (!(s > 0) || !std::isfinite(s)) s = 1.0;
    if (std::fabs(s - plot_job().params.scale) < 1e-12) return false;
    plot_job().params.scale = s;
    // The scale divides: a mirror width of 300 at scale 2 is plotted 150 wide. Both sizes have to
    // change along with the scale.
    plot_job().params.job_width = plot_job().params.mirror_width / s;
    plot_job().params.job_height = plot_job().params.mirror_height / s;
    return true;
}

// A typed job position along one axis: kept on the media.
bool set_position(double& pos, double typed, double media, bool endless)
{
    // A position beyond the media becomes its far edge: 1200 on a length of 1000 gives 1000. If
    // the job was there already, this counts as no change and the caller just rewrites the field.
    if (!endless && typed > media) {
        typed = media;
        xvt_scr_beep();
    }
    if (std::fabs(typed - pos) <= 0.001) return false;
    pos = typed;
    return true;
}

// The copies changed: tiled again; more than 50 segments along an axis
// beeps and leaves the preview as it was. Whether the job may be redrawn.
bool copies_fit(DocContext* copy)
{
    // The counts tested below come from this new tiling, so it has to run first.
    calc_segments(copy, 0);
    if (plot_job().params.seg_columns <= PLOT_MAX_SEGMENTS && plot_job().params.seg_rows <= PLOT_MAX_SEGMENTS)
        return true;
    // The new counts and the typed number are still shown, though the preview is not redrawn.
    plotwin_show_values();
    xvt_scr_beep();
    return false;
}

// After a counted change of the side panel.
void counted_change(DocContext* copy)
{
    plot_job().params.test_shift = 0;
    // The extent is worked out anew only in margin mode; otherwise plotwin_recompute starts from
    // the totals.
    plotwin_recompute(copy, plot_job().params.margin_mode != 0);
}

void field_entered(DocContext* copy, int32_t item)
{
    PropPanel* sp = side();
    char text[64];
    // Tests only whether the item has a text to read; the number itself is fetched again below.
    if (!panel_get_text(sp, item, text, sizeof text)) return;
    const double typed = panel_get_text_double(sp, item);
    const double uf = unit_factor();
    bool counted = false;
    switch (item) {
    case PSP_POS_X:
        // Compared in shown units, because the field is rounded: 12.3456 shows as 12.346, and
        // leaving the field untouched must not move the job by 0.0004.
        if (std::fabs(typed - plot_job().output.job_pos_x * uf) <= 0.001) break;
        counted = set_position(plot_job().output.job_pos_x, typed / uf, plot_job().media_x, media_endless_x());
        break;
    case PSP_POS_Y:
        if (std::fabs(typed - plot_job().output.job_pos_y * uf) <= 0.001) break;
        counted = set_position(plot_job().output.job_pos_y, typed / uf, plot_job().media_y, media_endless_y());
        break;
    case PSP_HEIGHT:
    case PSP_WIDTH: {
        // The field shows three decimals: what it showed is no change.
        const double shown = item == PSP_HEIGHT ? plot_job().params.job_height : plot_job().params.job_width;
        if (std::fabs(typed - shown * uf) <= 0.001) break;
        const double size = typed / uf;
        const double mirror = item == PSP_HEIGHT ? plot_job().params.mirror_height : plot_job().params.mirror_width;
        // A typed size becomes a scale: a mirror height of 300 and a typed 150 give 2, from which
        // set_scale gets 150 again. Size 0 means scale 1, and the sign is dropped.
        counted = set_scale(size == 0 ? 1.0 : std::fabs(mirror / size));
        break;
    }
    case PSP_SCALE: {
        const double s = std::fabs(typed);
        if (std::fabs(s - plot_job().params.scale) <= 0.001) break;
        counted = set_scale(s == 0 ? 1.0 : s);
        break;
    }
    case PSP_COPIES_X:
    case PSP_COPIES_Y: {
        // A reference, so the assignment below reaches the axis that was edited.
        int32_t& copies = item == PSP_COPIES_X ? plot_job().output.copies_x : plot_job().output.copies_y;
        // Zero and negative numbers become one copy.
        const int n = std::max(1, panel_get_text_int(sp, item));
        if (n == copies) break;
        copies = n;
        // Leaves without a recompute: copies_fit has already shown the values, and the preview is
        // to stay.
        if (!copies_fit(copy)) return;
        counted = true;
        break;
    }
    case PSP_PAGES: {
        const int n = std::max(1, panel_get_text_int(sp, item));
        // Compared before the new number is stored, or no change would be noticed.
        counted = n != plot_job().pages;
        plot_job().pages = n;
        break;
    }
    default:
        return;
    }
    // An entry that changed nothing still has the values written back, so the field shows the
    // number in force instead of what was typed.
    if (counted)
        counted_change(copy);
    else
        plotwin_show_values();
}

void list_chosen(DocContext* copy, int32_t item, int selection)
{
    choose_entry(item, selection);
    switch (item) {
    case PSP_FILTER: {
        PlotWindow& w = plot_job().window;
        // No choice, -1, is treated as the first entry.
        w.filter = std::max(0, selection);
        // The first entry means no tool filter and later ones do; a module's job derives its tool
        // mode by the same rule.
        plot_job().output.tool_mode = w.filter >= 1;
        // The entry for the selected objects is recognised by its text, so its place in the list
        // does not matter.
        plotwin_state().selection_chosen = w.filter_entries && w.filter < w.total_entries &&
                                           sys_load_text(STR_SELECTED_OBJECTS) == w.filter_entries[w.filter].text;
        plotwin_recompute(copy, true);
        break;
    }
    case PSP_TOOL:
        plot_job().window.tool = selection;
        break;
    case PSP_SPEED:
        // The list runs from fast to slow against the stored level: position 0 is stored as 3 and
        // position 3 as 0. A choice of -1 is held at position 0.
        plot_job().settings.speed = 3 - std::clamp(selection, 0, 3);
        break;
    case PSP_ACCEL:
        plot_job().settings.accel = 3 - std::clamp(selection, 0, 3);
        break;
    case PSP_QUALITY:
        // The reverse of the list order: position 0 is quality 9 and position 8 is quality 1; -1
        // would give 10 and is held at 9.
        plot_job().quality = clamp_quality(9 - selection);
        if (plotwin_state().list_flags & PLOTWIN_LIST_MODULE_QUALITY) redraw_preview();
        break;
    case PSP_MEASURE:
        plot_job().params.measure = std::clamp(selection, 0, 4);
        // Showing the values at the end of this sets the measure back to 0 when margin mode or
        // marks rule it out.
        plotwin_recompute(copy, true);
        break;
    default:
        break;
    }
}

void side_button(DocContext* copy, int32_t item)
{
    char text[256];
    switch (item) {
    case PSP_GO_ORIGIN:
        // While a file is being sent, the plotter is not moved; a message is shown and nothing is
        // recomputed.
        if (sendfile_job().busy) {
            dlg_message("%s", xvt_res_get_str(STR_SPOOLER_NO_ORIGIN, text, sizeof text));
            return;
        }
        plot_job().output.at_origin = 1;
        plot_goto_position(copy, 1);
        return;
    case PSP_RESET_ORIGIN:
        plot_job().output.job_pos_x = plot_job().output.job_pos_y = 0;
        break;
    case PSP_RESET_SIZE:
    case PSP_RESET_SCALE:
        // Serves both reset buttons, because the size is not kept apart from the scale but follows
        // from it.
        set_scale(1.0);
        break;
    case PSP_RESET_COPIES:
        plot_job().output.copies_x = plot_job().output.copies_y = 1;
        break;
    case PSP_RESET_PAGES:
        plot_job().pages = 1;
        break;
    case PSP_START:
        plotwin_start_job();
        return;
    case PSP_STOP:
        // One button with two meanings; plotwin_label_buttons picks its caption by the same
        // running flag.
        if (plot_job().output.running)
            plotwin_interrupt();
        else
            plotwin_close(plotwin_state().win);
        return;
    default:
        return;
    }
    // Reached by the reset buttons, which change the job; the other buttons return before it.
    counted_change(copy);
}

}  // namespace

// ---------------------------------------------------------------- panels

int plotwin_build_panels(DocContext*)
{
    WINDOW win = plotwin_state().win;
    if (win == NULL_WIN) return -1;
    const bool wide = xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_WIDTH) >= PLOTWIN_WIDE_SCREEN;
    PropPanel* tb =
        panel_new(win, wide ? PTB_COUNT_WIDE : PTB_COUNT_NARROW, PANEL_DOCK_TOP | PANEL_KEYS, plotwin_toolbar_cb);
    if (!tb) return -1;
    int n = 0;
    for (const ItemDef& d : kToolbarItems) {
        if (!wide && d.id >= PTB_SEG_LABEL && d.id <= PTB_SEGS_Y) continue;
        // The index advances only for items that are made, so the tool bar has no gaps where rows
        // were skipped.
        make_item(tb, tb->items[n++], d);
    }
    PropPanel* sp =
        panel_new(win, PSP_COUNT, PANEL_DOCK_RIGHT | PANEL_BELOW_ANCHOR | PANEL_KEYS, plotwin_sidepanel_cb);
    if (!sp) {
        // Nothing has been stored in the window's state yet, so after a failure no pointer to a
        // freed panel remains.
        panel_free(tb);
        return -1;
    }
    // The side panel holds a pointer into the tool bar, which must therefore outlive it;
    // plotwin_free_panels frees them in that order.
    sp->anchor = &tb->rect;
    for (int i = 0; i < PSP_COUNT; ++i) make_item(sp, sp->items[i], kSideItems[i]);
    // Stored before the messages go out, so that toolbar() and side() already answer while modules
    // add their items.
    plotwin_state().toolbar = tb;
    plotwin_state().sidepanel = sp;
    for (int16_t& d : plotwin_state().dragged_items) d = -1;
    // The modules of the plot window append their switches to the side
    // panel at the first message.
    broadcast_panel(EV_PLOT_PANEL_BEGIN, sp, copy_of());
    broadcast_panel(EV_PLOT_PANEL_END, tb, copy_of());
    // What the modules appended goes below the buttons, one item a row.
    for (int32_t i = PSP_COUNT; i < sp->count; ++i) sp->items[i].flags |= PITEM_NEW_ROW;
    panel_redraw(tb, 0);
    panel_redraw(sp, 0);
    return 0;
}

void plotwin_free_panels()
{
    PropPanel* tb = plotwin_state().toolbar;
    PropPanel* sp = plotwin_state().sidepanel;
    // Cleared before the panels are freed, so that code called meanwhile finds no panel instead of
    // one half released.
    plotwin_state().toolbar = plotwin_state().sidepanel = nullptr;
    plotwin_state().progress_shown = 0;
    // The side panel goes first because its anchor points into the tool bar.
    panel_free(sp);
    panel_free(tb);
}

void plotwin_free_tool_lists()
{
    tool_list_free();
}

// The drop-down list of a side-panel item, null when it has none.
static const OwnerDrawList* list_control(int32_t item)
{
    if (!is_list(item) || !plotwin_state().sidepanel) return nullptr;
    const int32_t index = panel_find_item(plotwin_state().sidepanel, item);
    return index < 0 ? nullptr : plotwin_state().sidepanel->items[index].combo;
}

int plotwin_list_count(int32_t item)
{
    const OwnerDrawList* c = list_control(item);
    // Counts as 0 for an item that is no list or whose list has no entries, so callers can loop
    // without further tests.
    return c && c->items ? c->count : 0;
}

const char* plotwin_list_entry(int32_t item, int index)
{
    const OwnerDrawList* c = list_control(item);
    if (!c || !c->items || index < 0 || index >= c->count) return nullptr;
    // Points into the list's own storage and so must not be kept beyond the next filling of that
    // list.
    return c->items[index].text;
}

void plotwin_init_panels()
{
    PropPanel* tb = toolbar();
    PropPanel* sp = side();
    if (!tb || !sp) return;
    const int32_t flags = plot_job().desc.flags;
    const int32_t options = plot_job().desc.options;
    const bool pr = printing();
    constexpr int32_t kFlagGoToOrigin = 0x100, kFlagNoInitFile = 0x20000;
    for (PropPanel* p : {tb, sp}) {
        // Both panels start with nothing pressed or collapsed, so items left out for the previous
        // plotter come back; the steps below then collapse what this one lacks.
        for (int32_t i = 0; i < p->count; ++i) p->items[i].flags &= ~PITEM_SHOWN_PRESSED;
        panel_collapse_item(p, -1, 0);
    }
    auto collapse = [](PropPanel* p, int32_t id, bool on) { panel_collapse_item(p, id, on ? 1 : 0); };
    collapse(tb, PTB_ROTATE, pr && !print_option(0));
    for (int32_t id : {PTB_NO_SEGMENTATION, PTB_BORDER, PTB_TEST_CUT, PTB_SEGMENT_LINE}) collapse(tb, id, pr);
    // The switch is left out where the plotter's own flag already asks for spooling, and in print
    // mode.
    collapse(tb, PTB_SPOOL, (flags & PDF_SPOOL) || pr);
    if (pr) {
        collapse(tb, PTB_AUTO_FEED, !print_option(1));
        collapse(tb, PTB_FEED_AT_END, !print_option(2));
        collapse(tb, PTB_CUT_OFF, !print_option(3));
    } else {
        const bool feed = options & PLOPT_OWN_FEED;
        collapse(tb, PTB_AUTO_FEED, !feed);
        collapse(tb, PTB_FEED_AT_END, !feed);
        // Cutting off needs both the plotter's own feed and its cut-off option.
        collapse(tb, PTB_CUT_OFF, !feed || !(options & PLOPT_CUT_OFF));
    }
    const bool no_initfile = (flags & kFlagNoInitFile) || pr;
    collapse(tb, PTB_INITFILE, no_initfile);
    collapse(tb, PTB_INITFILE_NAME, no_initfile);
    // The switches' row starts with the mirror when the init file's button
    // is not there: else they would lie over the sizes' row.
    set_flag(tb, PTB_MIRROR, PITEM_NEW_ROW, no_initfile);

    collapse(sp, PSP_TOOL, pr && !print_option(4));
    collapse(sp, PSP_SPEED, pr);
    collapse(sp, PSP_ACCEL, pr);
    collapse(sp, PSP_MODULE_LIST, true);
    const bool go_origin = (flags & kFlagGoToOrigin) && !pr;
    collapse(sp, PSP_GO_ORIGIN, !go_origin);
    // The reset button moves up to begin the row when the button before it is collapsed, by the
    // same rule as the mirror switch above.
    set_flag(sp, PSP_RESET_ORIGIN, PITEM_NEW_ROW, !go_origin);
    // Pages belong to print mode. They are hidden rather than collapsed, so their place in the
    // panel stays.
    panel_hide_item(sp, PSP_RESET_PAGES, pr ? 0 : 1);
    panel_hide_item(sp, PSP_PAGES, pr ? 0 : 1);

    fill_filter_list();
    // Filled without a choice; the plotter branch below chooses the entries, and in print mode
    // none is chosen.
    fill_list(PSP_SPEED, fixed_entries(STR_SPEED_FIRST, 4), -1);
    fill_list(PSP_ACCEL, fixed_entries(STR_ACCEL_FIRST, 4), -1);
    fill_list(PSP_MODULE_LIST, fixed_entries(STR_STANDARD, 1), -1);
    if (!pr) {
        fill_tool_list();
        choose_entry(PSP_SPEED, 3 - std::clamp(plot_job().settings.speed, 0, 3));
        choose_entry(PSP_ACCEL, 3 - std::clamp(plot_job().settings.accel, 0, 3));
        choose_entry(PSP_MODULE_LIST, 0);
    }
    // Brought into 1 to 9 first, so that the position 9 minus quality lies within the nine
    // entries.
    plot_job().quality = clamp_quality(plot_job().quality);
    fill_list(PSP_QUALITY, quality_entries(), 9 - plot_job().quality);
    fill_list(PSP_MEASURE, measure_entries(), std::clamp(plot_job().params.measure, 0, 4));
    plotwin_label_buttons();
    // Comes last because the preview takes the room that the panels leave after items were
    // collapsed.
    if (plotwin_state().win != NULL_WIN) plotwin_layout(plotwin_state().win);
}

void plotwin_label_buttons()
{
    PropPanel* sp = side();
    if (!sp) return;
    // The captions and access keys depend on print mode and on whether a job runs, so this has to
    // be called again when either changes.
    const bool running = plot_job().output.running != 0;
    const struct {
        int32_t id;
        int text;
        char access;
    } labels[] = {
        {PSP_START, printing() ? STR_PRINT : STR_PLOT, printing() ? 'r' : 'p'},
        {PSP_STOP, running ? STR_INTERRUPT : STR_CLOSE, running ? 'n' : 's'},
    };
    for (const auto& l : labels) {
        const int32_t i = panel_find_item(sp, l.id);
        if (i < 0) continue;
        std::snprintf(sp->items[i].value.text, sizeof sp->items[i].value.text, "%s", sys_load_text(l.text).c_str());
        sp->items[i].access = l.access;
        // The caption is written straight into the item, past the panel's functions, so the item
        // is marked as not drawn by hand.
        sp->items[i].drawn_type = -1;
    }
}

void plotwin_show_values()
{
    PropPanel* tb = toolbar();
    PropPanel* sp = side();
    // Needs the window and both panels; before they are built or after they are freed it does
    // nothing.
    if (!tb || !sp || plotwin_state().win == NULL_WIN) return;
    const bool pr = printing();
    const bool running = plot_job().output.running != 0;
    const double uf = unit_factor();
    const PlotParams& pp = plot_job().params;
    const int32_t options = plot_job().settings.options;
    const struct {
        int32_t id;
        bool on;
    } checks[] = {
        {PTB_INITFILE, pp.initfile_on != 0},
        {PTB_MIRROR, plot_job().output.mirror != 0},
        {PTB_ROTATE, plot_job().output.axis_swap != 0},
        {PTB_FILL, plot_job().output.hatch_on != 0},
        {PTB_BORDER, plot_job().output.weed_frame_on != 0},
        {PTB_REG_MARKS, (pp.flags & PPF_REG_MARKS) != 0},
        {PTB_CUT_MARKS, (pp.flags & PPF_CORNER_MARKS) != 0},
        {PTB_TO_ORIGIN, pp.margin_mode != 0},
        {PTB_NO_SEGMENTATION, pp.no_segmentation != 0},
        {PTB_SPOOL, plot_job().output.spool_mode != 0},
        {PTB_SHOW_OBJECTS, plot_job().show_objects != 0},
        {PTB_DIMENSIONS, pp.dimension_display != 0},
        {PTB_LEGEND, pp.legend_on != 0},
    };
    for (const auto& c : checks) panel_check_item(tb, c.id, c.on ? 1 : 0);
    // These four show the plotter's option bits and are left untouched in print mode.
    if (!pr) {
        panel_check_item(tb, PTB_SEGMENT_LINE, (options & PLOPT_SEGMENT_MARK) ? 1 : 0);
        panel_check_item(tb, PTB_AUTO_FEED, (options & PLOPT_OWN_FEED) ? 1 : 0);
        panel_check_item(tb, PTB_FEED_AT_END, (options & PLOPT_FEED_AFTER) ? 1 : 0);
        panel_check_item(tb, PTB_CUT_OFF, (options & PLOPT_CUT_OFF) ? 1 : 0);
    }
    // During a job the enabled states stay as they are.
    if (!running) {
        const DocContext* doc = pp.plot_doc ? pp.plot_doc : copy_of();
        const bool sheet = doc && doc->sheet_object && doc->sheet_in_use;
        // With a sheet in use and filter 0 the switch is disabled; choosing another filter entry
        // enables it even on a sheet.
        panel_enable_item(tb, PTB_TO_ORIGIN, (!sheet || plot_job().window.filter != 0) ? 1 : 0);
        if (!pr) {
            const bool feed = options & PLOPT_OWN_FEED;
            // The segment line and the automatic feed exclude each other, while feeding at the end
            // and cutting off need the feed.
            panel_enable_item(tb, PTB_SEGMENT_LINE, feed ? 0 : 1);
            panel_enable_item(tb, PTB_FEED_AT_END, feed ? 1 : 0);
            panel_enable_item(tb, PTB_CUT_OFF, feed ? 1 : 0);
        }
    }
    panel_set_item_text(tb, PTB_INITFILE_NAME, pp.initfile_on ? pp.initfile.name : "");
    panel_set_item_text(tb, PTB_LEGEND_NAME, pp.legend_on ? pp.legend_file.name : "");
    // The width field shows the y extent of the media and the length field the x extent, so the
    // endless tests below are paired the same way.
    panel_set_item_double(tb, PTB_MEDIA_WIDTH, plot_job().media_y * uf);
    panel_set_item_double(tb, PTB_MEDIA_LENGTH, plot_job().media_x * uf);
    panel_show_item_value(tb, PTB_MEDIA_LENGTH, media_endless_x() ? 0 : 1);
    panel_show_item_value(tb, PTB_MEDIA_WIDTH, media_endless_y() ? 0 : 1);
    panel_set_item_double(tb, PTB_MIRROR_HEIGHT, pp.mirror_height * uf);
    panel_set_item_double(tb, PTB_MIRROR_WIDTH, pp.mirror_width * uf);
    show_derived();
    // Sent before the redraw, so that what modules change in reply is drawn in the same pass.
    broadcast_panel(PANEL_MSG_REFRESH, tb, nullptr);
    panel_redraw(tb, 2);

    set_number(sp, PSP_POS_X, plot_job().output.job_pos_x * uf);
    set_number(sp, PSP_POS_Y, plot_job().output.job_pos_y * uf);
    set_number(sp, PSP_HEIGHT, pp.job_height * uf);
    set_number(sp, PSP_WIDTH, pp.job_width * uf);
    set_number(sp, PSP_SCALE, pp.scale);
    panel_set_text_int(sp, PSP_COPIES_X, plot_job().output.copies_x);
    panel_set_text_int(sp, PSP_COPIES_Y, plot_job().output.copies_y);
    panel_set_text_int(sp, PSP_PAGES, plot_job().pages);
    // Measuring is possible only without margin mode and marks. Otherwise the job's own setting is
    // cleared too, not just the display, and the list is disabled.
    if (!pp.margin_mode && !(pp.flags & (PPF_REG_MARKS | PPF_CORNER_MARKS))) {
        if (!running) panel_enable_item(sp, PSP_MEASURE, 1);
    } else {
        plot_job().params.measure = 0;
        choose_entry(PSP_MEASURE, 0);
        panel_enable_item(sp, PSP_MEASURE, 0);
    }
    broadcast_panel(PANEL_MSG_REFRESH, sp, nullptr);
    panel_redraw(sp, 2);
}

void plotwin_redraw_panels()
{
    if (!toolbar() || !side()) return;
    // Just the derived values are renewed here, so a field being edited is not overwritten as it
    // would be by plotwin_show_values.
    show_derived();
    panel_redraw(toolbar(), 2);
    panel_redraw(side(), 2);
}

void plotwin_show_progress(int16_t show)
{
    PropPanel* sp = side();
    const int32_t total = plot_job().params.progress_total;
    // A total of 0 or less would also break the division below.
    if (!sp || printing() || total <= 0) return;
    // A call with show at 0 updates the percentage but does not bring a hidden bar back.
    if (show) {
        panel_hide_item(sp, PSP_PROGRESS, 0);
        plotwin_state().progress_shown = 1;
    }
    // Multiplied in 64 bits: 30,000,000 steps times 100 is 3,000,000,000, more than 32 signed bits
    // hold. The result is then held between 0 and 100.
    const int64_t percent = int64_t(plot_job().params.progress_shown) * 100 / total;
    panel_set_item_int(sp, PSP_PROGRESS, int32_t(std::clamp<int64_t>(percent, 0, 100)));
    panel_redraw(sp, 2);
}

void plotwin_show_job_note()
{
    PropPanel* sp = side();
    if (!sp) return;
    const PlotOutputState& o = plot_job().output;
    // The note belongs to a plot that was stopped and is hidden again when the next job runs. A
    // negative percentage means no figure is known and picks the text without one.
    const bool show = !o.running && o.stopped && !printing();
    if (show) {
        char text[128];
        // How far the device got where the port can tell, else how much
        // was sent.
        if (o.reached_percent >= 0)
            dlg_res_fill(o.reached_sent ? STR_JOB_STOPPED_SENT : STR_JOB_STOPPED_AT,
                         std::to_string(o.reached_percent).c_str(), text, sizeof text);
        else
            xvt_res_get_str(STR_JOB_STOPPED, text, sizeof text);
        panel_set_item_text(sp, PSP_JOB_NOTE, text);
    }
    panel_hide_item(sp, PSP_JOB_NOTE, show ? 0 : 1);
    panel_redraw(sp, 2);
}

void plotwin_hide_progress()
{
    PropPanel* sp = side();
    if (!sp) return;
    // Done without looking at print mode or the total, unlike the showing, so the bar goes away
    // even if these have changed since.
    panel_hide_item(sp, PSP_PROGRESS, 1);
    plotwin_state().progress_shown = 0;
    panel_redraw(sp, 2);
}

void plotwin_layout(WINDOW win)
{
    RCT client{};
    xvt_vobj_get_client_rect(win, &client);
    int top = client.top, right = client.right;
    if (PropPanel* tb = toolbar()) {
        // The panel is redrawn before its rectangle is read, because the space left for the
        // preview starts at its bottom edge.
        panel_redraw(tb, 0);
        top = tb->rect.bottom;
    }
    if (PropPanel* sp = side()) {
        panel_redraw(sp, 0);
        // The progress bar spans the panel less 6 pixels either side.
        const int32_t index = panel_find_item(sp, PSP_PROGRESS);
        const int width = sp->rect.right - sp->rect.left - 12;
        // A side panel 260 pixels wide gives a bar of 248. The second redraw runs only when the
        // width differs, and a list of items without the bar is passed over.
        if (index >= 0 && width > 0 && sp->items[index].width != width) {
            sp->items[index].width = width;
            panel_redraw(sp, 0);
        }
        // Hidden edit fields keep their place but show no edit.
        for (int32_t i = 0; i < sp->count; ++i) {
            const PropPanelItem& it = sp->items[i];
            if (it.type != PANEL_TEXT_EDIT || !it.text_edit || !(it.flags & PITEM_HIDDEN)) continue;
            RCT away{-5000, -5000, -4980, -4900};
            // Moved out of sight and not destroyed, since plotwin_show_values goes on writing
            // numbers into hidden fields.
            xvt_tx_move(it.text_edit, &away);
        }
        right = sp->rect.left;
    }
    // A reference, so this sets the stored area. With the tool bar ending at 60, the side panel
    // starting at 700 and a client bottom of 600, it runs from 65 to 595 and from 5 to 695.
    RCT& a = plotwin_state().preview_area;
    a.top = short(top + 5);
    a.left = 5;
    a.bottom = short(client.bottom - 5);
    a.right = short(right - 5);
}

void plotwin_recompute(DocContext* plot_copy, bool extent)
{
    if (extent)
        plotwin_job_extent(plot_copy);
    else
        plotwin_totals();
    calc_segments(plot_copy, 0);
    // The totals are formed again after the tiling and before the values are shown, as the tool
    // bar prints them.
    plotwin_totals();
    plotwin_show_values();
    redraw_preview();
}

// ---------------------------------------------------------------- drags

void plotwin_drag_items(const int32_t* items, int count, bool on)
{
    PropPanel* sp = side();
    if (!sp) return;
    for (int i = 0; i < count; ++i) {
        const int32_t index = panel_find_item(sp, items[i]);
        if (index < 0) continue;
        PropPanelItem& it = sp->items[index];
        if (on && it.type == PANEL_TEXT_EDIT) {
            // Read from the edit field while the item still is one; afterwards the number lives in
            // the item's value.
            const double v = panel_get_text_double(sp, it.id);
            RCT away{-5000, -5000, -4980, -4900};
            if (it.text_edit) xvt_tx_move(it.text_edit, &away);
            it.type = PANEL_NUMBER;
            it.value.d = v;
            it.drawn_type = -1;
        } else if (!on && it.type == PANEL_NUMBER && it.text_edit) {
            // Only items that own an edit field are turned back; a number that was plain from the
            // start stays one. The value is taken before the type changes and then written into
            // the field.
            const double v = it.value.d;
            it.type = PANEL_TEXT_EDIT;
            it.drawn_type = -1;
            panel_set_text_double(sp, it.id, v);
        }
    }
    if (!on) {
        panel_redraw(sp, 0);
        // The edit fields return to their places, so the whole panel area is drawn again, not just
        // the changed items.
        if (plotwin_state().win != NULL_WIN) xvt_dwin_invalidate_rect(plotwin_state().win, &sp->rect);
    } else {
        panel_redraw(sp, 2);
    }
}

void plotwin_show_drag_values(DocContext*, int32_t mode)
{
    PropPanel* tb = toolbar();
    PropPanel* sp = side();
    if (!tb || !sp) return;
    const double uf = unit_factor();
    panel_set_item_int(tb, PTB_SEGS_X, plot_job().params.seg_columns);
    panel_set_item_int(tb, PTB_SEGS_Y, plot_job().params.seg_rows);
    // A move changes the position, and the other drags change the size and scale, so just that
    // group is written. The segment counts can change in both.
    if (mode == PLOTWIN_DRAG_MOVE) {
        set_number(sp, PSP_POS_X, plot_job().output.job_pos_x * uf);
        set_number(sp, PSP_POS_Y, plot_job().output.job_pos_y * uf);
    } else {
        panel_set_item_double(tb, PTB_TOTAL_Y, plot_job().total_y * uf);
        panel_set_item_double(tb, PTB_TOTAL_X, plot_job().total_x * uf);
        set_number(sp, PSP_HEIGHT, plot_job().params.job_height * uf);
        set_number(sp, PSP_WIDTH, plot_job().params.job_width * uf);
        set_number(sp, PSP_SCALE, plot_job().params.scale);
    }
    panel_redraw(tb, 2);
    panel_redraw(sp, 2);
}

// ---------------------------------------------------------------- callbacks

int16_t plotwin_toolbar_cb(PropPanel* panel, int32_t item, int32_t reason, int32_t state, int32_t modifiers)
{
    // Calls from a panel that is not the stored tool bar are ignored, which includes those made
    // while the panels are being built.
    if (!panel || panel != toolbar()) return 0;
    if (reason != PANEL_REASON_TOGGLE && reason != PANEL_REASON_CLICK) return 0;
    DocContext* copy = copy_of();
    const bool control = modifiers & PANEL_MOD_CONTROL;
    const bool on = state != 0;
    PlotParams& pp = plot_job().params;
    bool recompute = true;
    switch (item) {
    case PTB_INITFILE:
        // With Control held the click opens the file choice, and the switch ends up on only if
        // that answers yes.
        if (control)
            pp.initfile_on = int16_t(plotwin_choose_initfile() ? 1 : 0);
        else
            pp.initfile_on = on;
        break;
    case PTB_MIRROR:
        plot_job().output.mirror = on;
        break;
    case PTB_ROTATE:
        plot_job().output.axis_swap = on;
        break;
    case PTB_FILL:
        plot_job().output.hatch_on = on;
        recompute = false;
        break;
    case PTB_BORDER:
        if (control) {
            // The click has already flipped the button, but with Control it asked for the options,
            // so it is flipped back.
            panel_check_item(panel, item, on ? 0 : 1);
            plotwin_options(copy);
        } else {
            plot_job().output.weed_frame_on = on;
        }
        // Read from the output state after both branches, since the options dialogue may have
        // changed it; without a frame the distance is 0.
        pp.weed_frame_dist = plot_job().output.weed_frame_on ? plot_job().window.weed_dist : 0;
        break;
    case PTB_REG_MARKS:
    case PTB_CUT_MARKS:
        set_bit(pp.flags, item == PTB_REG_MARKS ? PPF_REG_MARKS : PPF_CORNER_MARKS, on);
        // Switching on either kind of mark takes the legend off.
        if (on) pp.legend_on = 0;
        break;
    case PTB_TO_ORIGIN:
        pp.margin_mode = on;
        break;
    case PTB_NO_SEGMENTATION:
        // The setting is held as a flag bit and as a field of its own; both must be written
        // together.
        set_bit(pp.flags, PPF_NO_SEGMENTATION, on);
        pp.no_segmentation = on;
        break;
    case PTB_SPOOL:
        plot_job().output.spool_mode = on;
        recompute = false;
        break;
    case PTB_SHOW_OBJECTS:
        plot_job().show_objects = on;
        pp.preview = on;
        break;
    case PTB_DIMENSIONS:
        pp.dimension_display = on;
        break;
    case PTB_MAX_COPIES:
        if (copy) {
            const int16_t kept = copy->control_down;
            // The Control state is lent to the plot copy for the length of the call and the former
            // value is then put back.
            copy->control_down = control;
            plotwin_max_copies(copy);
            copy->control_down = kept;
        }
        break;
    case PTB_RESET_SEGMENTS:
        plotwin_reset_segments(copy);
        recompute = false;
        break;
    case PTB_TEST_CUT:
        if (sendfile_job().busy) {
            char text[256];
            dlg_message("%s", xvt_res_get_str(STR_SPOOLER_NO_PORT, text, sizeof text));
        } else {
            plot_test(copy);
        }
        recompute = false;
        break;
    case PTB_SEGMENT_LINE:
        set_option(PLOPT_SEGMENT_MARK, on);
        recompute = false;
        break;
    case PTB_AUTO_FEED:
        set_option(PLOPT_OWN_FEED, on);
        // Without the feed these two options have disabled switches and could not be cleared by
        // hand. In print mode the driver offers them separately, so they stay.
        if (!on && !printing()) set_option(PLOPT_CUT_OFF | PLOPT_FEED_AFTER, false);
        break;
    case PTB_FEED_AT_END:
        set_option(PLOPT_FEED_AFTER, on);
        break;
    case PTB_CUT_OFF:
        set_option(PLOPT_CUT_OFF, on);
        break;
    case PTB_LEGEND:
        if (control)
            pp.legend_on = int16_t(plotwin_choose_legend() ? 1 : 0);
        else
            pp.legend_on = on;
        break;
    default:
        return 0;
    }
    // Both branches show the values, so switches that depend on one another are brought up to date
    // after a click.
    if (recompute)
        plotwin_recompute(copy, true);
    else
        plotwin_show_values();
    return 1;
}

int16_t plotwin_sidepanel_cb(PropPanel* panel, int32_t item, int32_t reason, int32_t state, int32_t)
{
    if (!panel || panel != side()) return 0;
    DocContext* copy = copy_of();
    switch (reason) {
    case PANEL_REASON_SELECT:
        if (!is_list(item)) return 0;
        list_chosen(copy, item, state);
        return 1;
    case PANEL_REASON_LEAVE:
    case PANEL_REASON_RETURN:
        // Return and leaving the field both take the entry over. If the field is left after
        // Return, the comparison with the stored value finds no change.
        field_entered(copy, item);
        return 1;
    case PANEL_REASON_ENTER:
    case PANEL_REASON_KEY:
        return 1;
    case PANEL_REASON_CLICK:
    case PANEL_REASON_TOGGLE:
        // Items from this index on were appended by modules, so the click is reported as not
        // handled here.
        if (item >= PSP_COUNT) return 0;
        side_button(copy, item);
        return 1;
    default:
        return 0;
    }
}

int plotwin_side_item_hidden(int32_t item)
{
    PropPanel* side = plotwin_state().sidepanel;
    // Either flag makes the item count as hidden; without a side panel the answer is 0.
    return side && (panel_get_item_flags(side, item) & (PITEM_NO_VALUE | PITEM_HIDDEN)) ? 1 : 0;
}
