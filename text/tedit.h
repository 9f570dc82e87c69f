// The in-place text editor: a text opened for editing on the drawing. Its
// characters live in a fixed buffer with one layout record each; the text
// object's runs and lines hold absolute millimetres while it is open and go
// back into their stored, relative form when editing ends.
//
// Positions of the editor are int32 thousandths of a millimetre in the
// text's own frame (before rotation and slant), x right, y up. Lines end
// in a carriage return (13); the editor keeps one after the last line.
// User-interface thread only; one editor in the program at a time.
#pragma once

#include <cstdint>

#include "geometry/geom.h"
#include "text/text.h"

struct DocContext;
struct DocObject;
struct FontHandle;

// Entries of the character buffer and of the record array.
constexpr int32_t TEDIT_BUFFER_SIZE = 10204;
// The most characters a text may have in the editor, its line end counted.
constexpr int32_t TEDIT_MAX_CHARS = 10202;

// Flags of TextEditState.
enum : int32_t {
    TEDIT_NEW_OBJECT = 0x1,
    TEDIT_CARET_HIDDEN = 0x2,
    TEDIT_CARET_DRAWN = 0x4,
    TEDIT_CARET_BLOCKED = 0x8,
    TEDIT_SELECTION = 0x10,
    TEDIT_IN_KEY = 0x20,
    TEDIT_UNDO_OPEN = 0x80,
    TEDIT_NO_HIGHLIGHT = 0x100,
    TEDIT_MODIFIED = 0x200,
    TEDIT_RULER_UNDRAWN = 0x400,
    TEDIT_ATTR_DIALOG = 0x1000,
    // A new text: the document was marked changed when the editor started
    // (a new text that comes to nothing leaves the mark as it was).
    TEDIT_DOC_WAS_MARKED = 0x2000,
};

// One buffer position: pen, baseline and glyph box in the text frame.
// Line ends carry the pen at the end of their line and a box of the line
// end's height.
struct TextEditChar {
    int32_t pen_x;
    int32_t baseline;
    int32_t left;
    int32_t bottom;
    int32_t right;
    int32_t top;
    int32_t reserved;  // cleared when runs are assigned
    int32_t run;       // index into the object's runs
    float units;       // font units of the glyph
};
static_assert(sizeof(TextEditChar) == 36);

// The editor attached to a text object (ObjTextTail::editor).
struct TextEditState {
    int32_t origin_x;  // text origin, 1/1000 mm
    int32_t origin_y;  // baseline of the first line
    double caret_dx;   // caret relative to the origin, mm
    double caret_dy;
    int32_t caret_line[4];  // window h, v of the lower and the upper end
    int32_t line;
    int32_t column;
    int32_t caret;
    int32_t anchor;
    double fwd[4];     // text frame to drawing: x' = a x + b y, y' = c x + d y
    double inv[4];     // drawing to text frame
    double slant[4];   // 1, tan(run slant), 0, 1 of the run being drawn
    double ref_width;  // mm
    TextAttr attr;     // current attributes
    int32_t alignment;
    int32_t current_run;
    int32_t flags;
    int32_t count;
    TextEditChar* chars;
    char* text;
    DRect area_at_start;
    DRect ruler_area;
    int16_t ruler_rect[4];
    int16_t dirty[4];  // top, left, bottom, right; empty: 32767, 32767, -32768, -32768
    DocObject* last_at_start;
    char font_name[256];
    char font_dir[32];
    FontHandle* font;
    uint8_t* points;
    int32_t points_size;
    int32_t widest_line;
    int16_t redraw_all;
    // The origin as loaded, in mm before it was truncated to 1/1000 mm:
    // writing back moves the object only by what editing moved.
    double origin_mm_x;
    double origin_mm_y;
};

struct PropPanel;
struct TeditBlink;  // the caret's blink (teditdraw.cpp)
struct TeditFrame;  // the frame of a running sub-mode (teditmode.cpp)

// What the program's one editor keeps beside the state of the text being
// edited.
struct TextEditSession {
    bool open = false;       // an editor is open
    bool menu_open = false;  // the program's menus are open (the main window's hook sets it)
    // A write of the open undo record failed: the step is dropped when it
    // closes.
    bool undo_write_failed = false;
    TeditBlink* blink = nullptr;  // the caret's blink, null while none
    TeditFrame* frame = nullptr;  // the frame of the running sub-mode, null while none
};

// The program's editor session.
TextEditSession& tedit_session();

// The editor of a document window's text being edited, or null.
TextEditState* tedit_state(DocContext* doc);
// The text object being edited in a window, or null.
DocObject* tedit_object(DocContext* doc);
// True while an editor is open anywhere in the program.
bool tedit_is_open();

