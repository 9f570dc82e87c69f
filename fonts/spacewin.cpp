// The spacing-table editor window: layout, typed edit fields, the grid, the
// buttons and scroll bars, and the editing of the working copy.
#include "fonts/spacewin.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <set>
#include <string>

#include "core/bus.h"
#include "core/dlg.h"
#include "core/msgcodes.h"
#include "core/textfmt.h"
#include "document/doccontext.h"
#include "document/menuface.h"
#include "document/windowface.h"
#include "document/view.h"
#include "fonts/fontdlg.h"
#include "fonts/fontmgr.h"
#include "fonts/glyph.h"
#include "fonts/spacesample.h"
#include "fonts/spacing.h"
#include "platform/os/charset.h"
#include "platform/toolkit/ctlgeom.h"

namespace {

// Runs the window in which the spacing of letter pairs is edited on a working copy of a font's
// table. spe_open builds the editor and its controls, spe_event routes events to the fields, grid,
// buttons and the sample's drag. A changed number is first held in value with dirty set;
// store_pair moves it into the table and sets modified, and spe_save writes the table. So a
// pending value must be stored before the pair changes. The live editors are held in g_editors,
// which spe_of searches and which lets spe_free run twice without harm.
enum {
    STR_BTN_RESET_PAIR = 2183,
    STR_BTN_RESET_TABLE = 2184,
    STR_BTN_DONE = 2185,
    STR_ASK_RESET = 2186,
    STR_ASK_SAVE = 2187,
    STR_LOAD_TABLE = 2190,
    STR_ASK_LOAD = 2191,
    STR_BTN_SAVE = 2104,
    STR_TOO_LARGE = 3028,
};
constexpr int MENU_MAIN = 9001;
// Menus taken out of the editor's menu bar once the window exists.
constexpr MENU_TAG REMOVED_MENUS[] = {768, 2048, 1024, 1536, 1792};
constexpr int MIN_WIDTH = 540, MIN_HEIGHT = 380;
constexpr int SAMPLE_TOP = 192, EDGE = 5;
constexpr int BUTTON_W = 100, BUTTON_H = 20, BUTTON_RIGHT = 10;
constexpr int SMALL_W = 45, SMALL_H = 12, SCROLL_W = 13, LABEL_Y = 15;
// Room between a field (with its scroll bar and label) and the next one,
// around a small button between two fields, and around the buttons'
// column.
constexpr int FIELD_GAP = 20, SMALL_GAP = 8, COLUMN_GAP = 10;
constexpr int OPEN_WIDTH = 640, OPEN_HEIGHT = 520;
constexpr int GRID_COLS = 32, GRID_ROWS = 7;
constexpr int SCROLL_MID = 50;
// Lengths from here up, in millimetres, are shown as a text instead of a number.
constexpr double TOO_LARGE = 1e6;
// The fields' fixed face: 8 points here are the 10 pixels of the fields'
// sizes.
constexpr long FIELD_POINTS = 8;

// The five fields: kind, width, precision, x, y, width and height in
// pixels, label string.
struct FieldTemplate {
    int kind, width, precision;
    int16_t x, y, w, h;
    int label;
    int limit;
};
// The order is that of the SPE_FIELD_ numbers, and make_fields ties entries 1 and 2 to chars[0]
// and chars[1], so entries cannot be moved alone.
constexpr FieldTemplate FIELD_TEMPLATES[SPE_FIELDS] = {
    {EF_LENGTH, 8, 3, 20, 20, 60, 25, 2192, 10},    {EF_CHARACTER, 8, 0, 100, 20, 25, 25, 2193, 1},
    {EF_CHARACTER, 1, 0, 200, 20, 25, 25, 2194, 1}, {EF_LENGTH, 1, 3, 270, 20, 60, 25, 2195, 10},
    {EF_LENGTH, 8, 3, 400, 20, 60, 25, 2196, 10},
};

std::set<SpacingEditor*> g_editors;
// The pair a new editor starts with; spe_free replaces it with the pair last shown.
uint8_t g_pair[2] = {'K', 'e'};
// One subscription serves all editors: the first spe_open makes it, and spe_free drops it with the
// last editor.
BusSubscriber* g_quit_watch = nullptr;

// The program's quit closes every editor; keeping one open vetoes it.
int quit_watch(uint32_t code, void*, intptr_t)
{
    if (code != APP_MSG_QUERY_CLOSE) return 0;
    // spe_close takes editors out of g_editors, so the loop runs over a copy and checks that the
    // editor is still there before using its pointer.
    const std::set<SpacingEditor*> open(g_editors);
    for (SpacingEditor* e : open)
        if (g_editors.count(e) && spe_close(e) == 1) return -1;
    return 0;
}

std::string load_string(int id, const char* fallback)
{
    char buf[256] = "";
    sys_load_string_n(id, buf, sizeof buf);
    // An empty result counts as not found and gives the fallback text.
    return buf[0] ? buf : fallback;
}

RCT spe_scroll_rect(const SpacingEditor* e, int field)
{
    // The bar stands directly right of its field and is at least as high, higher where the display
    // asks for it.
    const RCT r = spe_field_rect(e, field);
    return RCT{r.top, r.right, short(r.top + std::max<int>(r.bottom - r.top, e->scroll_h)),
               short(r.right + e->scroll_w)};
}

RCT spe_button_rect(const SpacingEditor* e, int id)
{
    RCT client;
    xvt_vobj_get_client_rect(e->window, &client);
    if (id <= SPE_BTN_DONE) {
        // The column hangs from the sample's bottom in steps of 40: with the bottom at 500, id 0
        // ends at 340 and id 4 at 500. The sample must therefore be set before these are asked
        // for.
        const short bottom = short(e->sample.bottom - 160 + 40 * id), right = short(client.right - BUTTON_RIGHT);
        return RCT{short(bottom - e->button_h), short(right - e->button_w), bottom, right};
    }
    // "<-->" between fields 1 and 2; "--->" and "<---" between 3 and 4.
    const RCT a = spe_scroll_rect(e, id == SPE_BTN_SWAP ? SPE_FIELD_LEFT : SPE_FIELD_VALUE);
    const RCT b = spe_field_rect(e, id == SPE_BTN_SWAP ? SPE_FIELD_RIGHT : SPE_FIELD_MEMORY);
    // Centred in the gap between the left field's scroll bar and the next field.
    const short left = short((a.right + b.left - e->small_w) / 2);
    short top = short((a.top + a.bottom - e->small_h) / 2);
    // The two memory buttons stand one above the other, one pixel apart, from the field's top.
    if (id == SPE_BTN_TO_MEMORY) top = short(a.top);
    if (id == SPE_BTN_FROM_MEMORY) top = short(a.top + e->small_h + 1);
    return RCT{top, left, short(top + e->small_h), short(left + e->small_w)};
}

bool has_scroll(int field)
{
    return field == SPE_FIELD_LEFT || field == SPE_FIELD_RIGHT || field == SPE_FIELD_VALUE;
}

// The largest least size the display needs for the controls first .. last
// of a kind, at least the given one.
void min_size_of(const WINDOW* ctls, int first, int last, int* w, int* h)
{
    for (int i = first; i <= last; ++i) {
        // Before create_controls has run the handles are empty, and the given default sizes stand.
        if (!ctls[i]) continue;
        int cw = 0, ch = 0;
        xvt_ctl_get_min_size(ctls[i], &cw, &ch);
        *w = std::max(*w, cw);
        *h = std::max(*h, ch);
    }
}

// The sizes of the controls as the display shows their texts, the labels'
// widths in their font, and from them the fields' places from left to
// right: each field with its scroll bar and label, then the room for the
// small button that stands between two fields.
void measure(SpacingEditor* e)
{
    // Starts from the defaults again, so repeated calls do not build on earlier results.
    e->button_w = BUTTON_W, e->button_h = BUTTON_H;
    e->small_w = SMALL_W, e->small_h = SMALL_H;
    e->scroll_w = SCROLL_W, e->scroll_h = 0;
    min_size_of(e->buttons, SPE_BTN_RESET_PAIR, SPE_BTN_DONE, &e->button_w, &e->button_h);
    min_size_of(e->buttons, SPE_BTN_SWAP, SPE_BTN_FROM_MEMORY, &e->small_w, &e->small_h);
    min_size_of(e->scrolls, 0, 2, &e->scroll_w, &e->scroll_h);
    // The label widths below are measured in the window's current font, so the font must be set
    // first.
    if (e->button_font) xvt_dwin_set_font(e->window, e->button_font);
    int x = FIELD_TEMPLATES[0].x;
    for (int i = 0; i < SPE_FIELDS; ++i) {
        EditField& label = e->fields[SPE_FIELDS + i];
        const int label_w = xvt_dwin_get_text_width(e->window, label.text, int(std::strlen(label.text)));
        EditField& f = e->fields[i];
        // A field moves right only when the one before needs the room: a first label 90 wide ends
        // at 20 + 90 + 20 = 130 and pushes the second field from 100 to 130.
        f.x = int16_t(std::max<int>(FIELD_TEMPLATES[i].x, x));
        label.x = f.x;
        // The wider of field with scroll bar and label counts. For the left field, 100 + 38 + 45 +
        // 16 = 199 keeps the right one at 200.
        const int group = std::max(f.w + (has_scroll(i) ? e->scroll_w : 0), label_w);
        const bool small_follows = i == SPE_FIELD_LEFT || i == SPE_FIELD_VALUE;
        x = f.x + group + (small_follows ? e->small_w + 2 * SMALL_GAP : FIELD_GAP);
    }
}

// The bottom of the row of fields with their scroll bars and small buttons.
int row_bottom(const SpacingEditor* e)
{
    // Asks for the small buttons but not the column's, whose place depends on the sample, which in
    // turn is laid out from this result.
    int bottom = 0;
    for (int i = 0; i < SPE_FIELDS; ++i) bottom = std::max<int>(bottom, spe_field_rect(e, i).bottom);
    for (int f : {SPE_FIELD_LEFT, SPE_FIELD_RIGHT, SPE_FIELD_VALUE})
        bottom = std::max<int>(bottom, spe_scroll_rect(e, f).bottom);
    for (int id = SPE_BTN_SWAP; id <= SPE_BTN_FROM_MEMORY; ++id)
        bottom = std::max<int>(bottom, spe_button_rect(e, id).bottom);
    return bottom;
}

// The least client size that shows the grid, the row of fields, the
// buttons' column beside a sample and the buttons above each other.
void min_client(const SpacingEditor* e, int* width, int* height)
{
    // Uses the sizes and field places from measure, which must have run before.
    const RCT last = spe_field_rect(e, SPE_FIELD_MEMORY);
    *width = std::max({MIN_WIDTH, e->grid.right + EDGE, last.right + EDGE,
                       e->grid.left + 2 * e->button_w + COLUMN_GAP + BUTTON_RIGHT});
    // With default sizes and the sample at 192 this gives 192 + 160 + 20 + 10 = 382, so the
    // topmost button starts 5 pixels below the sample's top.
    const int sample_top = std::max(SAMPLE_TOP, row_bottom(e) + EDGE);
    *height = std::max(MIN_HEIGHT, sample_top + 160 + e->button_h + EDGE + EDGE);
}

int glyph_of(const SpacingEditor* e, uint8_t c)
{
    const int g = FntCharMap[c];
    // Numbers outside this font's table become FNT_NO_GLYPH, so pair_valid need not compare them
    // with the count.
    return g < e->font.count ? g : FNT_NO_GLYPH;
}

bool pair_valid(const SpacingEditor* e)
{
    // Must hold before working_entry is used: both glyphs exist and the table is a full square.
    return e->glyphs[0] != FNT_NO_GLYPH && e->glyphs[1] != FNT_NO_GLYPH && e->font.count > 0 &&
           e->font.kerning.size() == size_t(e->font.count) * size_t(e->font.count);
}

int8_t& working_entry(SpacingEditor* e)
{
    // Row is the left glyph, column the right one.
    return e->font.kerning[size_t(e->glyphs[0]) * size_t(e->font.count) + size_t(e->glyphs[1])];
}

double entry_value(const SpacingEditor* e, int entry)
{
    // Entries are a fraction of the letter height: the same entry gives twice the millimetres at
    // twice the height.
    return entry * e->height / SPE_ENTRIES_PER_HEIGHT;
}

// The value into the working table.
void store_pair(SpacingEditor* e)
{
    if (pair_valid(e)) {
        const double v = std::trunc(e->value * SPE_ENTRIES_PER_HEIGHT / e->height);
        // A value that is not finite is stored as 0; the range is held before the cast to 8 bits,
        // which would otherwise wrap.
        const int8_t entry =
            int8_t(std::clamp(std::isfinite(v) ? v : 0.0, double(SPE_ENTRY_LOW), double(SPE_ENTRY_HIGH)));
        // Storing the same entry again does not make the table count as changed, so closing does
        // not ask needlessly.
        if (working_entry(e) != entry) e->modified = true;
        working_entry(e) = entry;
    }
    // Cleared even without a valid pair, since there is no entry such a value could go to.
    e->dirty = false;
}

// Value and shown value from the working table; field 3 and the sample
// are shown again.
void value_from_table(SpacingEditor* e)
{
    // Overwrites value, so a pending one must be stored before or be meant to be dropped.
    e->value = e->shown = pair_valid(e) ? entry_value(e, working_entry(e)) : 0.0;
    edit_field_show(e->window, &e->fields[SPE_FIELD_VALUE], e->unit);
    xvt_dwin_invalidate_rect(e->window, &e->sample);
}

void focus_field(SpacingEditor* e, int i)
{
    e->current = i;
    TXEDIT tx = e->fields[i].edit;
    if (!tx) return;
    xvt_tx_set_active(e->window, tx);
    // The whole text is selected, so typing replaces it.
    xvt_tx_set_sel(tx, 0, -1);
}

bool ask_yes_no(int id, int16_t yes_default, const char* fallback, const char* value = nullptr)
{
    char q[256];
    if (value) {
        dlg_res_fill(id, value, q, sizeof q);
        // A result beginning with '#' is taken as a string that was not found, and the fallback is
        // formatted instead.
        if (q[0] == '#') textfmt_format(q, sizeof q, fallback, "%s", value);
    } else {
        std::snprintf(q, sizeof q, "%s", load_string(id, fallback).c_str());
    }
    // The finished question goes in as an argument, so a percent sign in a font name stays text.
    return dlg_yes_no(yes_default, "%s", q) == 1;
}

// ---------------------------------------------------------------- fields

void make_fields(SpacingEditor* e)
{
    // The value field is tied to shown, not to value: what is typed can be compared with value and
    // limited before it counts. The pointers lead into the editor itself, so it must not be copied
    // or moved.
    double* numbers[SPE_FIELDS] = {&e->height, nullptr, nullptr, &e->shown, &e->memory};
    for (int i = 0; i < SPE_FIELDS; ++i) {
        const FieldTemplate& t = FIELD_TEMPLATES[i];
        EditField& f = e->fields[i];
        f.kind = t.kind;
        f.width = t.width;
        f.precision = t.precision;
        f.x = t.x, f.y = t.y, f.w = t.w, f.height = t.h;
        f.number = numbers[i];
        f.character = t.kind == EF_CHARACTER ? &e->chars[i - 1] : nullptr;
        // Labels take the second half of the fields array, label i at SPE_FIELDS + i.
        EditField& label = e->fields[SPE_FIELDS + i];
        label.kind = EF_LABEL;
        label.width = t.label;
        label.x = t.x, label.y = LABEL_Y;
        std::snprintf(label.text, sizeof label.text, "%s", load_string(t.label, "").c_str());
    }
}

void create_controls(SpacingEditor* e)
{
    for (int i = 0; i < SPE_FIELDS; ++i) {
        const RCT r = spe_field_rect(e, i);
        e->fields[i].edit = xvt_tx_create(e->window, &r, TX_BORDER | TX_ONEPAR | TX_AUTOHSCROLL, e->field_font, 0,
                                          FIELD_TEMPLATES[i].limit);
    }
    const int scroll_fields[3] = {SPE_FIELD_LEFT, SPE_FIELD_RIGHT, SPE_FIELD_VALUE};
    for (int k = 0; k < 3; ++k) {
        const RCT r = spe_scroll_rect(e, scroll_fields[k]);
        // The control ids run on from SPE_SCROLL_LEFT in this order, and scroll_event turns an id
        // back into the index by subtraction.
        e->scrolls[k] = xvt_ctl_create(WC_VSCROLL, &r, "", e->window, 0, 0, SPE_SCROLL_LEFT + k);
        xvt_sbar_set_range(e->scrolls[k], WC_VSCROLL, 0, 2 * SCROLL_MID);
        // The thumb rests in the middle, as the bars serve as up and down steppers and show no
        // position.
        xvt_sbar_set_pos(e->scrolls[k], WC_VSCROLL, SCROLL_MID);
    }
    // A title's index is the button's control id, so the order must match the SPE_BTN_ numbers.
    const std::string titles[SPE_BUTTONS] = {load_string(STR_BTN_RESET_PAIR, "Paar zurück"),
                                             load_string(STR_BTN_RESET_TABLE, "Tabelle zurück"),
                                             load_string(STR_LOAD_TABLE, "Tabelle laden..."),
                                             load_string(STR_BTN_SAVE, "Sichern"),
                                             load_string(STR_BTN_DONE, "Fertig"),
                                             "<-->",
                                             "--->",
                                             "<---"};
    for (int id = 0; id < SPE_BUTTONS; ++id) {
        const RCT r = spe_button_rect(e, id);
        e->buttons[id] = xvt_ctl_create(WC_PUSHBUTTON, &r, titles[id].c_str(), e->window, 0, 0, id);
        if (e->buttons[id] && e->button_font) xvt_ctl_set_font(e->buttons[id], e->button_font);
    }
}

// ---------------------------------------------------------------- layout

void spe_layout(SpacingEditor* e)
{
    // The order matters: measure gives the sizes, the row of fields the sample's top, the sample
    // the scale and the place of the button column.
    measure(e);
    RCT c;
    xvt_vobj_get_client_rect(e->window, &c);
    const int sample_top = std::max(SAMPLE_TOP, row_bottom(e) + EDGE);
    // With default sizes a client 640 wide leaves 640 - 120 = 520 as the sample's right edge.
    const int sample_right = c.right - (e->button_w + BUTTON_RIGHT + COLUMN_GAP);
    e->sample = RCT{short(sample_top), short(EDGE), short(c.bottom - EDGE), short(sample_right)};
    spe_sample_scale(e);
    for (int i = 0; i < SPE_FIELDS; ++i) {
        const RCT r = spe_field_rect(e, i);
        if (e->fields[i].edit) xvt_tx_move(e->fields[i].edit, &r);
    }
    const int scroll_fields[3] = {SPE_FIELD_LEFT, SPE_FIELD_RIGHT, SPE_FIELD_VALUE};
    for (int k = 0; k < 3; ++k) {
        const RCT r = spe_scroll_rect(e, scroll_fields[k]);
        if (e->scrolls[k]) xvt_vobj_move(e->scrolls[k], &r);
    }
    for (int id = 0; id < SPE_BUTTONS; ++id) {
        const RCT r = spe_button_rect(e, id);
        if (e->buttons[id]) xvt_vobj_move(e->buttons[id], &r);
    }
}

void spe_resize(SpacingEditor* e)
{
    RCT c;
    xvt_vobj_get_client_rect(e->window, &c);
    measure(e);
    int min_w = 0, min_h = 0;
    min_client(e, &min_w, &min_h);
    // Moving the window can send a size event while this call runs; the flag keeps that nested
    // call from enlarging the window again.
    if (!e->resizing && (c.right < min_w || c.bottom < min_h)) {
        e->resizing = true;
        RCT outer;
        xvt_vobj_get_outer_rect(e->window, &outer);
        // The shortage of the client area is added to the outer frame: 500 wide where 540 are
        // needed moves the right edge by 40, while a sufficient height stays.
        outer.right = short(outer.right + std::max(0, min_w - c.right));
        outer.bottom = short(outer.bottom + std::max(0, min_h - c.bottom));
        xvt_vobj_move(e->window, &outer);
        e->resizing = false;
    }
    spe_layout(e);
    // The layout has changed the scale, so both pictures must be made again before painting.
    spe_render_letter(e, SPE_SIDE_LEFT);
    spe_render_letter(e, SPE_SIDE_RIGHT);
    xvt_dwin_invalidate_rect(e->window, nullptr);
}

// ---------------------------------------------------------------- painting

const COLOR MARK_COLOR = XVT_MAKE_COLOR(150, 190, 255);

void fill_with(WINDOW win, COLOR colour)
{
    const CBRUSH brush{PAT_SOLID, colour};
    xvt_dwin_set_cbrush(win, &brush);
}

void draw_cell(SpacingEditor* e, int code)
{
    const RCT cell = spe_grid_cell(code);
    if (!spe_has_glyph(&e->font, code)) {
        xvt_dwin_set_std_cpen(e->window, STD_PEN_HOLLOW);
        fill_with(e->window, COLOR_LTGRAY);
        // One pixel in from the top and left leaves the grid lines free.
        const RCT inner{short(cell.top + 1), short(cell.left + 1), cell.bottom, cell.right};
        xvt_dwin_draw_rect(e->window, &inner);
    }
    // Both sides are tested, so a pair of twice the same letter fills both halves of its cell.
    for (int side = 0; side < 2; ++side) {
        if (e->chars[side] != code) continue;
        const short mid = short(cell.left + 8);
        const RCT half = side == SPE_SIDE_LEFT ? RCT{short(cell.top + 1), short(cell.left + 1), cell.bottom, mid}
                                               : RCT{short(cell.top + 1), mid, cell.bottom, cell.right};
        xvt_dwin_set_std_cpen(e->window, STD_PEN_HOLLOW);
        fill_with(e->window, MARK_COLOR);
        xvt_dwin_draw_rect(e->window, &half);
    }
    // Cell codes are code page 850, the drawing takes Windows 1252; a code without a counterpart
    // is shown as a space.
    const char t[2] = {char(cp850_to_cp1252(uint8_t(code), ' ')), 0};
    const int w = xvt_dwin_get_text_width(e->window, t, 1);
    xvt_dwin_draw_text(e->window, cell.left + (15 - w) / 2, cell.bottom - 5, t, 1);
}

void spe_draw_grid(SpacingEditor* e)
{
    WINDOW win = e->window;
    const RCT& g = e->grid;
    xvt_dwin_set_std_cpen(win, STD_PEN_BLACK);
    xvt_dwin_set_std_cbrush(win, STD_BRUSH_WHITE);
    xvt_dwin_set_draw_mode(win, M_COPY);
    // 32 columns of 15 and 7 rows of 18 pixels, plus one for the closing line; the 224 cells are
    // the codes 32 to 255.
    const RCT area{g.top, g.left, short(g.top + 18 * GRID_ROWS + 1), short(g.left + 15 * GRID_COLS + 1)};
    xvt_dwin_draw_rect(win, &area);
    if (e->field_font) xvt_dwin_set_font(win, e->field_font);
    xvt_dwin_set_fore_color(win, COLOR_BLACK);
    for (int code = 32; code <= 255; ++code) draw_cell(e, code);
    // The lines come after the cells, so the fills cannot cover them.
    xvt_dwin_set_std_cpen(win, STD_PEN_BLACK);
    for (int col = 0; col <= GRID_COLS; ++col) {
        xvt_dwin_draw_set_pos(win, PNT{area.top, short(g.left + 15 * col)});
        xvt_dwin_draw_line(win, PNT{short(area.bottom - 1), short(g.left + 15 * col)});
    }
    for (int row = 0; row <= GRID_ROWS; ++row) {
        xvt_dwin_draw_set_pos(win, PNT{short(g.top + 18 * row), area.left});
        xvt_dwin_draw_line(win, PNT{short(g.top + 18 * row), short(area.right - 1)});
    }
}

void spe_paint(SpacingEditor* e)
{
    WINDOW win = e->window;
    RCT c;
    xvt_vobj_get_client_rect(win, &c);
    xvt_dwin_set_std_cpen(win, STD_PEN_HOLLOW);
    fill_with(win, COLOR_BTNFACE);
    xvt_dwin_draw_rect(win, &c);
    // The background has to be filled before this, as it covers the whole client area. Drawing the
    // sample also sets the rectangle in which a drag can begin.
    spe_draw_grid(e);
    spe_draw_sample(e, false);
    xvt_dwin_set_fore_color(win, COLOR_BLACK);
    xvt_dwin_set_back_color(win, COLOR_BTNFACE);
    if (e->button_font) xvt_dwin_set_font(win, e->button_font);
    for (int i = SPE_FIELDS; i < SPE_FIELDS + SPE_LABELS; ++i) {
        const EditField& l = e->fields[i];
        // The label's y is its text's base line, counted from the grid's bottom.
        xvt_dwin_draw_text(win, l.x, e->grid.bottom + l.y, l.text, int(std::strlen(l.text)));
    }
}

// ---------------------------------------------------------------- lifecycle

bool spe_load_font(SpacingEditor* e, const char* name, const char* dir)
{
    // The font's data goes into the editor's own table, the working copy. On failure the editor is
    // of no use and the caller deletes it.
    if (!get_fontinfo(name, dir, &e->font) || !spe_make_buffers(e)) return false;
    e->value = e->shown = 0;
    e->chars[0] = e->chars[1] = 0;
    e->glyphs[0] = e->glyphs[1] = FNT_NO_GLYPH;
    e->dirty = e->modified = false;
    return true;
}

void spe_free(SpacingEditor* e)
{
    // The pointer serves here just as a key, so a second call for an editor already deleted
    // returns without touching it.
    if (!g_editors.erase(e)) return;
    if (g_editors.empty() && g_quit_watch) {
        bus_unsubscribe(g_quit_watch);
        g_quit_watch = nullptr;
    }
    // An editor that did not show a full pair, such as one whose window failed to open, leaves the
    // remembered pair alone.
    if (e->chars[0] && e->chars[1]) g_pair[0] = e->chars[0], g_pair[1] = e->chars[1];
    spe_free_pictures(e);
    for (int i = 0; i < SPE_FIELDS; ++i)
        if (e->fields[i].edit) xvt_tx_destroy(e->fields[i].edit);
    if (e->field_font) xvt_font_destroy(e->field_font);
    if (e->button_font) xvt_font_destroy(e->button_font);
    delete e;
}

// ---------------------------------------------------------------- events

int side_of_field(int field)
{
    return field == SPE_FIELD_LEFT ? SPE_SIDE_LEFT : SPE_SIDE_RIGHT;
}

bool is_step_key(int k)
{
    return k == K_UP || k == K_DOWN || k == K_PREV || k == K_NEXT || k == K_HOME || k == K_END || k == K_LHOME ||
           k == K_LEND;
}

void spe_default_event(SpacingEditor* e, EVENT* ep)
{
    if (ep->type != E_CHAR) return;
    const int k = ep->v.chr.ch;
    if (k == K_TAB || k == K_BTAB) {
        // The commit works on the current field, so it comes before the focus moves.
        spe_field_commit(e);
        const bool back = k == K_BTAB || ep->v.chr.shift;
        // Going back adds 4 modulo 5, so from field 0 it reaches field 4 without a negative
        // remainder.
        focus_field(e, (e->current + (back ? SPE_FIELDS - 1 : 1)) % SPE_FIELDS);
        return;
    }
    if (k == K_ENTER) {
        spe_field_commit(e);
        focus_field(e, e->current);
        return;
    }
    if (is_step_key(k)) {
        // Step keys change the number or the letter; in the height and memory fields they just
        // select the text again.
        if (e->current == SPE_FIELD_VALUE) spe_value_step(e, k);
        if (e->current == SPE_FIELD_LEFT || e->current == SPE_FIELD_RIGHT)
            spe_char_step(e, side_of_field(e->current), k);
        focus_field(e, e->current);
        return;
    }
    xvt_tx_process_event(e->window, ep);
}

// A press into an edit field: the current one is committed first.
bool field_click(SpacingEditor* e, EVENT* ep)
{
    for (int i = 0; i < SPE_FIELDS; ++i) {
        const RCT r = spe_field_rect(e, i);
        if (!xvt_rect_has_point(&r, ep->v.mouse.where)) continue;
        if (i != e->current) spe_field_commit(e);
        focus_field(e, i);
        return true;
    }
    return false;
}

void mouse_down(SpacingEditor* e, EVENT* ep)
{
    // Fields come first, then the grid; what is left may begin a drag, and spe_drag_begin checks
    // for the right letter itself.
    if (field_click(e, ep)) return;
    const PNT p = ep->v.mouse.where;
    if (xvt_rect_has_point(&e->grid, p)) {
        spe_grid_click(e, p);
        return;
    }
    spe_drag_begin(e, p);
}

void scroll_event(SpacingEditor* e, int id, SCROLL_CONTROL what)
{
    const int key = what == SC_LINE_UP     ? K_UP
                    : what == SC_LINE_DOWN ? K_DOWN
                    : what == SC_PAGE_UP   ? K_PREV
                    : what == SC_PAGE_DOWN ? K_NEXT
                                           : 0;
    // Put back to the middle after every event, so there is room to step both ways. Dragging the
    // thumb gives key 0 and changes nothing.
    xvt_sbar_set_pos(e->scrolls[id - SPE_SCROLL_LEFT], WC_VSCROLL, SCROLL_MID);
    if (!key) return;
    if (id == SPE_SCROLL_VALUE)
        spe_value_step(e, key);
    else
        spe_char_step(e, id == SPE_SCROLL_LEFT ? SPE_SIDE_LEFT : SPE_SIDE_RIGHT, key);
}

void control_event(SpacingEditor* e, EVENT* ep)
{
    const int id = ep->v.ctl.id;
    switch (id) {
    case SPE_BTN_RESET_PAIR:
        spe_reset(e, false);
        break;
    case SPE_BTN_RESET_TABLE:
        spe_reset(e, true);
        break;
    case SPE_BTN_LOAD:
        spe_load_table(e);
        break;
    case SPE_BTN_SAVE:
        spe_save(e, true);
        break;
    case SPE_BTN_DONE:
        // The editor may be deleted in this call, so nothing after it may use e.
        spe_close(e);
        break;
    case SPE_BTN_SWAP:
        spe_swap_chars(e);
        break;
    case SPE_BTN_TO_MEMORY:
        spe_memory(e, true);
        break;
    case SPE_BTN_FROM_MEMORY:
        spe_memory(e, false);
        break;
    case SPE_SCROLL_LEFT:
    case SPE_SCROLL_RIGHT:
    case SPE_SCROLL_VALUE:
        scroll_event(e, id, ep->v.ctl.ci.v.scroll.what);
        break;
    default:
        break;
    }
}

}  // namespace

