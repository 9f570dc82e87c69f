// The colour mixer: the conversions in hundredths, the rounding of what it
// shows, and the dialog's fields, radio buttons and picker.
#include "colour/colcmyk.h"
#include "core/colour.h"
#include "platform/toolkit/headless.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Four numbers in hundredths, used for both kinds: inks run to 10000 for 100 percent, red, green
// and blue to 25500 for 255. For RGB the fourth is not used.
struct Cmyk {
    uint16_t v[4];
};

// set() only notes the kinds, the record count and the two buffers; convert() does the work and
// reports success. Both buffers hold four numbers per record, also for RGB.
Cmyk to_rgb(uint16_t c, uint16_t m, uint16_t y, uint16_t k)
{
    uint16_t from[4] = {c, m, y, k};
    Cmyk out{};
    CColorTransfer t;
    t.set(CColorTransfer::KIND_CMYK, CColorTransfer::KIND_RGB, 1, from, out.v);
    EXPECT_TRUE(t.convert());
    return out;
}

Cmyk to_cmyk(uint16_t r, uint16_t g, uint16_t b)
{
    uint16_t from[4] = {r, g, b, 0};
    Cmyk out{};
    CColorTransfer t;
    t.set(CColorTransfer::KIND_RGB, CColorTransfer::KIND_CMYK, 1, from, out.v);
    EXPECT_TRUE(t.convert());
    return out;
}

TEST(ColourTransfer, Conversions)
{
    // Black is taken off together with the ink: red has 100 - 100 - 50 percent left and is held at
    // 0. Green keeps 50 percent, 12750 in hundredths, and arrives as 12749 because the fraction is
    // cut off.
    Cmyk a = to_rgb(10000, 0, 0, 5000);
    EXPECT_EQ(a.v[0], 0) << "C 100 K 50: no red";
    EXPECT_EQ(a.v[1], 12749);
    Cmyk white = to_rgb(0, 0, 0, 0);
    EXPECT_EQ(white.v[0], 25499) << "10000 x 2.55 truncated in double precision";
    EXPECT_EQ(col_display_round(white.v[0]), 255);
    // Grey is carried by black alone: 128 of 255 is 50.196 percent, which leaves 49.804 for K, cut
    // to 4980. Pure red below needs no black and full magenta.
    Cmyk grey = to_cmyk(12800, 12800, 12800);
    EXPECT_EQ(grey.v[0], 0);
    EXPECT_EQ(grey.v[3], 4980);
    EXPECT_EQ(col_display_round(grey.v[3]), 50);
    Cmyk red = to_cmyk(25500, 0, 0);
    EXPECT_EQ(red.v[0], 0);
    EXPECT_EQ(red.v[1], 10000);
    EXPECT_EQ(red.v[3], 0);
    // two records at once
    uint16_t from[8] = {0, 0, 0, 10000, 10000, 10000, 10000, 10000}, to[8] = {};
    CColorTransfer t;
    t.set(CColorTransfer::KIND_CMYK, CColorTransfer::KIND_RGB, 2, from, to);
    ASSERT_TRUE(t.convert());
    EXPECT_EQ(to[4], 0);
    // A conversion from a kind to itself is refused, so callers have to check the result.
    t.set(CColorTransfer::KIND_CMYK, CColorTransfer::KIND_CMYK, 1, from, to);
    EXPECT_FALSE(t.convert());
}

// Hundredths become whole numbers, and an exact half goes towards zero: 4950 gives 49, 4951 gives
// 50, and negative numbers mirror this. That is also how the truncated 25499 still shows as 255.
TEST(ColourTransfer, DisplayRounding)
{
    const struct {
        int in, want;
    } cases[] = {{4980, 50}, {4950, 49}, {4951, 50}, {0, 0}, {-4950, -49}, {-4951, -50}, {25499, 255}, {100, 1}};
    for (const auto& c : cases) EXPECT_EQ(col_display_round(c.in), c.want) << c.in;
}

class Mixer : public ::testing::Test {
  protected:
    void SetUp() override { xvt_headless_open(); }
    // The toolkit's faults are checked before it is closed, so each test also fails on a wrong
    // call that its own checks missed.
    void TearDown() override
    {
        EXPECT_TRUE(xvt_headless_faults().empty());
        xvt_headless_close();
    }
    static std::string text(WINDOW dlg, int id)
    {
        char buf[64] = "";
        xvt_vobj_get_title(xvt_win_get_ctl(dlg, id), buf, sizeof buf);
        return buf;
    }
    // The name "Probe" and the value 77 are marks: the mixer has to hand both back untouched when
    // it changes the colour numbers.
    static ColorSpec cmyk(int c, int m, int y, int k)
    {
        ColorSpec s{};
        std::strcpy(s.name, "Probe");
        s.model = COLOR_MODEL_CMYK;
        s.c = c, s.m = m, s.y = y, s.k = k;
        s.value = 77;
        return s;
    }
};

