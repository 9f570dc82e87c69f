// FDS fonts into .FNT: the character directory, the pair table and the
// point records, scaled by 24/25 and passed through the outline passes.
#include "fontconv/fconv.h"
#include "fontconv/fconvfonts.h"
#include "fontconv/fconvio.h"
#include "fontconv/outline.h"

#include <algorithm>

namespace {

// Converts an FDS font by loading it whole, filling an FntFile held in Fds and writing that only
// after each earlier step has succeeded. The source opens with 100 by 100 pair values of two
// bytes, which take bytes 0 to 19999, so the directory follows at 20000. The directory has to be
// read first: the records, kerning and glyph steps find their data through Fds::entry and rely on
// the ranges checked there. A failing step puts its reason in why and returns false, which ends
// the conversion.
constexpr uint64_t DIR_AT = 20000;  // also the base of the entries' offsets
constexpr int ENTRIES = 100;
constexpr int ENTRY = 26;
constexpr int RECORD = 6;
constexpr int BLANK_WIDTH = 5700;
constexpr int16_t CODE_START = 12, CODE_LINE = 13, CODE_CURVE = 14;

struct FdsEntry {
    int16_t count, left, width, right, xmin, xmax, ymin, ymax;
    int32_t points;  // offset from DIR_AT; 0: no glyph
};

// The FDS entry of a slot, -1 for none.
int entry_of_slot(int s)
{
    // These slots take an entry of another number and must be settled before the range test below,
    // which would return -1 for all of them but slot 3. Slot 110 reads entry 59, for example,
    // while slot 59 itself has none. Slots 3 and 64 share entry 64.
    switch (s) {
    case 3:
        return 64;
    case 97:
        return 93;
    case 100:
        return 91;
    case 110:
        return 59;
    case 116:
        return 92;
    case 121:
        return 60;
    case 122:
        return 61;
    case 143:
        return 94;
    default:
        break;
    }
    if ((s >= 59 && s <= 61) || (s >= 91 && s <= 94) || s == 96 || s == 98 || s == 99 || (s >= 101 && s <= 109) ||
        (s >= 111 && s <= 115) || (s >= 117 && s <= 120) || (s >= 123 && s <= 142) || s == 144)
        return -1;
    return s;
}

int scaled(int v)
{
    // Integer division cuts toward zero: 5700 becomes 5472, and -10 becomes -9, not -10.
    return v * 24 / 25;
}

int16_t s16_of(int v)
{
    return int16_t(std::clamp(v, -32768, 32767));
}

struct Fds {
    FconvSource src;
    FdsEntry dir[ENTRIES];
    FntFile font;
    OutlineWork work;
    std::string* why;

