// Text object data and line layout: line splitting, counting, room for
// runs and lines, the measure of a text's lines and frame, and the width
// of its widest line.
#include "text/text.h"

#include "core/dlg.h"
#include "document/docservice.h"
#include "document/object.h"
#include "fonts/fontmgr.h"
#include "fonts/glyph.h"
#include "text/tedit.h"
#include "text/textlayout.h"
#include "text/texttabs.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// Width of the frame of a text whose font cannot be opened.
constexpr double TEXT_FALLBACK_WIDTH = 100.0;

bool is_text(const DocObject* obj)
{
    return obj && obj->type == OBJ_TEXT;
}

// The font name of an object as font_open may change it (it cuts a file
// extension in the caller's string).
struct FontName {
    char name[sizeof(DocObject::name)];
    explicit FontName(const char* from)
    {
        std::strncpy(name, from, sizeof name - 1);
        name[sizeof name - 1] = 0;
    }
};

}  // namespace

FontHandle* text_font_open(const char* name, const char* dir, unsigned flags)
{
    FontName missing(name ? name : "");
    if (FontHandle* font = font_open(FONT_LIST_FONTS, missing.name, dir, flags)) return font;
    char replacement[sizeof(DocObject::name)] = "", replacement_dir[sizeof(DocObject::style_name)] = "";
    if (!name || !name[0] ||
        !doc_font_replacement(name, replacement, sizeof replacement, replacement_dir, sizeof replacement_dir))
        return nullptr;
    return font_open(FONT_LIST_FONTS, replacement, replacement_dir, flags);
}

namespace {

// The pen in micrometres, truncated, as the tab advance takes it.
int32_t pen_micrometres(double mm)
{
    const double um = std::trunc(mm / 0.001);
    if (!(um > double(INT32_MIN))) return INT32_MIN;
    if (!(um < double(INT32_MAX))) return INT32_MAX;
    return int32_t(um);
}

}  // namespace

// ------------------------------------------------------------ shared rules

bool text_glyph_info(FontHandle* font, const char* ch, GlyphInfo* out)
{
    const uint8_t c = uint8_t(*ch);
    if (!font || c == 0 || c == '\t' || c == '\r' || c == '\n') return false;
    return glyph_get_info(font, ch, out) == 0 && out->units > 0;
}

double text_pair_spacing(FontHandle* font, const char* left, const char* right)
{
    for (const char* p : {left, right})
        if (*p == 0 || *p == '\t' || *p == '\r' || *p == '\n') return 0.0;
    double v = 0.0;
    if (glyph_pair_spacing(font, left, right, &v, 1) != 0 || !std::isfinite(v)) return 0.0;
    return v;
}

int32_t text_glyph_step(FontHandle* font, bool named_glyphs, const char* p)
{
    if (!named_glyphs) return 1;
    const int n = font_match_glyph_name(font, p);
    if (n <= 1) return 1;
    return int32_t(strnlen(p, size_t(n)));
}

double text_font_units(FontHandle* font)
{
    float u = 0;
    return font && font_get_info(FONT_INFO_UNITS, font, &u) == 0 && u > 0 ? double(u) : 0.0;
}

// ---------------------------------------------------------- line splitting

void text_lines_begin(TextLineSplitter* s, const char* text)
{
    *s = TextLineSplitter{text ? text : "", 0, TEXT_EOL_UNKNOWN, false};
}

bool text_lines_next(TextLineSplitter* s, TextLineSpan* out)
{
    if (s->done) return false;
    const char* t = s->text;
    size_t p = s->pos;
    while (t[p] && t[p] != '\r' && t[p] != '\n') ++p;
    *out = TextLineSpan{s->pos, p - s->pos, t[p] == 0};
    if (!t[p]) {
        s->done = true;
        return true;
    }
    if (s->style == TEXT_EOL_UNKNOWN) {
        if (t[p] == '\r')
            s->style = t[p + 1] == '\n' ? TEXT_EOL_CRLF : TEXT_EOL_CR;
        else
            s->style = t[p + 1] == '\r' ? TEXT_EOL_LFCR : TEXT_EOL_LF;
    }
    const bool pair = (s->style == TEXT_EOL_CRLF && t[p] == '\r' && t[p + 1] == '\n') ||
                      (s->style == TEXT_EOL_LFCR && t[p] == '\n' && t[p + 1] == '\r');
    s->pos = p + (pair ? 2 : 1);
    return true;
}

