#include "colour/colchoice.h"
#include "core/colour.h"
#include "document/object.h"
#include "platform/os/bytes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

static ColorSpec spec(int32_t model, int32_t c, int32_t m, int32_t y, int32_t k)
{
    ColorSpec s;
    std::memset(&s, 0, sizeof s);
    s.model = model;
    s.c = c;
    s.m = m;
    s.y = y;
    s.k = k;
    return s;
}

TEST(Colour, RecordLayoutIsTheStoredOne)
{
    EXPECT_EQ(sizeof(ColorSpec), 123u);
    EXPECT_EQ(offsetof(ColorSpec, c), 35u);
    EXPECT_EQ(offsetof(ColorSpec, model), 51u);
    EXPECT_EQ(offsetof(ColorSpec, value), 55u);
    EXPECT_EQ(offsetof(ColorSpec, source), 59u);
}

TEST(Colour, SpecToPacked)
{
    struct Case {
        int32_t model, c, m, y, k;
        int32_t want;
    } cases[] = {
        {1, 0, 0, 0, 0, 0xFFFFFF},
        {1, 0, 0, 0, 100, 0x000000},
        {0, 0, 0, 0, 100, 0x000000},  // no model reads as CMYK
        {1, 100, 0, 0, 0, 0x00FFFF},
        {1, 50, 0, 0, 0, 0x80FFFF},  // 127.5 rounds up
        {1, 0, 0, 0, 20, 0xCCCCCC},
        {1, 60, 0, 0, 60, 0x006666},  // cyan below zero after black
        {7, 0, 0, 0, 20, 0xCCCCCC},   // unknown model reads as CMYK
        {2, 255, 0, 0, 0, 0xFF0000},
        {2, 300, -5, 18, 0, 0x2C0012},  // masked, negatives raised to 0
        {1, -1000, 0, 0, 0, (static_cast<int32_t>(2805) & 0xFF) << 16 | 0xFFFF},
    };
    for (const Case& t : cases) {
        ColorSpec s = spec(t.model, t.c, t.m, t.y, t.k);
        int32_t got = -1;
        col_spec_to_rgb(&s, &got);
        EXPECT_EQ(got, t.want) << t.model << " " << t.c << "/" << t.m << "/" << t.y << "/" << t.k;
    }
}

TEST(Colour, PackedToCmyk)
{
    struct Case {
        int32_t packed;
        int32_t c, m, y, k;
    } cases[] = {
        {0x00FFFFFF, 0, 0, 0, 0},   {0x0BFFFFFF, 0, 0, 0, 0},  // the standard-colour byte is ignored
        {0x00000000, 0, 0, 0, 100}, {0x00FF0000, 0, 100, 100, 0}, {0x00808080, 0, 0, 0, 49},
    };
    for (const Case& t : cases) {
        ColorSpec s = spec(COLOR_MODEL_RGB, 9, 9, 9, 9);
        s.value = 77;
        std::strcpy(s.source, "TABName:x.ctb");
        EXPECT_EQ(col_rgb_to_cmyk(&t.packed, &s), 0);
        EXPECT_EQ(+s.c, t.c);
        EXPECT_EQ(+s.m, t.m);
        EXPECT_EQ(+s.y, t.y);
        EXPECT_EQ(+s.k, t.k);
        EXPECT_EQ(+s.model, COLOR_MODEL_RGB);  // left as found
        EXPECT_EQ(+s.value, 77);
        EXPECT_STREQ(s.source, "TABName:x.ctb");
    }
    // Grey does not come back exactly.
    ColorSpec s = spec(COLOR_MODEL_CMYK, 0, 0, 0, 0);
    int32_t grey = 0x808080, back = 0;
    col_rgb_to_cmyk(&grey, &s);
    col_spec_to_rgb(&s, &back);
    EXPECT_EQ(back, 0x838383);
}

TEST(Colour, Names)
{
    ColorSpec s = spec(COLOR_MODEL_UNSET, 0, 0, 0, 0);
    int32_t black = 0;
    col_rgb_to_cmyk(&black, &s);
    EXPECT_STREQ(s.name, "(0/0/0)");
    s.model = COLOR_MODEL_CMYK;
    col_rgb_to_cmyk(&black, &s);
    EXPECT_STREQ(s.name, "(0/0/0/100)");

    EXPECT_EQ(col_rgb_to_spec(0x0BFF0000, &s), 0xFF0000);
    EXPECT_EQ(+s.model, COLOR_MODEL_RGB);
    EXPECT_STREQ(s.name, "(255/0/0)");
    EXPECT_EQ(col_rgb_to_spec(0x123456, nullptr), COL_PACKED_WHITE);

    // The longest components still end inside the name field.
    s = spec(COLOR_MODEL_CMYK, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN);
    col_spec_make_name(&s);
    EXPECT_EQ(std::strlen(s.name), 34u);
    EXPECT_EQ(+s.c, INT32_MIN);
}

