// Tool selection: what choosing a tool does, the context palettes of the
// right button, the strip flyouts and the sub-palette callbacks.
#include <cstdlib>
#include <iterator>

#include "colour/colchoice.h"
#include "core/appinfo.h"
#include "core/bus.h"
#include "core/ini.h"
#include "core/sysui.h"
#include "pointedit/digi.h"
#include "tablet/tablet.h"
#include "document/objcmd.h"
#include "document/object.h"
#include "exchange/sym.h"
#include "document/outconv.h"
#include "render/bmp.h"
#include "ui/bmptool.h"
#include "text/tedit.h"
#include "text/textdlg.h"
#include "tools/meas.h"
#include "ui/doccontext.h"
#include "ui/menu.h"
#include "ui/nudge.h"
#include "ui/tool.h"
#include "ui/viewdrag.h"

// Turns a tool id, from the strip or a palette cell, into its effect. tool_select ends the editing
// mode of the tool being left, then acts at once or goes through make_current, which pushes the
// tool and may open a strip flyout. In the context palettes the move callback opens and closes
// sub-palettes, and the click callback closes the palette and applies its code. They share the
// program-wide palette stack, where a parent's open_subpalette tells a sub-palette's pick what its
// code means. The flyout picks call tool_pop and so rely on make_current having pushed the
// flyout's tool first.
const int32_t tool_grid_zoom[4] = {2, 82, 83, 84};
// These ids must stay consecutive and ascending: the sub-mode is the id less 79, and
// tool_palette_distort_pick tests the range by the first and last entry.
const int32_t tool_grid_distort[3] = {79, 80, 81};
const int32_t tool_grid_mirror[4] = {85, 86, 87, 88};
// Laid out as three rows of three. The position only decides where a cell is drawn;
// view_align_selection gets the id itself, so reordering moves the icons without changing what
// they do.
const int32_t tool_grid_align[9] = {73, 75, 76, 72, 78, 74, 93, 77, 95};