// ---------------------------------------------------------------- counting

int text_count(DocObject* obj, int32_t* nonblank, int32_t* lines)
{
    if (!obj) return -1;
    if (obj->type != OBJ_TEXT) return -2;
    char* text = obj->tail.text.text;
    if (!text) return -3;
    if (!nonblank && !lines) return -4;
    TextLineSplitter s;
    TextLineSpan span;
    text_lines_begin(&s, text);
    int32_t count = 0, trailing = 0;
    size_t keep = 0;  // the end of the last line that is not empty
    while (text_lines_next(&s, &span)) {
        ++count;
        if (span.length == 0) {
            ++trailing;
        } else {
            trailing = 0;
            keep = span.start + span.length;
        }
    }
    // Trailing empty lines go, with their line ends whatever their style.
    if (trailing > 0) {
        count -= trailing;
        text[keep] = 0;
    }
    if (lines) *lines = count;
    if (nonblank) {
        int32_t n = 0;
        for (const char* p = text; *p; ++p)
            if (*p != ' ' && *p != '\r' && *p != '\n') ++n;
        *nonblank = n;
    }
    return 0;
}

void text_count_lines(DocObject* obj)
{
    if (!is_text(obj)) return;
    ObjTextTail& t = obj->tail.text;
    int32_t n = 0;
    if (text_count(obj, nullptr, &n) != 0) n = 0;
    if (n != t.line_count) {
        // The widths belong to the count they were measured for.
        std::free(t.line_widths);
        t.line_widths = nullptr;
    }
    // Line records held for fewer lines (a text read after its line
    // records) get room for every line; without it they go.
    if (t.lines && n > t.line_capacity && !text_grow_lines(obj->doc, obj, n - t.line_capacity)) {
        std::free(t.lines);
        t.lines = nullptr;
        t.line_capacity = 0;
    }
    t.line_count = n;
}

// ------------------------------------------------------ room for runs, lines

template <typename T>
static int grow_records(T*& records, int32_t& capacity, int64_t wanted)
{
    if (wanted <= capacity) return 1;
    if (wanted > int64_t(INT32_MAX) || uint64_t(wanted) > SIZE_MAX / sizeof(T)) return 0;
    T* p = static_cast<T*>(std::realloc(records, size_t(wanted) * sizeof(T)));
    if (!p) return 0;
    std::memset(static_cast<void*>(p + capacity), 0, size_t(wanted - capacity) * sizeof(T));
    records = p;
    capacity = int32_t(wanted);
    return 1;
}

int text_grow_runs(DocContext*, DocObject* obj)
{
    if (!is_text(obj)) return 0;
    ObjTextTail& t = obj->tail.text;
    if (!t.runs) t.run_capacity = 0;
    const int64_t wanted = t.runs ? int64_t(t.run_capacity) + 5 : int64_t(std::max(t.run_count, 0)) + 5;
    return grow_records(t.runs, t.run_capacity, wanted);
}

int text_grow_lines(DocContext*, DocObject* obj, int32_t n)
{
    if (!is_text(obj)) return 0;
    ObjTextTail& t = obj->tail.text;
    if (!t.lines) t.line_capacity = 0;
    const int64_t more = int64_t(std::max(n, 0)) + 5;
    const int64_t wanted = t.lines ? int64_t(t.line_capacity) + more : int64_t(std::max(t.line_count, 0)) + more;
    return grow_records(t.lines, t.line_capacity, wanted);
}

// ------------------------------------------------------------------ measure

