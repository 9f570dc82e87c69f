// Tab stops of text objects: the stop records, the tab advance of the
// layout, scaling, sorting and the stored form.
#include "text/texttabs.h"

#include "core/arry.h"
#include "core/log.h"
#include "document/object.h"
#include "fonts/glyph.h"
#include "geometry/stored.h"
#include "platform/os/bytes.h"
#include "text/text.h"
#include "text/textlayout.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <unistd.h>

namespace {

// Units of the pseudo-glyph when the font's blank has none.
constexpr float TAB_DEFAULT_UNITS = 9600.0f;

// A stored stop is little-endian and unpadded: the kind at byte 0, the position at 4, the decimal
// characters from 12. encode mirrors this, and text_tabs_compare reads the position at the same
// offset, so the three change together.
void decode(const uint8_t* p, TabStop* out)
{
    out->kind = int32_t(get_le32(p));
    out->position = get_le_f64(p + 4);
    std::memcpy(out->decimal, p + 12, sizeof out->decimal);
}

void encode(const TabStop& s, uint8_t* p)
{
    put_le32(p, uint32_t(s.kind));
    put_le_f64(p + 4, s.position);
    std::memcpy(p + 12, s.decimal, sizeof s.decimal);
}

// text_tab_get and text_tab_set work through buffers of TAB_STOP_STORED_SIZE bytes, so an array
// with another element size counts as no stops at all.
bool usable_array(const ArryHeader* tabs)
{
    return tabs && arry_info(tabs, ARRY_INFO_ELEM_SIZE) == TAB_STOP_STORED_SIZE;
}

bool ends_segment(char c)
{
    return c == 0 || c == '\r' || c == '\n' || c == '\t';
}

// What the tab advance works with: the pseudo-glyph's units, the font's
// units, the extra gap (pseudo units) and the kerning factor.
struct TabMetrics {
    double units;
    double font_units;
    double extra;
    double k;
};

TabMetrics tab_metrics(DocObject* obj, FontHandle* font, double s, int32_t mode, double spacing, uint32_t flags)
{
    TabMetrics m{TAB_DEFAULT_UNITS, TAB_DEFAULT_UNITS, 0.0, 1.0};
    GlyphInfo blank{};
    if (font && glyph_get_info(font, " ", &blank) == 0 && blank.units > 0) m.units = blank.units;
    float fu = 0;
    m.font_units = font && font_get_info(FONT_INFO_UNITS, font, &fu) == 0 && fu > 0 ? fu : m.units;
    if (mode != TEXT_SPACING_MM) {
        m.k = spacing * 0.01;
        // Advances are later scaled by height times width factor; dividing here cancels the width
        // factor for the pair spacing. A spacing of 100 at width factor 2 gives k = 0.5.
        if ((obj->flags & OBJF_KERN_UNSCALED) && obj->width_factor != 0) m.k /= obj->width_factor;
    } else {
        const double mm = (flags & TAB_ADVANCE_SPACING_ARG) ? spacing : obj->tail.text.letter_spacing;
        // Turns a distance into pseudo units at the text's scale: 9600 units, a spacing of 1 and s
        // = 10 give 960. The caller passes 1 for a zero s, so this never divides by zero.
        m.extra = m.units * mm / s;
    }
    return m;
}

// Pair spacing of two characters in pseudo units, times the kerning factor.
double pair_units(FontHandle* font, const char* left, const char* right, const TabMetrics& m)
{
    return text_pair_spacing(font, left, right) * m.k * m.units / m.font_units;
}

// The minimum gap: the pair spacing between the character before the run
// of tabs and the first after it, or the extra gap when there is one.
double minimum_gap(FontHandle* font, const char* text, int32_t index, const TabMetrics& m)
{
    if (m.extra != 0) return m.extra;
    if (!text) return 0;
    // Steps over the neighbouring tabs on both sides, so each tab in a run gets the same gap, that
    // of the characters enclosing the run. At the start of the text or next to a line end there is
    // no pair and the gap is 0.
    int32_t before = index - 1;
    while (before >= 0 && text[before] == '\t') --before;
    int32_t after = index + 1;
    while (text[after] == '\t') ++after;
    if (before < 0 || ends_segment(text[before]) || ends_segment(text[after])) return 0;
    return pair_units(font, text + before, text + after, m);
}

// Pulls the advance back over the characters after the tab for centre,
// right and decimal stops.
void pull_back(FontHandle* font, const char* text, int32_t index, const TabStop& stop, const TabMetrics& m, double g,
               double* advance)
{
    if (!text || ends_segment(text[index + 1])) return;
    // Walks the segment up to the next tab, line end or zero. With an advance of 5000 and two
    // following glyphs of 1000 without pair spacing, a right stop leaves 3000 and a centre stop
    // 4000. A decimal stop whose character does not occur acts like a right stop.
    for (int32_t j = index + 1; !ends_segment(text[j]); ++j) {
        GlyphInfo gi{};
        if (glyph_get_info(font, text + j, &gi) != 0 || gi.units <= 0) continue;
        const bool decimal = stop.kind == TAB_DECIMAL && stop.decimal[0] && text[j] == stop.decimal[0];
        const double a = double(gi.advance) / gi.units * m.units;
        // The last character of a segment has no partner to pair with, and the decimal character
        // takes no pair spacing because the walk ends there.
        const double p = decimal || ends_segment(text[j + 1]) ? 0.0 : pair_units(font, text + j, text + j + 1, m);
        double sub;
        if (stop.kind == TAB_CENTER)
            sub = 0.5 * (a + p + m.extra);
        else if (decimal)
            sub = 0.5 * a + m.extra;
        else
            sub = a + p + m.extra;
        *advance = std::max(*advance - sub, g);
        // Half the decimal character was taken off, so its middle sits on the stop and whatever
        // follows runs on to the right.
        if (decimal) break;
    }
}

}  // namespace

