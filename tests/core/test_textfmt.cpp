// Texts from outside as formats: only with the conversions of the
// program's own original.
#include "core/textfmt.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each row gives a text from outside and the original whose arguments will be passed with it. The
// text passes when its conversions read the same arguments in the same order.
TEST(TextFormat, OnlyTheOriginalsConversionsPass)
{
    struct Case {
        const char* text;
        const char* original;
        bool passes;
    };
    // Flags, moderate widths and precisions may differ, as may letters for the same argument type:
    // %i for %d, %G for %f. "%%" reads no argument. A "*" would read one more, and %n would write
    // through a pointer.
    const Case cases[] = {
        {"Save '%s' first?", "Soll die Datei '%s' erst gesichert werden ?", true},
        {"%i objects", "%d Objekte", true},
        {"%-8.2f inch", "%.1f", true},
        {"%G", "%.0f", true},
        {"100 %% of %s", "%s", true},
        {"no conversion", "kein Wert", true},
        {"%s%n", "%s", false},
        {"%n", "", false},
        {"%s %s", "%s", false},
        {"", "%s", false},
        {"%d points", "%ld Punkte", false},
        {"%x", "%d", false},
        {"%s", "%d", false},
        {"%d %s", "%s %d", false},
        {"%*d", "%d", false},
        {"%.*f", "%.0f", false},
        {"%1$s", "%s", false},
        {"%100d", "%d", false},
        {"%.100f", "%.0f", false},
        {"%ls", "%s", false},
        {"%m", "", false},
        {"ends in %", "", false},
    };
    for (const Case& c : cases) EXPECT_EQ(textfmt_matches(c.text, c.original), c.passes) << c.text;
    EXPECT_FALSE(textfmt_matches(nullptr, "%s"));
}

TEST(TextFormat, ARefusedTextGivesWayToTheOriginal)
{
    // The return value is the length written: "Datei 'a.mor' ?" has 15 characters.
    char out[64];
    EXPECT_EQ(textfmt_format(out, sizeof out, "%s%n", "Datei '%s' ?", "a.mor"), 15);
    EXPECT_STREQ(out, "Datei 'a.mor' ?");
    textfmt_format(out, sizeof out, "File %5s!", "Datei '%s' ?", "a");
    EXPECT_STREQ(out, "File     a!");
    textfmt_format(out, sizeof out, nullptr, "%d > %d", 3, 2);
    EXPECT_STREQ(out, "3 > 2");
    // The size passed counts, not the array's 64: seven characters and the terminating zero fill 8
    // bytes.
    textfmt_format(out, 8, "%s", "%s", "abcdefghijk");
    EXPECT_STREQ(out, "abcdefg") << "cut to the buffer";
}

}  // namespace
