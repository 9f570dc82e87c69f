// The tool strip of the document windows and the flyout palettes: the tool
// lists with their descriptors and icons, the button faces, the strip and
// palette drawing, the current tool with its one-step memory and cursor,
// the strip hit test, the stack of open palettes, and tool selection: what
// choosing each tool does, the context palettes of the right button and
// the flyouts of the distortion, mirror and alignment tools.
//
// A tool is a small positive id that also names its icon (tool_icon_ids).
// A window's strip shows one tool list, chosen by the window's kind: the
// point editor's (kind bit 0x10), else the text editor's (kind bit 0x80),
// else the main list. Position n of a list uses descriptor n of the table
// the window installed (DocContext::tool_table).
//
// Palettes are grids of 36-pixel cells drawn straight onto the window over
// a saved copy of what they cover, which is put back when they close. At
// most three are open, one stack for the program; while any is open the
// window's interaction state is IA_PALETTE, its pointer moves go to the top
// palette's move callback and the button's release to its click callback
// (the window's event handler does this); a click callback closes the
// palette itself and acts on the result.
//
// Coordinates are the window's pixels. User-interface thread only.
#pragma once

#include <cstdint>

#include "core/sysui.h"
#include "core/tooldesc.h"
#include "platform/toolkit/xvt.h"

struct DocContext;

// The pitch of strip and palette cells.
constexpr int TOOL_CELL = 36;

// ---------------------------------------------------------------- lists

constexpr int TOOL_PALETTE_COUNT = 15;
constexpr int TOOL_DIGITIZE_COUNT = 15;
constexpr int TOOL_TEXTEDIT_COUNT = 11;
// The strip of an ordinary document window (the count comes from
// app_get_tool_count).
extern const int32_t tool_list_main[TOOL_MAIN_COUNT];
// The all-tools context palette, 5 columns by 3 rows.
extern const int32_t tool_list_palette[TOOL_PALETTE_COUNT];
// The strips of the point editor and of the in-place text editor, with
// their descriptors.
// The point editor's last entry is the tablet cell, set by digi_tablet_cells.
extern int32_t tool_list_digitize[TOOL_DIGITIZE_COUNT];
extern const int32_t tool_list_textedit[TOOL_TEXTEDIT_COUNT];
extern const ToolDescriptor tool_descriptors_digitize[TOOL_DIGITIZE_COUNT];
extern const ToolDescriptor tool_descriptors_textedit[TOOL_TEXTEDIT_COUNT];

// Icon resource by tool id (0 to 105); ids that are not tools show the
// blank icon.
constexpr int TOOL_ICON_IDS = 106;
constexpr int TOOL_BLANK_ICON = 123;
extern const int16_t tool_icon_ids[TOOL_ICON_IDS];
// The icon of any id: the table's entry, the blank icon outside 0 to 105.
int tool_icon_id(int32_t tool);

// The list the window's strip shows, by its kind, and its length.
const int32_t* tool_active_list(const DocContext* doc, int* count);
// 1-based position of the id in the window's active list, -1 when absent.
int tool_index(const DocContext* doc, int32_t tool);
// The descriptor of the window's current tool, null when the tool is not
// in the window's strip.
const ToolDescriptor* tool_current_descriptor(const DocContext* doc);
// 0-based index of the first entry equal to value, -1 when absent.
int list_find_index(const int32_t* list, int length, int32_t value);

// ---------------------------------------------------------------- drawing

// The platform has no visual-style themes: opening finds none (0) and every
// face is drawn in the classic look.
int tool_theme_open(WINDOW task);
void tool_theme_close();