// ---------------------------------------------------------------- typed edit fields

void edit_field_format(const EditField* f, double unit, char* buf, int size)
{
    // Writes the text of the field's value; a null number is shown as 0, a character of 0 as empty
    // text.
    if (!buf || size <= 0) return;
    buf[0] = '\0';
    switch (f->kind) {
    case EF_INTEGER:
        std::snprintf(buf, size_t(size), "%*d ", f->width, f->number ? int(*f->number) : 0);
        break;
    case EF_NUMBER:
        std::snprintf(buf, size_t(size), "%*.*f ", f->width, f->precision, f->number ? *f->number : 0.0);
        break;
    case EF_LABEL:
        std::snprintf(buf, size_t(size), "%s", f->text);
        break;
    case EF_LENGTH: {
        const double v = f->number ? *f->number : 0.0;
        // Tested in millimetres, before the unit is applied; infinity and not-a-number are shown
        // the same way.
        if (std::fabs(v) >= TOO_LARGE || !std::isfinite(v))
            std::snprintf(buf, size_t(size), "%s", load_string(STR_TOO_LARGE, "zu groß").c_str());
        else
            std::snprintf(buf, size_t(size), "%*.*f ", f->width, f->precision, v * unit);
        break;
    }
    case EF_CHARACTER:
        if (f->character && *f->character) std::snprintf(buf, size_t(size), "%c", char(cp850_to_cp1252(*f->character)));
        break;
    default:
        break;
    }
}