// Run starts count characters of the text they sit in. The stored text ends
// its lines with CR LF, the editor's buffer with a lone CR: to_buffer moves
// each start back by the line feeds before it in the stored text, to_stored
// forward by the CRs before it in `buffer` (whose text the stored one is with
// line feeds added).
void text_runs_to_buffer(ObjTextTail& t);
// Makes the runs' sizes, offsets and millimetre spacings relative to `size`
// and their width factors relative to `width`.
void text_runs_relative(ObjTextTail& t, double size, double width);
void text_runs_to_stored(ObjTextTail& t, const char* buffer, int32_t count);

// A position in thousandths of a millimetre, computed wide (from stored
// positions, which may lie anywhere in 32 bits), as the editor holds it:
// beyond its 32 bits it stops at their ends.
int32_t tedit_um(int64_t um);
// A length in millimetres in thousandths, truncated, held the same way.
int32_t tedit_um_mm(double mm);
// Recomputes the baselines of lines first..last of a text with style runs
// (-1, -1: all lines).
void text_refresh_layout(DocObject* text, int first, int last);
// Baselines of a text with a line array: the last line's is the object's
// y, each line above it the next one's plus its spacing.
void text_line_baselines(DocObject* text, int first, int last);
// Baseline of line i of a text with style runs, in thousandths of a
// millimetre, from its line record.
int32_t text_line_baseline(const DocObject* text, int line);
// The stored frame of a text with runs, from its line records.
void text_frame_from_lines(DocObject* text);
// Frees the run and line arrays; the line count stays.
void text_free_layout(DocContext* doc, DocObject* text);
// Each line's character count from the line ends of the editor's buffer
// (or of the stored text), up to the line capacity.
void text_count_line_chars(DocContext* doc, DocObject* text);
// Run copies: from -1 fills run `to` from the object's own attributes, to
// -1 copies run `from` into them, else one run over another.
void text_copy_attr(DocContext* doc, DocObject* text, int from, int to);
// CR LF to CR (to_crlf 0), or CR to CR LF (1) never writing beyond size
// bytes; the text stays NUL-terminated.
void text_convert_newlines(char* text, int to_crlf, unsigned size);

// The box of the text being edited in place.
DRect* tedit_bbox(DRect* rect, DocContext* doc, DocObject* text);
// Starts in-place editing of the first selected object or, with nothing
// selected, of a new text object: 1 when the editor is open.
int tedit_start(DocContext* doc);
// The alignment of the text being edited (0 to 3): 1 when it changed.
int tedit_set_alignment(DocContext* doc, int alignment);
// Closes the window's in-place editor: 1 when one was closed.
int tedit_end(DocContext* doc);
// reenter 0: buffer, runs and lines into the stored object (0 when the
// text is empty or memory fails); 1: the stored object back into editing
// form.
int tedit_write_back(DocContext* doc, DocObject* text, int reenter);
// Runs and lines between their stored (relative) and editing (absolute)
// form, and the origin.
void tedit_load_geometry(DocContext* doc, DocObject* text, int scale);
void tedit_store_geometry(DocContext* doc, DocObject* text);
// Each character record's run from the runs' starts; clear 1 also clears
// the reserved field.
void tedit_assign_runs(DocContext* doc, DocObject* text, int clear);
// Buffer index and (line, column) of the editor's text.
void tedit_pos_to_line(DocObject* text, int index, int* line, int* column);
void tedit_line_to_pos(DocObject* text, int line, int column, int* index);
// The line of a buffer index, and the buffer index where a line starts.
int tedit_line_of(DocObject* text, int index);
int tedit_line_start(DocObject* text, int line);
// add 1: one line end at the end of the buffer; 0: removes every trailing
// line end.
void tedit_trailing_cr(DocContext* doc, DocObject* text, int add);
// Gives a text without runs its first run and line records: 0 when
// memory fails.
int tedit_runs_from_object(DocContext* doc, DocObject* text);
// Lays out the characters from the line of `first` to the line of `last`
// (negative: from the start, to the end).
void tedit_layout(DocContext* doc, DocObject* text, int first, int last);
// The font kept open by the editor: reopened only for another font.
FontHandle* tedit_open_font(DocContext* doc, const char* name, const char* dir);
void tedit_close_font(DocContext* doc);
// Loads the slant matrix of a run into the editor.
void tedit_run_slant(DocContext* doc, int run);

// Sets or clears the modified mark of the text being edited (flag 0x200
// of its editor record); the previous state.
int tedit_mark_modified(DocContext* doc, int flag);
// A menu command while editing: 1 taken, 0 for the ordinary handling.
int tedit_command(DocContext* doc, int command);

// The caret of the in-place editor of the current document window: hide
// and show; 1 when they acted.
int tedit_caret_hide();
int tedit_caret_show();
// Computes the caret line from the caret index and refreshes the status.
void tedit_place_caret(DocContext* doc);
// Redraws characters first to last of the edited text (negative: from the
// start, to the end) with the tab ruler and, after a full redraw, the
// highlight.
void tedit_redraw(DocContext* doc, DocObject* obj, int first, int last);