namespace {

// Cell 52 is not passed to tool_select: tool_palette_transform_pick turns it into a menu command
// that depends on the current tool.
const int32_t k_grid_transform[4] = {1, 2, 52, 51};
const int32_t k_grid_distort_ctx[3] = {1, 2, 51};
const int32_t k_grid_dimension[4] = {1, 2, 49, 99};
const int32_t k_grid_default[2] = {1, 2};

// Codes of the flyouts' cells.
constexpr int32_t CODE_LAST_VIEW = 82;
constexpr int32_t CODE_ALL_OBJECTS = 83;
constexpr int32_t CODE_WHOLE_PAGE = 84;
constexpr int32_t CODE_DISTORT_FIRST = 79;
constexpr int32_t CODE_NUMERIC = 52;  // the slant or rotation dialog
// This code and the next serve twice in tool_subpalette_pick: as the parent cell that owns the
// sub-palette and as the sub-mode stored for TOOL_DIGI_CORNER.
constexpr int32_t CODE_POINT_CORNER = 53;
constexpr int32_t CODE_POINT_DESELECT = 54;
constexpr int32_t CODE_POINT_TYPE_OWNER = 57;
constexpr int32_t CODE_TEXT_ALIGN_OWNER = 66;
constexpr int32_t CODE_TEXT_ALIGN_FIRST = 69;

// Menu commands that tools and flyout cells issue.
constexpr MENU_TAG CMD_IMPORT = 275;
constexpr MENU_TAG CMD_EXPORT = 276;
constexpr MENU_TAG CMD_ZOOM_ALL = 1025;
constexpr MENU_TAG CMD_ZOOM_PAGE = 1026;
constexpr MENU_TAG CMD_ZOOM_LAST = 1027;
constexpr MENU_TAG CMD_ROTATE_VALUE = 769;
constexpr MENU_TAG CMD_SLANT_VALUE = 770;

// The point conversion option that marks the outline object.
constexpr int32_t OUTLINE_FOR_POINT_EDITOR = GEO_OUTLINE_MARK;

void command(DocContext* doc, MENU_TAG tag)
{
    if (doc->window) menu_command(doc->window, tag, false, false);
}

bool has_submodes(const DocContext* doc, int p)
{
    // p is the 1-based strip position from tool_index, hence the upper bound is inclusive and the
    // table is read at p - 1. The -1 of an absent tool has to be ruled out first, or the read
    // would fall before the table.
    return p != -1 && docwin_of(doc)->tool_table && p <= docwin_of(doc)->tool_count &&
           docwin_of(doc)->tool_table[p - 1].has_submodes != 0;
}

// Inverts the whole palette: the mark of a palette with an open sub-palette.
void mark_palette(DocContext* doc, const PaletteSlot& s)
{
    if (!doc->window) return;
    // Each corner is packed with the horizontal value in the upper 16 bits and the vertical one in
    // the lower, so left 100 and top 50 give 100 * 65536 + 50 = 6553650. The uint16_t casts stop a
    // negative top from overwriting the upper half with sign bits. The 1 added to right and bottom
    // makes up for the slot's rectangle being one less than the drawn area. Inverting twice
    // restores the picture, so every mark needs exactly one matching call.
    long tl = ((long)(uint16_t)s.rect.left << 16) | (uint16_t)s.rect.top;
    long br = ((long)(uint16_t)(s.rect.right + 1) << 16) | (uint16_t)(s.rect.bottom + 1);
    sys_xor_rect(doc->window, tl, br);
}

void open_context(DocContext* doc, const int32_t* grid, int anchor, int columns, int rows, ToolPaletteClickFn click)
{
    // The mark is reset only after a successful opening; after a failure the top slot would be
    // another palette's, or there would be none.
    if (tool_palette_open(doc, grid, anchor, columns, rows, 0, tool_palette_all_hover, click) == 0)
        tool_palette_top()->open_subpalette = -1;
}

// The point editor: choosing it for a current object that has no point
// data needs Control and a conversion first. False when it was refused.
bool prepare_point_editor(DocContext* doc)
{
    DocObject* obj = doc->current_object;
    // With no current object there is nothing to convert, and a vector object already has its
    // points, so neither needs Control.
    if (!obj || obj->type == OBJ_VECTOR) return true;
    if (!doc->control_down) return false;
    return geo_convert_to_outline(doc, obj, 0, OUTLINE_FOR_POINT_EDITOR, 0, 0, 0, 0) != 0;
}

// "TEXTTOOL_DIALOG": not 0, the text tool opens its dialog unless Ctrl is
// held (with 0, only when it is).
int32_t g_text_dialog = 0;
const IniKey text_tool_keys[] = {
    ini_int("TEXTTOOL_DIALOG", &g_text_dialog, 0, INI_READ_ONLY),
};
const IniTable text_tool_table = ini_table(text_tool_keys);
const IniTable* const text_tool_tables[] = {&text_tool_table};

void choose_text_tool(DocContext* doc, int16_t* result)
{
    // The setting is read again at each choice, so a changed value takes effect without a restart.
    ini_load_keys(app_get_ini_section(), text_tool_tables, 1, 0);
    // Control reverses the setting. With 1 and no Control the test is false != true, so the dialog
    // opens; with 1 and Control it is true != true, so editing happens in place.
    bool dialog = (doc->control_down != 0) != (g_text_dialog != 0);
    if (dialog) {
        *result = text_tool_place(doc);
        return;
    }
    tool_push(doc, TOOL_TEXT);
    if (doc->current_object) tedit_start(doc);
}

void tell_modules(DocContext* doc, int32_t tool)
{
    // The record lives on the stack and is gone when this function returns, so a receiver must
    // copy whatever it wants to keep.
    MsgToolRec rec{MSGREC_TOOL, (int32_t)sizeof(MsgToolRec), doc, doc->current_object, 0, tool};
    bus_broadcast(TOOL_MSG_SELECT, &rec, 0);
}

// A tool that becomes current: the flyouts of distortion, mirror and
// alignment open unless the call is quiet.
void make_current(DocContext* doc, int32_t id, int p, bool quiet)
{
    // Choosing the current tool again does nothing, unless it has sub-modes: then the call goes on
    // so that its flyout can open again.
    if (id == doc->tool && !has_submodes(doc, p)) return;
    // Reset before the push and the cursor call, because the cursor of a tool with sub-modes is
    // chosen by the sub-mode.
    if (!quiet && id == TOOL_DISTORT) docwin_of(doc)->tool_submode = 0;
    // A tool that is not in the window's strip is not pushed, so the cursor set next is still that
    // of the tool that stays current.
    if (p != -1) tool_push(doc, id);
    tool_set_cursor(doc);
    if (quiet) return;
    if (id == TOOL_ALIGN) tool_palette_align(doc);
    if (id == TOOL_MIRROR) tool_palette_mirror(doc);
    if (id == TOOL_DISTORT) tool_palette_distort(doc);
}

}  // namespace