TEST_F(Mixer, StartsInTheRecordsMode)
{
    // A record whose model is 0 does not say what its numbers are, so the packed pointer decides:
    // null means CMYK, otherwise the mixer starts in RGB from that value. 0x808080 is 128 in each
    // part and shows K as 50.
    struct Case {
        const char* what;
        ColorSpec spec;
        bool with_packed;
        bool rgb;
        const char* r;
        const char* c;
        const char* k;
    } cases[] = {
        {"CMYK record", cmyk(100, 0, 0, 50), false, false, "0", "100", "50"},
        {"model 0 without packed value: CMYK",
         [] {
             auto s = cmyk(0, 0, 0, 0);
             s.model = 0;
             return s;
         }(),
         false, false, "255", "0", "0"},
        {"model 0 with packed value: RGB",
         [] {
             auto s = cmyk(0, 0, 0, 0);
             s.model = 0;
             return s;
         }(),
         true, true, "128", "0", "50"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string r, cy, k;
        bool rgb_checked = false, cmyk_checked = false;
        COLOR picked = COLOR_INVALID;
        xvt_headless_push_step([&](WINDOW dlg) {
            r = text(dlg, 1002), cy = text(dlg, 1005), k = text(dlg, 1008);
            rgb_checked = xvt_ctl_is_checked(xvt_win_get_ctl(dlg, 1098));
            cmyk_checked = xvt_ctl_is_checked(xvt_win_get_ctl(dlg, 1097));
            picked = xvt_ctl_get_picked_color(xvt_win_get_ctl(dlg, 710));
            xvt_headless_click_id(dlg, 2);
        });
        // The dialog gets a copy, so that the case's own record stays for the comparison after
        // cancel.
        ColorSpec s = c.spec;
        int32_t packed = 0x808080;
        EXPECT_EQ(col_cmyk_dialog(&s, c.with_packed ? &packed : nullptr), 0);
        EXPECT_EQ(rgb_checked, c.rgb);
        EXPECT_EQ(cmyk_checked, !c.rgb);
        EXPECT_EQ(r, c.r);
        EXPECT_EQ(cy, c.c);
        EXPECT_EQ(k, c.k);
        if (c.with_packed) {
            EXPECT_EQ(picked, XVT_MAKE_COLOR(128, 128, 128));
            EXPECT_EQ(+s.model, COLOR_MODEL_RGB) << "cancel keeps the RGB record made from the packed value";
            EXPECT_EQ(+s.c, 128);
        } else {
            EXPECT_EQ(0, std::memcmp(&s, &c.spec, sizeof s)) << "cancel leaves the record alone";
        }
    }
}

TEST_F(Mixer, TypedValuesAreLimitedAndOkStoresTheMode)
{
    // 128 into R, G and B: K 4980 shown 50, stored 49 after OK in CMYK mode.
    std::string k_shown, r_after, c_after;
    xvt_headless_push_step([&](WINDOW dlg) {
        for (int id : {1002, 1003, 1004}) xvt_headless_type_id(dlg, id, "128");
        k_shown = text(dlg, 1008);
        // Radio button 1097 puts the mixer in CMYK mode, so OK stores the inks. They are cut to
        // whole percents, not rounded as on the screen.
        xvt_headless_click_id(dlg, 1097);
        xvt_headless_click_id(dlg, 1);
    });
    ColorSpec s = cmyk(0, 0, 0, 0);
    ASSERT_EQ(col_cmyk_dialog(&s, nullptr), 1);
    EXPECT_EQ(k_shown, "50");
    EXPECT_EQ(+s.model, COLOR_MODEL_CMYK);
    EXPECT_EQ(+s.c, 0);
    EXPECT_EQ(+s.k, 49) << "4980 / 100";
    EXPECT_STREQ(s.name, "Probe");
    EXPECT_EQ(+s.value, 77);

    xvt_headless_push_step([&](WINDOW dlg) {
        xvt_headless_type_id(dlg, 1002, "300");
        r_after = text(dlg, 1002);
        // A number below the range also goes to the upper limit, not to 0.
        xvt_headless_type_id(dlg, 1005, "-5");
        c_after = text(dlg, 1005);
        xvt_headless_click_id(dlg, 1);
    });
    ASSERT_EQ(col_cmyk_dialog(&s, nullptr), 1);
    EXPECT_EQ(r_after, "255") << "300 becomes 255";
    EXPECT_EQ(c_after, "100") << "-5 becomes 100";
    EXPECT_EQ(+s.model, COLOR_MODEL_CMYK);
    EXPECT_EQ(+s.c, 100);

    // Picking a colour switches to RGB; OK keeps R, G, B.
    std::string c_shown;
    // This run starts from the CMYK record the last one left. Field 1006 is magenta, which pure
    // red fills to 100, and the stored record then holds 255 in c, where RGB keeps its red.
    xvt_headless_push_step([&](WINDOW dlg) {
        xvt_headless_pick_color(xvt_win_get_ctl(dlg, 710), XVT_MAKE_COLOR(255, 0, 0));
        c_shown = text(dlg, 1006);
        xvt_headless_click_id(dlg, 1);
    });
    ASSERT_EQ(col_cmyk_dialog(&s, nullptr), 1);
    EXPECT_EQ(c_shown, "100");
    EXPECT_EQ(+s.model, COLOR_MODEL_RGB);
    EXPECT_EQ(+s.c, 255);
    EXPECT_EQ(+s.m, 0);
    EXPECT_EQ(+s.k, 0);
}

}  // namespace