void edit_field_read(EditField* f, double unit)
{
    if (!f->edit) return;
    char t[64] = "";
    xvt_tx_get_text(f->edit, t, sizeof t);
    // A decimal comma is accepted as well as a point: "2,5" is read as 2.5.
    for (char* p = t; *p; ++p)
        if (*p == ',') *p = '.';
    switch (f->kind) {
    case EF_INTEGER:
        if (f->number) *f->number = double(std::strtol(t, nullptr, 10));
        break;
    case EF_NUMBER:
        if (f->number) *f->number = std::strtod(t, nullptr);
        break;
    case EF_LENGTH:
        // The reverse of the formatting: with unit 0.1 a typed 2.5 becomes 25 mm. Text that is no
        // number gives 0, and strtod also accepts "inf" and "nan", so the caller must check the
        // result.
        if (f->number && unit > 0) *f->number = std::strtod(t, nullptr) / unit;
        break;
    case EF_CHARACTER:
        // An emptied field keeps the old character.
        if (f->character && t[0]) *f->character = cp1252_to_cp850(uint8_t(t[0]));
        break;
    default:
        break;
    }
}

void edit_field_show(WINDOW win, EditField* f, double unit)
{
    if (!f->edit) return;
    char buf[64];
    edit_field_format(f, unit, buf, sizeof buf);
    const char* text = buf;
    while (*text == ' ') ++text;  // the field's width pads plain drawing only
    xvt_tx_set_text(f->edit, text);
    // New text loses the selection, so it is set again when this field has the focus.
    if (xvt_tx_get_active(win) == f->edit) xvt_tx_set_sel(f->edit, 0, -1);
}