int16_t tool_select(DocContext* doc, int32_t tool)
{
    if (!doc) return 0;
    // Records whether the document was unmodified before this choice. While an object is being
    // placed the earlier value is kept.
    if (!doc->placing) doc->unmarked_before = (doc->doc_flags & DOC_MODIFIED) ? 0 : 1;
    bool quiet = tool < 0;
    int32_t id = std::abs(tool);
    // May be -1 for a tool outside the strip; only the default branch uses the position, so the
    // other cases work without a strip entry.
    int p = tool_index(doc, id);
    int16_t result = 0;
    // Another tool than the zoom ends in-place text editing and dimension
    // editing.
    if (id != TOOL_ZOOM) {
        // Must run before the switch, while doc->tool still names the tool being left. Choosing
        // the text tool again also ends the running edit before a new one starts, whereas moving
        // between the two dimension tools keeps dimension editing on.
        if (doc->tool == TOOL_TEXT)
            tedit_end(doc);
        else if ((doc->tool == TOOL_DIMENSION || doc->tool == TOOL_DIMENSION_VARIANT) &&
                 (doc->kind & WINKIND_DOCUMENT) && id != TOOL_DIMENSION && id != TOOL_DIMENSION_VARIANT)
            meas_mode_leave(doc);
    }
    switch (id) {
    case TOOL_DIMENSION:
        if (doc->kind & WINKIND_DOCUMENT) {
            tool_push(doc, TOOL_DIMENSION);
            meas_mode_enter(doc);
        }
        break;
    case TOOL_DIGITIZE:
        if (!prepare_point_editor(doc)) {
            sys_beep();
            break;
        }
        digi_toggle_mode(doc);
        break;
    case TOOL_TEXT:
        choose_text_tool(doc, &result);
        break;
    case TOOL_SYMBOL:
        result = (int16_t)sym_place_object(doc);
        break;
    case TOOL_BITMAP:
        result = bmp_insert_object(doc) ? 1 : 0;
        break;
    case TOOL_COLOUR:
        if (doc->current_object)
            col_set_selection_color(doc, doc->current_object, 1, 0, nullptr, nullptr);
        else
            sys_beep();
        break;
    case TOOL_CLEAR_ATTRIBUTES:
        if (doc->current_object) obj_reset_attributes(doc);
        break;
    case TOOL_MODULE:
        tell_modules(doc, id);
        break;
    case TOOL_IMPORT:
        command(doc, CMD_IMPORT);
        break;
    case TOOL_EXPORT:
        command(doc, CMD_EXPORT);
        break;
    default:
        make_current(doc, id, p, quiet);
        break;
    }
    // A new object follows the pointer until the button comes up.
    if (result && doc->placing) view_place_begin(doc);
    return result;
}

// ---------------------------------------------------------------- context palettes

