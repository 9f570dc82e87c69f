// The text dialog and the text tool: the dialogs that ask for a text and
// its attributes, the value the dialog computes so that a text fits, and
// the text options.
#pragma once

#include <cstdint>

struct DocContext;
struct DocObject;

// Undo actions of the text dialog and the text tool.
constexpr intptr_t TEXT_ACT_CHANGE = 29;  // "Text ändern"
constexpr intptr_t TEXT_ACT_INSERT = 25;  // "Text einfügen"

// The dialog's resources: the whole dialog and its attribute variant.
constexpr int TEXT_DLG_FULL = 152;
constexpr int TEXT_DLG_ATTR = 153;
constexpr int TEXT_DLG_OPTIONS = 164;

// Characters the dialog's text buffer holds (a longer text is refused).
constexpr int32_t TEXT_DLG_MAX_CHARS = 10203;

// Bits of the document's text-dialog mode word.
constexpr int32_t TEXT_DLG_MODE_ATTR = 0x80;               // the attribute variant (resource 153)
constexpr int32_t TEXT_DLG_MODE_NO_LINE_SPACING = 0x8000;  // the line spacing field disabled

// Which value the dialog computes from the others.
enum : int32_t {
    TEXT_CALC_HEIGHT = 0,
    TEXT_CALC_WIDTH = 1,
    TEXT_CALC_WIDTH_FACTOR = 2,
    TEXT_CALC_SPACING = 3,
};

// The measure of a text's widest line (text_widest_line): advances and
// pair spacings in height units, glyphs and fine-spacing codes.
struct TextLineMeasure {
    double advance;
    double kerning;
    int32_t glyphs;
    int32_t fine;
};

// The values the computation works on (millimetres; width factor 1 = 100 %;
// spacing in mm or percent by the mode).
struct TextFitValues {
    double height;
    double width;
    double width_factor;
    double spacing;
    int32_t spacing_mode;  // 0 mm, 1 percent
    bool kern_unscaled;    // OBJF_KERN_UNSCALED
};

// Computes the chosen value from the others and the measure; `measured`
// false when the preconditions fail (no font, empty text, no lines): then
// the value becomes its neutral one (0, 0, 1, 0 or 100).
void text_fit_compute(TextFitValues* v, int32_t which, const TextLineMeasure& m, bool measured);

// The widest line of a text in the font and with the values given (its
// runs aside), as the dialog measures it: false without the font, the text
// or a line.
bool text_fit_measure(const DocObject* obj, const char* text, const char* font_name, const char* font_dir,
                      const TextFitValues& v, TextLineMeasure* m);
// The width the dialog computes for a text object as it stands (mm), 0
// when it cannot be measured.
double text_fit_width(const DocObject* obj);

// Display factor of a length in the document's unit (0 mm, 1 inch, 2 point).
double text_unit_factor(int32_t unit);

// The OK checks of the dialog that need no font: 0 when all pass, else
// the id of the field to go to with its message in `message` (size bytes).
int text_dlg_check_values(const TextFitValues& v, const char* font_name, char* message, int size);

// Runs the text dialog on the current object; 1 for OK.
int16_t text_dlg_open(DocContext* doc);
// The text dialog for the document's current text object; nonzero when
// the user confirmed a change.
int16_t text_edit_dlg(DocContext* doc);
// The text tool in its dialog form: asks for the text and inserts the
// object; nonzero when an object was inserted.
int16_t text_tool_place(DocContext* doc);
// The text options dialog on a vertical anchor and, when `unscaled` is not
// null, the length-calculation flag; 1 for OK.
int16_t textopt_dlg(DocContext* doc, int32_t* anchor, int16_t* unscaled);

struct DrawPoint6;
struct FontHandle;
// Lays out a sample text (length characters, 0 for the whole string) at
// `size` into 6-byte point records for a font preview: every glyph point
// scaled and moved to the pen; with spline steps above 0 the spline runs
// are sampled into lines. At most `capacity` records; their number into
// *count. 0; -1 without font, text or output.
int text_layout_sample(FontHandle* font, const char* text, int32_t length, double size, int32_t steps, DrawPoint6* out,
                       int32_t capacity, int32_t* count);
