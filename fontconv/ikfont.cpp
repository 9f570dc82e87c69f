// The allied system's fonts (.IK containers with .DK kerning) into .FNT.
#include "fontconv/fconv.h"
#include "fontconv/fconvfonts.h"
#include "fontconv/fconvio.h"
#include "fontconv/outline.h"
#include "fonts/dkfile.h"
#include "platform/os/osfile.h"

#include <algorithm>
#include <cstring>

// Converts an .IK font, with pair values from a .DK file of the same base name when there is one.
// The directory's entries are assigned to slots by the names in this table; when too few names
// match, the font is taken as a symbol font and its entries fill slots in directory order. Metrics
// are stored unscaled first, because kerning is computed from them and does its own scaling; only
// then does the glyph step scale them and write the outlines. Ik holds both sources, the slot
// assignment and the font being built. Symbols that find no slot do not stop the conversion but
// are named in a note.
const FconvIkSlot fconv_ik_slots[145] = {
    {"NK ", 32},    {"614", 33},    {"611", 34},    {"638", 35},  {"512", 36},    {"678", 37},    {"630", 38},
    {"609", 39},    {"626", 40},    {"627", 41},    {"634", 42},  {"640", 43},    {"607", 44},    {"624", 45},
    {"601", 46},    {"622", 47},    {"510", 48},    {"501", 49},  {"502", 50},    {"503", 51},    {"504", 52},
    {"505", 53},    {"506", 54},    {"507", 55},    {"508", 56},  {"509", 57},    {"602", 58},    {"608", 59},
    {"620", 60},    {"643", 61},    {"621", 62},    {"616", 63},  {"637", 64},    {"101", 65},    {"102", 66},
    {"103", 67},    {"104", 68},    {"105", 69},    {"106", 70},  {"107", 71},    {"108", 72},    {"109", 73},
    {"110", 74},    {"111", 75},    {"112", 76},    {"113", 77},  {"114", 78},    {"115", 79},    {"116", 80},
    {"117", 81},    {"118", 82},    {"119", 83},    {"120", 84},  {"121", 85},    {"122", 86},    {"123", 87},
    {"124", 88},    {"125", 89},    {"126", 90},    {"628", 40},  {nullptr, 92},  {"629", 41},    {"613", 94},
    {"623", 45},    {"603", 96},    {"301", 97},    {"302", 98},  {"303", 99},    {"304", 100},   {"305", 101},
    {"306", 102},   {"307", 103},   {"308", 104},   {"309", 105}, {"310", 106},   {"311", 107},   {"312", 108},
    {"313", 109},   {"314", 110},   {"315", 111},   {"316", 112}, {"317", 113},   {"318", 114},   {"319", 115},
    {"320", 116},   {"321", 117},   {"322", 118},   {"323", 119}, {"324", 120},   {"325", 121},   {"326", 122},
    {nullptr, 123}, {nullptr, 124}, {nullptr, 125}, {"709", 126}, {"624", 95},    {"210", 67},    {"449", 117},
    {"417", 101},   {"404", 97},    {"401", 97},    {"403", 97},  {"408", 97},    {"413", 99},    {"419", 101},
    {"416", 101},   {"417", 101},   {"426", 105},   {"429", 105}, {"428", 105},   {"201", 65},    {"208", 65},
    {"217", 69},    {"327", 101},   {"127", 69},    {"439", 111}, {"436", 111},   {"438", 111},   {"452", 117},
    {"451", 117},   {nullptr, 121}, {"237", 79},    {"251", 85},  {"329", 111},   {"511", 115},   {"129", 79},
    {"128", 69},    {"328", 101},   {"402", 97},    {"427", 105}, {nullptr, 111}, {nullptr, 117}, {"435", 110},
    {"236", 78},    {nullptr, 111}, {nullptr, 79},  {"617", 63},  {"407", 97},    {"207", 65},    {nullptr, 32},
    {nullptr, 32},  {"615", 33},    {"723", 94},    {"330", 126}, {nullptr, 35},
};

