// The converter's source types and the chain of detectors.
#include "fontconv/fconvtype.h"

#include "fontconv/fconvfonts.h"
#include "fontconv/fconvlogos.h"
#include "fontconv/t1.h"
#include "platform/os/bytes.h"
#include "platform/os/osfile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

// The position in the table is the type number, so the order must match g_converters and the
// FCONV_TYPE constants. Short names must differ from one another and fit in TYPE_NAME_CUT, because
// fconv_type_of_name finds a type by them.
const FconvType fconv_types[FCONV_TYPES] = {
    {"Morvek 2.x Font", "Morvek 2.x Font", ".FNT", FCONV_TARGET_FONTS},
    {"PostScript Type 1", "Type 1 Font", ".FNT", FCONV_TARGET_FONTS},
    {"Morvek 2.x Logo", "Morvek 2.x Logo", ".LGO", FCONV_TARGET_LOGOS},
    {"Qal Font", "Qal Font", ".FNT", FCONV_TARGET_FONTS},
    {"TrueType Font", "TType Font", ".FNT", FCONV_TARGET_FONTS},
    {"Grafitronic Logo", "Grafi. Logo", ".LGO", FCONV_TARGET_LOGOS},
    {"Qal Logo", "Qal Logo", ".LGO", FCONV_TARGET_LOGOS},
    {"Trevix Font", "Trevix Font", ".FNT", FCONV_TARGET_FONTS},
    {"Trevix Logo", "Trevix Logo", ".LGO", FCONV_TARGET_LOGOS},
    {"FDS Font", "FDS Font", ".FNT", FCONV_TARGET_FONTS},
};

