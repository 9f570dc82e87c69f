/*
 * Serves glyph names, metrics, outline points and pair spacing from open font containers, all
 * hanging on the one library object g_lib, which ik_lib_init must make first. ik_open adds a font,
 * with its companion where one can be opened, and the number it answers selects the font in the
 * metric, point and kerning calls. These turn text into a six-character record name, read the
 * glyph part by part and decode each part into the shared g_lib->part. The name buffer is shared
 * too, so a returned name lasts only until the next lookup. ik_lib_exit closes the fonts still
 * open.
 */
#include "fonts/iklib.h"

#include "platform/os/bytes.h"
#include "platform/os/osfile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <list>
#include <new>

namespace {

constexpr int k_head = 10;  // words of a record buffer before the data
// The ten head words are followed by the length and the count n, so the names begin at word 12.
constexpr int k_names_at = 12;
// Start value of the metric extremes, far outside the s16 range of stored coordinates, so the
// first point replaces it.
constexpr int k_coord_limit = 3200000;

// Fonts are held by pointer, so an IkFont* stays valid while other fonts are opened or closed.
struct IkLibrary {
    std::string directory;
    std::list<std::unique_ptr<IkFont>> fonts;
    int16_t record[k_head + IK_LIB_ROOM] = {};
    int16_t chsi[IK_CHSI_WORDS] = {};
    int charset_status = 1;
    bool record_read = false;  // the library record names the character set
    IkGlyphPart part;
    char name[7] = {};
};

std::unique_ptr<IkLibrary> g_lib;

// Answers 0 unless the whole set was loaded, which keeps name and class lookups away from a
// half-filled table.
int charset_size()
{
    return g_lib && g_lib->charset_status == 0 ? g_lib->chsi[11] : 0;
}

// The two characters naming the character set.
void charset_code(char* cc)
{
    cc[0] = cc[1] = ' ';
    if (!g_lib || !g_lib->record_read) return;
    uint16_t w = uint16_t(g_lib->record[k_head + 2]);
    cc[0] = char(w & 0xFF);
    cc[1] = char(w >> 8);
}

// The result is exactly six characters without a terminating null, as record names are compared by
// length, not as C strings.
void record_name(char* six, const char* four, const char* two)
{
    std::memcpy(six, four, 4);
    std::memcpy(six + 4, two, 2);
}

std::string library_path(const std::string& dir)
{
    if (dir.empty()) return IK_LIBRARY_FILE;
    if (dir.back() == '/' || dir.back() == ':') return dir + IK_LIBRARY_FILE;
    return dir + "/" + IK_LIBRARY_FILE;
}

// The character-set table: parts 2, 1, 0 at word offsets 672, 486, 0 when
// n >= 96, else part 0 alone. 0 or -3.
int load_chsi(const DkFile* dk, int n)
{
    static const int at[3] = {0, 486, 672};
    char cc[2], six[6];
    charset_code(cc);
    record_name(six, "CHSI", cc);
    std::fill(std::begin(g_lib->chsi), std::end(g_lib->chsi), int16_t(0));
    // Each part is read with its ten head words in front, and those of a higher part lie where the
    // end of the part below belongs. Reading downwards lets the lower part's data overwrite them:
    // part 0 data starts at word 10 and runs over words 486 to 495, the head of part 1.
    for (int p = n >= 96 ? 2 : 0; p >= 0; --p) {
        int room = IK_CHSI_WORDS - at[p] - k_head;
        if (dk_record_io(dk, 0, six, p, room, g_lib->chsi + at[p]) != 0) return -3;
    }
    // Length and count are set after the loop because reading part 0 fills these words. The length
    // covers two leading words and three name words per code.
    g_lib->chsi[11] = int16_t(n);
    g_lib->chsi[10] = int16_t(3 * n + 2);
    return 0;
}

// The library record comes first because its word 2 supplies the name of the character-set record.
// record_read stays true when only the character set fails (-3), so companion records can still be
// named.
int load_charset()
{
    DkFile dk;
    g_lib->record_read = false;
    if (dk_open(&dk, library_path(g_lib->directory).c_str()) != 0) return -1;
    char six[6];
    std::memcpy(six, "POMREL", 6);
    int r = dk_record_io(&dk, 0, six, 0, IK_LIB_ROOM, g_lib->record) != 0 ? -2 : 0;
    g_lib->record_read = r == 0;
    int n = r == 0 ? g_lib->record[k_head + 1] : 0;
    // The class table of n codes must lie inside the table's buffer.
    if (r == 0 && (n < 0 || k_names_at + 4 * n > IK_CHSI_WORDS)) r = -3;
    if (r == 0) r = load_chsi(&dk, n);
    dk_close(&dk);
    return r;
}

IkFont* find_open_path(const char* path)
{
    if (!g_lib || !path) return nullptr;
    for (auto& f : g_lib->fonts)
        if (f->dk.path == path) return f.get();
    return nullptr;
}

// The companion's path: the font's file name from its first '.' replaced
// by ".DK" (the directories' dots are left alone).
std::string companion_path(const std::string& path)
{
    // Only dots after the last slash count: "lib.d/A.B.IK" gives "lib.d/A.DK", and a name without
    // a dot just gets ".DK" appended.
    size_t slash = path.find_last_of('/');
    size_t dot = path.find('.', slash == std::string::npos ? 0 : slash + 1);
    return (dot == std::string::npos ? path : path.substr(0, dot)) + ".DK";
}

// The companion is handed to the font only after everything succeeded. On any failure its
// container is closed again and font->companion stays null, so the font goes on as one without
// companion.
int open_companion(IkFont* font, const std::string& path)
{
    auto c = std::unique_ptr<IkFont>(new (std::nothrow) IkFont());
    if (!c) return -4;
    if (dk_open(&c->dk, path.c_str()) != 0) return -1;
    if (get_le16(c->dk.header + DK_OFF_KIND) == 0x4453) {
        dk_close(&c->dk);
        return -2;
    }
    c->twsi.reset(new (std::nothrow) int16_t[k_head + IK_TWSI_ROOM]());
    c->psi.reset(new (std::nothrow) int16_t[k_head + IK_PSI_ROOM]());
    if (!c->twsi || !c->psi) {
        dk_close(&c->dk);
        return -4;
    }
    char cc[2], six[6];
    charset_code(cc);
    record_name(six, "TWSI", cc);
    dk_record_io(&c->dk, 0, six, 0, IK_TWSI_ROOM, c->twsi.get());  // not used further
    font->companion = std::move(c);
    return 0;
}

// Closes the containers only; the memory goes when the list entry or the library is destroyed.
void free_font(IkFont* f)
{
    if (f->companion) dk_close(&f->companion->dk);
    dk_close(&f->dk);
}

// The caller must have checked that the count in d[0] lies in 0..192, since the output arrays have
// that many slots.
bool decode_part(const int16_t* d, int length, IkGlyphPart* out)
{
    int n = d[0];
    // Seven fixed words, the kind bytes packed two to a word, then x and y: n = 3 needs 7 + 2 + 6
    // = 15 words, the maximum of 192 needs 487. A shorter record is refused, as the rest would be
    // read from whatever the buffer held before.
    int words = 7 + (n + 1) / 2 + 2 * n;
    if (length < words) return false;
    out->count = n;
    for (int i = 0; i < 6; ++i) out->reference[i] = d[1 + i];
    const int16_t* kinds = d + 7;
    const int16_t* xs = kinds + (n + 1) / 2;
    const int16_t* ys = xs + n;
    for (int i = 0; i < n; ++i) {
        // Point i takes the low byte of its word when i is even and the high byte when it is odd.
        uint16_t w = uint16_t(kinds[i / 2]);
        out->codes[i] = int16_t(i % 2 ? w >> 8 : w & 0xFF);
        out->x[i] = xs[i];
        out->y[i] = ys[i];
    }
    return true;
}

// Reads the glyph's parts in turn, calling visit(part) for each until it
// answers false; a missing part after the first ends the glyph (0). The
// status of the part that failed otherwise.
template <class Visit>
int each_part(IkFont* font, const char* name, Visit visit)
{
    int status = 1;
    // A part is stored under type 100 x part in 16 bits, so 654 is the highest part number tried.
    for (int p = 0; p < 0xFFFF / 100; ++p) {
        status = ik_read_glyph_part(font, name, p, &g_lib->part);
        if (status != 0) return p == 0 ? status : (status == 1 ? 0 : status);
        if (!visit(g_lib->part)) return 0;
    }
    return status;
}

}  // namespace