// Paints the number over the edit field without changing its text, for the quick updates during a
// drag; edit_field_show has to follow at the end.
void edit_field_draw(WINDOW win, const EditField* f, double unit, XVT_FNTID font)
{
    char buf[64];
    edit_field_format(f, unit, buf, sizeof buf);
    RCT r{0, 0, 0, 0};
    if (f->edit) xvt_tx_get_rect(f->edit, &r);
    xvt_dwin_set_std_cpen(win, STD_PEN_HOLLOW);
    xvt_dwin_set_std_cbrush(win, STD_BRUSH_WHITE);
    xvt_dwin_set_draw_mode(win, M_COPY);
    // One pixel in on all sides, which spares the field's border.
    const RCT inner{short(r.top + 1), short(r.left + 1), short(r.bottom - 1), short(r.right - 1)};
    xvt_dwin_draw_rect(win, &inner);
    if (font) xvt_dwin_set_font(win, font);
    xvt_dwin_set_fore_color(win, COLOR_BLACK);
    xvt_dwin_draw_text(win, r.left + 3, r.bottom - 7, buf, int(std::strlen(buf)));
}

// ---------------------------------------------------------------- operations

SpacingEditor* spe_of(WINDOW win)
{
    // While a window is being created its editor does not hold the handle yet, so events from that
    // time find no editor and spe_event ignores them.
    for (SpacingEditor* e : g_editors)
        if (e->window == win) return e;
    return nullptr;
}