// Names go into documents: they must read as printf's %d writes the
// components, in both models, whatever the values.
TEST(Colour, NameWritesComponentsAsPrintfDoes)
{
    const int32_t values[] = {0, 7, -7, 10, 99, 100, -100, 255, 1000000, INT32_MAX, INT32_MIN, INT32_MIN + 1};
    for (int model : {COLOR_MODEL_CMYK, COLOR_MODEL_RGB})
        for (int32_t a : values)
            for (int32_t b : {values[0], values[2], values[9], values[10]}) {
                const int32_t neg = int32_t(0u - uint32_t(a));  // -a, INT32_MIN staying itself
                ColorSpec s = spec(model, a, b, neg, b);
                col_spec_make_name(&s);
                char text[64];
                if (model == COLOR_MODEL_CMYK)
                    std::snprintf(text, sizeof text, "(%d/%d/%d/%d)", a, b, neg, b);
                else
                    std::snprintf(text, sizeof text, "(%d/%d/%d)", a, b, neg);
                text[sizeof s.name - 1] = 0;
                EXPECT_STREQ(s.name, text) << model << " " << a << " " << b;
            }
}

// The names of a run of colours made one after another, as a document's
// objects are read: colours met again, the two models with the same
// components, components the name of one model leaves out, and more
// colours than a few in turns. Each name is the one of its own components,
// whatever the field held before.
TEST(Colour, NamesOfColoursMetAgain)
{
    struct Case {
        int32_t model, c, m, y, k;
    };
    std::vector<Case> cases = {
        {COLOR_MODEL_RGB, 1, 2, 3, 0},  {COLOR_MODEL_CMYK, 1, 2, 3, 0}, {COLOR_MODEL_RGB, 1, 2, 3, 0},
        {COLOR_MODEL_CMYK, 1, 2, 3, 9}, {COLOR_MODEL_CMYK, 1, 2, 3, 0}, {COLOR_MODEL_RGB, 1, 2, 3, 9},
        {COLOR_MODEL_UNSET, 1, 2, 3, 5}, {COLOR_MODEL_RGB, 3, 2, 1, 0},  {COLOR_MODEL_RGB, -1, 2, 3, 0},
    };
    for (int round = 0; round < 3; ++round)
        for (int32_t i = 0; i < 13; ++i) cases.push_back({i % 2 ? COLOR_MODEL_CMYK : COLOR_MODEL_RGB, i, 2 * i, 3, i});
    for (const Case& c : cases) {
        ColorSpec s = spec(c.model, c.c, c.m, c.y, c.k);
        std::memset(s.name, 'x', sizeof s.name);
        col_spec_make_name(&s);
        char text[sizeof s.name] = {};
        if (c.model == COLOR_MODEL_CMYK)
            std::snprintf(text, sizeof text, "(%d/%d/%d/%d)", c.c, c.m, c.y, c.k);
        else
            std::snprintf(text, sizeof text, "(%d/%d/%d)", c.c, c.m, c.y);
        EXPECT_EQ(std::memcmp(s.name, text, sizeof s.name), 0)
            << c.model << " " << c.c << " " << c.m << " " << c.y << " " << c.k << ": " << s.name;
    }
}

