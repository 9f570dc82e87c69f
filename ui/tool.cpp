// The tool strip, the button faces and the palette stack.
#include "ui/tool.h"

#include "core/appinfo.h"
#include "document/toolface.h"
#include "ui/doccontext.h"

// ---------------------------------------------------------------- data

const int32_t tool_list_main[TOOL_MAIN_COUNT] = {1, 2, 50, 38, 39, 40, 41, 6, 49, 42, 43, 44, 45, 46};
const int32_t tool_list_palette[TOOL_PALETTE_COUNT] = {1, 2, 49, 37, 51, 38, 39, 40, 41, 50, 42, 43, 44, 45, 46};
// Not const: the last entry is written at run time by the tablet_cell function of
// tool_face_install, and holds -1 until then. The array is shared, so a new value shows up in each
// window that uses this list. The order must match tool_descriptors_digitize, which is looked up
// by position.
int32_t tool_list_digitize[TOOL_DIGITIZE_COUNT] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 58, 46, -1};
const int32_t tool_list_textedit[TOOL_TEXTEDIT_COUNT] = {67, 2, 3, 68, 63, 42, 52, 64, 65, 51, 66};

// Fields: cursor, rubber band, handle scale, drag move, click select,
// sub-modes, reserved, cursor of sub-mode 0.
const ToolDescriptor tool_descriptors_digitize[TOOL_DIGITIZE_COUNT] = {
    {0, 1, 1, 1, 1, 0, 0, 0},   {128, 1, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0},    {144, 0, 0, 0, 0, 0, 0, 0},
    {145, 1, 0, 0, 0, 0, 0, 0}, {143, 0, 0, 0, 0, 0, 0, 0}, {147, 1, 0, 0, 1, 0, 0, 0},  {148, 1, 0, 1, 1, 0, 0, 0},
    {141, 0, 0, 0, 1, 0, 0, 0}, {0, 1, 0, 0, 1, 0, 0, 0},   {0, 1, 0, 0, 1, -1, 0, 200}, {146, 0, 0, 0, 0, 0, 0, 0},
    {149, 0, 0, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 1, 0, 0, 0},   {0, 0, 0, 0, 0, 0, 0, 0},
};

// Looked up by position in tool_list_textedit, not by tool id: tool 63 is the fifth entry there,
// so its cursor is 150, from the fifth row here.
const ToolDescriptor tool_descriptors_textedit[TOOL_TEXTEDIT_COUNT] = {
    {0, 0, 0, 0, 1, 0, 0, 0},   {128, 1, 0, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0, 0, 0}, {0, 0, 1, 1, 0, 0, 0, 0},
    {150, 0, 0, 0, 0, 0, 0, 0}, {133, 0, 0, 0, 1, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 1, 1, 0, 0, 0},
    {0, 0, 0, 1, 1, 0, 0, 0},   {0, 0, 0, 1, 1, 0, 0, 0},   {0, 0, 0, 1, 1, 0, 0, 0},
};

// Indexed by tool id: tool 2 shows icon 122 and tool 50 icon 125. An id added here must also be
// covered by TOOL_ICON_IDS, the limit tool_icon_id checks.
const int16_t tool_icon_ids[TOOL_ICON_IDS] = {
    123, 121, 122, 124, 125, 126, 127, 128, 129, 130,  // 0-9
    131, 132, 133, 134, 135, 136, 137, 138, 140, 141,  // 10-19
    123, 142, 143, 144, 145, 146, 139, 147, 148, 149,  // 20-29
    150, 151, 152, 153, 154, 155, 123, 156, 157, 158,  // 30-39
    159, 160, 161, 129, 162, 130, 164, 165, 123, 166,  // 40-49
    125, 168, 169, 170, 171, 123, 172, 173, 174, 175,  // 50-59
    176, 177, 208, 178, 179, 180, 181, 209, 210, 182,  // 60-69
    183, 184, 185, 186, 187, 188, 189, 190, 164, 191,  // 70-79
    192, 193, 194, 195, 196, 197, 198, 199, 200, 137,  // 80-89
    138, 140, 141, 201, 123, 202, 203, 204, 205, 206,  // 90-99
    207, 123, 123, 123, 123, 123,                      // 100-105
};

// The entry of the table that empty cells show.
constexpr int TOOL_EMPTY_ICON_ENTRY = 36;