void spe_remembered_pair(uint8_t* left, uint8_t* right)
{
    if (left) *left = g_pair[0];
    if (right) *right = g_pair[1];
}

void spe_set_remembered_pair(uint8_t left, uint8_t right)
{
    g_pair[0] = left;
    g_pair[1] = right;
}

void spe_select_char(SpacingEditor* e, uint8_t c, int side)
{
    // A character without a glyph changes nothing, neither the pair nor a pending value.
    if (!spe_has_glyph(&e->font, c)) return;
    // Must come before chars and glyphs change, as store_pair writes to the entry of the pair
    // still set.
    if (e->dirty) store_pair(e);
    // The old cells are marked for repaint before the change and the new ones after it; with one
    // call a stale mark would stay.
    spe_mark_pair(e, false);
    e->chars[side] = c;
    spe_mark_pair(e, true);
    edit_field_show(e->window, &e->fields[side == SPE_SIDE_LEFT ? SPE_FIELD_LEFT : SPE_FIELD_RIGHT], e->unit);
    e->glyphs[side] = glyph_of(e, c);
    spe_render_letter(e, side);
    // Last, because it reads the entry of the new pair through the glyph numbers set above.
    value_from_table(e);
}

void spe_char_step(SpacingEditor* e, int side, int key)
{
    // Without a further glyph in that direction the selection depends on the code spe_step_code
    // returns.
    spe_select_char(e, uint8_t(spe_step_code(&e->font, e->chars[side], key)), side);
}