namespace {

// The .DK file keeps its directory at the same place with the same entry size, but only 44 entries
// of it are read.
constexpr int DIR_AT = 288;
constexpr int DIR_ENTRY = 10;
constexpr int ENTRIES = 256;
constexpr int NO_GLYPH_ENTRY = 255;  // never matched: the entry of slots without glyph
// Block numbers in both files count units of 32 bytes from the start of the file. Block 0 means
// that there is no data.
constexpr int BLOCK = 32;
constexpr int HEAD = 14;
constexpr int SYMBOL_BELOW = 26;  // fewer names matched: a symbol font
constexpr int SYMBOL_FIRST = 33;  // the first slot of a symbol font ('A')
constexpr int DK_ENTRIES = 44;
// A .DK block holds five rows of 95 two-byte values behind a four-byte head. The blocks of the
// rows begin at directory entry 3.
constexpr int DK_ROWS = 5, DK_COLUMNS = 95, DK_BLOCK_HEAD = 4, DK_FIRST = 3;
constexpr int KIND_START = 12, KIND_LINE = 13, KIND_CURVE = 14;
constexpr float SYMBOL_HEIGHT = 9600.0f;

// A status of -1 takes the entry out of the symbol assignment and the glyph search. The name is
// three characters packed into one word, so names are compared as numbers.
struct Entry {
    int16_t status;
    uint16_t name;
    uint16_t block;
};

struct Head {
    int16_t n, xmin, xmax, left_ref, right_ref, ymin;
};

struct Ik {
    FconvSource ik, dk;
    bool has_dk = false;
    uint16_t dk_blocks[DK_ENTRIES] = {};
    Entry dir[ENTRIES];
    // The directory entry of each slot, -1 while it has none; read it through entry_of(), which
    // turns -1 into a usable index.
    int slot_entry[FCONV_SLOTS];
    // Counts slots filled by name. It keeps that value when the font turns out to be a symbol
    // font, and kerning() still asks for it.
    int matched = 0;
    bool symbol = false;
    std::vector<std::string> skipped;  // names of a symbol font beyond the last slot
    FntFile font;
    OutlineWork work;
    std::string* why;