int tool_icon_id(int32_t tool)
{
    return tool >= 0 && tool < TOOL_ICON_IDS ? tool_icon_ids[tool] : TOOL_BLANK_ICON;
}

// One stack serves all windows. depth counts the open palettes and slots[depth - 1] is the top
// one, so they are closed in the reverse order of opening.
ToolPaletteStack tool_palette_stack;

// ---------------------------------------------------------------- lists

const int32_t* tool_active_list(const DocContext* doc, int* count)
{
    const int32_t* list = tool_list_main;
    // Callers walk the list with this count, so the application's tool count must not exceed the
    // TOOL_MAIN_COUNT entries of tool_list_main.
    int n = app_info ? app_get_tool_count() : TOOL_MAIN_COUNT;
    if (doc && (doc->kind & WINKIND_POINT_EDIT)) {
        list = tool_list_digitize;
        n = TOOL_DIGITIZE_COUNT;
    } else if (doc && (doc->kind & WINKIND_TEXT_EDIT)) {
        list = tool_list_textedit;
        n = TOOL_TEXTEDIT_COUNT;
    }
    if (count) *count = n;
    return list;
}

int list_find_index(const int32_t* list, int length, int32_t value)
{
    if (!list) return -1;
    for (int i = 0; i < length; ++i)
        if (list[i] == value) return i;
    return -1;
}

int tool_index(const DocContext* doc, int32_t tool)
{
    int n = 0;
    const int32_t* list = tool_active_list(doc, &n);
    int i = list_find_index(list, n, tool);
    // The result counts from 1, so 0 does not occur: tool 50 in the main list has index 2 and
    // gives 3.
    return i < 0 ? -1 : i + 1;
}

const ToolDescriptor* tool_current_descriptor(const DocContext* doc)
{
    const DocRecord* w = docwin_of(doc);
    if (!w->tool_table) return nullptr;
    const int p = tool_index(doc, doc->tool);
    // The position comes from the list chosen by doc->kind, the table and its length from the
    // window record; the check keeps the lookup within the table if the two differ.
    if (p < 1 || p > w->tool_count) return nullptr;
    return &w->tool_table[p - 1];
}

// ---------------------------------------------------------------- themes

int tool_theme_open(WINDOW)
{
    return 0;
}

void tool_theme_close() {}

// ---------------------------------------------------------------- faces

namespace {

// A filled one-pixel run, as a line of the window system that leaves out
// its end point: from (h1, v1) toward (h2, v2), horizontal or vertical.
void edge(WINDOW win, int h1, int v1, int h2, int v2, COLOR colour)
{
    RCT r;
    if (v1 == v2) {
        if (h1 == h2) return;
        // The start pixel is drawn and the end pixel left out in both directions: from 2 to 5
        // covers 2, 3 and 4, from 5 to 2 covers 5, 4 and 3.
        int a = h1 < h2 ? h1 : h2 + 1, b = h1 < h2 ? h2 : h1 + 1;
        r = RCT{(short)v1, (short)a, (short)(v1 + 1), (short)b};
    } else {
        int a = v1 < v2 ? v1 : v2 + 1, b = v1 < v2 ? v2 : v1 + 1;
        r = RCT{(short)a, (short)h1, (short)b, (short)(h1 + 1)};
    }
    CBRUSH brush{PAT_SOLID, colour};
    xvt_dwin_set_cbrush(win, &brush);
    xvt_dwin_draw_rect(win, &r);
}

// Two joined edges: from a to b to c.
void edge2(WINDOW win, int ha, int va, int hb, int vb, int hc, int vc, COLOR colour)
{
    edge(win, ha, va, hb, vb, colour);
    edge(win, hb, vb, hc, vc, colour);
}

// Draws with solid fills in copy mode and puts the window's tools back.
struct FillTools {
    WINDOW win;
    DRAW_CTOOLS saved;
    explicit FillTools(WINDOW w) : win(w)
    {
        xvt_dwin_get_draw_ctools(win, &saved);
        xvt_dwin_set_std_cpen(win, STD_PEN_HOLLOW);
        xvt_dwin_set_draw_mode(win, M_COPY);
    }
    ~FillTools() { xvt_dwin_set_draw_ctools(win, &saved); }
};

// Needs a live FillTools: without its hollow pen the rectangle would also get an outline in the
// window's current pen.
void fill(WINDOW win, const RCT& r, COLOR colour)
{
    CBRUSH brush{PAT_SOLID, colour};
    xvt_dwin_set_cbrush(win, &brush);
    xvt_dwin_draw_rect(win, &r);
}

}  // namespace