void spe_value_step(SpacingEditor* e, int key)
{
    const double v = spe_step_value(e->value, e->height, key);
    // An unchanged value does not set dirty.
    if (v == e->value) return;
    e->value = e->shown = v;
    xvt_dwin_invalidate_rect(e->window, &e->sample);
    edit_field_show(e->window, &e->fields[SPE_FIELD_VALUE], e->unit);
    e->dirty = true;
}

// Takes the typed text of the current field over, limits it and shows it again in standard form.
// Called before the focus leaves a field and on Enter.
void spe_field_commit(SpacingEditor* e)
{
    EditField& f = e->fields[e->current];
    if (e->current == SPE_FIELD_HEIGHT) {
        const double old = e->height;
        edit_field_read(&f, e->unit);
        if (!(e->height > 0) || !std::isfinite(e->height)) e->height = old;  // a height must stay positive
        // The spacing grows with the height, so the table entry stays the same: from 10 to 20 mm,
        // 0.5 becomes 1.0. That is why neither dirty is set nor the sample repainted.
        e->value *= e->height / old;
        e->shown *= e->height / old;
        edit_field_show(e->window, &f, e->unit);
        edit_field_show(e->window, &e->fields[SPE_FIELD_VALUE], e->unit);
    } else if (e->current == SPE_FIELD_VALUE) {
        edit_field_read(&f, e->unit);
        const double s = e->height / SPE_ENTRIES_PER_HEIGHT;
        if (!std::isfinite(e->shown)) e->shown = e->value;
        // The limits are those of an entry, in millimetres at the present height.
        e->shown = std::clamp(e->shown, SPE_ENTRY_LOW * s, SPE_ENTRY_HIGH * s);
        if (e->shown != e->value) {
            e->value = e->shown;
            e->dirty = true;
            xvt_dwin_invalidate_rect(e->window, &e->sample);
        }
        edit_field_show(e->window, &f, e->unit);
    } else if (e->current == SPE_FIELD_MEMORY) {
        edit_field_read(&f, e->unit);
        // Kept without limits here; spe_memory limits it when it is fetched back.
        if (!std::isfinite(e->memory)) e->memory = 0;
        edit_field_show(e->window, &f, e->unit);
    } else {
        const int side = side_of_field(e->current);
        const uint8_t old = e->chars[side];
        edit_field_read(&f, e->unit);
        const uint8_t typed = e->chars[side];
        // Reading has overwritten the character. The old one is put back so that spe_select_char
        // stores and unmarks the right pair.
        e->chars[side] = old;
        if (typed != old) spe_select_char(e, typed, side);
        // Shows the old letter again when the typed one had no glyph.
        edit_field_show(e->window, &f, e->unit);
    }
}