    const FdsEntry* entry(int slot) const
    {
        // The -1 test comes first because the result indexes dir. Callers get null both for a slot
        // without an entry and for an entry without points.
        const int e = entry_of_slot(slot);
        return e >= 0 && dir[e].points != 0 ? &dir[e] : nullptr;
    }
    bool fail(int what)
    {
        *why = fconv_damaged(src.path(), what);
        return false;
    }
};

bool read_directory(Fds& f)
{
    for (int e = 0; e < ENTRIES; ++e) {
        const uint64_t at = DIR_AT + uint64_t(e) * ENTRY;
        FdsEntry& d = f.dir[e];
        const bool ok = f.src.s16(at + 2, &d.count) && f.src.s16(at + 4, &d.left) && f.src.s16(at + 6, &d.width) &&
                        f.src.s16(at + 8, &d.right) && f.src.s16(at + 10, &d.xmin) && f.src.s16(at + 12, &d.xmax) &&
                        f.src.s16(at + 14, &d.ymin) && f.src.s16(at + 16, &d.ymax) && f.src.s32(at + 18, &d.points);
        if (!ok) return f.fail(FCONV_DAMAGE_DIRECTORY_SHORT);
        // Checks the whole point range once, six bytes a point, so that glyphs() can read without
        // testing each result. The sign tests come before the casts, which would turn a negative
        // offset or count into a huge unsigned one.
        if (d.points != 0 &&
            (d.points < 0 || d.count < 0 || !f.src.has(DIR_AT + uint64_t(d.points), uint64_t(d.count) * RECORD)))
            return f.fail(FCONV_DAMAGE_POINTS_BEYOND_CHAR);
    }
    return true;
}

void records(Fds& f)
{
    // Set before the loop, so a slot 0 that has a glyph replaces this blank width (5472 after
    // scaling) with its own.
    f.font.index[0].advance = s16_of(scaled(BLANK_WIDTH));
    for (int s = 0; s < FCONV_SLOTS; ++s) {
        const FdsEntry* e = f.entry(s);
        if (!e) continue;
        FntCharRecord& r = f.font.index[size_t(s)];
        r = FntCharRecord{};
        r.scale = 1.0f;
        r.point_count = e->count;
        r.left_space = s16_of(scaled(e->left));
        r.right_space = s16_of(scaled(e->right));
        r.advance = s16_of(scaled(e->width));
        r.xmin = s16_of(scaled(e->xmin));
        r.xmax = s16_of(scaled(e->xmax));
        r.ymin = s16_of(scaled(e->ymin));
        r.ymax = s16_of(scaled(e->ymax));
    }
}

bool kerning(Fds& f)
{
    for (int i = 0; i < FCONV_SLOTS; ++i) {
        if (!f.entry(i)) continue;
        int row[FCONV_SLOTS] = {};
        for (int j = 0; j < FCONV_SLOTS; ++j) {
            if (!f.entry(j)) continue;
            int16_t v;
            // The table is indexed by entries, not slots, with the left character choosing the
            // row: left entry 5 and right entry 7 are read at (5 * 100 + 7) * 2 = 1014.
            if (!f.src.s16((uint64_t(entry_of_slot(i)) * ENTRIES + uint64_t(entry_of_slot(j))) * 2, &v))
                return f.fail(FCONV_DAMAGE_PAIRS_SHORT);
            row[j] = (scaled(v) + 20) / FCONV_KERN_STEP;
        }
        fconv_kern_row(&f.font, i, row);
        fconv_progress(10 + 15 * i / FCONV_SLOTS);
    }
    return true;
}

int32_t kind_of(int16_t code)
{
    return code == CODE_START ? OUT_MOVE : code == CODE_LINE ? OUT_LINE : code == CODE_CURVE ? OUT_SPLINE : OUT_CORNER;
}

bool glyphs(Fds& f)
{
    for (int s = 0; s < FCONV_SLOTS; ++s) {
        const FdsEntry* e = f.entry(s);
        FntCharRecord& r = f.font.index[size_t(s)];
        // Cleared before the skip below, so a slot without an outline does not keep the count that
        // records() stored.
        r.point_count = 0;
        if (!e || e->count <= 0) continue;
        if (!f.work.reserve(e->count)) {
            *f.why = fconv_text(FCONV_WHY_NO_MEMORY_GLYPHS, {f.src.path()});
            return false;
        }
        const uint64_t at = DIR_AT + uint64_t(e->points);
        for (int i = 0; i < e->count; ++i) {
            int16_t code, x, y;
            f.src.s16(at + uint64_t(i) * RECORD, &code);
            f.src.s16(at + uint64_t(i) * RECORD + 2, &x);
            f.src.s16(at + uint64_t(i) * RECORD + 4, &y);
            // The first point opens the outline whatever its code says; an unknown code later on
            // becomes a corner.
            f.work.add(i == 0 ? OUT_MOVE : kind_of(code), scaled(x), scaled(y));
        }
        outline_font_passes(f.work);
        if (!fconv_ik_write_glyphs(&f.font, f.work, s)) {
            *f.why = fconv_text(FCONV_WHY_GLYPHS_TOO_MANY_POINTS, {f.src.path()});
            return false;
        }
        fconv_progress(25 + 75 * s / FCONV_SLOTS);
    }
    return true;
}

}  // namespace

int fconv_fds_font(const char* source, const char* target, std::string* why)
{
    fconv_progress(0);
    Fds f;
    f.why = why;
    if (!f.src.load(source, why)) return FCONV_ERR_SOURCE;
    fconv_progress(5);
    f.font = fconv_blank_font();
    if (!read_directory(f)) return FCONV_ERR_SOURCE;
    records(f);
    fconv_progress(10);
    if (!kerning(f) || !glyphs(f)) return FCONV_ERR_SOURCE;
    fconv_progress(100);
    return fconv_write_font(target, f.font, why) == 0 ? 0 : FCONV_ERR_TARGET;
}
