// The fonts and logos of the program's version 2.x: a font in three files
// (.INX records, .SPT kerning, .DAT points) and a logo in one file, with
// 5-byte points and 16-bit coordinates; arc points become spline runs.
#include "core/numfmt.h"
#include "fontconv/fconv.h"
#include "fontconv/fconvfonts.h"
#include "fontconv/fconvio.h"
#include "fontconv/fconvlogos.h"
#include "geometry/arcfit.h"
#include "platform/os/bytes.h"
#include "platform/os/osfile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

constexpr int INX_HEAD = 90;
constexpr int INX_RECORD = 30;
constexpr int SPT_HEAD = 3;
constexpr int OLD_POINT = 5;
constexpr int KIND_ARC = 7;
// Least room, in points, given to resolve_arcs for a glyph; a logo gets ten times as much.
constexpr int FONT_ARC_LIMIT = 2500;
constexpr int LOGO_ARC_LIMIT = 25000;
constexpr int LOGO_HEAD = 15;
constexpr double LOGO_UNIT = 0.025;  // millimetres per unit of a 2.x logo

// A point's kind as the converters take it: 1..5 kept, arcs kept, all
// others lines. Sets *arcs for an arc point.
int16_t kind_of(int k, bool* arcs)
{
    // The flag is set but not cleared here, so one flag can gather the answer over a whole loop,
    // provided the caller starts it at false.
    if (k == KIND_ARC) {
        *arcs = true;
        return KIND_ARC;
    }
    // For example 0, 6 and 9 become 2, while 5 stays 5.
    return k < 1 || k > 5 ? 2 : int16_t(k);
}

// The points with their arcs rewritten as spline runs (room for `limit`
// points, or the count when larger); false when memory runs out.
bool resolve_arcs(std::vector<GlyphPoint>* pts, int limit)
{
    const int count = int(pts->size());
    try {
        // The rewriting is done in place and can yield more points than it was given, so the
        // vector is first grown to its full room and afterwards cut to the returned count.
        pts->resize(size_t(std::max(count, limit)));
    } catch (const std::bad_alloc&) {
        return false;
    }
    const int n = arc_points_to_spline(pts->data(), count, int(pts->size()));
    // No points back counts as failure too, and both callers report it as lack of memory for arcs.
    if (n <= 0) return false;
    pts->resize(size_t(n));
    return true;
}

struct OldFont {
    FconvSource inx, dat;
    FntFile font;
    std::string* why;
};

// Reads at fixed offsets without bounds checks; fconv_old_font has already made sure that the head
// and the records of all slots are there. The point fields are only provisional, since read_points
// uses them to find the old points and then replaces them.
void read_records(OldFont& f)
{
    const uint8_t* p = f.inx.data();
    std::memcpy(f.font.header.long_name, p + 32, FNT_NAME_CHARS);
    std::memcpy(f.font.header.font_name, p + 62, FNT_NAME_CHARS);
    for (int s = 0; s < FCONV_SLOTS; ++s) {
        const uint8_t* r = p + INX_HEAD + s * INX_RECORD;
        FntCharRecord& c = f.font.index[size_t(s)];
        c.code = r[0];
        c.left_space = int16_t(get_le16(r + 1));
        c.right_space = int16_t(get_le16(r + 3));
        c.advance = int16_t(get_le16(r + 5));
        c.first_point = int16_t(get_le16(r + 7));
        c.scale = float(sys_mbf_to_double(r + 9));
        c.xmin = int16_t(get_le16(r + 13));
        c.ymin = int16_t(get_le16(r + 15));
        c.xmax = int16_t(get_le16(r + 17));
        c.ymax = int16_t(get_le16(r + 19));
        // Written as a negated test so that a NaN scale is replaced as well as zero and negative
        // ones.
        c.point_count = int16_t(get_le16(r + 21));
        // A glyph with points needs a scale the reader takes.
        if (c.point_count > 0 && !(c.scale > 0)) c.scale = 1.0f;
    }
}