int tool_context_palette(DocContext* doc)
{
    if (!doc) return 1;
    // Runs before the switch, which then reads the new current tool and opens the all-tools
    // palette. As a full selection it also ends text or dimension editing.
    if (doc->control_down) tool_select(doc, TOOL_SELECT);
    switch (doc->tool) {
    case TOOL_SELECT:
        return tool_palette_all(doc);
    case TOOL_SLANT:
    case TOOL_ROTATE:
        return tool_palette_transform(doc);
    case TOOL_DISTORT:
        return tool_palette_distort_ctx(doc);
    case TOOL_DIMENSION:
    case TOOL_DIMENSION_VARIANT:
        return tool_palette_dimension(doc);
    default:
        return tool_palette_default(doc);
    }
}

int tool_palette_all(DocContext* doc)
{
    // Columns times rows must not exceed the 15 ids of tool_list_palette, since the cell index is
    // used directly as the list index.
    if (tool_palette_open(doc, tool_list_palette, 0, app_get_palette_columns(), app_get_palette_rows(), 0,
                          tool_palette_all_hover, tool_palette_pick) == 0)
        tool_palette_top()->open_subpalette = -1;
    return 1;
}

int tool_palette_transform(DocContext* doc)
{
    open_context(doc, k_grid_transform, 0, 4, 1, tool_palette_transform_pick);
    return 1;
}

int tool_palette_distort_ctx(DocContext* doc)
{
    open_context(doc, k_grid_distort_ctx, 0, 3, 1, tool_palette_pick);
    return 1;
}

int tool_palette_dimension(DocContext* doc)
{
    open_context(doc, k_grid_dimension, 0, 4, 1, meas_palette_cb);
    return 1;
}

int tool_palette_default(DocContext* doc)
{
    open_context(doc, k_grid_default, -1, 2, 1, tool_palette_pick);
    return 1;
}

void tool_palette_hover_subs(DocContext* doc, PNT where, const ToolSubPalette* subs, int count,
                             void (*ready)(DocContext* doc))
{
    tool_palette_hover(doc, where);
    PaletteSlot* s = tool_palette_top();
    if (!s) return;
    // Translates the highlighted cell to an id as tool_palette_close does, except that without a
    // list cell 5 counts as id 6, the number it shows.
    const int32_t id = s->highlighted < 0 ? -1 : s->list ? s->list[s->highlighted] : s->highlighted + 1;
    // Stops further moves within the same cell from opening its sub-palette again, and ends the
    // work early when nothing is highlighted or marked.
    if (id == s->open_subpalette) return;
    const ToolSubPalette* sub = nullptr;
    for (int i = 0; i < count; ++i)
        if (subs[i].cell == id) sub = &subs[i];
    if (!sub) {
        s->open_subpalette = -1;
        return;
    }
    if (ready) ready(doc);
    // The parent is inverted before the sub-palette opens, so the saved screen copy holds inverted
    // pixels. When the sub-palette closes and puts them back, the whole parent is evenly inverted
    // and one more mark_palette restores it. In the opposite order the covered part would come
    // back wrong.
    mark_palette(doc, *s);
    s->open_subpalette = id;
    if (tool_palette_open(doc, sub->cells, 0, sub->columns, sub->rows, sub->flags, tool_subpalette_hover,
                          tool_subpalette_pick) != 0) {
        // No room on the stack: the palette stays as it was.
        mark_palette(doc, *s);
        s->open_subpalette = -1;
    }
}

void tool_palette_all_hover(DocContext* doc, PNT where)
{
    static const ToolSubPalette subs[] = {
        {TOOL_ZOOM, tool_grid_zoom, 4, 1, TOOL_PALETTE_UP},
        {TOOL_DISTORT, tool_grid_distort, 3, 1, 0},
        {TOOL_MIRROR, tool_grid_mirror, 4, 1, TOOL_PALETTE_LEFT},
        {TOOL_ALIGN, tool_grid_align, 3, 3, TOOL_PALETTE_LEFT},
    };
    tool_palette_hover_subs(doc, where, subs, int(std::size(subs)), nullptr);
}