// One button face over the rectangle: the button-face fill, a raised or a
// sunken one-pixel edge and two vertical gradients over the upper and the
// lower half of the rectangle shrunk by 2 pixels. Disabled faces look the
// same.
void tool_draw_button_face(WINDOW win, int16_t pressed, int16_t disabled, const RCT* rct);
// A gradient fill: first colour at the top-left, second at the
// bottom-right; mode 1 vertical, 0 horizontal.
void tool_gradient_rect(WINDOW win, const RCT* rct, COLOR first, COLOR second, int mode);
// Fills the box and draws its left and top edge in the light colour, its
// bottom and right edge in the dark one.
void tool_draw_flat_panel(WINDOW win, const RCT* rct, COLOR light, COLOR dark, COLOR fill);
// Where an icon of that size stands centred in the rectangle (integer
// halves).
PNT tool_icon_rect(const RCT* rct, int icon_width, int icon_height);
// Draws the icon at its own size centred in the rectangle, greyed when
// disabled.
void tool_draw_icon(WINDOW win, const RCT* rct, int16_t disabled, int icon_width, int icon_height, PICTURE icon);
// One cell from top_left to bottom_right, painted grown by one pixel on
// every side: the face and the icon resource centred. 0, or -20 when the
// icon cannot be loaded (nothing is drawn then).
int tool_draw_cell(WINDOW win, int icon, PNT top_left, PNT bottom_right, int16_t pressed, int16_t disabled);
// The cells of a grid, row by row from the origin, released and enabled:
// cell k (from 1) shows list[k - 1], or k without a list; an id of -1 the
// blank icon; ids below -1 nothing.
void tool_draw_grid(DocContext* doc, const int32_t* list, PNT origin, int columns, int rows);
// The whole strip with the current tool pressed.
void tool_draw_strip(DocContext* doc);
// Sets the current tool's cursor and, when the strip is shown, draws its
// cell pressed or released.
void tool_draw_current(DocContext* doc, int16_t pressed);

// ---------------------------------------------------------------- current tool

// Releases the current tool's cell, remembers the current tool as the
// previous one, makes the tool current and draws it pressed.
void tool_push(DocContext* doc, int32_t tool);
// Makes the previous tool current again (the previous one stays: a second
// pop changes nothing more).
void tool_pop(DocContext* doc);
// The window's cursor for the current tool (by its sub-mode for a tool
// with sub-modes); nothing when the tool is not in the active list.
void tool_set_cursor(DocContext* doc);
// Keeps the event's Shift and Control in the context and answers the
// 1-based strip position under the pointer. The caller tests that the
// strip is shown and the pointer lies in it.
int tool_hit_index(DocContext* doc, const EVENT* ep);
// The name of a tool of the window's active list (the main tools, the
// point editor's or the text editor's), from the string resources, into
// buf: false when it has none.
bool tool_name(const DocContext* doc, int32_t tool, char* buf, int size);
// The strip cell of the document's window win under the point (window
// pixels): its tool's name into buf and its rectangle into cell; false
// without a document, when win is not the document's own window, outside
// the shown strip, on an empty cell or for a tool without a name.
bool tool_tip_at(const DocContext* doc, WINDOW win, PNT where, RCT* cell, char* buf, int size);

// ---------------------------------------------------------------- palettes

typedef void (*ToolPaletteMoveFn)(DocContext* doc, PNT where);
typedef void (*ToolPaletteClickFn)(DocContext* doc);

struct PaletteSlot {
    RCT rect;             // after opening, bottom and right are one less than the drawn area
    SysScreenSave saved;  // what the palette covers, grown by 2 pixels
    int32_t highlighted;  // row-major cell, -1 none; the result after closing
    int32_t rows;
    int32_t columns;
    const int32_t* list;  // rows x columns ids, or null: cell k shows k + 1
    ToolPaletteMoveFn move;
    ToolPaletteClickFn click;
    int32_t open_subpalette;  // the tool whose sub-palette is open from here, -1 none
};

constexpr int TOOL_PALETTE_DEPTH = 3;
struct ToolPaletteStack {
    PaletteSlot slots[TOOL_PALETTE_DEPTH];
    int32_t depth;  // 0 to 3; the top palette is slots[depth - 1]
};
extern ToolPaletteStack tool_palette_stack;
// The top palette, null when none is open.
PaletteSlot* tool_palette_top();

// Placement flags of tool_palette_open.
enum : int {
    TOOL_PALETTE_AT_STRIP = 1,  // the first palette, beside the anchor tool's strip button
    TOOL_PALETTE_UP = 2,        // a sub-palette opening upwards
    TOOL_PALETTE_LEFT = 4,      // a sub-palette opening leftwards
};

