// Own fonts changed by the program: letters, kerning tables, new fonts and
// the program-wide font information table.
#include "fonts/fontinfo.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <strings.h>

#include "core/dlg.h"
#include "fonts/fontcache.h"
#include "fonts/fontmgr.h"
#include "fonts/glyph.h"

namespace {

constexpr double FNT_EXTENT = 32000.0;  // glyph units of a letter's largest extent
constexpr int FNT_FONT_KIND = 15;       // kind bits of a font the program made
constexpr int STR_ASK_KERNING = 2327;
// Low four bits of a point code that mark a point append_points leaves out.
constexpr int POINT_FILLER = 15;

// The shared table that get_fontinfo fills when its caller passes none. An empty font_name marks
// it as out of date after a font file was changed; its contents stay, but fontinfo_take then
// ignores it. Clearing it ends the life of pointers handed out earlier.
std::unique_ptr<FontInfoTable> g_table;

// Truncation toward zero to a 16-bit value.
int16_t trunc16(double v)
{
    // NaN is the one value unequal to itself; it has no integer form and becomes 0.
    if (!(v == v)) return 0;
    v = std::trunc(v);
    // Examples: -2.9 gives -2, and 40000.7 is held at 32767 instead of wrapping.
    return int16_t(std::clamp(v, -32768.0, 32767.0));
}

// E: the end of the used points (the last used slot, 1-based).
int32_t used_end(const FntFile& f)
{
    int32_t e = 0;
    // A glyph with first_point 5 and 3 points uses slots 5 to 7, so it contributes 7. Glyphs
    // without points do not count, and a font with none gives 0.
    for (const FntCharRecord& r : f.index)
        if (r.first_point >= 0 && r.point_count > 0) e = std::max<int32_t>(e, r.first_point + r.point_count - 1);
    return e;
}

// A font of fewer glyphs grows to 146: new records and kerning entries 0;
// the version tells readers that it grew.
void grow_font(FntFile* f)
{
    const size_t old_n = f->index.size();
    if (old_n >= size_t(FNT_CHARS_CREATED)) return;  // never cut a larger font
    const size_t n = FNT_CHARS_CREATED;
    // Kerning is a square table stored row by row, so more glyphs move each row after the first.
    // Growing from 100 glyphs, entry (1, 0) goes from index 100 to 146, which is why the rows are
    // copied one at a time.
    std::vector<int8_t> k(n * n, 0);
    const size_t keep = std::min(old_n, n);
    for (size_t row = 0; row < keep; ++row)
        std::copy_n(f->kerning.begin() + std::ptrdiff_t(row * old_n), keep, k.begin() + std::ptrdiff_t(row * n));
    f->kerning.swap(k);
    f->index.resize(n);
    f->header.char_count = FNT_CHARS_CREATED;
    f->header.version = FNT_VERSION_GROWN;
}

// Removes the glyph's points; the end of the used points moves down. Points
// that another glyph also uses (a font may let glyphs share an outline)
// stay where they are for it: the glyph only lets go of them.
void remove_points(FntFile* f, int g, int32_t* end)
{
    FntCharRecord& r = f->index[size_t(g)];
    if (r.point_count <= 0 || r.first_point < 1) return;
    const int32_t first = r.first_point, count = r.point_count;
    // Looks for another glyph whose range overlaps. For points 10 to 14, a glyph starting at 14
    // shares one (14 < 15) and blocks the removal; one starting at 15 does not.
    for (const FntCharRecord& o : f->index)
        if (&o != &r && o.point_count > 0 && o.first_point >= 1 && o.first_point < first + count &&
            first < o.first_point + o.point_count) {
            r.point_count = 0;
            return;
        }
    // first_point counts from 1, the vector from 0. The end is limited to the points really
    // present.
    const size_t from = size_t(first - 1);
    const size_t to = std::min(f->points.size(), from + size_t(count));
    if (from < f->points.size()) f->points.erase(f->points.begin() + std::ptrdiff_t(from), f->points.begin() + std::ptrdiff_t(to));
    *end -= count;
    // Ranges behind the gap move down with their points: after removing 5 points, a glyph that
    // began at 20 begins at 15.
    for (FntCharRecord& o : f->index)
        if (&o != &r && o.first_point > first) o.first_point = int16_t(o.first_point - count);
    r.point_count = 0;
}

// The scale f: glyph units per millimetre.
double letter_scale(const LetterDraft& l)
{
    // A space has no outline, so only its width and height set the scale.
    if (l.character == ' ') return FNT_EXTENT / std::max(l.height, l.width);
    // Distances are measured from the letter's origin (x1, y1), to which the stored points are
    // relative. The smaller of the two scales wins, so both axes fit: X 10, width 8, Y 20, height
    // 16 give min(3200, 1600) = 1600, and 20 * 1600 is just 32000.
    const double X = std::max(std::fabs(l.xmin - l.x1), std::fabs(l.xmax - l.x1));
    const double Y = std::max(std::fabs(l.ymin - l.y1), std::fabs(l.ymax - l.y1));
    return std::min(FNT_EXTENT / std::max(X, l.width), FNT_EXTENT / std::max(Y, l.height));
}

// Appends the loops' points; the count written.
int32_t append_points(FntFile* f, const LetterDraft& l, double s)
{
    int32_t written = 0;
    for (const std::vector<LetterPoint>& loop : l.loops) {
        bool have_last = false;
        FntPoint last{};
        std::vector<size_t> real;
        // Fillers are taken out beforehand, so that the last point found below is the last real
        // one.
        for (size_t i = 0; i < loop.size(); ++i)
            if ((loop[i].code & 0xF) != POINT_FILLER) real.push_back(i);
        for (size_t k = 0; k < real.size(); ++k) {
            const LetterPoint& p = loop[real[k]];
            int16_t code = int16_t(p.code & 0xF);
            if (k + 1 == real.size()) {
                // A loop that ends in a move draws nothing with it, so that point is dropped;
                // another last point gets the closing code.
                if (code == FNT_PT_MOVE) continue;
                code = FNT_PT_CLOSE;
            }
            const FntPoint fp{code, trunc16((p.x - l.x1) * s), trunc16((p.y - l.y1) * s)};
            // Points that coincide after scaling are stored once: at scale 1600, 1.0001 and 1.0002
            // both become 1600. The comparison starts afresh in each loop.
            if (have_last && fp.x == last.x && fp.y == last.y) continue;
            f->points.push_back(fp);
            last = fp;
            have_last = true;
            ++written;
        }
    }
    return written;
}

}  // namespace

