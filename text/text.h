// Text objects: the text, its attribute runs and line records, the line
// layout that measures a text into line widths and a frame, and the painter
// that turns a text into glyph outlines for every output.
//
// The text of an OBJ_TEXT object (document/object.h, ObjTextTail) is a
// NUL-terminated string of single-byte characters; lines end in CR LF (a
// lone CR or LF, or LF CR, ends a line too); character 9 is a tab
// (text/texttabs.h); TEXT_CODE_NARROW and TEXT_CODE_WIDEN (fonts/glyph.h)
// move the pen by -0.05 and +0.05 character heights and have no glyph.
//
// Units: lengths are millimetres. Inside the layout horizontal and vertical
// quantities are height units, a glyph metric divided by the glyph's units,
// so 1.0 is one character height; horizontal lengths become millimetres
// with the character height and the width factor.
//
// Object fields with a text meaning (the object model's names): `name` the
// font name, `style_name` the font directory, `href` the horizontal anchor
// (2: the anchor is the right edge of the block), `vref` the vertical
// anchor (TEXT_VANCHOR_*), `height` the character height, `width` the
// widest line (text_calc_width), `text_align` (TEXT_ALIGN_*), `frame` the
// text's box (text_measure), `stat_points` the point count; in the tail
// `letter_spacing` the spacing value, `italic_angle` the text's own slant
// in degrees, `top_factor` the first-line ascent, `bottom_factor` the
// last-line descent (negative below the baseline), `left_factor` the left
// extent (all three height units, written by text_measure), `line_widths`
// one width in mm per line (line_count of them), `lines`/`runs` the line
// records and attribute runs (run_count 0: one set of attributes).
//
// The stored forms of runs, lines and the text's tagged records are in
// text/textstore.h. User-interface thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/colour.h"
#include "document/object.h"
#include "document/textrec.h"

struct DocContext;
struct FontHandle;

// Object flags with a text meaning (bits of `flags`, named by the object
// model for what they are to it).
constexpr uint32_t OBJF_ARC_BENT = OBJF_DISTORTED;         // on an arc: every point bent, not glyphs placed
constexpr uint32_t OBJF_KERN_UNSCALED = OBJF_TEXT_OPTION;  // pair spacing not multiplied by the width factor

// Alignment (`text_align`).
enum : int32_t {
    TEXT_ALIGN_LEFT = 0,
    TEXT_ALIGN_CENTER = 1,
    TEXT_ALIGN_RIGHT = 2,
    TEXT_ALIGN_JUSTIFY = 3,
};

// Vertical anchor (`vref`): which part of the block lies on the anchor's y.
enum : int32_t {
    TEXT_VANCHOR_BOTTOM = 0,      // the bottom of the text
    TEXT_VANCHOR_LAST_BASE = 1,   // the baseline of the last line
    TEXT_VANCHOR_FIRST_BASE = 2,  // the baseline of the first line
    TEXT_VANCHOR_TOP = 3,         // the top of the text
};

// Horizontal anchor (`href`) at the right edge of the block.
constexpr int32_t TEXT_HANCHOR_RIGHT = 2;

// Spacing modes (`spacing_mode`): 0 the spacing value is an extra gap in mm
// after every glyph; anything else a percentage of the pair spacing.
constexpr int32_t TEXT_SPACING_MM = 0;

// A fine-spacing code moves the pen by this many character heights.
constexpr double TEXT_FINE_STEP = 0.05;

// ------------------------------------------------------------ line splitting

// End-of-line styles; the first line end of a text fixes its style.
enum : int32_t {
    TEXT_EOL_UNKNOWN = 0,
    TEXT_EOL_CRLF = 1,
    TEXT_EOL_LFCR = 2,
    TEXT_EOL_CR = 3,
    TEXT_EOL_LF = 4,
};

// Takes the lines of a text one after the other.
struct TextLineSplitter {
    const char* text;
    size_t pos;     // where the next line starts
    int32_t style;  // TEXT_EOL_*
    bool done;      // the last line has been taken
};

// One line: its start, its length without the line end, and whether the
// end of the text ended it (the last line) rather than a line end.
struct TextLineSpan {
    size_t start;
    size_t length;
    bool last;
};

void text_lines_begin(TextLineSplitter* s, const char* text);
// The next line into *out; false when every line has been taken. A text of
// n line ends has n + 1 lines (the empty text one).
bool text_lines_next(TextLineSplitter* s, TextLineSpan* out);

// ---------------------------------------------------------------- counting

// Counts the characters that are not blank, CR or LF and the lines (either
// output may be null). Trailing empty lines are removed from the text
// itself. 0; -1 no object, -2 not a text, -3 no text, -4 both outputs null.
int text_count(DocObject* obj, int32_t* nonblank, int32_t* lines);
// text_count into the object's line count; called after every change of
// the text. Line widths of another count are dropped.
void text_count_lines(DocObject* obj);

// Room for runs and lines: without an array, (count + 5) zeroed records;
// else 5 (lines: n + 5) more, zeroed. 1, or 0 when memory fails (the old
// array stays).
int text_grow_runs(DocContext* doc, DocObject* obj);
int text_grow_lines(DocContext* doc, DocObject* obj, int32_t n);

// ------------------------------------------------------------------ layout

// Recomputes the line widths, the first-line ascent, the last-line descent,
// the left extent and the frame of a text. A text with runs takes its
// frame from its line records (text_frame_from_lines, text/tedit.h). A font
// that cannot be opened gives a frame 100 mm wide and one character height
// high at the anchor. When the widths cannot be allocated the user is told
// and the old frame stays.
void text_measure(DocObject* obj);
// Opens a text's font from the font list. A font that is missing (a text
// whose removal for its missing font was undone) opens as the replacement
// the program proposes for it, the installed family fontconfig chooses, so
// that the text is drawn; its name stays the missing one. Null when
// neither opens.
FontHandle* text_font_open(const char* name, const char* dir, unsigned flags);
// Measures every line of a single-run text with an open font: for the
// widest line the sum of the glyph advances and the sum of the pair
// spacings (height units), the number of glyphs and the net count of
// fine-spacing codes (+1 per TEXT_CODE_WIDEN, -1 per TEXT_CODE_NARROW).
// Outputs may be null. 0; -10 no font; -1 empty text.
int text_widest_line(DocObject* obj, FontHandle* font, double* advance, double* kerning, int32_t* glyphs,
                     int32_t* fine);
// Sets the object's width from text_widest_line; nothing for a text with
// runs or when the font cannot be opened.
void text_calc_width(DocObject* obj);

// The colour a run's characters are drawn, plotted and exported in: the
// run's own colour record, or the object's for a run whose record names
// no colour (runs made without one).
const ColorSpec& text_run_colour(const DocObject* obj, const TextAttr& run);

// Painter of text objects: the glyph outlines through the render stage into
// the collector of the context's output kind, or the measuring passes of
// the context's draw mode. Nothing for a text being edited in place.
void text_outline(DocContext* doc, DocObject* obj);
// The baselines of a text's lines where its painter lays them, top line
// first: each one's offset from the object's y in millimetres, in the
// object's own frame (before its rotation and distortions, and before the
// vertical mirror: text_drawn_y). Whatever the anchor, the alignment, the
// line spacing (the lines' own spacings of a text with runs) and whether
// the text was typed or read from a file. Empty for an empty text.
std::vector<double> text_baseline_offsets(const DocObject* obj);
// An offset of the text's layout (from text_baseline_offsets) where the
// painter draws it: mirrored inside the frame with the vertical mirror.
double text_drawn_y(const DocObject* obj, double y);