void tool_gradient_rect(WINDOW win, const RCT* rct, COLOR first, COLOR second, int mode)
{
    xvt_dwin_draw_gradient_rect(win, rct, first, second, mode == 1);
}

void tool_draw_flat_panel(WINDOW win, const RCT* rct, COLOR light, COLOR dark, COLOR fill_colour)
{
    if (!rct) return;
    FillTools tools(win);
    const RCT& r = *rct;
    fill(win, r, fill_colour);
    edge2(win, r.left, r.bottom - 1, r.left, r.top, r.right, r.top, light);
    // Drawn second, so the lower left corner pixel is dark. The right edge lies on column r.right,
    // one past the filled area: with right 30 the fill ends at 29 and the edge is at 30.
    edge2(win, r.left, r.bottom - 1, r.right, r.bottom - 1, r.right, r.top, dark);
}

void tool_draw_button_face(WINDOW win, int16_t pressed, int16_t, const RCT* rct)
{
    if (!rct) return;
    FillTools tools(win);
    const RCT& r = *rct;
    fill(win, r, COLOR_BTNFACE);
    // The two gradients meet at mid and stay two pixels inside the face: for top 0 and bottom 29,
    // mid is 14, the upper one covers 2 to 13 and the lower one 14 to 26.
    int mid = r.top + (r.bottom - r.top) / 2;
    RCT upper{(short)(r.top + 2), (short)(r.left + 2), (short)mid, (short)(r.right - 2)};
    RCT lower{(short)mid, (short)(r.left + 2), (short)(r.bottom - 2), (short)(r.right - 2)};
    if (pressed) {
        edge2(win, r.left, r.bottom - 1, r.left, r.top, r.right, r.top, COLOR_BTNSHADOW);
        edge2(win, r.left, r.bottom - 1, r.right, r.bottom - 1, r.right, r.top, COLOR_BTNHIGHLIGHT);
        tool_gradient_rect(win, &upper, XVT_MAKE_COLOR(229, 244, 252), XVT_MAKE_COLOR(196, 229, 246), 1);
        tool_gradient_rect(win, &lower, XVT_MAKE_COLOR(152, 209, 239), XVT_MAKE_COLOR(104, 179, 219), 1);
    } else {
        edge2(win, r.left, r.bottom - 1, r.left, r.top, r.right, r.top, COLOR_BTNHIGHLIGHT);
        edge2(win, r.left + 1, r.bottom - 1, r.left + 1, r.top + 1, r.right, r.top + 1, COLOR_3DLIGHT);
        // The end point is r.top - 1 because an edge leaves out its last pixel; the column then
        // reaches r.top itself.
        edge2(win, r.left, r.bottom - 1, r.right - 1, r.bottom - 1, r.right - 1, r.top - 1, COLOR_3DDKSHADOW);
        edge2(win, r.left + 1, r.bottom - 2, r.right - 2, r.bottom - 2, r.right - 2, r.top, COLOR_BTNSHADOW);
        tool_gradient_rect(win, &upper, XVT_MAKE_COLOR(242, 242, 242), XVT_MAKE_COLOR(235, 235, 235), 1);
        tool_gradient_rect(win, &lower, XVT_MAKE_COLOR(221, 221, 221), XVT_MAKE_COLOR(207, 207, 207), 1);
    }
}

// Returns the icon's top left corner rather than a rectangle. For a side of 29 and an icon of 16
// the offset is 13 / 2 = 6, so the odd pixel goes to the far side.
PNT tool_icon_rect(const RCT* rct, int icon_width, int icon_height)
{
    if (!rct) return PNT{0, 0};
    return PNT{(short)(rct->top + (rct->bottom - rct->top - icon_height) / 2),
               (short)(rct->left + (rct->right - rct->left - icon_width) / 2)};
}

void tool_draw_icon(WINDOW win, const RCT* rct, int16_t disabled, int icon_width, int icon_height, PICTURE icon)
{
    if (!rct || !icon) return;
    PNT at = tool_icon_rect(rct, icon_width, icon_height);
    xvt_dwin_draw_icon(win, at.h, at.v, icon, disabled != 0);
}

