// The HPGL dialects with their own feed and area query (languages 17, 21
// and 46): the feeds' bytes, the areas asked of the device, and the
// streams read back by hp2xx.
#include "plot/drivers/hpgl.h"
#include "dialect_fixture.h"

namespace {

class HpglFeed : public DialectTest {};

// The expected streams lean on these three texts: after a feed language 17 repeats the init text,
// and language 21 goes back to SP1 or SP2, depending on the cut setting.
const char* const INITS = "STRINIT=\"IN;\"\nSTRINITCUT=\"SP1;\"\nSTRINITDRAW=\"SP2;\"\n";

TEST_F(HpglFeed, EveryLanguageFeedsTheMediaItsWay)
{
    // Distances are in mm at 40 units per mm. A feed of 1000 gives PS40000 and one of 12.5 gives
    // PA500. Language 21 drags from the right edge, 600 x 40 = 24000, to (600 - 100) x 40 = 20000.
    struct {
        const char* name;
        int language;
        int id;
        int16_t cut;
        double x;
        const char* bytes;
    } cases[] = {
        {"17 on plotter 32: page feed, then the job start", 17, 32, 0, 1000, "PU;RO0;PS40000;PG;PS;RO180;IN;"},
        {"17 on another plotter: roll", 17, 5, 0, 1000, "PU;RO0;PS40000;FR;PS;RO180;IN;"},
        {"21 cutting", 21, 1, 1, 100, "PU;PU;PA24000,0;PD;PA24000,0;PU;SP4;PD;PA20000,0;PU;SP1;PU;PA24000,0;PD;PU;"},
        {"21 drawing", 21, 1, 0, 100, "PU;PU;PA24000,0;PD;PA24000,0;PU;SP4;PD;PA20000,0;PU;SP2;PU;PA24000,0;PD;PU;"},
        {"46: a move and IN;", 46, 1, 0, 12.5, ";PU;PA500,0;\r\nIN;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        lang(c.language, INITS);
        // The index is used on the next line, so a description that did not become the current
        // entry has to stop the test here.
        ASSERT_GE(plot_job().current_entry, 0);
        drv_plotters().entries[plot_job().current_entry].id = c.id;
        plot_job().settings.cut = c.cut;
        plot_job().settings.speed = plot_job().settings.accel = 3;
        plot_job().output.plot_area = DRect{1000, 0, 0, 600};
        // The feed starts with the pen down, so each expected stream has to lift it before the
        // media moves.
        plot_job().output.pen_down = 1;
        EXPECT_EQ(plot_job().hooks.drv_segment_end(&ctx, 0, 0, c.x), 1);
        EXPECT_EQ(take(), c.bytes);
    }
}

TEST_F(HpglFeed, TheAreasAskedOfTheDevice)
{
    // At 40 units per mm the answer 0,0,40000,8000 is 1000 x 200 mm, and language 17 keeps 20 to
    // 180 of the 200. A null answer stands for a silent device.
    struct {
        const char* name;
        int language;
        const char* answer;
        double settings_width;
        DRect want;
        const char* query;
        bool message;
    } cases[] = {
        {"17: 20 mm off top and bottom", 17, "0,0,40000,8000\r", 600, {180, 0, 20, 1000}, "RO0;OH;", false},
        {"17: no answer", 17, nullptr, 600, {700, 0, 0, 600}, "RO0;OH;", true},
        {"46: negative corner clamped", 46, "-5,-5,20000,10000\r", 600, {250, 0, 0, 500}, "OH;", false},
        {"46: width limited to the settings", 46, "-5,-5,20000,10000\r", 300, {250, 0, 0, 300}, "OH;", false},
        {"46: a short answer", 46, "4000,", 600, {700, 0, 0, 600}, "OH;", false},
        {"46: no answer", 46, nullptr, 600, {700, 0, 0, 600}, "OH;", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        lang(c.language, INITS);
        // These sizes are the fallback area. For language 46 the width is also an upper limit:
        // 20000 / 40 = 500 mm is cut down to 300 when the settings say 300.
        plot_job().settings.width = c.settings_width;
        plot_job().settings.height = 700;
        answer(c.answer);
        // Drains earlier messages, so that the check below sees those of this query alone.
        messages();
        DRect r{};
        EXPECT_EQ(plot_job().hooks.drv_query_area(&r), 1);
        EXPECT_AREA(r, c.want.top, c.want.left, c.want.bottom, c.want.right);
        EXPECT_EQ(take(), c.query);
        EXPECT_TRUE(asked_about_area(messages(), c.message));
        // The silent device has a second effect besides the message: the document is marked for a
        // full repaint. A short answer falls back to the settings without either.
        EXPECT_EQ(plot_doc_.full_repaint, c.message ? 1 : 0);
    }
}

TEST_F(HpglFeed, Hp2xxReadsTheStreamsWithTheirFeeds)
{
    ASSERT_TRUE(hp2xx::available()) << "hp2xx (Debian package hp2xx) reads the HPGL back";
    for (int language : {17, 21, 46}) {
        SCOPED_TRACE(language);
        lang(language, INITS);
        plot_job().settings.speed = plot_job().settings.accel = 3;
        plot_job().output.plot_area = DRect{1000, 0, 0, 100};
        plot_job().hooks.drv_job_init(&ctx);
        draw_square_and_lines();
        plot_job().hooks.drv_segment_end(&ctx, 0, 0, 60);
        const std::string bytes = take() + "PU;";
        std::vector<hp2xx::Path> want = square_and_lines_units();
        // Language 21's feed draws along the media's edge: a dot at the
        // edge, the line fed back, the dot again.
        if (language == 21) {
            // The right edge of 100 mm lies at 4000 units, and the feed of 60 mm ends at (100 -
            // 60) x 40 = 1600. The pen change between dot and line happens on the spot, so both
            // read back as one path.
            want.push_back({{4000, 0}, {4000, 0}, {1600, 0}});
            want.push_back({{4000, 0}, {4000, 0}});
        }
        // Language 17 turns the media after its feed ("RO180;"), which
        // hp2xx turns into a shift of the whole drawing.
        EXPECT_TRUE(hp2xx::same_paths(hp2xx::shifted(hp2xx::read_back(bytes)), hp2xx::shifted(want))) << bytes;
    }
}

}  // namespace