void tool_subpalette_hover(DocContext* doc, PNT where)
{
    tool_palette_hover(doc, where);
    PaletteSlot* s = tool_palette_top();
    if (!s || s->highlighted != -1 || tool_palette_stack.depth < 2) return;
    // Back in the parent over another cell: the sub-palette closes.
    PaletteSlot& parent = tool_palette_stack.slots[tool_palette_stack.depth - 2];
    // Finds the parent's cell under the pointer. With the parent at 100,100 and 5 columns, the
    // point 190,140 lies in row 40 / 36 = 1 and column 90 / 36 = 2, so the index is 1 * 5 + 2 = 7.
    // The index is only compared, never used to read the list, so a point outside the parent does
    // no harm here.
    int index = ((where.v - parent.rect.top) / TOOL_CELL) * parent.columns + (where.h - parent.rect.left) / TOOL_CELL;
    if (index == parent.highlighted) return;
    // Nothing is highlighted, so the pick gets -1 and only closes: the sub-palette alone while the
    // button is held, the parent as well once it is up. The slots are static storage, so the
    // parent reference stays valid either way, and the test below finds out whether the parent is
    // still open.
    if (s->click) s->click(doc);
    parent.open_subpalette = -1;
    // The same move, now over the parent: its highlight follows the pointer
    // (a release outside every palette then finds nothing chosen).
    if (tool_palette_top() == &parent && parent.move) parent.move(doc, where);
}

void tool_subpalette_pick(DocContext* doc)
{
    if (!doc) return;
    if (doc->kind & WINKIND_POINT_EDIT) tablet_crosshair(doc, 1);
    // The order matters: closing puts back the inverted pixels of the parent, and only then can
    // mark_palette remove the inversion from all of it.
    int32_t code = tool_palette_close(doc);
    PaletteSlot* parent = tool_palette_top();
    if (parent) mark_palette(doc, *parent);
    if (code == -1) {
        // Released outside: the parent goes too; back in the parent: it stays.
        if (!doc->button_down && parent) tool_palette_close(doc);
        return;
    }
    // Read while the parent is still open, since closing gives up its slot. The parent's own
    // answer is ignored; only the sub-palette's code and this owner decide what happens.
    int32_t owner = parent ? parent->open_subpalette : -1;
    if (parent) tool_palette_close(doc);
    switch (owner) {
    case TOOL_ZOOM:
        if (code == TOOL_ZOOM) tool_push(doc, TOOL_ZOOM);
        if (code == CODE_LAST_VIEW) command(doc, CMD_ZOOM_LAST);
        if (code == CODE_ALL_OBJECTS) command(doc, CMD_ZOOM_ALL);
        if (code == CODE_WHOLE_PAGE) command(doc, CMD_ZOOM_PAGE);
        break;
    case TOOL_DISTORT:
        // Set before the push so that the tool becomes current with its new sub-mode. Cell 80
        // gives 80 - 79 = 1.
        docwin_of(doc)->tool_submode = code - CODE_DISTORT_FIRST;
        tool_push(doc, TOOL_DISTORT);
        break;
    case TOOL_MIRROR:
        if (doc->current_object)
            view_mirror_selection(doc, code);
        else
            sys_beep();
        break;
    case TOOL_ALIGN:
        view_align_selection(doc, code);
        break;
    case TOOL_DIGI_CORNER:
        // Here the sub-mode is the cell's id itself, not an offset as for distortion.
        docwin_of(doc)->tool_submode = code;
        tool_push(doc, TOOL_DIGI_CORNER);
        break;
    case CODE_POINT_CORNER:
        docwin_of(doc)->tool_submode = CODE_POINT_CORNER;
        tool_push(doc, TOOL_DIGI_CORNER);
        break;
    case CODE_POINT_DESELECT:
        docwin_of(doc)->tool_submode = CODE_POINT_DESELECT;
        tool_push(doc, TOOL_DIGI_CORNER);
        digi_select_all(doc, 0);
        break;
    case CODE_POINT_TYPE_OWNER:
        digi_set_point_type(doc, code - 87);
        break;
    case CODE_TEXT_ALIGN_OWNER:
        // Ids 69 to 72 give 0 to 3, and anything higher is held at 3, so 75 also gives 3.
        tedit_set_alignment(doc, std::min(code - CODE_TEXT_ALIGN_FIRST, 3));
        break;
    default:
        break;
    }
}