// ------------------------------------------------------------------ records

ArryHeader* text_tabs_new()
{
    ArryHeader* a = arry_create(1, TAB_STOP_STORED_SIZE, TEXT_TABS_TYPE);
    if (a) arry_set_compare(a, text_tabs_compare);
    return a;
}

int32_t text_tabs_count(const DocObject* obj)
{
    if (!obj || obj->type != OBJ_TEXT || !usable_array(obj->tail.text.tabs)) return 0;
    return arry_count(obj->tail.text.tabs);
}

int text_tab_get(const ArryHeader* tabs, int32_t i, TabStop* out)
{
    if (!out || !usable_array(tabs) || i < 0 || i >= arry_count(tabs)) return -10;
    uint8_t raw[TAB_STOP_STORED_SIZE];
    if (arry_get(tabs, i, raw) != 0) return -10;
    decode(raw, out);
    return 0;
}

int text_tab_set(ArryHeader* tabs, int32_t i, const TabStop& stop)
{
    // Unlike text_tab_get, this lets an index equal to the count through, the place just behind
    // the last stop.
    if (!usable_array(tabs) || i < 0 || i > arry_count(tabs)) return -10;
    uint8_t raw[TAB_STOP_STORED_SIZE];
    encode(stop, raw);
    return arry_set(tabs, i, raw) == 0 ? 0 : -20;
}

// Compares two stops in their stored bytes, not as TabStop, since the array hands over its raw
// elements.
int text_tabs_compare(const void* a, const void* b)
{
    const double pa = get_le_f64(static_cast<const uint8_t*>(a) + 4);
    const double pb = get_le_f64(static_cast<const uint8_t*>(b) + 4);
    return pa > pb ? 1 : -1;
}

// ------------------------------------------------------------------ advance