namespace {

// The state of one measure: the font, the spacing rules and the extents
// in height units, the vertical axis pointing down from the first
// baseline.
struct Measure {
    DocObject* obj;
    FontHandle* font;
    bool named;
    double font_units;
    double h, wf;
    double extra;  // after every glyph, height units
    double k;      // kerning factor
    double pitch;  // baseline to baseline
    double baseline = 0;
    double left = DBL_MAX, right = -DBL_MAX, top = DBL_MAX, bottom = -DBL_MAX;
    GlyphInfo data{};  // the most recent first glyph of a line, or the blank
    bool have_data = false;
};

void extend_vertically(Measure& m, const GlyphInfo& g)
{
    if (!(g.units > 0)) return;
    m.top = std::min(m.top, m.baseline - double(g.ymax) / g.units);
    m.bottom = std::max(m.bottom, m.baseline - double(g.ymin) / g.units);
}

// The first character of the line that lays out like a glyph (a glyph or
// a tab), and the first real glyph. False when the line has no glyph.
bool find_first_glyph(Measure& m, const char* text, const TextLineSpan& line, size_t* first, GlyphInfo* glyph)
{
    const size_t end = line.start + line.length;
    *first = end;
    for (size_t p = line.start; p < end; p += size_t(text_glyph_step(m.font, m.named, text + p))) {
        if (text[p] == '\t') {
            *first = std::min(*first, p);
        } else if (text_glyph_info(m.font, text + p, glyph)) {
            *first = std::min(*first, p);
            return true;
        }
    }
    return false;
}

// Walks a line from its first glyph: its width in height units.
double walk_line(Measure& m, const char* text, const TextLineSpan& line, size_t first)
{
    const ObjTextTail& t = m.obj->tail.text;
    const size_t end = line.start + line.length;
    double pen = 0, pending = 0;
    const char* prev = nullptr;
    GlyphInfo last{};
    for (size_t p = first; p < end; p += size_t(text_glyph_step(m.font, m.named, text + p))) {
        const uint8_t c = uint8_t(text[p]);
        const bool tab = c == '\t';
        GlyphInfo g{};
        if (!tab && !text_glyph_info(m.font, text + p, &g)) {
            // Fine spacing moves the next glyph; after the last it moves nothing.
            if (c == TEXT_CODE_NARROW) pending -= TEXT_FINE_STEP;
            if (c == TEXT_CODE_WIDEN) pending += TEXT_FINE_STEP;
            continue;
        }
        pen += pending;
        pending = 0;
        if (tab) {
            const int32_t um = pen_micrometres(pen * m.h * m.wf + m.obj->x);
            // Without a stop to its right the tab takes no room: the next
            // glyph keeps its spacing to the glyph before the tab.
            if (text_tab_advance(m.obj->doc, m.obj, m.font, m.h, m.wf, t.spacing_mode, t.letter_spacing, um, &g,
                                 text + line.start, int32_t(p - line.start), 0) < 0)
                continue;
        }
        extend_vertically(m, g);
        if (prev && m.font_units > 0) pen += text_pair_spacing(m.font, prev, text + p) * m.k / m.font_units;
        pending = double(g.advance) / g.units + m.extra;
        last = g;
        prev = text + p;
    }
    return pen + (last.units != 0 ? double(last.xmax) / last.units : 0.0);
}

// One line: its width in height units; the extents grow.
double measure_line(Measure& m, const char* text, const TextLineSpan& line)
{
    size_t first = 0;
    GlyphInfo glyph{};
    if (!find_first_glyph(m, text, line, &first, &glyph)) {
        // An empty line, or one without glyph: a baseline step and the
        // height of the latest first glyph (the blank before any).
        if (m.have_data) extend_vertically(m, m.data);
        return 0.0;
    }
    m.data = glyph;
    m.have_data = true;
    m.left = std::min(m.left, text[first] == '\t' ? 0.0 : double(glyph.xmin) / glyph.units);
    if (text[first] != '\t') extend_vertically(m, glyph);
    return walk_line(m, text, line, first);
}

// The frame bottom's offset from the anchor's y.
double anchor_offset(const DocObject* obj, int32_t n)
{
    const ObjTextTail& t = obj->tail.text;
    const double h = obj->height, ls = t.line_spacing;
    switch (obj->vref) {
    case TEXT_VANCHOR_LAST_BASE:
        return t.bottom_factor * h;
    case TEXT_VANCHOR_FIRST_BASE:
        return -(n - 1) * ls + t.bottom_factor * h;
    case TEXT_VANCHOR_TOP:
        return -(n - 1) * ls + t.bottom_factor * h - t.top_factor * h;
    default:
        return 0.0;
    }
}

void fallback_frame(DocObject* obj)
{
    obj->frame.left = obj->x;
    obj->frame.right = obj->x + TEXT_FALLBACK_WIDTH;
    obj->frame.bottom = obj->y;
    obj->frame.top = obj->y + obj->height;
}

// The widths block of the line count: false (the user told) without memory.
bool fresh_widths(DocObject* obj)
{
    ObjTextTail& t = obj->tail.text;
    std::free(t.line_widths);
    t.line_widths = static_cast<double*>(std::calloc(size_t(t.line_count), sizeof(double)));
    if (t.line_widths) return true;
    dlg_message("(text): no memory for array 'linewidth' (%d lines)", int(t.line_count));
    return false;
}

void measure_lines(Measure& m)
{
    ObjTextTail& t = m.obj->tail.text;
    TextLineSplitter s;
    TextLineSpan line;
    text_lines_begin(&s, t.text);
    for (int32_t i = 0; text_lines_next(&s, &line); ++i) {
        const double width = measure_line(m, t.text, line);
        m.right = std::max(m.right, width);
        if (i < t.line_count) t.line_widths[i] = width * m.h * m.wf;
        if (i == 0) t.top_factor = m.top == DBL_MAX ? 0.0 : -m.top;
        if (line.last)
            t.bottom_factor = m.bottom == -DBL_MAX ? 0.0 : m.baseline - m.bottom;
        else
            m.baseline += m.pitch;
    }
}

}  // namespace