// Any earlier library is closed first, with its fonts. When only the character set fails the
// answer is 0, but the library remains usable.
int ik_lib_init(const char* directory)
{
    ik_lib_exit();
    g_lib.reset(new (std::nothrow) IkLibrary());
    if (!g_lib) return 0;
    return ik_lib_load_charset(directory);
}

int ik_lib_load_charset(const char* directory)
{
    if (!g_lib) return 0;
    g_lib->directory = directory ? directory : "";
    g_lib->charset_status = load_charset();
    return g_lib->charset_status == 0 ? 1 : 0;
}

const char* ik_lib_directory()
{
    return g_lib ? g_lib->directory.c_str() : "";
}

void ik_lib_exit()
{
    if (!g_lib) return;
    for (auto& f : g_lib->fonts) free_font(f.get());
    g_lib.reset();
}

int ik_lib_charset_status()
{
    return g_lib ? g_lib->charset_status : 1;
}

IkFont* ik_find_open(int number)
{
    if (!g_lib) return nullptr;
    for (auto& f : g_lib->fonts)
        if (f->number == number) return f.get();
    return nullptr;
}

// The font is listed only once its container is open. A companion that is absent or refused does
// not fail the call, and a logo never gets one.
int ik_open(const char* path, void* handle, bool logo, int* status)
{
    if (status) *status = 0;
    if (!g_lib || !path) return -1;
    auto font = std::unique_ptr<IkFont>(new (std::nothrow) IkFont());
    if (!font) return -1;
    int r = dk_open(&font->dk, path);
    if (r != 0) {
        if (status) *status = r;
        return -1;
    }
    // The descriptor of the open container serves as the font's number, so it is unique among open
    // fonts.
    font->number = font->dk.file;
    font->handle = handle;
    font->logo = logo;
    std::string dk = companion_path(path);
    if (!logo && os_file_exists(dk.c_str()) && open_companion(font.get(), dk) == 0) ik_load_psi(font.get(), 1);
    int number = font->number;
    g_lib->fonts.push_back(std::move(font));
    return number;
}