int text_tab_advance(DocContext* doc, DocObject* obj, FontHandle* font, double height, double width_factor,
                     int32_t spacing_mode, double spacing, int32_t pen_um, GlyphInfo* out, const char* text,
                     int32_t index, uint32_t flags)
{
    GlyphInfo dummy{};
    // A caller that wants only the result code may pass no output. It is cleared before the
    // checks, so an early error leaves zeros in it.
    if (!out) out = &dummy;
    *out = GlyphInfo{};
    if (!doc) return TAB_ERR_CONTEXT;
    if (!obj || obj->type != OBJ_TEXT) return TAB_ERR_OBJECT;
    const ArryHeader* tabs = obj->tail.text.tabs;
    const int32_t n = usable_array(tabs) ? arry_count(tabs) : 0;
    if (n <= 0) return TAB_ERR_NO_STOPS;

    // The pen comes in thousandths and stops are measured from the text's own x: a pen of 25000
    // with the text at 10 gives 15.
    const double x = pen_um * 0.001 - obj->x;
    TabStop stop{};
    bool found = false;
    // Takes the first stop in array order that lies beyond the pen, which is the nearest one only
    // while the stops are sorted by position. A pen exactly on a stop moves on to the next.
    for (int32_t i = 0; i < n && !found; ++i) found = text_tab_get(tabs, i, &stop) == 0 && stop.position > x;

    const double s = height * width_factor;
    const TabMetrics m = tab_metrics(obj, font, s != 0 ? s : 1.0, spacing_mode, spacing, flags);
    out->units = float(m.units);
    const double g = minimum_gap(font, text, index, m);
    // The output is filled here too: despite the error code, the caller gets the minimum gap as a
    // usable advance.
    if (!found || s == 0) {
        out->advance = out->xmax = float(g);
        return TAB_ERR_NO_STOP_RIGHT;
    }
    // From distance to pseudo units: a stop at 40 with x = 15, 9600 units and s = 10 gives 24000.
    // Stops of other kinds than the three below keep this value, without the minimum gap.
    double advance = (stop.position - x) * m.units / s;
    if (stop.kind == TAB_CENTER || stop.kind == TAB_RIGHT || stop.kind == TAB_DECIMAL)
        pull_back(font, text, index, stop, m, g, &advance);
    out->advance = out->xmax = float(advance);
    return 0;
}

// ---------------------------------------------------------- scale and sort

int text_tabs_scale(DocObject* obj, double num, double den)
{
    if (!obj || obj->type != OBJ_TEXT || !usable_array(obj->tail.text.tabs)) return -10;
    // Checked before the loop, so a bad ratio leaves every stop as it was.
    if (den == 0 || !std::isfinite(num / den)) return -10;
    ArryHeader* tabs = obj->tail.text.tabs;
    for (int32_t i = 0; i < arry_count(tabs); ++i) {
        TabStop s{};
        if (text_tab_get(tabs, i, &s) != 0) continue;
        // Cut, not rounded, to thousandths: 10 scaled by 2/3 becomes 6.666. Repeated scaling can
        // therefore drift towards zero.
        s.position = std::trunc(s.position * num / den * 1000.0) / 1000.0;
        text_tab_set(tabs, i, s);
    }
    return 0;
}

int32_t text_tabs_size(const DocObject* obj)
{
    if (!obj || obj->type != OBJ_TEXT || !obj->tail.text.tabs) return 0;
    // With -1 for the descriptor arry_write yields the stored size, which the writers below put
    // into the record's head.
    return arry_write(obj->tail.text.tabs, -1);
}

int text_tabs_sort(DocObject* obj)
{
    if (!obj || obj->type != OBJ_TEXT || !usable_array(obj->tail.text.tabs)) return -10;
    arry_set_compare(obj->tail.text.tabs, text_tabs_compare);
    arry_sort(obj->tail.text.tabs);
    return 0;
}

// ------------------------------------------------------------- stored form