bool read_kerning(OldFont& f, const std::string& base)
{
    // Both spellings are tried because file names may be case-sensitive. The first one found
    // decides: if it can't be loaded or is too short, the conversion fails without trying the
    // other.
    for (const char* ext : {".SPT", ".spt"}) {
        if (!os_file_exists((base + ext).c_str())) continue;
        FconvSource spt;
        if (!spt.load(base + ext, f.why)) return false;
        if (!spt.has(SPT_HEAD, uint64_t(FCONV_SLOTS) * FCONV_SLOTS)) {
            *f.why = fconv_damaged(spt.path(), FCONV_DAMAGE_KERNING_SHORT);
            return false;
        }
        // The length checked above is the square of FCONV_SLOTS, while the copy takes the table's
        // own size, so the table must not be larger than that.
        std::memcpy(f.font.kerning.data(), spt.data() + SPT_HEAD, f.font.kerning.size());
        return true;
    }
    return true;  // no kerning file: the table stays zero
}

// The points of a slot as written: truncated, equal neighbours merged.
bool slot_points(OldFont& f, int s, std::vector<FntPoint>* out)
{
    FntCharRecord& c = f.font.index[size_t(s)];
    const int count = c.point_count;
    // An empty slot succeeds with `out` left empty, whatever its first_point says.
    if (count <= 0) return true;
    // first_point counts from 1 over the whole .DAT file. With 3, the slot's points begin at byte
    // (3 - 1) * 5 = 10. Zero and negative values are refused on the next line.
    const uint64_t at = uint64_t(c.first_point > 0 ? c.first_point - 1 : 0) * OLD_POINT;
    if (c.first_point <= 0 || !f.dat.has(at, uint64_t(count) * OLD_POINT)) {
        *f.why = fconv_damaged(f.dat.path(), FCONV_DAMAGE_POINTS_BEYOND_CHAR);
        return false;
    }
    std::vector<GlyphPoint> pts(static_cast<size_t>(count));
    bool arcs = false;
    for (int i = 0; i < count; ++i) {
        const uint8_t* p = f.dat.data() + at + uint64_t(i) * OLD_POINT;
        pts[size_t(i)] = {kind_of(p[0], &arcs), float(int16_t(get_le16(p + 1))), float(int16_t(get_le16(p + 3)))};
    }
    // A glyph opens with a start point whatever code the file gives it, even an arc code.
    pts[0].code = 1;
    if (arcs && !resolve_arcs(&pts, FONT_ARC_LIMIT)) {
        *f.why = fconv_text(FCONV_WHY_NO_MEMORY_ARCS, {f.dat.path()});
        return false;
    }
    for (size_t i = 0; i < pts.size(); ++i) {
        // Truncation goes towards zero, so 10.9 becomes 10 and -3.7 becomes -3. Fitted arc points
        // that differed only in their fractions can therefore fall together.
        const FntPoint w{pts[i].code, int16_t(std::trunc(pts[i].x)), int16_t(std::trunc(pts[i].y))};
        if (i > 0 && !out->empty() && out->back().x == w.x && out->back().y == w.y) {
            // The later of two equal points replaces the earlier, except that one with code 5 is
            // dropped.
            if (w.code != 5) out->back() = w;
            continue;
        }
        out->push_back(w);
    }
    return true;
}

// Packs the slots' points into one list in slot order. Arcs and merging change the counts, so the
// old positions no longer hold and both fields are rewritten.
bool read_points(OldFont& f)
{
    std::vector<FntPoint> all;
    for (int s = 0; s < FCONV_SLOTS; ++s) {
        std::vector<FntPoint> pts;
        if (!slot_points(f, s, &pts)) return false;
        FntCharRecord& c = f.font.index[size_t(s)];
        // Positions and counts are 16-bit signed, so the whole font is held to 32767 points.
        if (all.size() + pts.size() > 32767) {
            *f.why = fconv_damaged(f.dat.path(), FCONV_DAMAGE_TOO_MANY_POINTS);
            return false;
        }
        // Only now may the record be changed, because slot_points reads the old values. If 40
        // points are already packed, a slot with 12 gets first_point 41 and the next filled slot
        // 53. An empty slot gets 0.
        c.point_count = int16_t(pts.size());
        c.first_point = int16_t(pts.empty() ? 0 : all.size() + 1);
        all.insert(all.end(), pts.begin(), pts.end());
        fconv_progress(25 + 75 * s / FCONV_SLOTS);
    }
    f.font.points = std::move(all);
    return true;
}

// Prefers the upper-case name, and also returns it when neither file exists, so that is the name
// the load is then given.
std::string existing(const std::string& base, const char* upper, const char* lower)
{
    return os_file_exists((base + upper).c_str()) || !os_file_exists((base + lower).c_str()) ? base + upper
                                                                                             : base + lower;
}

}  // namespace