int ik_close(int number)
{
    if (!g_lib) return 2;
    for (auto it = g_lib->fonts.begin(); it != g_lib->fonts.end(); ++it) {
        if ((*it)->number != number) continue;
        free_font(it->get());
        g_lib->fonts.erase(it);
        return 0;
    }
    return 2;
}

const char* ik_char_entry(int code)
{
    if (!g_lib) return nullptr;
    if (code == 21) return "   631";
    if (code < 32) return nullptr;
    // Three words hold the six characters: code 65 starts at word 12 + 3 * 33 = 111.
    int at = k_names_at + 3 * (code - 32);
    if (charset_size() <= 0 || at + 3 > IK_CHSI_WORDS) return nullptr;
    for (int i = 0; i < 3; ++i) {
        uint16_t w = uint16_t(g_lib->chsi[at + i]);
        g_lib->name[2 * i] = char(w & 0xFF);
        g_lib->name[2 * i + 1] = char(w >> 8);
    }
    g_lib->name[6] = '\0';
    return g_lib->name;
}

int ik_char_class(int code)
{
    int n = charset_size();
    // The classes follow the n names: with n = 96, code 65 is at word 12 + 288 + 33 = 333.
    int at = k_names_at + 3 * n + (code - 32);
    if (code < 32 || n <= 0 || at >= IK_CHSI_WORDS) return 0;
    return g_lib->chsi[at];
}

// With a companion the single character at pos is translated through the character set. Without
// one, everything from pos to the end of the text is itself the name, right-aligned in six places:
// "631" becomes "   631", and more than six characters give status 1.
const char* ik_glyph_name(IkFont* font, const char* text, int pos, int* status)
{
    static char empty[7] = "";
    if (status) *status = 1;
    if (!g_lib || !font || !text || pos < 0) return empty;
    if (font->companion) {
        const char* e = ik_char_entry(uint8_t(text[pos]));
        if (!e) return empty;
        if (status) *status = 0;
        return e;
    }
    size_t len = std::strlen(text + pos);
    if (len > 6) return empty;
    std::memset(g_lib->name, ' ', 6);
    std::memcpy(g_lib->name + 6 - len, text + pos, len);
    g_lib->name[6] = '\0';
    if (status) *status = 0;
    return g_lib->name;
}

