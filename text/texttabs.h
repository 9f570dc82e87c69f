// Tab stops of text objects: the stops a text carries, the advance a tab
// character takes in the layout, scaling and sorting of the stops, their
// stored form, and the ruler and dialog that edit them (text/tabruler.cpp).
//
// The stops live in the text's `tabs` array (core/arry.h): type tag
// TEXT_TABS_TYPE, elements of TAB_STOP_STORED_SIZE bytes holding the stored
// form of one stop, little-endian:
//
//   offset  size  field
//        0     4  kind (TAB_LEFT, TAB_CENTER, TAB_RIGHT, TAB_DECIMAL)
//        4     8  position: mm right of the text's x
//       12     3  decimal character, zero-padded
//
// The array is kept sorted by position. In documents it is the record
// TEXT_TAG_TABS: the tag (int32), the byte count of the array's stored form
// (int32) and that stored form (arry_write).
#pragma once

#include <cstdint>

#include "platform/toolkit/xvt.h"

class ByteSource;
class ByteWriter;
struct ArryHeader;
struct DocContext;
struct DocObject;
struct FontHandle;
struct GlyphInfo;

enum : int32_t {
    TAB_LEFT = 2,
    TAB_CENTER = 4,
    TAB_RIGHT = 8,
    TAB_DECIMAL = 16,
};

constexpr int32_t TEXT_TABS_TYPE = 1;
constexpr int32_t TAB_STOP_STORED_SIZE = 15;
constexpr uint32_t TEXT_TAG_TABS = 0xC927;
// text_tab_advance flag: the spacing argument, not the object's spacing
// value, gives the extra gap in mm mode.
constexpr uint32_t TAB_ADVANCE_SPACING_ARG = 0x800;

// Results of text_tab_advance.
enum : int {
    TAB_ERR_CONTEXT = -10,
    TAB_ERR_OBJECT = -20,
    TAB_ERR_NO_STOPS = -30,
    TAB_ERR_NO_STOP_RIGHT = -40,  // the pseudo-glyph holds the minimum gap
};

struct TabStop {
    int32_t kind;
    double position;  // mm right of the text's x
    char decimal[3];  // a new decimal stop gets ","
};

// An empty array of stops (capacity 1), or null without memory.
ArryHeader* text_tabs_new();
// Number of stops of a text, 0 without.
int32_t text_tabs_count(const DocObject* obj);
// Stop i of an array into *out: 0, or -10 for a bad array or index.
int text_tab_get(const ArryHeader* tabs, int32_t i, TabStop* out);
// Stores stop i (i = count appends): 0, -10 bad array or index, -20 no memory.
int text_tab_set(ArryHeader* tabs, int32_t i, const TabStop& stop);

// The advance of the tab at `index` of `text` (the line it is in), given
// the pen's absolute x in micrometres, as a pseudo-glyph (units, advance,
// right edge) in *out. Height and width factor convert between mm and the
// pseudo-glyph's units; the spacing mode and value (with
// TAB_ADVANCE_SPACING_ARG) give the extra gap after every glyph. 0, or
// TAB_ERR_*.
int text_tab_advance(DocContext* doc, DocObject* obj, FontHandle* font, double height, double width_factor,
                     int32_t spacing_mode, double spacing, int32_t pen_um, GlyphInfo* out, const char* text,
                     int32_t index, uint32_t flags);

// Multiplies every stop position by num / den, truncated to 0.001 mm: 0, or
// -10 without object, stops or a usable ratio.
int text_tabs_scale(DocObject* obj, double num, double den);
// The stored size of the array in bytes, 0 without stops.
int32_t text_tabs_size(const DocObject* obj);
// Sorts the stops by position: 0, or -10 without stops.
int text_tabs_sort(DocObject* obj);
// Comparator of two stored stops: 1 when a lies right of b, else -1 (never
// "equal").
int text_tabs_compare(const void* a, const void* b);

// Writes the tab record (tag, byte count, array) at the descriptor: 0, -20
// without stops (nothing written), -30 when the write failed.
int text_tabs_write(int fd, const DocObject* obj, uint32_t tag);
// Reads a tab record's array of `size` bytes from the descriptor, replacing
// the text's stops; the descriptor ends after the record whatever it held.
// The array is taken only with type TEXT_TABS_TYPE, elements of
// TAB_STOP_STORED_SIZE bytes and a stored size within the record. 0; -10
// without object; -20 the array was refused (the text keeps no stops); -30
// the record is longer than what the descriptor holds.
int text_tabs_read(int fd, DocObject* obj, uint32_t size);
// The same record into a buffer and out of a byte source (results as
// above; text_tabs_take leaves the source behind the record's `size` bytes
// unless it answers -30).
int text_tabs_put(ByteWriter& w, const DocObject* obj, uint32_t tag);
int text_tabs_take(ByteSource& in, DocObject* obj, uint32_t size);

// ---------------------------------------------------------------- the ruler
//
// While a text is edited in place a ruler lies along its top, turned with
// the text, with a strip of four kind buttons above its left end: stops
// are placed by dragging a kind button onto the ruler, moved by dragging
// their marker, deleted by dragging them off, and edited in the tab dialog.
// One ruler at a time (the editor is one at a time).

// Mode flags of the ruler.
enum : int32_t {
    TAB_RULER_PLACING = 0x40,
    TAB_RULER_HOVER = 0x80,
    TAB_RULER_DRAGGING = 0x100,
    TAB_RULER_HOVER_END = 0x800,
    TAB_RULER_LENGTHEN = 0x1000,
};
// The cursor shown over a stop or the ruler's end.
constexpr int TAB_RULER_CURSOR = 153;
// Dialog resource of the tab dialog (the guide dialog relabelled).
constexpr int TAB_DLG_RID = 139;

// Starts the ruler of the window's edited text (an empty stop array is
// given to a text without one): 0, or -10 without context or memory.
int text_tabs_init(DocContext* doc);
void text_tabs_exit();
// Draws the ruler at the window rectangle `rect` (top, left, bottom,
// right, unturned) for the edited text, erasing where it was drawn
// before.
void text_tabs_draw(DocContext* doc, const int16_t rect[4]);
// Lays the ruler along the edited text's characters as they stand and
// draws it.
void text_tabs_follow(DocContext* doc);
// The ruler's part of the window's mouse events: 1 when it took the event.
int text_tabs_mouse(WINDOW win, EVENT* ep);
// The tab dialog on the edited text: 0 (also when cancelled), -10 no
// context, -20 no current object, -30 the text has no stop array.
int text_tabs_dlg(DocContext* doc);
// The window box of the ruler and its kind strip as last drawn: false when
// the ruler is not on screen.
bool text_tabs_area(RCT* out);
// The ruler's mode flags and selected stop (-1 none), for the editor.
int32_t text_tabs_mode();
int32_t text_tabs_selected();
