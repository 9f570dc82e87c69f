/*
 * Converts text between code pages 1252 and 850 and UTF-8, and compares 1252 text without regard
 * to case. Unicode code points are the meeting point: a byte is looked up in one table of upper
 * halves, and the code point is then searched in the other table or encoded as UTF-8. Bytes below
 * 0x80 are the same throughout and skip the tables. What cannot be converted becomes U+FFFD, -1 or
 * the caller's replacement, depending on the function.
 */
#include "platform/os/charset.h"

#include <array>

// Unicode code points of the upper halves (0x80-0xFF); 0 where the code
// page has no character.
static const uint16_t cp1252_high[128] = {
    0x20AC, 0x0000, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152,
    0x0000, 0x017D, 0x0000, 0x0000, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122,
    0x0161, 0x203A, 0x0153, 0x0000, 0x017E, 0x0178, 0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6,
    0x00A7, 0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF, 0x00B0, 0x00B1, 0x00B2, 0x00B3,
    0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF, 0x00C0,
    0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7, 0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD,
    0x00CE, 0x00CF, 0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7, 0x00D8, 0x00D9, 0x00DA,
    0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF, 0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF, 0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4,
    0x00F5, 0x00F6, 0x00F7, 0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF,
};

static const uint16_t cp850_high[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x00C1, 0x00C2, 0x00C0, 0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x00A4, 0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE, 0x00CF, 0x2518, 0x250C,
    0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580, 0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4, 0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6,
    0x00A7, 0x00F7, 0x00B8, 0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,
};

// Returns 0 for a gap in the table as well as for byte 0, so callers using cp1252_high have to
// tell the two apart.
static uint32_t to_unicode(const uint16_t* high, uint8_t b)
{
    return b < 0x80 ? b : high[b - 0x80];
}

// Searches the table from the start and gives the byte, or -1 when the page lacks the character:
// 0x20AC is entry 0 of cp1252_high, so it gives 0x80. Code point 0 returns early and thus does not
// match a gap.
static int from_unicode(const uint16_t* high, uint32_t cp)
{
    if (cp < 0x80) return int(cp);
    for (int i = 0; i < 128; ++i)
        if (high[i] == cp) return 0x80 + i;
    return -1;
}

static void put_utf8(std::string& out, uint32_t cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        // Three bytes carry 4, 6 and 6 bits: 0x20AC becomes E2 82 AC.
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

uint32_t cp1252_to_unicode(uint8_t b)
{
    uint32_t cp = to_unicode(cp1252_high, b);
    // A gap such as 0x81 becomes U+FFFD, while a real zero byte stays 0.
    return cp ? cp : (b ? 0xFFFD : 0);
}

int unicode_to_cp1252(uint32_t cp)
{
    return from_unicode(cp1252_high, cp);
}

std::string cp1252_to_utf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) put_utf8(out, cp1252_to_unicode(uint8_t(c)));
    return out;
}