void fontinfo_clear()
{
    g_table.reset();
}

void fontinfo_free()
{
    g_table.reset();
}

int fnt_open_file(const char* font_name, const char* directory, FntFile* font, bool for_writing, std::string* path)
{
    if (!font || !font_name || !*font_name) return -1;
    // The cached copy is removed before the file changes, or later cached openings would still
    // show the old font. This happens even if the file then cannot be read.
    if (for_writing) font_cache_remove(FONT_LIST_FONTS, directory ? directory : "", font_name);
    std::string p;
    if (!font_file_path(FONT_LIST_FONTS, font_name, directory, "FNT", &p)) return -1;
    std::string why;
    if (!fnt_read_file(p.c_str(), font, &why)) {
        // The user sees a message only when the reader gives a reason; a font whose path is not
        // found fails silently.
        if (!why.empty()) dlg_message("Die Schrift %s kann nicht gelesen werden: %s", p.c_str(), why.c_str());
        return -1;
    }
    if (path) *path = p;
    return 0;
}

FontInfoTable* get_fontinfo(const char* font_name, const char* directory, FontInfoTable* table)
{
    if (!table) {
        if (!g_table) g_table = std::make_unique<FontInfoTable>();
        table = g_table.get();
    }
    FntFile f;
    // The font is read into a local record, so a failure leaves the contents of the table as they
    // were.
    if (fnt_open_file(font_name, directory, &f, false, nullptr) != 0) return nullptr;
    // Must come before the index is moved out of f.
    table->count = int32_t(f.index.size());
    table->index = std::move(f.index);
    table->kerning = std::move(f.kerning);
    // Changes only the table, but fnt_write_fontinfo would carry the 1 into the file.
    if (!table->index.empty() && table->index[FNT_SPACE_GLYPH].scale == 0.0f) table->index[FNT_SPACE_GLYPH].scale = 1.0f;
    std::snprintf(table->directory, sizeof table->directory, "%s", directory ? directory : "");
    std::snprintf(table->font_name, sizeof table->font_name, "%s", font_name);
    return table;
}