int tool_draw_cell(WINDOW win, int icon, PNT top_left, PNT bottom_right, int16_t pressed, int16_t disabled)
{
    RCT r{top_left.v, top_left.h, bottom_right.v, bottom_right.h};
    // The face is one pixel larger than the cell on each side, so neighbouring buttons overlap and
    // the order of drawing decides whose edge shows.
    xvt_rect_inflate(&r, 1, 1);
    PICTURE pict = xvt_res_get_icon(icon);
    if (!pict) return -20;
    int width = 0, height = 0;
    xvt_pict_get_size(pict, &width, &height);
    tool_draw_button_face(win, pressed, disabled, &r);
    tool_draw_icon(win, &r, disabled, width, height, pict);
    return 0;
}

void tool_draw_grid(DocContext* doc, const int32_t* list, PNT origin, int columns, int rows)
{
    if (!doc || !doc->window) return;
    int k = 1;
    for (int row = 0; row < rows; ++row)
        for (int col = 0; col < columns; ++col, ++k) {
            // Without a list the cells are numbered 1, 2, 3 in reading order; with one, it must
            // hold columns * rows entries.
            int32_t id = list ? list[k - 1] : k;
            // Ids below TOOL_EMPTY leave a gap with nothing drawn, while TOOL_EMPTY itself gets a
            // button face with the icon of entry 36.
            if (id < TOOL_EMPTY) continue;
            int icon = id == TOOL_EMPTY ? tool_icon_ids[TOOL_EMPTY_ICON_ENTRY] : tool_icon_id(id);
            PNT tl{(short)(origin.v + TOOL_CELL * row), (short)(origin.h + TOOL_CELL * col)};
            PNT br{(short)(tl.v + TOOL_CELL), (short)(tl.h + TOOL_CELL)};
            tool_draw_cell(doc->window, icon, tl, br, 0, 0);
        }
}

// ---------------------------------------------------------------- strip

namespace {

// Keeps the window's clipping and puts it back.
struct SavedClip {
    WINDOW win;
    // Must stay declared before clipped: members are initialised in that order, and the call that
    // sets clipped also fills clip, which a later initialisation would empty again.
    RCT clip{};
    bool clipped;
    explicit SavedClip(WINDOW w) : win(w), clipped(xvt_dwin_get_clip(w, &clip)) {}
    ~SavedClip() { xvt_dwin_set_clip(win, clipped ? &clip : nullptr); }
};

}  // namespace

void tool_draw_strip(DocContext* doc)
{
    if (!doc || !doc->window) return;
    WINDOW win = doc->window;
    SavedClip keep(win);
    const RCT& strip = doc->view.toolstrip_rect;
    // The background runs down the window's whole client height.
    RCT client;
    xvt_vobj_get_client_rect(win, &client);
    RCT box{client.top, strip.left, client.bottom, strip.right};
    // Painted before the clip is narrowed to the strip, since this box is as high as the client
    // area.
    tool_draw_flat_panel(win, &box, COLOR_BTNFACE, COLOR_BTNFACE, COLOR_BTNFACE);
    RCT clip{strip.top, strip.left, (short)(strip.bottom + 1), (short)(strip.right + 1)};
    xvt_dwin_set_clip(win, &clip);
    int rows = 0;
    const int32_t* list = tool_active_list(doc, &rows);
    tool_draw_grid(doc, list, PNT{strip.top, strip.left}, 1, rows);
    // Comes last so that the pressed cell lies over the grid just drawn. Its own SavedClip returns
    // to the strip's clip, and keep then to the caller's.
    tool_draw_current(doc, 1);
}

void tool_draw_current(DocContext* doc, int16_t pressed)
{
    if (!doc) return;
    // The cursor follows the tool even when the strip is hidden, so this comes before the tests
    // that end the drawing.
    tool_set_cursor(doc);
    if (!(doc->view_flags & VIEW_TOOLS) || !doc->window) return;
    int p = tool_index(doc, doc->tool);
    if (p == -1) return;
    SavedClip keep(doc->window);
    const RCT& strip = doc->view.toolstrip_rect;
    // A cell's edges reach one pixel into its neighbours and beyond the
    // strip: kept inside the strip as its own paint keeps them, else the
    // pressed cell's lit edge stays beside the strip.
    RCT clip{strip.top, strip.left, (short)(strip.bottom + 1), (short)(strip.right + 1)};
    PNT tl{(short)(strip.top + TOOL_CELL * (p - 1)), strip.left};
    PNT br{(short)(tl.v + TOOL_CELL), (short)(tl.h + TOOL_CELL)};
    if (pressed) {
        xvt_dwin_set_clip(doc->window, &clip);
        tool_draw_cell(doc->window, tool_icon_id(doc->tool), tl, br, pressed, 0);
        return;
    }
    // Unpressed, the cell and the edges of its neighbours are drawn as the
    // strip's paint draws them, cell after cell.
    RCT cell{(short)(tl.v - 1), (short)(tl.h - 1), (short)(br.v + 2), (short)(br.h + 2)};
    if (!xvt_rect_intersect(&cell, &cell, &clip)) return;
    xvt_dwin_set_clip(doc->window, &cell);
    int rows = 0;
    const int32_t* list = tool_active_list(doc, &rows);
    tool_draw_grid(doc, list, PNT{strip.top, strip.left}, 1, rows);
}