// Opens a palette of rows x columns cells on top of the stack. The anchor
// is a tool id with TOOL_PALETTE_AT_STRIP, else the cell to centre under
// the pointer (-1: the first cell just below it); a sub-palette's corner
// sits on the centre of its parent's highlighted cell. The palette is kept
// inside the client rectangle. Sets the interaction state IA_PALETTE and
// the press-active flag. 0, or -1 when three palettes are open already or
// the window has no pixels.
int tool_palette_open(DocContext* doc, const int32_t* list, int anchor, int columns, int rows, int flags,
                      ToolPaletteMoveFn move, ToolPaletteClickFn click);
// The standard move callback: highlights (inverts) the cell under the
// pointer; outside the palette or on an empty cell nothing is highlighted.
void tool_palette_hover(DocContext* doc, PNT where);
// Closes the top palette, puts back what it covered and answers the
// highlighted cell's tool id (the cell index without a list), -1 when
// nothing was chosen or the tablet's last button was 16. When the last
// palette closes the interaction state returns to IA_NONE.
int tool_palette_close(DocContext* doc);

// ---------------------------------------------------------------- selection

// The record of TOOL_MSG_SELECT.
struct MsgToolRec {
    int32_t tag;   // MSGREC_TOOL
    int32_t size;  // sizeof
    DocContext* doc;
    void* object;  // the window's current object, null for none
    int32_t zero;
    int32_t tool;  // TOOL_MODULE
};

// The tool-select function of every ordinary document window: makes the
// tool current, acts at once, issues its menu command or tells the modules.
// A negative id selects the tool quietly: no flyout opens and the
// distortion sub-mode stays. Nonzero only when the text, symbol or bitmap
// tool created an object (which then follows the pointer when the window
// places new objects so).
int16_t tool_select(DocContext* doc, int32_t tool);
// The right button in the drawing area: with Control first the selection
// tool, then the current tool's context palette at the pointer; 1.
int tool_context_palette(DocContext* doc);

// Palette openers; each 1.
int tool_palette_all(DocContext* doc);
int tool_palette_transform(DocContext* doc);
int tool_palette_distort_ctx(DocContext* doc);
int tool_palette_dimension(DocContext* doc);
int tool_palette_default(DocContext* doc);
int tool_palette_distort(DocContext* doc);
int tool_palette_mirror(DocContext* doc);
int tool_palette_align(DocContext* doc);

// A sub-palette that a palette's cell opens while the pointer rests on it.
struct ToolSubPalette {
    int32_t cell;  // the cell's tool id
    const int32_t* cells;
    int columns, rows;
    int flags;  // placement (TOOL_PALETTE_UP, TOOL_PALETTE_LEFT)
};
// The move callback of a palette whose cells open sub-palettes: highlights
// as tool_palette_hover does; the highlighted cell's sub-palette of the
// table opens (ready, when given, runs first), and over a cell without one
// the open mark is forgotten.
void tool_palette_hover_subs(DocContext* doc, PNT where, const ToolSubPalette* subs, int count,
                             void (*ready)(DocContext* doc));

// Move callbacks of the context palettes and of sub-palettes.
void tool_palette_all_hover(DocContext* doc, PNT where);
void tool_subpalette_hover(DocContext* doc, PNT where);
// Click callbacks.
void tool_palette_pick(DocContext* doc);
void tool_palette_transform_pick(DocContext* doc);
void tool_palette_distort_pick(DocContext* doc);
void tool_palette_mirror_pick(DocContext* doc);
void tool_palette_align_pick(DocContext* doc);
// Closes a sub-palette and its parent and acts by the parent's open
// sub-palette tool; the point editor and the text editor use it for their
// own sub-palettes.
void tool_subpalette_pick(DocContext* doc);

// The grids of the flyouts and sub-palettes.
extern const int32_t tool_grid_zoom[4];
extern const int32_t tool_grid_distort[3];
extern const int32_t tool_grid_mirror[4];
extern const int32_t tool_grid_align[9];

// Fills the tool face of the floors below (document/toolface.h) with the
// window's tool strip and palettes; the remove empties it.
void tool_face_install();
void tool_face_remove();