void fontinfo_take(const FontInfoTable& t)
{
    // Only a shared table of the same font and directory, compared without case, takes over the
    // new data. Index, kerning and count are copied together, so their sizes keep matching.
    if (!g_table || !g_table->font_name[0] || strcasecmp(g_table->font_name, t.font_name) != 0 ||
        strcasecmp(g_table->directory, t.directory) != 0)
        return;
    g_table->index = t.index;
    g_table->kerning = t.kerning;
    g_table->count = t.count;
}

// Returns 1 for success and 0 for failure, unlike the other writers here. The file is read again
// first, so its header and points are kept and only records and kerning are replaced.
int fnt_write_fontinfo(const FontInfoTable* t)
{
    if (!t) return 0;
    FntFile f;
    std::string path;
    if (fnt_open_file(t->font_name, t->directory, &f, true, &path) != 0) return 0;
    // The table must match the file's present glyph count, with kerning of count squared entries
    // (146 glyphs: 21316). A table read before the font grew is refused.
    if (f.index.size() != size_t(t->count) || t->index.size() != size_t(t->count) ||
        t->kerning.size() != size_t(t->count) * size_t(t->count))
        return 0;
    f.index = t->index;
    f.kerning = t->kerning;
    return fnt_write_file(path.c_str(), f) == 0 ? 1 : 0;
}

int fnt_has_glyph(const FontInfoTable* t, uint8_t character)
{
    if (!t) return 0;
    const int g = FntCharMap[character];
    // The character may have no glyph number at all, or one beyond the end of a smaller font.
    if (g == FNT_NO_GLYPH || g >= t->count || size_t(g) >= t->index.size()) return 0;
    // A space counts as present although it has no points.
    return (character == ' ' || t->index[size_t(g)].point_count != 0) ? 1 : 0;
}

int fnt_create(const char* font_name, const char* directory)
{
    std::string path;
    if (!font_name || !font_name_is_plain(font_name) ||
        !font_file_path(FONT_LIST_FONTS, font_name, directory, "FNT", &path))
        return -10;
    if (fnt_write_file(path.c_str(), fnt_create_empty(font_name)) != 0) return -20;
    // The font is entered in the list only once its file has been written.
    font_add(FONT_LIST_FONTS, font_name, directory ? directory : "", FNT_FONT_KIND);
    return 0;
}

// Works on the font in memory. After -2 the font has already lost the old glyph and holds surplus
// points, so the caller must discard it and not write it.
int fnt_put_glyph(FntFile* f, const LetterDraft& l)
{
    const int g = FntCharMap[l.character];
    if (g == FNT_NO_GLYPH || l.width <= 0 || l.height <= 0) return -1;
    const double s = letter_scale(l);
    if (!(s > 0) || !std::isfinite(s)) return -1;
    int32_t end = used_end(*f);
    grow_font(f);
    if (f->points.size() > size_t(end)) f->points.resize(size_t(end));
    remove_points(f, g, &end);
    // Leaves exactly end points, so the first appended one lands in slot end + 1, where
    // first_point will look for it.
    f->points.resize(size_t(std::max(end, 0)));
    const bool space = l.character == ' ';
    const int32_t written = space ? 0 : append_points(f, l, s);
    // The records count points in 16 bits: a letter that would end beyond
    // them is not stored.
    if (int64_t(end) + written > INT16_MAX) return -2;
    FntCharRecord& r = f->index[size_t(g)];
    r.point_count = int16_t(written);
    // With end 200 and 12 points written, the glyph begins at 201 and the total below becomes 212.
    r.first_point = int16_t(end + 1);
    // Chosen so that the letter's height in glyph units times this scale gives FNT_FONT_UNITS,
    // which makes letters of different scales comparable.
    r.scale = float(FNT_FONT_UNITS / (s * l.height));
    r.advance = trunc16(s * l.width);
    if (space) {
        r.xmin = r.ymin = 0;
        r.xmax = trunc16(s * l.width);
        r.ymax = trunc16(s * l.height);
    } else {
        r.xmin = trunc16((l.xmin - l.x1) * s);
        r.xmax = trunc16((l.xmax - l.x1) * s);
        r.ymin = trunc16((l.ymin - l.y1) * s);
        r.ymax = trunc16((l.ymax - l.y1) * s);
    }
    r.left_space = trunc16(s * l.left_space);
    r.right_space = trunc16(s * l.right_space);
    f->header.point_total = uint32_t(end + written);
    return 0;
}