void text_measure(DocObject* obj)
{
    if (!is_text(obj)) return;
    ObjTextTail& t = obj->tail.text;
    if (t.run_count > 0 && t.runs) {
        text_frame_from_lines(obj);
        return;
    }
    if (!t.text || !*t.text) return;
    if (t.line_count <= 0) text_count_lines(obj);
    if (t.line_count <= 0 || !t.text[0]) return;

    FontHandle* font = text_font_open(obj->name, obj->style_name, 0);
    if (!font) {
        fallback_frame(obj);
        return;
    }
    if (!fresh_widths(obj)) {
        font_close(font);
        return;
    }
    Measure m{obj,
              font,
              font_probe(FONT_LIST_FONTS, obj->name, obj->style_name) == TEXT_FONT_NAMED_GLYPHS,
              text_font_units(font),
              obj->height,
              obj->width_factor,
              0.0,
              1.0,
              0.0};
    const double hw = m.h * m.wf;
    if (t.spacing_mode == TEXT_SPACING_MM) {
        m.extra = hw != 0 ? t.letter_spacing / hw : 0.0;
    } else {
        m.k = t.letter_spacing / 100.0;
        if ((obj->flags & OBJF_KERN_UNSCALED) && m.wf != 0) m.k /= m.wf;
    }
    m.pitch = m.h != 0 ? t.line_spacing / m.h : 0.0;
    m.have_data = text_glyph_info(font, " ", &m.data);
    measure_lines(m);

    if (m.left == DBL_MAX) {  // no glyph at all
        m.left = 0;
        m.right = m.h != 0 ? obj->width / m.h : 0.0;
        m.top = 0;
        m.bottom = 1;
    }
    t.left_factor = m.left;
    const double bottom = obj->y + anchor_offset(obj, t.line_count);
    obj->frame.left = obj->x + m.left * hw;
    obj->frame.right = obj->x + m.right * hw;
    obj->frame.bottom = bottom;
    obj->frame.top = bottom + (m.bottom - m.top) * m.h;
    font_close(font);
}

// ------------------------------------------------------------- widest line