// ---------------------------------------------------------------- current tool

void tool_push(DocContext* doc, int32_t tool)
{
    if (!doc) return;
    // Must run while doc->tool is still the old tool, as the cell to release is found from it.
    tool_draw_current(doc, 0);
    // One step is remembered: from tool 1, pushing 2 and then 50 leaves 2 here, and tool 1 is
    // lost.
    docwin_of(doc)->previous_tool = doc->tool;
    doc->tool = tool;
    tool_draw_current(doc, 1);
}

void tool_pop(DocContext* doc)
{
    if (!doc) return;
    tool_draw_current(doc, 0);
    // previous_tool is kept, so a second pop stays on the same tool.
    doc->tool = docwin_of(doc)->previous_tool;
    tool_draw_current(doc, 1);
}

void tool_set_cursor(DocContext* doc)
{
    if (!doc || !docwin_of(doc)->tool_table) return;
    int p = tool_index(doc, doc->tool);
    if (p == -1 || p > docwin_of(doc)->tool_count) return;
    const ToolDescriptor& d = docwin_of(doc)->tool_table[p - 1];
    int cursor = d.cursor;
    // A sub-mode of -1 means none and keeps the plain cursor. With the base 200 of the digitize
    // table's eleventh row, sub-mode 3 gives cursor 203.
    if (d.has_submodes && docwin_of(doc)->tool_submode != -1)
        cursor = (uint16_t)(d.submode_cursor_base + docwin_of(doc)->tool_submode);
    if (doc->window) xvt_win_set_cursor(doc->window, cursor);
}

int tool_hit_index(DocContext* doc, const EVENT* ep)
{
    if (!doc || !ep) return -1;
    doc->shift_down = ep->v.mouse.shift;
    doc->control_down = ep->v.mouse.control;
    // Counts from 1 and is not checked against the list length; strip_tool_at does that.
    return (ep->v.mouse.where.v - doc->view.toolstrip_rect.top) / TOOL_CELL + 1;
}

namespace {

// The first string of the tool names of each list: the string of a tool
// is the base plus its id.
constexpr int STR_TOOL_NAMES_MAIN = 5600, STR_TOOL_NAMES_TEXTEDIT = 5700, STR_TOOL_NAMES_DIGITIZE = 5800;
// The string bases lie 100 apart, so ids must stay below 100: main tool 100 would be 5600 + 100 =
// 5700, the start of the text editor's names.
constexpr int32_t TOOL_NAME_IDS = 100;

}  // namespace

bool tool_name(const DocContext* doc, int32_t tool, char* buf, int size)
{
    if (!buf || size <= 0) return false;
    // Cleared before the id is checked, so a rejected id leaves an empty string in the buffer. A
    // string resource that is empty counts as no name.
    buf[0] = '\0';
    if (tool < 0 || tool >= TOOL_NAME_IDS) return false;
    int base = STR_TOOL_NAMES_MAIN;
    if (doc && (doc->kind & WINKIND_POINT_EDIT))
        base = STR_TOOL_NAMES_DIGITIZE;
    else if (doc && (doc->kind & WINKIND_TEXT_EDIT))
        base = STR_TOOL_NAMES_TEXTEDIT;
    return xvt_res_get_str(base + tool, buf, size) && buf[0];
}