// A name typed in the form the program names a colour made of numbers is
// read back as those numbers: three for RGB (0 to 255), four for CMYK (0 to
// 100); blanks between allowed; numbers beyond their range are told apart;
// anything else is a name.
TEST(Colour, NamesOfNumbersReadBack)
{
    struct Case {
        const char* name;
        int form;
        int32_t model, c, m, y, k;
    } const cases[] = {
        {"(200/30/40)", COL_NAME_NUMBERS, COLOR_MODEL_RGB, 200, 30, 40, 0},
        {" ( 10 / 20 /30/ 40 ) ", COL_NAME_NUMBERS, COLOR_MODEL_CMYK, 10, 20, 30, 40},
        {"(0/0/0/100)", COL_NAME_NUMBERS, COLOR_MODEL_CMYK, 0, 0, 0, 100},
        {"(+255/0/0)", COL_NAME_NUMBERS, COLOR_MODEL_RGB, 255, 0, 0, 0},
        {"(300/30/40)", COL_NAME_BEYOND, COLOR_MODEL_RGB, 256, 30, 40, 0},
        {"(10/20/30/101)", COL_NAME_BEYOND, COLOR_MODEL_CMYK, 10, 20, 30, 101},
        {"(-1/20/30)", COL_NAME_BEYOND, COLOR_MODEL_RGB, -1, 20, 30, 0},
        {"(99999999999/0/0)", COL_NAME_BEYOND, COLOR_MODEL_RGB, 256, 0, 0, 0},
        {"RAL 5005", COL_NAME_PLAIN},
        {"(200/30)", COL_NAME_PLAIN},
        {"(1/2/3/4/5)", COL_NAME_PLAIN},
        {"(200/30/40", COL_NAME_PLAIN},
        {"(200/30/40) blau", COL_NAME_PLAIN},
        {"(200/3a/40)", COL_NAME_PLAIN},
        {"(200//40)", COL_NAME_PLAIN},
        {"(-/30/40)", COL_NAME_PLAIN},
        {"", COL_NAME_PLAIN},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ColorSpec s = spec(COLOR_MODEL_UNSET, 7, 7, 7, 7);
        ASSERT_EQ(col_name_numbers(k.name, &s), k.form);
        if (k.form == COL_NAME_PLAIN) continue;
        EXPECT_EQ(+s.model, k.model);
        EXPECT_EQ(+s.c, k.c);
        EXPECT_EQ(+s.m, k.m);
        EXPECT_EQ(+s.y, k.y);
        EXPECT_EQ(+s.k, k.k);
    }
    // Every name the program gives a colour within the ranges reads back as
    // that colour.
    for (int32_t i = 0; i < 2000; ++i) {
        const bool rgb = i % 2;
        const int32_t top = rgb ? 255 : 100;
        ColorSpec s = spec(rgb ? COLOR_MODEL_RGB : COLOR_MODEL_CMYK, (i * 37) % (top + 1), (i * 101) % (top + 1),
                           (i * 7919) % (top + 1), rgb ? 0 : (i * 13) % 101);
        col_spec_make_name(&s);
        ColorSpec back{};
        ASSERT_EQ(col_name_numbers(s.name, &back), COL_NAME_NUMBERS) << s.name;
        EXPECT_TRUE(back.model == s.model && back.c == s.c && back.m == s.m && back.y == s.y && back.k == s.k)
            << s.name;
    }
}

TEST(Colour, CopyAndStoredForm)
{
    ColorSpec a = spec(COLOR_MODEL_CMYK, 10, 20, 30, 40);
    std::strcpy(a.name, "Rot");
    std::strcpy(a.source, "TABName:farben.ctb");
    a.value = -2;
    ColorSpec b;
    EXPECT_EQ(col_spec_copy(&a, &b), 1);
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
    EXPECT_EQ(col_spec_copy(nullptr, &b), 0);
    EXPECT_EQ(col_spec_copy(&a, nullptr), 0);

    ByteWriter w;
    col_spec_write(w, a);
    ASSERT_EQ(w.size(), 123u);
    const uint8_t* d = w.data().data();
    EXPECT_EQ(std::memcmp(d, "Rot\0", 4), 0);
    EXPECT_EQ(get_le32(d + 35), 10u);
    EXPECT_EQ(get_le32(d + 47), 40u);
    EXPECT_EQ(get_le32(d + 51), 1u);
    EXPECT_EQ(get_le32(d + 55), 0xFFFFFFFEu);
    EXPECT_EQ(std::memcmp(d + 59, "TABName:farben.ctb", 19), 0);

    BufferReader r(d, w.size());
    ColorSpec c;
    ASSERT_TRUE(col_spec_read(r, c));
    EXPECT_EQ(std::memcmp(&a, &c, sizeof a), 0);

    BufferReader shortr(d, 122);
    EXPECT_FALSE(col_spec_read(shortr, c));
}

// An object's colour name: the record's name, else its packed colour in
// percent per channel (truncating), bounded by the caller's length.
TEST(ColourObjectName, NameOrPercentages)
{
    struct Case {
        const char* name;
        uint32_t packed;
        int length;
        const char* want;
    } cases[] = {
        {"Signalrot", 0x00FF0000, 255, "Signalrot"},
        {"", 0x00FF8000, 255, "(100/50/0)"},
        {"", 0x00000000, 255, "(0/0/0)"},
        {"", 0x00010203, 255, "(0/0/1)"},
        {"Signalrot", 0, 7, "Signal"},  // cut at the buffer's length
        {"", 0x00FF8000, 5, "(100"},
    };
    for (const Case& c : cases) {
        DocObject obj{};
        std::strncpy(obj.color_spec.name, c.name, sizeof obj.color_spec.name - 1);
        obj.color = c.packed;
        char buf[256];
        std::memset(buf, 'x', sizeof buf);
        ASSERT_EQ(col_object_color_name(&obj, buf, c.length), 0) << c.want;
        EXPECT_STREQ(buf, c.want);
    }
    char buf[8] = "keep";
    DocObject obj{};
    EXPECT_EQ(col_object_color_name(nullptr, buf, 8), -1);
    EXPECT_STREQ(buf, "keep");
    EXPECT_EQ(col_object_color_name(&obj, nullptr, 8), -2);
}