int ik_read_glyph_part(IkFont* font, const char* name, int part, IkGlyphPart* out)
{
    static int16_t rec[k_head + IK_GLYPH_ROOM];
    if (!g_lib || !font || !name) return 1;
    int r = dk_record_io(&font->dk, uint16_t(font->number), name, part, IK_GLYPH_ROOM, rec);
    if (r == 1 || r == 2) return r;
    int length = 0;
    DkEntryName en{};
    std::memcpy(en.name, name, 6);
    en.type = uint16_t(part * 100);
    int slot = dk_find_entry(&font->dk, &en);
    // The length comes from the directory entry, not from the record; with no entry it stays 0 and
    // decoding answers 2.
    length = slot >= 0 ? dk_slot(&font->dk, slot).word[4] : 0;
    if (r == 3 || rec[k_head] < 0 || rec[k_head] > IK_MAX_PART_POINTS) return 3;
    return decode_part(rec + k_head, length, out) ? 0 : 2;
}

const IkGlyphPart& ik_last_part()
{
    static IkGlyphPart none;
    return g_lib ? g_lib->part : none;
}

// The box spans the points of all parts, while width and left reference are those of the last part
// read. The values count only when the answer is nonzero.
int ik_glyph_metrics(int number, const char* text, IkGlyphMetrics* m, int* status)
{
    *m = IkGlyphMetrics{0, 0, 0, k_coord_limit, -k_coord_limit, k_coord_limit, -k_coord_limit, 0};
    IkFont* font = ik_find_open(number);
    int st = 1;
    const char* name = font ? ik_glyph_name(font, text, 0, &st) : nullptr;
    if (status) *status = st;
    if (!name || st != 0) {
        m->xmin = m->xmax = m->ymin = m->ymax = 0;
        return 0;
    }
    int count = 0;
    bool ended = false;
    int r = each_part(font, name, [&](const IkGlyphPart& p) {
        if (p.count == 0) {
            ended = false;  // an empty part ends the glyph without metrics
            return false;
        }
        for (int i = 0; i < p.count; ++i) {
            m->xmin = std::min(m->xmin, p.x[i]);
            m->xmax = std::max(m->xmax, p.x[i]);
            m->ymin = std::min(m->ymin, p.y[i]);
            m->ymax = std::max(m->ymax, p.y[i]);
        }
        count += p.count;
        m->height = m->ymax - m->ymin;
        m->width = p.reference[3] - p.reference[2];
        m->left_reference = p.reference[2];
        ended = true;
        return true;
    });
    if (status) *status = r;
    if (r != 0 || !ended) return 0;
    m->count = count;
    return count > 0;
}

// Each call walks the glyph from part 0 again, counting points across parts. With first = 200 and
// a full first part of 192, delivery starts at point 8 of the second part.
int ik_read_points(int number, const char* text, GlyphPoint* buf, int first, int count, int* delivered)
{
    *delivered = 0;
    IkFont* font = ik_find_open(number);
    int st = 1;
    const char* name = font ? ik_glyph_name(font, text, 0, &st) : nullptr;
    if (!name || st != 0 || first < 0 || count <= 0) return 0;
    int index = 0, got = 0;
    int r = each_part(font, name, [&](const IkGlyphPart& p) {
        for (int i = 0; i < p.count && got < count; ++i, ++index) {
            if (index < first) continue;
            buf[got++] = GlyphPoint{p.codes[i], p.x[i], p.y[i]};
        }
        return p.count > 0 && got < count;
    });
    (void)r;  // points delivered before a damaged part still count
    *delivered = got;
    return got > 0;
}

int ik_load_psi(IkFont* font, int mode)
{
    IkFont* c = font ? font->companion.get() : nullptr;
    if (!c) return 1;
    char family[8];
    std::snprintf(family, sizeof family, "PSI%d01", mode == 0 ? 0 : mode == 2 ? 2 : 1);
    // The first four characters name the family, so a family already loaded is kept without
    // reading again.
    if (std::strncmp(c->psi_family, family, 4) == 0 && c->psi_family[0]) return 0;
    for (int k = 1; k <= 10; ++k) {
        family[4] = char('0' + k / 10);  // "%2.2d" of 1..10
        family[5] = char('0' + k % 10);
        if (dk_record_io(&c->dk, 0, family, 0, IK_PSI_ROOM, c->psi.get()) == 0) {
            std::memcpy(c->psi_family, family, 7);
            return 0;
        }
    }
    // The failed reads may have left data behind; buffer and name are cleared together so that no
    // family counts as loaded.
    std::fill(c->psi.get(), c->psi.get() + k_head + IK_PSI_ROOM, int16_t(0));
    c->psi_family[0] = '\0';
    return 1;
}