bool tool_tip_at(const DocContext* doc, WINDOW win, PNT where, RCT* cell, char* buf, int size)
{
    if (!doc || doc->window != win || (doc->kind & WINKIND_PLOT) || !(doc->view_flags & VIEW_TOOLS)) return false;
    const RCT& strip = doc->view.toolstrip_rect;
    if (where.h < strip.left || where.h >= strip.right || where.v < strip.top || where.v >= strip.bottom) return false;
    int count = 0;
    const int32_t* list = tool_active_list(doc, &count);
    const int index = (where.v - strip.top) / TOOL_CELL;
    if (!list || index < 0 || index >= count || !tool_name(doc, list[index], buf, size)) return false;
    if (cell) {
        cell->left = strip.left;
        cell->right = short(strip.left + TOOL_CELL);
        cell->top = short(strip.top + TOOL_CELL * index);
        cell->bottom = short(cell->top + TOOL_CELL);
    }
    return true;
}

// ---------------------------------------------------------------- palettes

PaletteSlot* tool_palette_top()
{
    int d = tool_palette_stack.depth;
    return d > 0 && d <= TOOL_PALETTE_DEPTH ? &tool_palette_stack.slots[d - 1] : nullptr;
}

namespace {

// Wraps into 0 to n - 1 also for a negative a, where % alone gives a negative result: -2 over 14
// gives 12. An n of 0 or less gives 0.
int floor_mod(int a, int n)
{
    return n > 0 ? ((a % n) + n) % n : 0;
}

// The top-left corner of a new palette of w x h pixels at stack depth.
PNT palette_corner(DocContext* doc, int depth, int anchor, int columns, int flags, int w, int h)
{
    int top = 0, left = 0;
    if (depth == 1 && (flags & TOOL_PALETTE_AT_STRIP)) {
        int p = floor_mod(tool_index(doc, anchor) - 1, docwin_of(doc)->tool_count);
        left = doc->view.toolstrip_rect.right + 1;
        top = doc->view.toolstrip_rect.top + TOOL_CELL * p;
    } else if (depth == 1) {
        // The centre of the anchor cell is put under the pointer: anchor 7 in 5 columns is row 1,
        // column 2. Anchor -1 acts as a row above the first, so the palette opens half a cell
        // below the pointer.
        int row = anchor == -1 ? -1 : anchor / columns;
        int col = anchor == -1 ? 0 : anchor % columns;
        top = doc->pointer_v - (TOOL_CELL * row + TOOL_CELL / 2);
        left = doc->pointer_h - (TOOL_CELL * col + TOOL_CELL / 2);
    } else {
        // depth is the new palette's, so its parent is slots[depth - 2]. The parent needs a
        // highlighted cell, as the flyout's corner is put at that cell's centre.
        const PaletteSlot& parent = tool_palette_stack.slots[depth - 2];
        int cols = parent.columns > 0 ? parent.columns : 1;
        int row = parent.highlighted / cols, col = parent.highlighted % cols;
        left = parent.rect.left + TOOL_CELL * col + TOOL_CELL / 2;
        top = parent.rect.top + TOOL_CELL * row + TOOL_CELL / 2;
        if (flags & TOOL_PALETTE_LEFT) left -= w;
        if (flags & TOOL_PALETTE_UP) top -= h;
    }
    return PNT{(short)top, (short)left};
}

// Shifts the span into [low, high]: one pixel further than needed.
void clamp_span(int& a, int& b, int low, int high)
{
    // With a high of 100, a span of 80 to 120 moves by 21 and becomes 59 to 99. The upper bound is
    // tried first, so a span too long for the range ends inside it at the high side and may stick
    // out at the low one.
    if (b > high) {
        int d = b - high + 1;
        a -= d, b -= d;
    } else if (a < low) {
        int d = low - a + 1;
        a += d, b += d;
    }
}

// Inverts the square of a palette cell.
void invert_cell(WINDOW win, const PaletteSlot& s, int index)
{
    int cols = s.columns > 0 ? s.columns : 1;
    int row = index / cols, col = index % cols;
    DRAW_CTOOLS saved;
    xvt_dwin_get_draw_ctools(win, &saved);
    xvt_dwin_set_std_cbrush(win, STD_BRUSH_BLACK);
    xvt_dwin_set_std_cpen(win, STD_PEN_HOLLOW);
    // Inverting the same cell twice restores it, so a highlight is removed by the same call that
    // set it.
    xvt_dwin_set_draw_mode(win, M_XOR);
    RCT sq{(short)(s.rect.top + TOOL_CELL * row), (short)(s.rect.left + TOOL_CELL * col),
           (short)(s.rect.top + TOOL_CELL * row + TOOL_CELL), (short)(s.rect.left + TOOL_CELL * col + TOOL_CELL)};
    xvt_dwin_draw_rect(win, &sq);
    xvt_dwin_set_draw_ctools(win, &saved);
}

}  // namespace