void spe_swap_chars(SpacingEditor* e)
{
    // Both are read first, since the first call replaces the left one. K and e pass through e, e
    // to e, K; a pending value is stored for K, e by the first call.
    const uint8_t l = e->chars[0], r = e->chars[1];
    if (r) spe_select_char(e, r, SPE_SIDE_LEFT);
    if (l) spe_select_char(e, l, SPE_SIDE_RIGHT);
}

void spe_memory(SpacingEditor* e, bool to_memory)
{
    if (to_memory) {
        e->memory = e->value;
        edit_field_show(e->window, &e->fields[SPE_FIELD_MEMORY], e->unit);
        return;
    }
    const double s = e->height / SPE_ENTRIES_PER_HEIGHT;
    // The height may have changed since the value was remembered, so it is limited to what an
    // entry can hold now.
    e->value = e->shown = std::clamp(e->memory, SPE_ENTRY_LOW * s, SPE_ENTRY_HIGH * s);
    edit_field_show(e->window, &e->fields[SPE_FIELD_VALUE], e->unit);
    xvt_dwin_invalidate_rect(e->window, &e->sample);
    e->dirty = true;
}

void spe_reset(SpacingEditor* e, bool whole_table)
{
    if (!e->chars[0] || !e->chars[1]) return;
    FontInfoTable stored;
    // Read before the question, so a font that cannot be read ends this without a change.
    if (!get_fontinfo(e->font.font_name, e->font.directory, &stored)) return;
    if (!ask_yes_no(STR_ASK_RESET, 0, "Sind Sie sicher, daß Sie auf die gespeicherten Werte zurücksetzen wollen ?"))
        return;
    if (whole_table) {
        e->font.index = stored.index;
        e->font.kerning = stored.kerning;
        e->font.count = stored.count;
        e->modified = false;
        // The count may differ from before, so the glyph numbers are worked out again for the new
        // table.
        e->glyphs[0] = glyph_of(e, e->chars[0]);
        e->glyphs[1] = glyph_of(e, e->chars[1]);
    } else if (pair_valid(e) && stored.count == e->font.count) {
        working_entry(e) = stored.kerning[size_t(e->glyphs[0]) * size_t(stored.count) + size_t(e->glyphs[1])];
    }
    // The pending value is dropped on purpose; storing it would undo the reset.
    e->dirty = false;
    value_from_table(e);
    spe_render_letter(e, SPE_SIDE_LEFT);
    spe_render_letter(e, SPE_SIDE_RIGHT);
}

void spe_load_table(SpacingEditor* e)
{
    char dir[FONT_DIRNAME_MAX + 1], name[FONT_NAME_MAX + 1] = "";
    std::snprintf(dir, sizeof dir, "%s", e->font.directory);
    font_select_dlg_title(STR_LOAD_TABLE);
    // Nothing is changed until the font is chosen, read and the question answered with yes.
    if (!font_select_dlg(dir, name, nullptr, nullptr, nullptr) || !name[0]) return;
    FontInfoTable other;
    if (!get_fontinfo(name, dir, &other)) return;
    if (!ask_yes_no(STR_ASK_LOAD, 1,
                    "Sind Sie sicher, daß Sie die Spationierung der aktuellen Schrift überschreiben wollen ?"))
        return;
    spe_take_kerning(&e->font, other);
    // The pending value belonged to the spacing just replaced. The new one is in the working copy
    // alone until saved, hence modified.
    e->dirty = false;
    e->modified = true;
    value_from_table(e);
}

void spe_save(SpacingEditor* e, bool ask)
{
    if (ask &&
        !ask_yes_no(STR_ASK_SAVE, 1, "Wollen Sie die Änderungen an der Schrift '%s' speichern ?", e->font.font_name))
        return;
    store_pair(e);
    // Set before writing, so a failed write leaves the table counted as changed; spe_close relies
    // on this to keep the window open.
    e->modified = true;
    if (!fnt_write_fontinfo(&e->font)) {
        dlg_message("Die Schrift %s kann nicht geschrieben werden.", e->font.font_name);
        return;
    }
    e->dirty = e->modified = false;
    // Hands the saved table on after the write has succeeded.
    fontinfo_take(e->font);
}

// Returns 0 when the window is closed and 1 when it stays, after Cancel or a failed write. With
// "Nein" the changes go with the editor.
int spe_close(SpacingEditor* e)
{
    if (e->dirty) store_pair(e);
    if (e->modified) {
        char q[256];
        dlg_res_fill(STR_ASK_SAVE, e->font.font_name, q, sizeof q);
        if (q[0] == '#')
            std::snprintf(q, sizeof q, "Wollen Sie die Änderungen an der Schrift '%s' speichern ?", e->font.font_name);
        const int r = dlg_ask("Ja", "Nein", "Abbrechen", "%s", q);
        if (r == 2) return 1;
        if (r == 0) {
            spe_save(e, false);
            if (e->modified) return 1;  // not written: the window stays with the changes
        }
    }
    // Kept in a local, because destroying the window can delete the editor through E_DESTROY.
    WINDOW win = e->window;
    for (int i = 0; i < SPE_FIELDS; ++i)
        if (e->fields[i].edit) {
            // The handles are cleared here so that spe_free does not destroy the fields a second
            // time.
            xvt_tx_destroy(e->fields[i].edit);
            e->fields[i].edit = BAD_TXEDIT;
        }
    if (spacing_hooks().list_remove) spacing_hooks().list_remove(win);
    xvt_vobj_destroy(win);
    spe_free(e);  // when the destroy event did not run it
    return 0;
}