    bool fail(FconvSource& s, int what)
    {
        *why = fconv_damaged(s.path(), what);
        return false;
    }
};

std::string base_of(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    // Searches only behind the last slash, so a dot in a directory name does not cut the path:
    // "a.b/X.IK" gives "a.b/X".
    const size_t dot = path.find('.', slash == std::string::npos ? 0 : slash + 1);
    return dot == std::string::npos ? path : path.substr(0, dot);
}

std::string name_text(uint16_t word)
{
    char three[4] = {};
    rad50_unpack(word, three);
    std::string s(three, 3);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

bool read_directory(Ik& k)
{
    for (int e = 0; e < ENTRIES; ++e) {
        const uint64_t at = DIR_AT + uint64_t(e) * DIR_ENTRY;
        int16_t status;
        uint16_t name, block;
        if (!k.ik.s16(at, &status) || !k.ik.u16(at + 2, &name) || !k.ik.u16(at + 6, &block))
            return k.fail(k.ik, FCONV_DAMAGE_GLYPH_DIRECTORY_SHORT);
        k.dir[e] = {status, name, block};
    }
    // Without a .DK file the block numbers stay 0.
    if (!k.has_dk) return true;
    for (int e = 0; e < DK_ENTRIES; ++e)
        if (!k.dk.u16(DIR_AT + uint64_t(e) * DIR_ENTRY + 6, &k.dk_blocks[e]))
            return k.fail(k.dk, FCONV_DAMAGE_DIRECTORY_CUT);
    return true;
}

// Slots by name; a symbol font by order of the directory.
void assign_slots(Ik& k)
{
    std::fill(std::begin(k.slot_entry), std::end(k.slot_entry), -1);
    // Stops short of entry 255, which is kept for slots without an entry.
    for (int e = 0; e < NO_GLYPH_ENTRY; ++e)
        for (int s = 0; s < FCONV_SLOTS; ++s) {
            const char* n = fconv_ik_slots[s].name;
            if (!n || rad50_pack(n) != k.dir[e].name) continue;
            // The first entry of a name keeps the slot; a later one with the same name changes
            // nothing and is not counted.
            if (k.slot_entry[s] < 0) {
                k.slot_entry[s] = e;
                ++k.matched;
            }
            break;
        }
    // 26 matches make a letter font, 25 a symbol font, whose assignments by name are then thrown
    // away.
    if (k.matched >= SYMBOL_BELOW) return;
    k.symbol = true;
    std::fill(std::begin(k.slot_entry), std::end(k.slot_entry), -1);
    std::vector<uint16_t> seen;
    int next = SYMBOL_FIRST;
    for (int e = 0; e < NO_GLYPH_ENTRY; ++e) {
        if (k.dir[e].status == -1 || k.dir[e].name == 0) continue;
        // A symbol may be spread over several entries of one name. It takes one slot here, and
        // read_glyph() gathers the other entries by that name.
        if (std::find(seen.begin(), seen.end(), k.dir[e].name) != seen.end()) continue;
        seen.push_back(k.dir[e].name);
        // Names are still collected when the slots have run out, so that the note can list them.
        if (next < FCONV_SLOTS)
            k.slot_entry[next++] = e;
        else
            k.skipped.push_back(name_text(k.dir[e].name));
    }
}

int entry_of(const Ik& k, int slot)
{
    // An unassigned slot uses entry 255. If that entry has a block, its measures go to such slots;
    // with block 0 they keep the blank record.
    return k.slot_entry[slot] >= 0 ? k.slot_entry[slot] : NO_GLYPH_ENTRY;
}

bool read_head(Ik& k, uint16_t block, Head* h)
{
    const uint64_t at = uint64_t(block) * BLOCK;
    if (!k.ik.s16(at, &h->n) || !k.ik.s16(at + 2, &h->xmin) || !k.ik.s16(at + 4, &h->xmax) ||
        !k.ik.s16(at + 6, &h->left_ref) || !k.ik.s16(at + 8, &h->right_ref) || !k.ik.s16(at + 12, &h->ymin))
        return k.fail(k.ik, FCONV_DAMAGE_RECORD_BEYOND);
    // Must come before the unsigned conversion below, where a negative count would turn into a
    // huge one.
    if (h->n < 0) return k.fail(k.ik, FCONV_DAMAGE_NEGATIVE_COUNT);
    const uint64_t n = uint64_t(h->n);
    // The head is followed by one code byte a point, a padding byte when the count is odd, then
    // all x and all y values. Five points need 14 + 5 + 1 + 20 = 40 bytes. read_glyph() relies on
    // this check and does not test its reads.
    if (!k.ik.has(at, HEAD + n + n % 2 + 4 * n)) return k.fail(k.ik, FCONV_DAMAGE_GLYPH_POINTS_BEYOND);
    return true;
}

int16_t s16_of(int v)
{
    // The difference of two 16-bit values can leave the 16-bit range: 30000 less -30000 is 60000
    // and becomes 32767.
    return int16_t(std::clamp(v, -32768, 32767));
}

bool character_records(Ik& k)
{
    for (int s = 0; s < FCONV_SLOTS; ++s) {
        const Entry& e = k.dir[entry_of(k, s)];
        if (e.block == 0) continue;
        Head h;
        if (!read_head(k, e.block, &h)) return false;
        FntCharRecord& r = k.font.index[size_t(s)];
        r.code = uint8_t(s);
        r.point_count = h.n;
        // The spaces are the distances between the outline's box and the reference lines: xmin 100
        // with left_ref 40 gives 60. They stay in source units until read_glyph() scales them.
        r.left_space = s16_of(h.xmin - h.left_ref);
        r.right_space = s16_of(h.right_ref - h.xmax);
        r.xmin = h.xmin;
        r.xmax = h.xmax;
        r.advance = s16_of(h.xmax - h.xmin);
        r.ymin = h.ymin;
    }
    return true;
}

// The .DK value of a pair of codes (0..94 each).
bool dk_value(Ik& k, int left, int right, int* v)
{
    *v = 0;
    // A code outside the table is no error; the pair just has the value 0, as with a missing
    // block.
    if (left < 0 || right < 0 || left >= DK_COLUMNS || right >= DK_COLUMNS) return true;
    const uint16_t block = k.dk_blocks[left / DK_ROWS + DK_FIRST];
    if (block == 0) return true;
    int16_t value;
    // For the codes 65 and 86, left is 33 and right is 54. 33 / 5 + 3 selects directory entry 9,
    // 33 % 5 is row 3, and the value lies 4 + 3 * 190 + 108 = 682 bytes into the block.
    const uint64_t at = uint64_t(block) * BLOCK + DK_BLOCK_HEAD + uint64_t(left % DK_ROWS) * DK_COLUMNS * 2 + right * 2;
    if (!k.dk.s16(at, &value)) return k.fail(k.dk, FCONV_DAMAGE_KERNING_BEYOND);
    *v = value;
    return true;
}

bool kerning(Ik& k)
{
    const std::vector<FntCharRecord>& r = k.font.index;
    for (int i = 0; i < FCONV_SLOTS; ++i) {
        int row[FCONV_SLOTS];
        for (int j = 0; j < FCONV_SLOTS; ++j) {
            // The gap between two characters is the right space of the first plus the left space
            // of the second. Both must still be unscaled here, since the 24/25 is applied below;
            // running glyphs() earlier would scale them twice.
            int v = r[size_t(i)].right_space + r[size_t(j)].left_space;
            if (k.has_dk) {
                int d;
                if (!dk_value(k, fconv_ik_slots[i].kern_code - 32, fconv_ik_slots[j].kern_code - 32, &d)) return false;
                v += d;
            } else if (k.matched == 0) {
                // With no .DK file and no name matched, the spaces are ignored and each pair
                // starts from 0.
                v = 0;
            }
            row[j] = (v * 24 / 25 + 20) / FCONV_KERN_STEP;
        }
        if (k.has_dk) {
            // Rows with .DK values go through fconv_kern_row(); the others are stored directly,
            // row i starting at i * FCONV_SLOTS.
            fconv_kern_row(&k.font, i, row);
        } else {
            for (int j = 0; j < FCONV_SLOTS; ++j)
                k.font.kerning[size_t(i) * FCONV_SLOTS + size_t(j)] = int8_t(uint8_t(row[j] & 0xFF));
        }
        fconv_progress(10 + 15 * i / FCONV_SLOTS);
    }
    return true;
}

int32_t kind_of(int16_t code)
{
    return code == KIND_START ? OUT_MOVE : code == KIND_LINE ? OUT_LINE : code == KIND_CURVE ? OUT_SPLINE : OUT_CORNER;
}

// The symbol font's glyph placed at 0, 0 and scaled to the letter height.
void symbol_record(OutlineWork& w, FntCharRecord* r)
{
    int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
    for (int32_t i = 0; i < w.used; ++i) {
        x0 = std::min(x0, w.points[size_t(i)].x);
        y0 = std::min(y0, w.points[size_t(i)].y);
        x1 = std::max(x1, w.points[size_t(i)].x);
        y1 = std::max(y1, w.points[size_t(i)].y);
    }
    // Without points the search values are still in place, and their differences below would
    // overflow.
    if (w.used == 0) x0 = y0 = x1 = y1 = 0;
    for (int32_t i = 0; i < w.used; ++i) {
        w.points[size_t(i)].x -= x0;
        w.points[size_t(i)].y -= y0;
    }
    const int width = x1 - x0, height = y1 - y0;
    // Brings the symbol to a height of 9600: a height of 4800 gives 2.0. A flat glyph keeps 1.0,
    // which avoids a division by zero. This replaces a scale set earlier in read_glyph().
    r->scale = height > 0 ? SYMBOL_HEIGHT / float(height) : 1.0f;
    r->xmin = r->ymin = r->left_space = r->right_space = 0;
    r->xmax = s16_of(width);
    r->ymax = s16_of(height);
    // The advance equals the width because both side spaces were set to 0.
    r->advance = s16_of(width);
}

bool read_glyph(Ik& k, int slot)
{
    const Entry& se = k.dir[entry_of(k, slot)];
    std::vector<Head> heads;
    std::vector<uint16_t> blocks;
    int total = 0;
    for (int e = 0; e < ENTRIES; ++e) {
        // Gathers the blocks that carry this slot's name. A symbol font joins all of them into one
        // glyph, while a letter font stops at the first.
        if (k.dir[e].name != se.name || k.dir[e].status == -1 || k.dir[e].block == 0) continue;
        Head h;
        if (!read_head(k, k.dir[e].block, &h)) return false;
        heads.push_back(h);
        blocks.push_back(k.dir[e].block);
        total += h.n;
        if (!k.symbol) break;
    }
    if (heads.empty()) return true;
    Head own;
    // The slot's own entry gives the base line for all parts. Its block is not 0 here, because
    // glyphs() skips such slots.
    if (!read_head(k, se.block, &own)) return false;
    int xmin = heads[0].xmin, xmax = heads[0].xmax;
    for (const Head& h : heads) {
        xmin = std::min<int>(xmin, h.xmin);
        xmax = std::max<int>(xmax, h.xmax);
    }
    // An inverted x box or a positive ymin selects half size: coordinates and metrics are divided
    // by 2, and the record's scale of 2.0 makes up for it.
    const int q = (xmax < xmin || own.ymin > 0) ? 2 : 1;
    FntCharRecord& r = k.font.index[size_t(slot)];
    if (q == 2) r.scale = 2.0f;
    // Scales the unscaled metrics in place, so this may run only once for a slot. A space of 100
    // becomes 96 at full size and 48 at half size.
    r.left_space = s16_of(r.left_space * 24 / (q * 25));
    r.right_space = s16_of(r.right_space * 24 / (q * 25));
    r.advance = s16_of(r.advance * 24 / (q * 25));
    if (!k.work.reserve(total)) {
        *k.why = fconv_text(FCONV_WHY_NO_MEMORY_GLYPHS, {k.ik.path()});
        return false;
    }
    // The box starts at the origin rather than at the first point, so it includes 0, 0 even when
    // no point lies there.
    int32_t bx0 = 0, by0 = 0, bx1 = 0, by1 = 0;
    bool first = true;
    for (size_t p = 0; p < heads.size(); ++p) {
        const uint64_t at = uint64_t(blocks[p]) * BLOCK;
        const int n = heads[p].n;
        const uint64_t xs = at + HEAD + uint64_t(n) + uint64_t(n % 2), ys = xs + 2 * uint64_t(n);
        for (int i = 0; i < n; ++i) {
            uint8_t code;
            int16_t x, y;
            k.ik.u8(at + HEAD + uint64_t(i), &code);
            k.ik.s16(xs + 2 * uint64_t(i), &x);
            k.ik.s16(ys + 2 * uint64_t(i), &y);
            // Positions are taken from the common left edge of all parts, which keeps the parts in
            // place relative to each other. An x distance of 1000 gives 960, or 480 at half size.
            const int32_t px = (x - xmin) / q * 24 / 25, py = (y - own.ymin) / q * 24 / 25;
            bx0 = std::min(bx0, px);
            by0 = std::min(by0, py);
            bx1 = std::max(bx1, px);
            by1 = std::max(by1, py);
            // Only the very first point of the glyph is forced to open an outline; later parts
            // depend on their own codes for that.
            k.work.add(first ? OUT_MOVE : kind_of(int16_t(code)), px, py);
            first = false;
        }
    }
    r.xmin = s16_of(bx0);
    r.ymin = s16_of(by0);
    r.xmax = s16_of(bx1);
    r.ymax = s16_of(by1);
    // Done before the outline passes so that they work on the moved points.
    if (k.symbol) symbol_record(k.work, &r);
    outline_font_passes(k.work);
    if (!fconv_ik_write_glyphs(&k.font, k.work, slot)) {
        *k.why = fconv_text(FCONV_WHY_GLYPHS_TOO_MANY_POINTS, {k.ik.path()});
        return false;
    }
    return true;
}

bool glyphs(Ik& k)
{
    for (int s = 0; s < FCONV_SLOTS; ++s) {
        // Drops the source count that character_records() stored, also for slots that get no
        // outline.
        k.font.index[size_t(s)].point_count = 0;
        if (k.dir[entry_of(k, s)].block != 0 && !read_glyph(k, s)) return false;
        fconv_progress(25 + 75 * s / FCONV_SLOTS);
    }
    return true;
}

}  // namespace

int fconv_ik_font(const char* source, const char* target, std::string* why)
{
    fconv_progress(0);
    Ik k;
    k.why = why;
    if (!k.ik.load(source, why)) return FCONV_ERR_SOURCE;
    const std::string base = base_of(source);
    std::string dk_why;
    // Tries both spellings and stops at the first found. A missing .DK file is accepted, but one
    // that cannot be loaded ends the conversion. This has to precede read_directory(), which reads
    // both directories.
    for (const char* ext : {".DK", ".dk"})
        if (!k.has_dk && os_file_exists((base + ext).c_str())) {
            if (!k.dk.load(base + ext, why)) return FCONV_ERR_SOURCE;
            k.has_dk = true;
        }
    fconv_progress(5);
    k.font = fconv_blank_font();
    if (!read_directory(k)) return FCONV_ERR_SOURCE;
    assign_slots(k);
    if (!character_records(k)) return FCONV_ERR_SOURCE;
    fconv_progress(10);
    if (!kerning(k) || !glyphs(k)) return FCONV_ERR_SOURCE;
    fconv_progress(100);
    if (fconv_write_font(target, k.font, why) != 0) return FCONV_ERR_TARGET;
    // The target is already written at this point, so left-out symbols make a note and not an
    // error.
    if (k.skipped.empty()) return 0;
    *why = fconv_string(FCONV_WHY_SYMBOLS_LEFT_OUT);
    for (const std::string& n : k.skipped) *why += " " + n;
    return FCONV_NOTED;
}