// Decodes one UTF-8 sequence at text[i]; advances i. A malformed sequence
// yields U+FFFD and consumes one byte.
static uint32_t next_utf8(std::string_view text, size_t& i)
{
    uint8_t b = uint8_t(text[i]);
    if (b < 0x80) {
        ++i;
        return b;
    }
    // The lead byte's high bits give the length; a stray continuation byte or 0xF8 and above gives
    // 0.
    int len = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
    if (len == 0 || i + size_t(len) > text.size()) {
        ++i;
        return 0xFFFD;
    }
    // The mask strips the length bits: for length 3 it is 0x0F, so E2 82 AC builds 0x2, 0x82, then
    // 0x20AC.
    uint32_t cp = b & (0x7F >> len);
    for (int k = 1; k < len; ++k) {
        uint8_t c = uint8_t(text[i + k]);
        if ((c & 0xC0) != 0x80) {
            // Steps over the lead byte alone, so the following bytes are decoded afresh: E2 41 42
            // gives U+FFFD, then A and B.
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    // The smallest code point that needs each length. It rejects overlong forms such as C0 80;
    // surrogates and values above 0x10FFFF are rejected with them.
    static const uint32_t min_for_len[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < min_for_len[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    i += size_t(len);
    return cp;
}

std::string utf8_to_cp1252(std::string_view text, char replacement)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        uint32_t cp = next_utf8(text, i);
        int b = unicode_to_cp1252(cp);
        // U+FFFD is not in the table, so a malformed byte gives the replacement, just as an
        // unmappable character does.
        out += b >= 0 ? char(b) : replacement;
    }
    return out;
}

// Empty text fits. Malformed UTF-8 does not, nor does a U+FFFD spelled out in the text.
bool utf8_fits_cp1252(std::string_view text)
{
    for (size_t i = 0; i < text.size();) {
        uint32_t cp = next_utf8(text, i);
        if (cp == 0xFFFD || unicode_to_cp1252(cp) < 0) return false;
    }
    return true;
}

uint8_t cp1252_to_cp850(uint8_t b, uint8_t replacement)
{
    if (b < 0x80) return b;
    int o = from_unicode(cp850_high, cp1252_high[b - 0x80]);
    // The second test is needed for gaps: 0x81 looks up 0, from_unicode returns 0 for it, and
    // without the test the result would be a zero byte. By contrast 0xE9 is found at entry 2 and
    // gives 0x82.
    return o >= 0 && cp1252_high[b - 0x80] ? uint8_t(o) : replacement;
}

// Offers an ASCII look-alike for certain 1252 characters that code page 850 lacks. -1 means no
// substitute is listed, not that 850 lacks the character: 0xE9 gives -1 although cp1252_to_cp850
// maps it.
int cp1252_nearest_cp850(uint8_t b)
{
    switch (b) {
    case 0x82:  // single low quote
        return ',';
    case 0x84:  // double low quote
    case 0x93:  // left and right double quotes
    case 0x94:
        return '"';
    case 0x88:  // modifier circumflex
        return '^';
    case 0x8A:  // S, s, Z, z with caron, Y with diaeresis
        return 'S';
    case 0x9A:
        return 's';
    case 0x8E:
        return 'Z';
    case 0x9E:
        return 'z';
    case 0x9F:
        return 'Y';
    case 0x8B:  // single guillemets
        return '<';
    case 0x9B:
        return '>';
    case 0x91:  // left and right single quotes
    case 0x92:
        return '\'';
    case 0x96:  // en and em dash
    case 0x97:
        return '-';
    case 0x98:  // small tilde
        return '~';
    default:
        return -1;
    }
}

uint8_t cp850_to_cp1252(uint8_t b, uint8_t replacement)
{
    if (b < 0x80) return b;
    // No gap test is needed in this direction, as cp850_high has no zero entries. A line-drawing
    // byte such as 0xB3 is not in 1252 and gives the replacement.
    int o = from_unicode(cp1252_high, cp850_high[b - 0x80]);
    return o >= 0 ? uint8_t(o) : replacement;
}

std::string cp850_to_utf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) put_utf8(out, to_unicode(cp850_high, uint8_t(c)));
    return out;
}

uint8_t cp1252_upper(uint8_t b)
{
    if (b >= 'a' && b <= 'z') return uint8_t(b - 0x20);
    // 0xF7 would turn into the multiplication sign 0xD7. 0xFF is left out as well, since its
    // capital is at 0x9F and not 0x20 lower; 0xDF lies below the range and stays as it is.
    if (b >= 0xE0 && b <= 0xFE && b != 0xF7) return uint8_t(b - 0x20);  // à..þ except ÷
    switch (b) {
    case 0x9A:  // š
    case 0x9C:  // œ
    case 0x9E:  // ž
        // These capitals lie 0x10 lower: 0x9A becomes 0x8A.
        return uint8_t(b - 0x10);
    case 0xFF:  // ÿ
        return 0x9F;
    default:
        return b;
    }
}

// The sign of the result follows the uppercased byte values taken as unsigned, not alphabetical
// order, so accented letters sort after Z. With n of 0 the strings count as equal.
int cp1252_ncasecmp(const char* a, const char* b, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        int ca = cp1252_upper(uint8_t(a[i])), cb = cp1252_upper(uint8_t(b[i]));
        if (ca != cb) return ca - cb;
        // Both bytes are equal here, so a zero ends both strings and nothing after it is read.
        if (!ca) return 0;
    }
    return 0;
}

int cp1252_casecmp(const char* a, const char* b)
{
    // With no real limit on the length, both strings must end in a zero byte.
    return cp1252_ncasecmp(a, b, SIZE_MAX);
}