void tool_palette_pick(DocContext* doc)
{
    // The palette closes first, because tool_select may draw in the window or open a flyout, which
    // must not happen over the old palette. The id is passed as positive, so the choice is not a
    // quiet one.
    int32_t code = tool_palette_close(doc);
    if (code != -1) tool_select(doc, code);
}

void tool_palette_transform_pick(DocContext* doc)
{
    int32_t code = tool_palette_close(doc);
    if (code == -1 || !doc) return;
    if (code == CODE_NUMERIC)
        command(doc, doc->tool == TOOL_SLANT ? CMD_SLANT_VALUE : CMD_ROTATE_VALUE);
    else
        tool_select(doc, code);
}

// ---------------------------------------------------------------- strip flyouts

// A flyout of the tool strip: the cells under the pointer light up, a
// release picks. 1.
static int strip_flyout(DocContext* doc, const int32_t* grid, int tool, int columns, int rows, ToolPaletteClickFn pick)
{
    tool_palette_open(doc, grid, tool, columns, rows, TOOL_PALETTE_AT_STRIP, tool_palette_hover, pick);
    return 1;
}

int tool_palette_distort(DocContext* doc)
{
    return strip_flyout(doc, tool_grid_distort, TOOL_DISTORT, 3, 1, tool_palette_distort_pick);
}

void tool_palette_distort_pick(DocContext* doc)
{
    int32_t code = tool_palette_close(doc);
    if (!doc) return;
    // Cell 79 gives sub-mode 0 and 81 gives 2. The tool is already current, pushed by
    // make_current, so a pick only stores the sub-mode, while a release outside returns to the
    // previous tool.
    if (code >= tool_grid_distort[0] && code <= tool_grid_distort[2])
        docwin_of(doc)->tool_submode = code - CODE_DISTORT_FIRST;
    else if (code == -1)
        tool_pop(doc);
}

int tool_palette_mirror(DocContext* doc)
{
    if (!doc) return 1;
    if (!doc->current_object) {
        // make_current has already pushed the mirror tool, so refusing has to undo that here; no
        // flyout opens whose pick would do it.
        tool_pop(doc);
        sys_beep();
        return 1;
    }
    return strip_flyout(doc, tool_grid_mirror, TOOL_MIRROR, 4, 1, tool_palette_mirror_pick);
}

// The pick of a flyout that works on the selection: the strip's tool goes
// back and the chosen cell, if any, is applied.
static void pick_for_selection(DocContext* doc, void (*apply)(DocContext* doc, int32_t code))
{
    int32_t code = tool_palette_close(doc);
    if (!doc) return;
    // Popped for a cancelled pick too, so mirror and alignment act once and never stay current. It
    // comes before apply, which therefore runs with the previous tool back in place.
    tool_pop(doc);
    if (code != -1) apply(doc, code);
}

void tool_palette_mirror_pick(DocContext* doc)
{
    pick_for_selection(doc, view_mirror_selection);
}

int tool_palette_align(DocContext* doc)
{
    return strip_flyout(doc, tool_grid_align, TOOL_ALIGN, 3, 3, tool_palette_align_pick);
}

void tool_palette_align_pick(DocContext* doc)
{
    pick_for_selection(doc, view_align_selection);
}