RCT spe_field_rect(const SpacingEditor* e, int i)
{
    const EditField& f = e->fields[i];
    const short top = short(e->grid.bottom + f.y), left = f.x;
    return RCT{top, left, short(top + f.height), short(left + f.w)};
}

RCT spe_label_rect(const SpacingEditor* e, int i)
{
    const EditField& l = e->fields[SPE_FIELDS + i];
    if (e->button_font) xvt_dwin_set_font(e->window, e->button_font);
    int leading = 0, ascent = 0, descent = 0;
    xvt_dwin_get_font_metrics(e->window, &leading, &ascent, &descent);
    const int w = xvt_dwin_get_text_width(e->window, l.text, int(std::strlen(l.text)));
    const short base = short(e->grid.bottom + l.y);
    // y is the base line: the ascent lies above it, the descent below.
    return RCT{short(base - ascent), l.x, short(base + descent), short(l.x + w)};
}

void spe_grid_click(SpacingEditor* e, PNT where)
{
    bool left = false;
    const int code = spe_grid_code(where, &left);
    // The half of the cell that was hit decides which letter of the pair is replaced.
    if (code >= 0 && spe_has_glyph(&e->font, code))
        spe_select_char(e, uint8_t(code), left ? SPE_SIDE_LEFT : SPE_SIDE_RIGHT);
}

long spe_event(WINDOW win, EVENT* ep)
{
    if (spacing_hooks().event_hook) spacing_hooks().event_hook(win, ep);
    SpacingEditor* e = spe_of(win);
    if (!e || !ep) return 0;
    switch (ep->type) {
    case E_DESTROY:
        if (spacing_hooks().list_remove) spacing_hooks().list_remove(win);
        spe_free(e);
        break;
    case E_SIZE:
        spe_resize(e);
        break;
    case E_UPDATE:
        spe_paint(e);
        // After spe_paint, which fills the whole client area and would cover the edit fields.
        xvt_tx_process_event(win, ep);
        break;
    case E_CLOSE:
    case E_QUIT:
        // The editor may be gone after this, so the code below must not use e.
        spe_close(e);
        break;
    case E_MOUSE_DOWN:
        mouse_down(e, ep);
        break;
    case E_MOUSE_MOVE:
        // Moves count just while a drag is on.
        if (e->dragging) spe_drag_move(e, ep->v.mouse.where.h);
        break;
    case E_MOUSE_UP:
        if (e->dragging) spe_drag_end(e);
        break;
    case E_COMMAND:
        doc_menu_command(win, ep->v.cmd.tag, ep->v.cmd.shift, ep->v.cmd.control);
        break;
    case E_CONTROL:
        control_event(e, ep);
        break;
    default:
        spe_default_event(e, ep);
        break;
    }
    return 0;
}

int spe_open(const char* font_name, const char* directory)
{
    char dir[FONT_DIRNAME_MAX + 1];
    std::snprintf(dir, sizeof dir, "%s", directory ? directory : "");
    // Without a directory the default one of the font list is used.
    if (!dir[0]) font_default_dir(FONT_LIST_FONTS, dir);
    // Returns 2 for a font that may not be edited, -1 when something could not be made or read, 0
    // once the window is open.
    if (!(font_get_kind(FONT_LIST_FONTS, dir, font_name) & FONT_KIND_EDITABLE)) return 2;
    SpacingEditor* e = new (std::nothrow) SpacingEditor{};
    if (!e) return -1;
    make_fields(e);
    if (!spe_load_font(e, font_name, dir)) {
        // Not in g_editors yet, so it is deleted directly; spe_free would return without doing
        // anything.
        delete e;
        return -1;
    }
    if (DocContext* doc = doc_current_document()) e->unit = view_unit_factor(doc->unit);
    e->field_font = xvt_font_create_family("fixed", FIELD_POINTS, XVT_FS_NONE);
    e->button_font = xvt_font_create_family("helvetica", 8, XVT_FS_NONE);
    const RCT r{80, 80, 80 + OPEN_HEIGHT, 80 + OPEN_WIDTH};
    WINDOW task = reinterpret_cast<WINDOW>(xvt_vobj_get_attr(NULL_WIN, ATTR_TASK_WINDOW));
    // Must come before the window is created: if that fails, spe_free deletes the editor only when
    // it is found in the set.
    g_editors.insert(e);
    if (!g_quit_watch) g_quit_watch = bus_subscribe(quit_watch, MSG_CLASS_APP, 0, 0);
    // No application data: the open-window list reads a listed window's
    // data as a document, and the editor has none.
    e->window = xvt_win_create(W_DOC, &r, font_name, MENU_MAIN, task, WSF_SIZE | WSF_CLOSE | WSF_DECORATED, EM_ALL,
                               spe_event, 0);
    if (!e->window) {
        spe_free(e);
        return -1;
    }
    if (spacing_hooks().list_add) spacing_hooks().list_add(e->window, font_name);
    doc_menu_delete(e->window, REMOVED_MENUS, int(std::size(REMOVED_MENUS)));
    // The controls are created at places computed with default sizes; the later spe_resize
    // measures the real ones and moves them.
    spe_layout(e);
    create_controls(e);
    spe_resize(e);  // the controls as the display sizes them
    for (int i = 0; i < SPE_FIELDS; ++i) edit_field_show(e->window, &e->fields[i], e->unit);
    // The window must have its layout by now, since selecting renders the letter at the sample's
    // scale. A remembered letter this font lacks leaves its side empty.
    spe_select_char(e, g_pair[0], SPE_SIDE_LEFT);
    spe_select_char(e, g_pair[1], SPE_SIDE_RIGHT);
    focus_field(e, SPE_FIELD_VALUE);
    xvt_dwin_invalidate_rect(e->window, nullptr);
    return 0;
}