int text_tabs_write(int fd, const DocObject* obj, uint32_t tag)
{
    if (!obj || obj->type != OBJ_TEXT || !obj->tail.text.tabs) return -20;
    const int size = arry_write(obj->tail.text.tabs, -1);
    uint8_t head[8];
    put_le32(head, tag);
    put_le32(head + 4, uint32_t(size));
    // The size is tested first, so a failed measurement writes no head.
    if (size < 0 || !geo_fd_write(fd, head, sizeof head)) return -30;
    return arry_write(obj->tail.text.tabs, fd) == 0 ? 0 : -30;
}

namespace {

// Takes a freshly read array as the text's stops when it is one.
int adopt_tabs(DocObject* obj, ArryHeader* a, bool fits)
{
    // The order matters: fits is false for a null array, which keeps arry_info from being asked
    // about one. From here the array is either owned by the text or destroyed.
    if (!fits || arry_info(a, ARRY_INFO_TYPE) != TEXT_TABS_TYPE ||
        arry_info(a, ARRY_INFO_ELEM_SIZE) != TAB_STOP_STORED_SIZE) {
        log_printf("(text): tab stops of the text refused (%s); the text keeps none\n",
                   !a      ? "unreadable array"
                   : !fits ? "array longer than its record"
                           : "not an array of tab stops");
        if (a) arry_destroy(a);
        return -20;
    }
    arry_set_compare(a, text_tabs_compare);
    obj->tail.text.tabs = a;
    return 0;
}

}  // namespace

int text_tabs_put(ByteWriter& w, const DocObject* obj, uint32_t tag)
{
    if (!obj || obj->type != OBJ_TEXT || !obj->tail.text.tabs) return -20;
    const int size = arry_write(obj->tail.text.tabs, -1);
    if (size < 0) return -30;
    w.le32(tag);
    w.le32(uint32_t(size));
    // A failure here leaves the head in the buffer; text_tags_put cuts the buffer back to where
    // its records began.
    return arry_put(obj->tail.text.tabs, w) == 0 ? 0 : -30;
}

int text_tabs_take(ByteSource& in, DocObject* obj, uint32_t size)
{
    // Tested before the vector is sized, so a count larger than the source holds never leads to an
    // allocation.
    if (!in.fits(size, 1)) return -30;
    if (!obj || obj->type != OBJ_TEXT) {
        in.skip(size);
        return -10;
    }
    ObjTextTail& t = obj->tail.text;
    // The old stops go before the new ones are read, so any failure from here on leaves the text
    // without stops.
    if (t.tabs) arry_destroy(t.tabs);
    t.tabs = nullptr;
    std::vector<uint8_t> record(size);
    if (!in.bytes(record.data(), record.size())) return -30;
    // The array is parsed from a copy of just this record, so the source already stands behind it,
    // however many bytes arry_take uses.
    BufferReader r(record.data(), record.size());
    ArryHeader* a = arry_take(r);
    return adopt_tabs(obj, a, a != nullptr);
}

int text_tabs_read(int fd, DocObject* obj, uint32_t size)
{
    const off_t start = fd >= 0 ? lseek(fd, 0, SEEK_CUR) : -1;
    const int64_t left = fd >= 0 ? geo_fd_remaining(fd) : -1;
    // Also turns away a descriptor that cannot seek, since the record's end is reached by seeking.
    if (start < 0 || left < int64_t(size)) return -30;
    if (!obj || obj->type != OBJ_TEXT) {
        lseek(fd, start + off_t(size), SEEK_SET);
        return -10;
    }
    ObjTextTail& t = obj->tail.text;
    if (t.tabs) arry_destroy(t.tabs);
    t.tabs = nullptr;
    ArryHeader* a = arry_read(fd);
    const off_t end = lseek(fd, 0, SEEK_CUR);
    // Puts the descriptor at the record's end whether the array used fewer bytes, more, or could
    // not be read; the next record is then found in any case.
    lseek(fd, start + off_t(size), SEEK_SET);
    // An array that read into the following record is refused: with start 100 and size 60, an end
    // of 172 means 72 bytes used.
    const bool fits = a && end >= start && end - start <= off_t(size);
    return adopt_tabs(obj, a, fits);
}