int tool_palette_open(DocContext* doc, const int32_t* list, int anchor, int columns, int rows, int flags,
                      ToolPaletteMoveFn move, ToolPaletteClickFn click)
{
    if (!doc || !doc->window || columns < 1 || rows < 1) return -1;
    if (tool_palette_stack.depth >= TOOL_PALETTE_DEPTH) return -1;
    int depth = tool_palette_stack.depth + 1;
    int w = TOOL_CELL * columns, h = TOOL_CELL * rows;
    PNT corner = palette_corner(doc, depth, anchor, columns, flags, w, h);
    int top = corner.v, left = corner.h, bottom = top + h, right = left + w;
    const RCT& client = doc->view.client_rect;
    clamp_span(left, right, client.left, client.right);
    clamp_span(top, bottom, client.top, client.bottom);

    PaletteSlot& s = tool_palette_stack.slots[depth - 1];
    s = PaletteSlot{};
    // Two pixels of margin, since the frame and the cells' edges are drawn outside the palette's
    // own area.
    s.saved.rect = RCT{(short)(top - 2), (short)(left - 2), (short)(bottom + 2), (short)(right + 2)};
    s.saved.win = doc->window;
    if (sys_save_screen(&s.saved) != 0) return -1;
    // The depth is raised once the screen behind is saved, so a failed open leaves the palette
    // below still on top.
    tool_palette_stack.depth = depth;

    SavedClip keep(doc->window);
    // The clip is lifted since the palette may lie over parts of the window that the current clip
    // excludes; keep puts it back.
    xvt_dwin_set_clip(doc->window, nullptr);
    tool_draw_grid(doc, list, PNT{(short)top, (short)left}, columns, rows);
    DRAW_CTOOLS saved;
    xvt_dwin_get_draw_ctools(doc->window, &saved);
    xvt_dwin_set_std_cpen(doc->window, STD_PEN_BLACK);
    CBRUSH hollow{PAT_HOLLOW, COLOR_BLACK};
    xvt_dwin_set_cbrush(doc->window, &hollow);
    xvt_dwin_set_draw_mode(doc->window, M_COPY);
    RCT frame{(short)(top - 1), (short)(left - 1), (short)(bottom + 1), (short)(right + 1)};
    xvt_dwin_draw_rect(doc->window, &frame);
    xvt_dwin_set_draw_ctools(doc->window, &saved);

    // Kept with its last pixels inside: a palette from 100 to 240 is stored as 100 to 239. The <=
    // tests of tool_palette_hover rely on this; they would otherwise reach one cell too far.
    s.rect = RCT{(short)top, (short)left, (short)(bottom - 1), (short)(right - 1)};
    s.highlighted = -1;
    s.rows = rows;
    s.columns = columns;
    s.list = list;
    s.move = move;
    s.click = click;
    s.open_subpalette = -1;
    doc->interaction = IA_PALETTE;
    doc->button_down = 1;
    return 0;
}

void tool_palette_hover(DocContext* doc, PNT where)
{
    PaletteSlot* s = tool_palette_top();
    if (!doc || !doc->window || !s) return;
    bool inside =
        where.h >= s->rect.left && where.h <= s->rect.right && where.v >= s->rect.top && where.v <= s->rect.bottom;
    if (inside) {
        int col = (where.h - s->rect.left) / TOOL_CELL, row = (where.v - s->rect.top) / TOOL_CELL;
        int index = row * s->columns + col;
        // An empty cell counts as outside: the code falls through and takes the highlight off.
        if (!s->list || s->list[index] != TOOL_EMPTY) {
            if (index != s->highlighted) {
                if (s->highlighted != -1) invert_cell(doc->window, *s, s->highlighted);
                invert_cell(doc->window, *s, index);
                // highlighted must match what is inverted on screen, because the next call uses it
                // to undo the inversion.
                s->highlighted = index;
            }
            return;
        }
    }
    if (s->highlighted != -1) {
        invert_cell(doc->window, *s, s->highlighted);
        s->highlighted = -1;
    }
}