namespace {

// The longest short names in the table have exactly 15 characters; a longer one would be cut
// before the comparison and never match.
constexpr int TYPE_NAME_CUT = 15;

// The converter of each type; TrueType (4) has none.
FconvConverter g_converters[FCONV_TYPES] = {
    fconv_old_font,         t1_convert,    fconv_old_logo,     fconv_ik_font,      nullptr,
    fconv_grafitronic_logo, fconv_ik_logo, fconv_swapped_font, fconv_swapped_logo, fconv_fds_font};

// Up to n bytes of the file from an offset; the number read.
size_t read_at(const std::string& path, long offset, size_t n, uint8_t* buf)
{
    // Gives 0 when the file cannot be opened or the offset not reached, and a smaller count at the
    // end of the file. The detectors compare the count with what they need before they trust the
    // buffer.
    FILE* f = os_fopen(path.c_str(), "rb");
    if (!f) return 0;
    size_t got = 0;
    if (std::fseek(f, offset, SEEK_SET) == 0) got = std::fread(buf, 1, n, f);
    std::fclose(f);
    return got;
}

// Keeps the final slash and is empty for a bare name, so a file name can be appended directly in
// both cases.
std::string dir_part(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash ? std::string(path, size_t(slash - path + 1)) : std::string();
}

std::string name_part(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// The directory and the file name cut at its first '.'.
std::string base_at_first_dot(const char* path)
{
    // Only the name is cut, and dots in directories stay: "/a.b/F.X.DAT" gives "/a.b/F".
    std::string name = name_part(path);
    return dir_part(path) + name.substr(0, name.find('.'));
}

bool exists(const std::string& path)
{
    FILE* f = os_fopen(path.c_str(), "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

}  // namespace

// The extension in the path is ignored. For "/f/AB.X" and ".FNT" the result is "/f/AB" if that can
// be opened, otherwise "/f/AB.FNT", which is not checked, so the caller must expect the open to
// fail.
std::string fconv_swapped_source(const char* path, const char* ext)
{
    std::string base = base_at_first_dot(path);
    return exists(base) ? base : base + ext;
}

// Null means either a number out of range or a type without a converter; the conversion loop
// reports such an item instead of converting it.
FconvConverter fconv_converter(int type)
{
    return type >= 0 && type < FCONV_TYPES ? g_converters[type] : nullptr;
}

// Hands back the previous converter so that the caller can restore it. The change applies to the
// whole program, and an invalid type changes nothing and gives null.
FconvConverter fconv_set_converter(int type, FconvConverter converter)
{
    if (type < 0 || type >= FCONV_TYPES) return nullptr;
    FconvConverter old = g_converters[type];
    g_converters[type] = converter;
    return old;
}

bool fconv_is_old_font(const char* path)
{
    const std::string name = name_part(path);
    // The name must be one base and ".DAT" in capitals. "A.B.DAT" fails, because its base "A"
    // gives "A.DAT".
    if (name.substr(0, name.find('.')) + ".DAT" != name) return false;
    uint8_t head[30];
    if (read_at(path, 0, sizeof head, head) != sizeof head) return false;
    // Looks at the first byte of six records of five bytes. The byte is taken as signed, so values
    // from 128 up count as negative and pass.
    for (int i = 0; i < 30; i += 5)
        if (int8_t(head[i]) > 7) return false;
    return exists(base_at_first_dot(path) + ".INX");
}

bool fconv_is_old_logo(const char* path)
{
    uint8_t buf[15 + 20 * 5];
    size_t got = read_at(path, 0, sizeof buf, buf);
    // The length test comes first because bytes 1 to 4 are used here and in the next statement.
    if (got < 5 || buf[1] != 4) return false;
    const int n = int(get_le16(buf + 3)) - int(get_le16(buf + 1));
    if (n < 1 || n > 20000) return false;
    // Checks at most 20 records, no more than the header announces and only those read completely.
    // With n = 12 and 62 bytes read, (62 - 15) / 5 = 9 records are checked.
    const size_t records = std::min(size_t(std::min(n, 20)), got < 15 ? 0 : (got - 15) / 5);
    // The zero test has to stand first: with at least one record, byte 15 is known to have been
    // read.
    if (records == 0 || buf[15] != 1) return false;
    for (size_t r = 1; r < records; ++r) {
        uint8_t k = buf[15 + r * 5];
        if (k > 7 && k != 9) return false;
    }
    return true;
}

bool fconv_is_swapped_font(const char* path)
{
    const std::string file = fconv_swapped_source(path, ".FNT");
    uint8_t h[109];
    if (read_at(file, 0, sizeof h, h) != sizeof h) return false;
    // The four letters stand in the file as "QQFF" or "QQff". A file without them still passes if
    // the two big-endian numbers behind them are 256 and 145.
    const bool magic = (h[3] == 'F' || h[3] == 'f') && h[3] == h[2] && h[1] == 'Q' && h[0] == 'Q';
    if (!magic && !(get_be16(h + 4) == 256 && get_be16(h + 6) == 145)) return false;
    const uint32_t index = get_be32(h + 8);
    // The upper limit keeps the offset positive when it is converted to a long of 32 bits.
    if (index == 0 || index > 0x7FFFFFFF) return false;
    uint8_t rec[30];
    if (read_at(file, long(index), sizeof rec, rec) != sizeof rec) return false;
    for (int i = 0; i < 30; i += 6)
        if (int8_t(rec[i]) > 11) return false;
    return true;
}

bool fconv_is_swapped_logo(const char* path)
{
    uint8_t h[128];
    if (read_at(fconv_swapped_source(path, ".LGO"), 0, sizeof h, h) != sizeof h) return false;
    // The layout number is read as big-endian, so bytes 4 and 5 must be 04 00; a file that stores
    // 0x400 in little-endian order fails here.
    return h[3] == 's' && h[2] == 's' && h[1] == 'Q' && h[0] == 'Q' && get_be16(h + 4) == 0x400;
}

bool fconv_is_ik_logo(const char* path)
{
    uint8_t head[4];
    if (read_at(path, 0, 4, head) != 4 || head[0] != 0x6F || head[1] != 0x00 || head[2] != 0x20 || head[3] != 0x32)
        return false;
    uint8_t rec[60];
    const size_t got = read_at(path, 156, sizeof rec, rec);
    int records = 0;
    // Takes up to ten complete records of six bytes and stops at one that begins with zero. If
    // only 26 bytes could be read, four records count, which is just enough for the result below.
    for (size_t r = 0; r < 10 && (r + 1) * 6 <= got && rec[r * 6] != 0; ++r) {
        const uint8_t k = rec[r * 6];
        if (r == 0 ? k != 11 : !((k >= 11 && k <= 15) || k == 0x2D)) return false;
        ++records;
    }
    return records >= 4;
}

bool fconv_is_grafitronic_logo(const char* path)
{
    uint8_t h[16];
    if (read_at(path, 0, sizeof h, h) != sizeof h || h[0] != 1 || h[1] != 1) return false;
    for (int i = 2; i < 16; ++i)
        if (h[i] > 1) return false;
    return true;
}

bool fconv_is_ik_font(const char* path)
{
    uint8_t a[8], b[12];
    if (read_at(path, 11, sizeof a, a) != sizeof a || std::memcmp(a, "POMREL P", 8) != 0) return false;
    if (read_at(path, 146, sizeof b, b) != sizeof b) return false;
    // Steps back over the blanks and zeros that pad the field, so the letters "IK" are found
    // wherever the text ends. Stopping at 1 keeps the index b[last - 1] inside the array.
    int last = 11;
    while (last >= 2 && (b[last] == ' ' || b[last] == 0)) --last;
    return last >= 2 && b[last] == 'K' && b[last - 1] == 'I';
}

bool fconv_is_fds_font(const char* path)
{
    // The 2600 bytes are 100 entries of 26 bytes. The remaining fields are checked only in entries
    // whose first number is above 0, so a block of zeros passes as well.
    std::vector<uint8_t> dir(2600);
    if (read_at(path, 20000, dir.size(), dir.data()) != dir.size()) return false;
    for (int e = 0; e < 100; ++e) {
        const uint8_t* p = dir.data() + e * 26;
        const int16_t used = int16_t(get_le16(p));
        if (used < 0 || used > 1000) return false;
        if (used > 0 &&
            (int16_t(get_le16(p + 2)) < 0 || int32_t(get_le32(p + 18)) < 0 || int32_t(get_le32(p + 22)) < 0))
            return false;
    }
    return true;
}

int fconv_detect_type(const char* path)
{
    if (!path || !*path) return FCONV_TYPE_NONE;
    struct Detector {
        bool (*test)(const char*);
        int type;
    };
    // The first test that accepts the file decides, so the order is part of the result. The
    // directory test for FDS fonts has no fixed signature to go by and stands last, behind the
    // more specific ones.
    static const Detector chain[] = {
        {fconv_is_old_font, FCONV_TYPE_OLD_FONT},
        {fconv_is_old_logo, FCONV_TYPE_OLD_LOGO},
        {fconv_is_swapped_font, FCONV_TYPE_TREVIX_FONT},
        {fconv_is_swapped_logo, FCONV_TYPE_TREVIX_LOGO},
        {fconv_is_ik_logo, FCONV_TYPE_QAL_LOGO},
        {fconv_is_grafitronic_logo, FCONV_TYPE_GRAFI_LOGO},
        {t1_is_type1, FCONV_TYPE_TYPE1},
        {fconv_is_ik_font, FCONV_TYPE_QAL_FONT},
        {fconv_is_fds_font, FCONV_TYPE_FDS_FONT},
    };
    for (const Detector& d : chain)
        if (d.test(path)) return d.type;
    return FCONV_TYPE_NONE;  // TrueType (4) is never detected
}

int fconv_type_of_name(const char* short_name)
{
    if (!short_name) return FCONV_TYPE_NONE;
    // Reads no more than 15 characters, so a field without a terminating zero is not overrun.
    // Trailing blanks and tabs are dropped next, then the match is exact, including case: "TType
    // Font  " gives 4.
    std::string name(short_name, strnlen(short_name, TYPE_NAME_CUT));
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
    for (int t = 0; t < FCONV_TYPES; ++t)
        if (name == fconv_types[t].short_name) return t;
    return FCONV_TYPE_NONE;
}