namespace {

struct LineSums {
    double advance = 0, kerning = 0;
    int32_t glyphs = 0, fine = 0;
};

LineSums sum_line(DocObject* obj, FontHandle* font, bool named, double font_units, const char* text,
                  const TextLineSpan& line)
{
    LineSums s;
    const size_t end = line.start + line.length;
    const char* prev = nullptr;
    for (size_t p = line.start; p < end; p += size_t(text_glyph_step(font, named, text + p))) {
        GlyphInfo g{};
        if (!text_glyph_info(font, text + p, &g)) {
            if (prev && uint8_t(text[p]) == TEXT_CODE_NARROW) --s.fine;
            if (prev && uint8_t(text[p]) == TEXT_CODE_WIDEN) ++s.fine;
            continue;
        }
        s.advance += double(g.advance) / g.units;
        ++s.glyphs;
        obj->stat_points += g.point_count;
        if (prev && font_units > 0) s.kerning += text_pair_spacing(font, prev, text + p) / font_units;
        prev = text + p;
    }
    return s;
}

}  // namespace

int text_widest_line(DocObject* obj, FontHandle* font, double* advance, double* kerning, int32_t* glyphs, int32_t* fine)
{
    if (!font) return -10;
    if (!is_text(obj) || !obj->tail.text.text || !obj->tail.text.text[0]) return -1;
    const ObjTextTail& t = obj->tail.text;
    double extra = 0, k = 1;
    if (t.spacing_mode == TEXT_SPACING_MM)
        extra = t.letter_spacing / (obj->height != 0 ? obj->height : 100.0);
    else
        k = t.letter_spacing / 100.0;
    const double w = obj->width_factor != 0 ? obj->width_factor : 1.0;
    const bool named = font_probe(FONT_LIST_FONTS, obj->name, obj->style_name) == TEXT_FONT_NAMED_GLYPHS;
    const double font_units = text_font_units(font);
    obj->stat_points = 0;

    LineSums widest;
    double best = -DBL_MAX;
    TextLineSplitter sp;
    TextLineSpan line;
    text_lines_begin(&sp, t.text);
    while (text_lines_next(&sp, &line)) {
        const LineSums s = sum_line(obj, font, named, font_units, t.text, line);
        if (s.glyphs == 0) continue;
        double kern = s.kerning * k;
        if (!(obj->flags & OBJF_KERN_UNSCALED)) kern *= w;
        const double total = s.advance * w + (s.glyphs - 1) * extra + s.fine * TEXT_FINE_STEP + kern;
        if (total >= best) {
            best = total;
            widest = s;
        }
    }
    if (advance) *advance = widest.advance;
    if (kerning) *kerning = widest.kerning;
    if (glyphs) *glyphs = widest.glyphs;
    if (fine) *fine = widest.fine;
    return 0;
}

void text_calc_width(DocObject* obj)
{
    if (!is_text(obj) || (obj->tail.text.run_count > 0 && obj->tail.text.runs)) return;
    FontHandle* font = text_font_open(obj->name, obj->style_name, 0);
    if (!font) return;
    double advance = 0, kerning = 0;
    int32_t glyphs = 0, fine = 0;
    const int r = text_widest_line(obj, font, &advance, &kerning, &glyphs, &fine);
    font_close(font);
    if (r != 0) return;
    const ObjTextTail& t = obj->tail.text;
    const double h = obj->height, wf = obj->width_factor;
    double extra = t.letter_spacing, k = 1;
    if (t.spacing_mode == 1) {
        extra = 0;
        k = t.letter_spacing / 100.0;
    }
    double kern = kerning * k * h;
    if (!(obj->flags & OBJF_KERN_UNSCALED)) kern *= wf;
    obj->width = advance * h * wf + kern + TEXT_FINE_STEP * h * fine * wf + std::max(glyphs - 1, 0) * extra;
}

const ColorSpec& text_run_colour(const DocObject* obj, const TextAttr& run)
{
    return run.colour.name[0] ? run.colour : obj->color_spec;
}