int fnt_store_glyph(const char* font_name, const char* directory, const LetterDraft& letter)
{
    // Tested before opening, because opening for writing already discards the cached copy.
    if (FntCharMap[letter.character] == FNT_NO_GLYPH) return -1;
    FntFile f;
    std::string path;
    if (fnt_open_file(font_name, directory, &f, true, &path) != 0) return -1;
    const int put = fnt_put_glyph(&f, letter);
    if (put == -2) dlg_message("Die Schrift %s hat keinen Platz mehr für die Punkte dieses Buchstabens.", path.c_str());
    if (put != 0) return -1;
    if (fnt_write_file(path.c_str(), f) != 0) {
        dlg_message("Die Schrift %s kann nicht geschrieben werden.", path.c_str());
        return -1;
    }
    // The shared table may describe the font as it was, so it is marked out of date.
    if (g_table) g_table->font_name[0] = '\0';
    return 0;
}

void fnt_kerning_compute(FntFile* f, int mode, int g)
{
    const int n = int(f->index.size());
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            // In letter mode only row g and column g are computed, the pairs with the letter on
            // either side; other entries keep their values. Other modes compute the whole table
            // and do not use g.
            if (mode == FNT_SPACING_LETTER && i != g && j != g) continue;
            const FntCharRecord& a = f->index[size_t(i)];
            const FntCharRecord& b = f->index[size_t(j)];
            // The gap of a pair is the right space of its first glyph plus the left space of its
            // second, each brought to font units by its own scale, then counted in steps. The
            // entry has 8 bits, so 150 steps are stored as 127.
            const double v = std::trunc((a.right_space * double(a.scale) + b.left_space * double(b.scale)) / FNT_KERN_STEP);
            // A damaged scale gives no number: no spacing then.
            f->kerning[size_t(i) * size_t(n) + size_t(j)] = std::isfinite(v) ? int8_t(std::clamp(v, -128.0, 127.0)) : 0;
        }
}

// Returns 0 when the table was written, 1 when the user declines and -1 on failure.
int fnt_spacing_calc(const char* font_name, const char* directory, int mode, uint8_t character)
{
    char q[256];
    sys_load_string_n(STR_ASK_KERNING, q, sizeof q);
    // A built-in question stands in when the string resource is empty.
    if (!*q) std::snprintf(q, sizeof q, "%s", "Soll die Kerning-Tabelle wirklich berechnet werden ?");
    // Asked before the file is opened for writing, so declining leaves the cached copy alone.
    if (dlg_yes_no(0, "%s", q) != 1) return 1;
    const int g = FntCharMap[character];
    // A character without a glyph is refused in each mode, including those that do not use g.
    if (g == FNT_NO_GLYPH) return -1;
    FntFile f;
    std::string path;
    if (fnt_open_file(font_name, directory, &f, true, &path) != 0) return -1;
    fnt_kerning_compute(&f, mode, g);
    if (fnt_write_file(path.c_str(), f) != 0) return -1;
    if (g_table) g_table->font_name[0] = '\0';
    return 0;
}