// `source` is the base name without an extension, to which the three extensions are added. The
// target is written only after all three parts have been read, so a damaged source leaves it
// untouched.
int fconv_old_font(const char* source, const char* target, std::string* why)
{
    fconv_progress(0);
    OldFont f;
    f.why = why;
    const std::string base = source;
    if (!f.inx.load(existing(base, ".INX", ".inx"), why)) return FCONV_ERR_SOURCE;
    if (!f.inx.has(0, INX_HEAD + uint64_t(FCONV_SLOTS) * INX_RECORD)) {
        *why = fconv_damaged(f.inx.path(), FCONV_DAMAGE_RECORDS_SHORT);
        return FCONV_ERR_SOURCE;
    }
    fconv_progress(5);
    f.font = fconv_blank_font();
    // The blank font may bring names of its own. read_records copies just FNT_NAME_CHARS
    // characters, so anything beyond them has to be cleared first.
    std::memset(f.font.header.long_name, 0, sizeof f.font.header.long_name);
    std::memset(f.font.header.font_name, 0, sizeof f.font.header.font_name);
    read_records(f);
    fconv_progress(10);
    if (!read_kerning(f, base)) return FCONV_ERR_SOURCE;
    fconv_progress(25);
    if (!f.dat.load(existing(base, ".DAT", ".dat"), why)) return FCONV_ERR_SOURCE;
    if (!read_points(f)) return FCONV_ERR_SOURCE;
    fconv_progress(100);
    return fconv_write_font(target, f.font, why) == 0 ? 0 : FCONV_ERR_TARGET;
}

int fconv_old_logo(const char* source, const char* target, std::string* why)
{
    fconv_progress(0);
    FconvSource src;
    if (!src.load(source, why)) return FCONV_ERR_SOURCE;
    uint16_t start = 0, end = 0, w = 0, h = 0;
    // The number of points is the difference of two header words: 4 and 10 give 6 points. The
    // order test keeps it from going negative; equal words are accepted and give a logo without
    // points.
    if (!src.u16(1, &start) || !src.u16(3, &end) || !src.u16(6, &w) || !src.u16(8, &h) || end < start ||
        !src.has(LOGO_HEAD, uint64_t(end - start) * OLD_POINT)) {
        *why = fconv_damaged(src.path(), FCONV_DAMAGE_POINT_COUNT);
        return FCONV_ERR_SOURCE;
    }
    const int n = end - start;
    std::vector<GlyphPoint> pts(static_cast<size_t>(n));
    bool arcs = false;
    for (int i = 0; i < n; ++i) {
        const uint8_t* p = src.data() + LOGO_HEAD + size_t(i) * OLD_POINT;
        // Forty source units make one millimetre, so a coordinate of 100 becomes 2.5.
        pts[size_t(i)] = {kind_of(p[0], &arcs), float(int16_t(get_le16(p + 1)) * LOGO_UNIT),
                          float(int16_t(get_le16(p + 3)) * LOGO_UNIT)};
        // Reports every fiftieth point and stays below 50. With no points the loop is not entered,
        // so n is not zero in the division.
        if (i % 50 == 0) fconv_progress(i * 50 / n);
    }
    if (arcs && !resolve_arcs(&pts, LOGO_ARC_LIMIT)) {
        *why = fconv_text(FCONV_WHY_NO_MEMORY_ARCS, {src.path()});
        return FCONV_ERR_SOURCE;
    }
    FconvLogo logo;
    fconv_logo_begin(&logo);
    int paths = 0;
    for (const GlyphPoint& p : pts) {
        fconv_logo_add_point(&logo, p.code, p.x, p.y);
        // Counts the start points, for the path count stored below, which stops at 65535.
        paths += p.code == 1;
    }
    put_le16(logo.bytes.data() + 16, uint16_t(std::min(paths, 65535)));
    // The header words from bytes 6 and 8 are passed on as floats without LOGO_UNIT being applied.
    put_le_f32(logo.bytes.data() + 52, float(w));
    put_le_f32(logo.bytes.data() + 56, float(h));
    fconv_logo_segments(&logo, 0);
    fconv_logo_preview(&logo, FCONV_PREVIEW_W, FCONV_PREVIEW_H);
    fconv_progress(100);
    return fconv_write_logo(target, logo, why) == 0 ? 0 : FCONV_ERR_TARGET;
}
