/*
 * Checks the conversions between CP1252, CP850 and UTF-8, byte by byte against iconv and then on
 * German text and malformed input. Characters without a counterpart become a question mark.
 */
#include "platform/os/charset.h"

#include <gtest/gtest.h>

#include <iconv.h>

// Converts one byte with the C library's iconv, the independent reference.
static std::string iconv_one(const char* from, const char* to, const std::string& in)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == (iconv_t)-1) return "<no iconv>";
    char buf[16];
    char* inp = const_cast<char*>(in.data());
    size_t inleft = in.size();
    char* outp = buf;
    size_t outleft = sizeof buf;
    size_t r = iconv(cd, &inp, &inleft, &outp, &outleft);
    iconv_close(cd);
    if (r == (size_t)-1) return "<none>";
    return std::string(buf, sizeof buf - outleft);
}

TEST(Charset, Cp1252MatchesIconvForEveryByte)
{
    for (int b = 0x20; b < 0x100; ++b) {
        std::string in(1, char(b));
        // A byte that CP1252 leaves undefined, such as 0x81, has no reference text and must map to
        // the replacement character U+FFFD.
        std::string ref = iconv_one("CP1252", "UTF-8", in);
        if (ref == "<none>") {
            EXPECT_EQ(cp1252_to_unicode(uint8_t(b)), 0xFFFDu) << b;
            continue;
        }
        EXPECT_EQ(cp1252_to_utf8(in), ref) << "byte " << b;
        EXPECT_EQ(utf8_to_cp1252(ref), in) << "byte " << b;
    }
}

TEST(Charset, Cp850MatchesIconvForEveryByte)
{
    for (int b = 0x80; b < 0x100; ++b) {
        std::string in(1, char(b));
        std::string utf8 = iconv_one("CP850", "UTF-8", in);
        EXPECT_EQ(cp850_to_utf8(in), utf8) << "byte " << b;
        std::string ansi = iconv_one("CP850", "CP1252", in);
        // One byte means that CP1252 has the character. The marker for a failed conversion is
        // longer, so a box-drawing character, for example, is expected as a question mark.
        uint8_t want = ansi.size() == 1 ? uint8_t(ansi[0]) : uint8_t('?');
        EXPECT_EQ(cp850_to_cp1252(uint8_t(b)), want) << "byte " << b;
    }
}

TEST(Charset, GermanTextBothWays)
{
    // The letters b and e after an escape are escaped too: they are hex digits, and \xFC followed
    // by a plain b would be read as one longer number.
    const std::string ansi = "\xC4rger \xFC\x62\x65r Stra\xDF\x65 \x80";  // Ärger über Straße €
    EXPECT_EQ(cp1252_to_utf8(ansi), "\xC3\x84rger \xC3\xBC\x62\x65r Stra\xC3\x9F\x65 \xE2\x82\xAC");
    EXPECT_EQ(utf8_to_cp1252(cp1252_to_utf8(ansi)), ansi);
    std::string oem;
    for (char c : ansi) oem += char(cp1252_to_cp850(uint8_t(c)));
    EXPECT_EQ(uint8_t(oem[0]), 0x8E);     // Ä in CP850
    EXPECT_EQ(uint8_t(oem.back()), '?');  // CP850 has no euro sign
}

TEST(Charset, MalformedAndForeignUtf8)
{
    // A well-formed foreign character yields one question mark for its whole sequence, while the
    // overlong and surrogate forms yield one for each byte.
    struct Case {
        const char* in;
        const char* out;
        bool fits;
    } cases[] = {
        {"abc", "abc", true},           {"\xE2\x82\xAC", "\x80", true},  // euro sign
        {"\xE4\xB8\xAD", "?", false},                                    // a CJK character
        {"\xC3", "?", false},                                            // truncated sequence
        {"\xC0\xAF", "??", false},                                       // overlong encoding
        {"\xED\xA0\x80", "???", false},                                  // surrogate
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf8_to_cp1252(c.in), c.out) << c.in;
        EXPECT_EQ(utf8_fits_cp1252(c.in), c.fits) << c.in;
    }
}
