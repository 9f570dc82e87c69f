// The HPGL dialect hooks: every language's feed, the three forms of the
// "OH;" area query, the own job starts, the speed hook, dialog 190 before
// a job of language 42, and every dialect's stream read back by hp2xx.
#include "plot/drivers/hpgl.h"
#include "dialect_fixture.h"

#include "core/ini.h"

#include "platform/toolkit/headless.h"

#include <cmath>

namespace {

// Selects one language at a time with lang(), calls the plot job's driver hooks directly and
// compares the bytes taken back with literal HPGL. The settings and output fields behind
// plot_job() are shared state, so a test writes the ones its expectation depends on before it
// calls a hook. The dialog test queues its user actions first, because the hook runs the dialog
// before it returns. The last two tests compare geometry instead of text: hp2xx turns the stream
// back into paths, measured in plotter units of 40 to the millimetre.
class HpglDialect : public DialectTest {};

// Speeds of three steps, draw and cut rows.
const char* const SPEEDS = "STRINIT=\"IN;\"\nPENCOUNT=2\nSTRSPEED1=\"VS10;\"\nSTRSPEED2=\"VS20;\"\nSTRSPEED3=\"VS30;\"\n"
                           "STRSPEED1CUT=\"VS11;\"\nSTRSPEED2CUT=\"VS21;\"\nSTRSPEED3CUT=\"VS31;\"\n";

// The feed length is in millimetres, and 123.9 shows how each language converts it: 123.9 * 40 =
// 4956 units, 123.9 / 25.4 * 1000 = 4877.9 cut to 4877 for language 37, and 123 for language 47.
// Language 6 adds the left edge: (123.9 + 10) * 40 = 5356. For language 19 a zero or negative
// length lifts the pen and sends no feed.
TEST_F(HpglDialect, EveryLanguageFeedsTheMediaItsWay)
{
    struct {
        int language;
        double x;
        const char* bytes;
    } cases[] = {
        {4, 123.9, "PU;;PU;PA4956,0;\r\n!PG0;"},
        {49, 123.9, "PU;;PU;PA4956,0;\r\nPG;"},
        {50, 123.9, ";PU;PA4956,0;\r\nPG0;PU;PA0,0;"},  // no pen lift of its own
        {6, 123.9, "PU;PU;PA5356,0;ZT3;"},              // from the area's left edge, 10 mm
        {7, 123.9, "PU;PU;PA4956,0;IN;"},               // and the HPGL job start again
        {8, 123.9, "PU;PU;PA4956,1;PD4956,0;SO;"},
        {19, 123.9, "PU;FL 4956;\rFF;\r"},
        {19, 0, "PU;"},
        {19, -3, "PU;"},
        {37, 123.9, "PU; !FR4877@ "},  // thousandths of an inch
        {40, 123.9, "PU;;PU;PA0,0;\r\nPG4956;"},
        {47, 123.9, "PU;;PU;PA0,0;\r\nPG123;"},  // whole millimetres
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        lang(c.language, "STRINIT=\"IN;\"");
        plot_job().settings.speed = plot_job().settings.accel = 3;
        // The sides are in the order top, left, bottom, right. The left edge of 10 is not zero so
        // that a language that counts from it gives a different number from one that doesn't.
        plot_job().output.plot_area = DRect{1000, 10, 0, 600};
        // The feed starts with the pen down, so the rows also show which languages lift it first;
        // language 50 begins with a bare separator instead.
        plot_job().output.pen_down = 1;
        ASSERT_NE(plot_job().hooks.drv_segment_end, nullptr);
        EXPECT_EQ(plot_job().hooks.drv_segment_end(&ctx, 0, 0, c.x), 1);
        EXPECT_EQ(take(), c.bytes);
    }
}

// Answers are in plotter units and areas in millimetres: "0,0,40000,20000" is 1000 wide and 500
// high. Form A then takes the smaller of 1000 and the settings' width. Form B starts at the
// answer's left, 400 / 40 = 10, and adds the settings' width of 500 to reach 510. Form C ignores
// both x values: its bottom is 400 / 40 + 5 = 15 and its top 20000 / 40 - 12 = 488.
TEST_F(HpglDialect, TheOHQueryInItsThreeForms)
{
    struct {
        const char* name;
        int language;
        // A null answer stands for a plotter that doesn't reply. That case shows a message, while
        // a garbled reply falls back to the settings silently.
        const char* answer;
        int16_t plotter_window;
        double settings_width;
        DRect want;
        // Form B without an answer is the one row that returns 0, although it still fills in an
        // area.
        int16_t result;
        bool message;
    } cases[] = {
        {"A: the width limited to the settings", 4, "0,0,40000,20000\r", 1, 500, {500, 0, 0, 500}, 1, false},
        {"A: a narrower device keeps its width", 49, "0,0,40000,20000\r", 1, 1200, {500, 0, 0, 1000}, 1, false},
        {"A: no answer takes the settings", 50, nullptr, 1, 500, {700, 0, 0, 500}, 1, true},
        {"A: a garbled answer repairs its sides", 4, "0,0,x", 1, 500, {700, 0, 0, 500}, 1, false},
        {"B with the plotter window", 6, "400,0,40000,20000\r", 1, 500, {500, 10, 0, 510}, 1, false},
        {"B without: the settings' size", 6, "400,0,40000,20000\r", 0, 500, {700, 10, 0, 510}, 1, false},
        {"B: no answer centres the description's size", 6, nullptr, 1, 500, {500, -300, -500, 300}, 0, true},
        {"C: the description's width, 5 and 12 mm off", 8, "123,400,99999,20000\r", 1, 500, {488, 0, 15, 600}, 1,
         false},
        {"C on language 40", 40, "0,400,1,20000\r", 1, 500, {488, 0, 15, 600}, 1, false},
        {"C: no answer", 40, nullptr, 1, 500, {700, 0, 0, 500}, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        lang(c.language);
        plot_job().settings.width = c.settings_width;
        plot_job().settings.height = 700;
        plot_job().settings.use_plotter_window = c.plotter_window;
        plot_job().settings.port.flags = PORT_FLAG_NEVER_ASK;
        answer(c.answer);
        // Reset for each row, so that the checks below count the port being opened and closed
        // exactly once per query, also when no answer comes.
        opened_ = closed_ = 0;
        messages();
        DRect r{};
        EXPECT_EQ(plot_job().hooks.drv_query_area(&r), c.result);
        EXPECT_AREA(r, c.want.top, c.want.left, c.want.bottom, c.want.right);
        EXPECT_EQ(take(), "OH;");
        EXPECT_EQ(opened_, 1);
        EXPECT_EQ(closed_, 1);
        const std::vector<std::string> shown = messages();
        EXPECT_TRUE(asked_about_area(shown, c.message));
        // A full repaint is requested just in the rows that show the message.
        EXPECT_EQ(plot_doc_.full_repaint, c.message ? 1 : 0);
    }
}

// The speed step counts from 0, so step 1 picks STRSPEED2 or STRSPEED2CUT, and step 3 lies past
// the three strings and sends no speed. Language 19 adds the media height in units, 700 * 40 =
// 28000.
TEST_F(HpglDialect, OwnJobStartsTakeTheCutSpeedOfTheSpeedStep)
{
    struct {
        const char* name;
        int language;
        int16_t cut;
        int speed, accel;
        // For language 42 both values are in hundredths. 1000 is 10.00, and 10 / 2.54 gives VS3.9.
        // 150 is 1.50, and 230 + 1.5 * 80 gives ZD350.
        int32_t rint1, rint2;
        const char* bytes;
    } cases[] = {
        // The cut speed follows SPEED, not the acceleration step (VS31;).
        {"7 cutting", 7, 1, 1, 2, 0, 0, "IN;VS21;"},
        {"7 drawing", 7, 0, 1, 2, 0, 0, "IN;VS20;"},
        {"7 without a speed", 7, 1, 3, 0, 0, 0, "IN;"},
        {"19 with the media height", 19, 1, 0, 0, 0, 0, "IN;VS11;FW 28000;"},
        {"42: DBL 0 and 0 mean 230 and 80", 42, 1, 2, 0, 1000, 150, "IN;VS31;;VS3.9;ZD350;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        lang(c.language, SPEEDS);
        plot_job().settings.cut = c.cut;
        plot_job().settings.speed = c.speed;
        plot_job().settings.accel = c.accel;
        plot_job().settings.height = 700;
        plot_job().settings.rint[0] = c.rint1;
        plot_job().settings.rint[1] = c.rint2;
        // Any value but zero would do here; it proves that the job start clears the relative base.
        plot_job().output.rel_base_x = plot_job().output.rel_base_y = 9;
        EXPECT_EQ(plot_job().hooks.drv_job_init(&ctx), 1);
        EXPECT_EQ(take(), c.bytes);
        EXPECT_EQ(plot_job().output.rel_base_x, 0);
        EXPECT_EQ(plot_job().output.rel_base_y, 0);
    }
    // The description's driver values replace 230 and 80.
    lang(42, std::string(SPEEDS) + "DBLCNT=2\nDBLVAL[1]=100\nDBLVAL[2]=50\n");
    plot_job().settings.speed = 3;
    plot_job().settings.rint[0] = 254;
    // With the description's values the same 150 gives 100 + 1.5 * 50 = 175, and the 254 above
    // gives 2.54 / 2.54 = 1.0.
    plot_job().settings.rint[1] = 150;
    plot_job().hooks.drv_job_init(&ctx);
    EXPECT_EQ(take(), "IN;;VS1.0;ZD175;");
}

// The three results lie on a straight line from 0.4 at 0 percent to 6.0 at 100, with 3.2 halfway.
// Zero therefore still sends a slow speed, not a stop.
TEST_F(HpglDialect, PlugInsSetTheSpeedOfLanguages8And40)
{
    for (int language : {8, 40}) {
        lang(language);
        ASSERT_NE(plot_job().hooks.drv_speed, nullptr);
        plot_job().hooks.drv_speed(&ctx, 50);
        plot_job().hooks.drv_speed(&ctx, 100);
        plot_job().hooks.drv_speed(&ctx, 0);
        EXPECT_EQ(take(), ";VS3.2;;VS6.0;;VS0.4;");
    }
}

TEST_F(HpglDialect, Dialog190AsksSpeedAndDepthBeforeEachJob)
{
    lang(42);
    // Field 3 shows this value and field 4 the next one, both divided by 100 with three decimals:
    // 1000 appears as 10.000 and 250 as 2.500.
    plot_job().settings.rint[0] = 1000;
    plot_job().settings.rint[1] = 250;
    ASSERT_NE(plot_job().hooks.drv_phase, nullptr);
    EXPECT_EQ(plot_job().hooks.drv_phase(&ctx, DRV_PHASE_OPEN), 1) << "only the job start asks";

    // A speed out of range beeps, says why, selects the field and stays
    // open.
    const int beeps = xvt_headless_beeps();
    const size_t before = xvt_headless_shown().size();
    // The step must be queued before the hook is called, since it runs while the dialog is open
    // inside that call. It captures by reference, which is fine because the locals outlive the
    // call.
    xvt_headless_push_step([&](WINDOW dlg) {
        char text[32] = "";
        xvt_vobj_get_title(xvt_win_get_ctl(dlg, 3), text, sizeof text);
        EXPECT_STREQ(text, " 10.000");
        xvt_vobj_get_title(xvt_win_get_ctl(dlg, 4), text, sizeof text);
        EXPECT_STREQ(text, "  2.500");
        xvt_headless_type_id(dlg, 3, "320,5");
        xvt_headless_click_id(dlg, 1);
        EXPECT_EQ(xvt_headless_beeps(), beeps + 1);
        // Starting from -1 makes the check fail if no selection is reported.
        int first = -1, last = -1;
        xvt_ctl_get_text_sel(xvt_win_get_ctl(dlg, 3), &first, &last);
        xvt_vobj_get_title(xvt_win_get_ctl(dlg, 3), text, sizeof text);
        EXPECT_EQ(first, 0);
        EXPECT_EQ(last, int(std::strlen(text))) << "the whole text is selected";
        // A comma is accepted as the decimal sign, as a point is in the next field. The third
        // decimal is cut off, not rounded: 12.345 is stored as 1234 and 1.999 as 199.
        xvt_headless_type_id(dlg, 3, "12,345");
        xvt_headless_type_id(dlg, 4, "1.999");
        xvt_headless_click_id(dlg, 1);
    });
    EXPECT_EQ(plot_job().hooks.drv_phase(&ctx, DRV_PHASE_JOB_START), 1);
    EXPECT_EQ(plot_job().settings.rint[0], 1234);
    EXPECT_EQ(plot_job().settings.rint[1], 199);
    std::vector<int> boxes;
    for (size_t i = before; i < xvt_headless_shown().size(); ++i) {
        const XvtShown& s = xvt_headless_shown()[i];
        boxes.push_back(s.rid);
        // The literal is split after \xdf because the following "e" is a hex digit and would
        // otherwise be read as part of the escape.
        if (s.rid == 9053) EXPECT_EQ(s.text, "Dieser Wert liegt au\xdf" "erhalb des Bereichs, den die Maschine verarbeitet.");
    }
    // One 190 followed by one 9053 shows that the rejected value left the same dialog open and did
    // not start a second one.
    EXPECT_EQ(boxes, (std::vector<int>{190, 9053}));

    // It closed where it stood: the place is kept for the next time.
    int x = 0, y = 0;
    ini_read_int("DialogPos", "190_x", &x, 0);
    ini_read_int("DialogPos", "190_y", &y, 0);
    EXPECT_GT(x + y, 0) << "the place was saved";
    // Known coordinates replace the saved ones, so the next opening can be checked exactly.
    ini_write_int("DialogPos", "190_x", 120);
    ini_write_int("DialogPos", "190_y", 90);

    // Cancel stops the job and keeps the settings; the dialog opens at the
    // place kept.
    xvt_headless_push_step([](WINDOW dlg) {
        RCT r{};
        xvt_vobj_get_outer_rect(dlg, &r);
        EXPECT_EQ(r.left, 120);
        EXPECT_EQ(r.top, 90);
        // This entry must be lost on Cancel: the first setting is still 1234 afterwards.
        xvt_headless_type_id(dlg, 3, "100");
        xvt_headless_click_id(dlg, 2);
    });
    EXPECT_EQ(plot_job().hooks.drv_phase(&ctx, DRV_PHASE_JOB_START), 0);
    EXPECT_EQ(plot_job().settings.rint[0], 1234);
}

TEST_F(HpglDialect, Hp2xxReadsEveryDialectsStream)
{
    // A missing hp2xx fails the test here instead of skipping it.
    ASSERT_TRUE(hp2xx::available()) << "hp2xx (Debian package hp2xx) reads the HPGL back";
    for (int language : {4, 6, 7, 8, 19, 37, 40, 42, 47, 49, 50}) {
        SCOPED_TRACE(language);
        lang(language, std::string(SPEEDS) + "STREND=\"PU;SP0;\"");
        plot_job().settings.speed = 1;
        plot_job().settings.cut = 1;
        // The left edge is 0 so that language 6 feeds to the same place as the others.
        plot_job().output.plot_area = DRect{1000, 0, 0, 600};
        plot_job().hooks.drv_job_init(&ctx);
        draw_square_and_lines();
        plot_job().hooks.drv_segment_end(&ctx, 0, 0, 100);
        // No job end hook is called, so the closing commands are appended by hand to finish the
        // stream for hp2xx.
        const std::string bytes = take() + "PU;SP0;";
        // The feed of 100 mm ends at x = 4000, where language 8 draws a stroke one unit high; that
        // stroke comes back as one more path.
        std::vector<hp2xx::Path> want = square_and_lines_units();
        // Language 8 cuts the media off at the feed.
        if (language == 8) want.push_back({{4000, 1}, {4000, 0}});
        EXPECT_TRUE(hp2xx::same_paths(hp2xx::read_back(bytes), hp2xx::shifted(want))) << bytes;
    }
}

}  // namespace

namespace {

// The dialects with native arcs draw an arc hp2xx reads as that arc, also
// an arc that begins a path when the description's pen strings are empty
// (AA draws with the pen as it is: it must be down).
TEST_F(HpglDialect, Hp2xxReadsTheNativeArcsOfTheArcDialects)
{
    ASSERT_TRUE(hp2xx::available()) << "hp2xx (Debian package hp2xx) reads the HPGL back";
    constexpr double PI = 3.14159265358979323846;
    // Points on a circle of radius 20 mm around (45, 50), which is 800 units around (1800, 2000).
    auto on = [&](double deg) {
        return PathPoint{0, 45 + 20 * std::cos(deg * PI / 180), 50 + 20 * std::sin(deg * PI / 180)};
    };
    // From 200 degrees over 90 to 340 the arc runs clockwise through 220 degrees. The short way
    // between the same ends would pass through the bottom, so the middle point decides which arc
    // is meant.
    const PathPoint s = on(200), m = on(90), e = on(340);
    for (const char* pens : {"", "STRPENUP=\"\"\nSTRPENDOWN=\"\"\n"})
    for (int language : {8, 21, 40}) {
        SCOPED_TRACE(testing::Message() << language << " " << pens);
        lang(language, pens, 100, 100);
        ASSERT_NE(plot_job().hooks.drv_arc, nullptr);
        plot_job().params.arc_min_angle = 0.1;
        take();
        send({path({{PT_MOVE, 0, 0}, {PT_LINE, 100, 0}, {PT_LINE, 100, 100}, {PT_LINE, 0, 100}, {PT_LINE, 0, 0}}),
              path({{PT_MOVE, s.x, s.y}, {PT_ARC_MID, m.x, m.y}, {PT_LINE, e.x, e.y}})});
        const std::string bytes = take();
        // Proves that a native arc was sent; short chords along the circle could pass the
        // geometric checks below as well.
        EXPECT_NE(bytes.find(";AA1800,2000,"), std::string::npos) << bytes;
        const std::vector<hp2xx::Path> got = hp2xx::read_back(bytes + "PU;");
        // Two paths, the square and then the arc. The check must stop the test on failure, because
        // got[1] is used next.
        ASSERT_EQ(got.size(), 2u) << hp2xx::text(got);
        const hp2xx::Path& arc = got[1];
        EXPECT_NEAR(arc.front().x, s.x * 40, 1);
        EXPECT_NEAR(arc.front().y, s.y * 40, 1);
        EXPECT_NEAR(arc.back().x, e.x * 40, 1);
        EXPECT_NEAR(arc.back().y, e.y * 40, 1);
        double top = 0;
        for (const hp2xx::Pt& p : arc) {
            // The tolerance leaves room for coordinates rounded to whole units.
            EXPECT_NEAR(std::hypot(p.x - 1800, p.y - 2000), 800, 1.5) << p.x << "," << p.y;
            top = std::max(top, p.y);
        }
        // The highest point is (50 + 20) * 40 = 2800. An arc through the bottom would stay at or
        // below its ends, near 1726.
        EXPECT_NEAR(top, 2800, 2) << "the arc goes over the top, through its middle point";
    }
}

}  // namespace