int ik_psi_value(IkFont* font, int l, int r, int* value)
{
    *value = 0;
    IkFont* c = font ? font->companion.get() : nullptr;
    if (!c) return 1;
    if (l < 32 || r < 32) return 0;
    char cc[2];
    charset_code(cc);
    // When both characters of the set's code are equal, which includes the two blanks of a missing
    // library record, values are stored by spacing class. Adding 31 puts class 1 at code 32, the
    // first row and column.
    if (cc[0] == cc[1]) {
        l = ik_char_class(l) + 31;
        r = ik_char_class(r) + 31;
    }
    int e = l - 31;
    if (e <= 0 || r == 0 || !c->psi_family[0]) return 0;
    // Left class 7 and right class 3 give e = 7, part 1, row 1 and column 2, hence data word 2 +
    // 95 + 2 = 99.
    int p = (e - 1) / 5, row = e - (5 * p + 1), column = r - 32;
    if (p * 100 > 0xFFFF) return 1;
    // The buffer holds one part at a time, so the part of this pair is read on every call.
    if (dk_record_io(&c->dk, 0, c->psi_family, p, IK_PSI_ROOM, c->psi.get()) != 0) return 1;
    int at = 2 + IK_PSI_COLUMNS * row + column;
    if (column < 0 || column >= IK_PSI_COLUMNS || at >= c->psi[k_head]) return 1;
    *value = c->psi[k_head + at];
    return 0;
}

int ik_kerning(int number, char left, char right, double* out, int mode)
{
    *out = 0;
    IkFont* font = ik_find_open(number);
    if (!font || ik_load_psi(font, mode) != 0) return 0;
    int v = 0;
    if (ik_psi_value(font, uint8_t(left), uint8_t(right), &v) != 0) return 0;
    *out = v;
    return 1;
}

static int names_of(IkFont* font, char* out, int limit)
{
    int count = 0;
    for (int s = 0; s < font->dk.slots && count < limit; ++s) {
        DkDirEntry e = dk_slot(&font->dk, s);
        // Free slots and entries with a nonzero word 2 are passed over, so a glyph stored in
        // several parts is listed once.
        if (e.word[0] == DK_FREE_SLOT || e.word[2] != 0) continue;
        if (out) {
            uint16_t w[2] = {e.word[0], e.word[1]};
            ik_rad50(0, out + 7 * count, w);
            out[7 * count + 6] = '\0';
        }
        ++count;
    }
    return count;
}

// Selector 1 takes a path, 2 and 3 an IkFont pointer. Selector 4 needs no font, though the
// argument must not be null.
int ik_font_info(int selector, const void* path_or_font, void* out)
{
    if (!g_lib || !path_or_font) return -1;
    if (selector == 4) return int(IK_FONT_UNITS);
    if (selector < 1 || selector > 3) return 0;
    IkFont* font = nullptr;
    int opened = -1;
    if (selector == 1) {
        const char* path = static_cast<const char*>(path_or_font);
        // A font already open is used as it is; otherwise it is opened just for this answer and
        // closed below, after the result has been worked out.
        font = find_open_path(path);
        if (!font && (opened = ik_open(path, nullptr, false)) >= 0) font = ik_find_open(opened);
    } else {
        font = const_cast<IkFont*>(static_cast<const IkFont*>(path_or_font));
    }
    if (!font) return -1;
    // The header count bounds both answers, so a buffer of the size given by selector 2 holds all
    // names that selector 3 writes, seven bytes each.
    int limit = dk_header_count(font->dk.header);
    int result = selector == 1   ? (font->companion ? 1 : 2)
                 : selector == 2 ? 7 * limit
                                 : names_of(font, static_cast<char*>(out), limit);
    if (opened >= 0) ik_close(opened);
    return result;
}