int tool_palette_close(DocContext* doc)
{
    if (tool_palette_stack.depth <= 0) {
        tool_palette_stack.depth = 0;
        if (doc) doc->interaction = IA_NONE;
        return -1;
    }
    PaletteSlot& s = tool_palette_stack.slots[tool_palette_stack.depth - 1];
    // IA_PALETTE ends with the last palette; closing a flyout leaves the mode on for its parent.
    if (--tool_palette_stack.depth <= 0) {
        tool_palette_stack.depth = 0;
        if (doc) doc->interaction = IA_NONE;
    }
    sys_restore_screen(&s.saved);
    // With a list the result is a tool id, without one the cell's index from 0; -1 means no cell.
    int result = s.list && s.highlighted != -1 ? s.list[s.highlighted] : s.highlighted;
    if (doc && doc->tablet_button == 16) result = -1;
    // The closed slot now holds the returned value, which for a list is a tool id and no longer a
    // cell index.
    s.highlighted = result;
    return result;
}

// ---------------------------------------------------------------- the floors' face

namespace {

int strip_tool_at(DocContext* doc, const EVENT* ep, int32_t* tool)
{
    const int index = tool_hit_index(doc, ep);
    int count = 0;
    const int32_t* list = tool_active_list(doc, &count);
    if (!list || index < 1 || index > count) return 0;
    if (tool) *tool = list[index - 1];
    return 1;
}

void cursor_once(DocContext* doc)
{
    // Nothing here clears the flag: until other code resets it, further calls do nothing.
    if (docwin_of(doc)->cursor_set) return;
    tool_set_cursor(doc);
    docwin_of(doc)->cursor_set = 1;
}

void text_editor_strip(DocContext* doc, int text_editor)
{
    DocRecord* w = docwin_of(doc);
    // The list follows doc->kind but the table follows the argument, so the kind bits must be
    // changed before this call for the two to agree.
    w->tool_list = tool_active_list(doc, &w->tool_count);
    w->tool_table = text_editor ? tool_descriptors_textedit : static_cast<const ToolDescriptor*>(app_get_tool_table());
}

void point_editor_strip(DocContext* doc, int on)
{
    DocRecord* w = docwin_of(doc);
    if (on) {
        w->tool_table = tool_descriptors_digitize;
        w->tool_count = TOOL_DIGITIZE_COUNT;
        w->tool_list = tool_list_digitize;
    } else {
        w->tool_table = static_cast<const ToolDescriptor*>(app_info ? app_get_tool_table() : nullptr);
        w->tool_count = app_info ? app_get_tool_count() : TOOL_MAIN_COUNT;
        w->tool_list = tool_list_main;
    }
}

}  // namespace

void tool_face_install()
{
    DocToolFace f{};
    f.tool_cursor = tool_set_cursor;
    f.tool_cursor_once = cursor_once;
    f.select_tool = tool_select;
    f.push_tool = tool_push;
    f.pop_tool = tool_pop;
    f.previous_tool = [](const DocContext* doc) { return docwin_of(doc)->previous_tool; };
    f.set_previous_tool = [](DocContext* doc, int32_t tool) { docwin_of(doc)->previous_tool = tool; };
    f.tool_descriptor = tool_current_descriptor;
    f.tool_submode = [](const DocContext* doc) { return docwin_of(doc)->tool_submode; };
    f.set_tool_submode = [](DocContext* doc, int32_t submode) { docwin_of(doc)->tool_submode = submode; };
    f.strip_tool_at = strip_tool_at;
    f.draw_strip = tool_draw_strip;
    f.text_editor_strip = text_editor_strip;
    f.point_editor_strip = point_editor_strip;
    f.tablet_cell = [](int32_t cell) { tool_list_digitize[TOOL_DIGITIZE_COUNT - 1] = cell; };
    f.close_palette = [](DocContext* doc) { return int32_t(tool_palette_close(doc)); };
    f.palette_move = [](DocContext* doc, PNT where) {
        // The top palette alone gets the move; a parent below an open flyout sees none until the
        // flyout is closed.
        if (PaletteSlot* top = tool_palette_top(); top && top->move) top->move(doc, where);
    };
    f.palette_click = [](DocContext* doc) {
        // Nothing closes the palette here; the callback does it with tool_palette_close, as the
        // text editor's picks do.
        if (PaletteSlot* top = tool_palette_top(); top && top->click) top->click(doc);
    };
    toolface_install(&f);
}

void tool_face_remove()
{
    toolface_install(nullptr);
}
