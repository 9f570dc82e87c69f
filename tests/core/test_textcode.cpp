// Texts as documents hold them: Windows-1252 into the stored OEM page
// (CP850, the euro sign as 0xFE) and back. A character the stored page
// lacks is stored as the nearest one it has or left out, counted, and the
// user is told: once the text dialog saved an en dash as "?" and the text
// editor dropped it with a beep.
#include "core/textcode.h"

#include "dlgfixture.h"
#include "platform/os/charset.h"

#include <string>

namespace {

class Textcode : public DialogTest {};

// The characters a sign carries, each as stored and as told.
TEST_F(Textcode, EachCharacterIsKeptReplacedOrLeftOut)
{
    const struct {
        uint8_t c;
        int stored;
        const char* how;  // "kept", "replaced", "left out"
    } cases[] = {
        {'A', 'A', "kept"},         {0xE4, 0x84, "kept"},      {0xDF, 0xE1, "kept"},     {0x80, 0xFE, "kept"},
        {0xB0, 0xF8, "kept"},       {0x96, '-', "replaced"},   {0x97, '-', "replaced"},  {0x93, '"', "replaced"},
        {0x84, '"', "replaced"},    {0x92, '\'', "replaced"},  {0x8A, 'S', "replaced"},  {0x9B, '>', "replaced"},
        {0x85, -1, "left out"},     {0x99, -1, "left out"},    {0x95, -1, "left out"},   {0x8C, -1, "left out"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(int(k.c));
        TextcodeChanges ch;
        EXPECT_EQ(textcode_to_stored(k.c, &ch), k.stored);
        const std::string how = ch.replaced ? "replaced" : ch.left_out ? "left out" : "kept";
        EXPECT_EQ(how, k.how);
        if (ch.replaced + ch.left_out) EXPECT_EQ(ch.first, k.c);
    }
}

// Every byte of Windows-1252: kept ones come back as they were, a replaced
// one comes back as the character told, and no byte becomes "?" or any
// other character without being counted.
TEST_F(Textcode, NoCharacterChangesUntold)
{
    for (int b = 1; b < 256; ++b) {
        SCOPED_TRACE(b);
        TextcodeChanges ch;
        const int o = textcode_to_stored(uint8_t(b), &ch);
        const bool undefined = cp1252_to_unicode(uint8_t(b)) == 0xFFFD;
        if (ch.replaced + ch.left_out == 0) {
            ASSERT_GE(o, 0);
            if (!undefined) EXPECT_EQ(textcode_from_stored(uint8_t(o)), b) << "kept comes back";
        } else if (ch.replaced) {
            ASSERT_GE(o, 0);
            EXPECT_EQ(textcode_from_stored(uint8_t(o)), ch.first_as) << "what it became, as told";
            EXPECT_LT(o, 0x80) << "the nearest characters are plain ones";
        } else {
            EXPECT_EQ(o, -1);
        }
    }
}

// A text: the replaced characters in place, the left-out ones gone; the
// message names the first of them and what it became, or counts several.
TEST_F(Textcode, TheUserIsToldWhatBecameOfTheText)
{
    TextcodeChanges ch;
    EXPECT_EQ(textcode_text_to_stored("Mo\x96" "Fr 9\x96" "18 Uhr \x80", &ch), "Mo-Fr 9-18 Uhr \xFE");
    EXPECT_EQ(ch.replaced, 2);
    EXPECT_EQ(textcode_text_from_stored("Mo-Fr \xFE \x84"), "Mo-Fr \x80 \xE4");

    const struct {
        const char* text;
        const char* told;  // empty: nothing shown
    } cases[] = {
        {"Rabatt \x96 Schilder", "Das Zeichen \x84\x96\x93 kann in einem Text nicht stehen. Gespeichert wird "
                                 "stattdessen \x84-\x93."},
        {"50 \x85", "Das Zeichen \x84\x85\x93 kann in einem Text nicht stehen und wurde weggelassen."},
        {"\x93" "Eingang\x94 \x85", "3 Zeichen k\xF6nnen in einem Text nicht stehen"},
        {"Gr\xFC\xDF" "e \x80", ""},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.text);
        xvt_headless_clear_shown();
        TextcodeChanges told;
        textcode_text_to_stored(k.text, &told);
        textcode_tell(told);
        const auto& shown = xvt_headless_shown();
        if (!*k.told) {
            EXPECT_TRUE(shown.empty());
            continue;
        }
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text.substr(0, std::string(k.told).size()), k.told);
    }
}

}  // namespace
