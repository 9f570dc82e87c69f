// The G-code writers (languages 27, 32, 33, 36 and 41): every stream read
// by the test's G-code reader (tool path, arcs on their circles, trimmed
// numbers) and by printrun's parser, which must see the same values on
// every line; the edge cases of numbering, modal words, head commands and
// prompts as table rows.
#include "plot/drivers/gcodeline.h"
#include "plot/drivers/millfiles.h"
#include "cnc_fixture.h"
#include "gcode_reader.h"

#include "../support/env_var.h"

#include <cstdlib>

namespace {

// Runs five G-code languages through the plot hooks and compares the text they send with paths and
// lines worked out by hand. A test picks a language with cnc, opens it with phase where it needs
// its record, drives it by move, draw and arc, and collects the output with take, which also
// empties the buffer; a take whose result is dropped discards what came before. The tests set
// position and pen_down in the shared plot_job() themselves, and positions are written y first,
// then x. Where printrun can be run, it serves as a second reader.
bool in_ci()
{
    const char* ci = std::getenv("CI");
    return ci && std::string(ci) == "true";
}

class Gcode : public CncTest {
  protected:
    // A square's two sides, a counter-clockwise quarter about (20, 20), a
    // clockwise quarter back about (30, 10), then a move away.
    void drawing()
    {
        move(10, 10);
        draw(20, 10);
        // The stored position is set to the arc's start, y first: {10, 20} is the point (20, 10)
        // where the draw ended, and it lies at -90 degrees on the circle about (20, 20). Point and
        // start angle must agree.
        plot_job().output.position = DPoint{10, 20};
        arc(20, 20, 10, -90, 0);
        plot_job().output.position = DPoint{20, 30};
        arc(30, 10, 10, 90, 0, true);
        move(5, 5);
    }
    static std::vector<gcode::Step> drawing_path(double r)
    {
        return {{'M', 10 * r, 10 * r},
                {'L', 20 * r, 10 * r},
                {'A', 30 * r, 20 * r, 20 * r, 20 * r},
                {'C', 40 * r, 10 * r, 30 * r, 10 * r},
                {'M', 5 * r, 5 * r}};
    }
    // Reads the stream with the test's reader and printrun's; both must
    // agree line by line.
    gcode::Reading check(const std::string& stream, bool relative_ij, bool trimmed)
    {
        gcode::Reading got = gcode::read(stream, relative_ij, trimmed);
        EXPECT_TRUE(got.faults.empty()) << got.faults.front() << "\n" << stream;
        std::vector<std::string> theirs;
        std::string why;
        // If printrun cannot be run, the build server reports a failure but a developer's machine
        // just prints the reason; the own reader's result is returned in both cases, so its checks
        // still count.
        if (!gcode::printrun_lines(stream, dir_, theirs, why)) {
            if (in_ci())
                ADD_FAILURE() << why;
            else
                std::printf("printrun cross-check skipped: %s\n", why.c_str());
            return got;
        }
        EXPECT_FALSE(theirs.empty());
        EXPECT_EQ(theirs, got.lines) << stream;
        return got;
    }
};

TEST_F(Gcode, EveryLanguageDrawsTheSamePathAndPrintrunAgrees)
{
    struct {
        int language;
        bool relative_ij, trimmed;
    } cases[] = {{27, false, true}, {33, false, false}, {32, true, false}, {36, false, true}, {41, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        cnc(c.language, "RESOLUTION=10\nSTRINIT=\"G90\"\nSTREND=\"M30\"\nRINT6=3\n");
        initfile("G21\r\n");
        plot_job().settings.rint[4] = 150;
        plot_job().settings.rint[0] = 50;
        plot_job().settings.rint[1] = 20;
        ASSERT_EQ(phase(DRV_PHASE_OPEN), 1);
        if (plot_job().hooks.drv_job_init) {
            ASSERT_EQ(plot_job().hooks.drv_job_init(&ctx), 1);
        }
        take();
        drawing();
        const std::string body = take();
        if (plot_job().hooks.drv_job_end) plot_job().hooks.drv_job_end(&ctx);
        const std::string stream = body + take();
        const gcode::Reading got = check(stream, c.relative_ij, c.trimmed);
        // The body alone gives the path, because the job's end may add moves of its own, such as
        // the cutter's return to zero. At RESOLUTION=10 the factor is 10: 30 mm reads as 300.
        const gcode::Reading path = gcode::read(body, c.relative_ij);
        EXPECT_EQ(gcode::text(path.path), gcode::text(drawing_path(10))) << body;
        phase(DRV_PHASE_CLOSE);
    }
}

TEST_F(Gcode, TrimmedZeros)
{
    struct {
        const char* in;
        const char* out;
    } cases[] = {{"X12.00Y3.50", "X12Y3.50"}, {"X.00", "X"}, {"X12.Y3", "X12Y3"}, {"X1.05", "X1.05"},
                 {"G00X1000.00Y400.00\r\n", "G00X1000Y400\r\n"}, {"X-0.00", "X-0"}, {"", ""}, {"12.0", "12"}};
    for (const auto& c : cases) {
        // The trimming works in place, so each literal is copied to a writable buffer. A fraction
        // goes with its point when it is all zeros: 12.00 becomes 12, but 3.50 keeps its last
        // zero, and X.00 is left with no digit at all.
        char buf[64];
        std::snprintf(buf, sizeof buf, "%s", c.in);
        gcode_trim_zeros(buf);
        EXPECT_STREQ(buf, c.out) << c.in;
    }
}

TEST_F(Gcode, CutterLinesAndHeadCommands)
{
    cnc(27, "RESOLUTION=40\nSTRINIT=\"IN\"\nRINT5=150\nRINT6=3\n");
    ASSERT_EQ(phase(DRV_PHASE_OPEN), 1);
    plot_job().settings.cut = 0;
    // rint counts from 0, so RINT5 and RINT6 of the description are rint[4] and rint[5]: the feed
    // in F150 and the 3 in the G04F3 after each M32.
    plot_job().settings.rint[4] = 150;
    plot_job().settings.rint[5] = 3;
    plot_job().hooks.drv_job_init(&ctx);
    EXPECT_EQ(take(), "INT0\r\nF150\r\n");
    move(25, 10);
    EXPECT_EQ(take(), "G00X1000Y400\r\n");
    draw(26, 10);
    EXPECT_EQ(take(), "M58\r\nG04F5\r\nM32\r\nG04F3\r\nG01X1040Y400\r\n");
    move(0, 0);
    draw(10.125 / 4, 0);
    EXPECT_EQ(take(), "M33\r\nG00X0Y0\r\nM32\r\nG04F3\r\nG01X101.25Y0\r\n");
    plot_job().hooks.drv_job_end(&ctx);
    const std::string end = take();
    EXPECT_EQ(end, "M33\r\nG00X0Y0\r\nM59\r\nM2\r\n");

    struct {
        const char* name;
        int16_t cut;
        bool lower;
        const char* end_tail;
    } cases[] = {{"draw mode, never lowered", 0, false, "M2\r\n"}, {"cut mode", 1, true, "M62\r\nG00X0Y0\r\nM2\r\n"}};
    // Neither row may end with M59. The first lowers nothing, and the M58 of the job before it
    // must not be remembered; the second runs in cut mode, whose end has M62 instead.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        plot_job().settings.cut = c.cut;
        plot_job().output.pen_down = 0;
        plot_job().hooks.drv_job_init(&ctx);
        if (c.lower) draw(1, 1);
        take();
        plot_job().output.position = DPoint{0, 0};
        plot_job().hooks.drv_job_end(&ctx);
        const std::string e = take();
        EXPECT_EQ(e.find("M58"), std::string::npos);
        EXPECT_EQ(e.find("M59"), std::string::npos);
        EXPECT_EQ(e.substr(e.size() - std::strlen(c.end_tail)), c.end_tail) << e;
    }
}

TEST_F(Gcode, CutterFeedPrompt)
{
    cnc(27);
    ASSERT_EQ(phase(DRV_PHASE_OPEN), 1);
    // A number replaces the feed, text that is no number leaves it, and the result is 0 when a
    // zero was typed or the feed is still 0. Cancel, the null answer, keeps the 150 and goes on.
    struct {
        int before;
        const char* answer;
        int16_t result;
        int after;
    } cases[] = {{150, "200", 1, 200}, {150, "0", 0, 150}, {150, "abc", 1, 150}, {0, "abc", 0, 0}, {150, nullptr, 1, 150}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer ? c.answer : "cancel");
        plot_job().settings.rint[4] = c.before;
        xvt_headless_push_text(c.answer);
        EXPECT_EQ(phase(DRV_PHASE_JOB_START), c.result);
        EXPECT_EQ(plot_job().settings.rint[4], c.after);
    }
}

TEST_F(Gcode, LineLanguagesEdgeCases)
{
    // Language 33 at RESOLUTION 100.
    cnc(33, "RESOLUTION=100\n");
    move(12.5, 3);
    EXPECT_EQ(take(), "G0X1250.000Y300.000\r\n");
    // A counter-clockwise arc of 0.05 degrees is a draw.
    plot_job().output.position = DPoint{50, 60};
    arc(50, 50, 10, 0, 0.05);
    const std::string a = take();
    EXPECT_EQ(a.rfind("G1X", 0), 0u) << a;

    // Language 41: modal draws and arcs, numbering past 9999.
    cnc(41);
    ASSERT_EQ(phase(DRV_PHASE_OPEN), 1);
    auto* r41 = drv_record_get<Drv41Record>();
    r41->numbering = 1;
    r41->line = 9999;
    plot_job().output.pen_down = 1;
    r41->modal = GCODE41_AFTER_UP;
    draw(1, 0);
    draw(2, 0);
    plot_job().output.position = DPoint{0, 2};
    arc(2, 5, 5, -90, 0);
    plot_job().output.position = DPoint{5, 7};
    arc(2, 5, 5, 0, 90);
    EXPECT_EQ(take(), "N9999G01X1Y0\r\nN200X2Y0\r\nN201G03X7Y5R5\r\nN202X2Y10R5\r\n");
    phase(DRV_PHASE_CLOSE);

    // Language 36: header, STRINIT as line 10, the feed as 11, then 12.
    cnc(36, "STRINIT=\"G90\"\nSTRPENUP=\"M5\"\n");
    ASSERT_EQ(phase(DRV_PHASE_OPEN), 1);
    std::snprintf(plot_doc_.file.name, sizeof plot_doc_.file.name, "%s", "LONGNAME1.MOR");
    plot_job().settings.rint[4] = 300;
    plot_job().hooks.drv_job_init(&ctx);
    move(12, 0);
    EXPECT_EQ(take(), "%LONGNAME\r\nN0010G90\r\nN0011F300\r\nN0012G00X12Y0\r\n");
    drv_record_get<Drv36Record>()->line = 32000;
    plot_job().output.pen_down = 1;
    move(1, 0);
    EXPECT_EQ(take(), "N32000M5\r\nN0010G00X1Y0\r\n");
    phase(DRV_PHASE_CLOSE);

    // Language 32: by twos, past 9000 to 10; CR LF separated texts.
    cnc(32);
    ASSERT_EQ(phase(DRV_PHASE_OPEN), 1);
    drv_record_get<Drv32Record>()->line = 8999;
    drv32_send_lines("A\r\nB\r\r\nC");
    // 8999 + 2 passes 9000, so the next line is 10. The doubled CR after B makes neither an empty
    // line nor a number of its own.
    EXPECT_EQ(take(), "N8999A\r\nN10B\r\nN12C\r\n");
}

TEST_F(Gcode, NumberedLanguagesPrompts)
{
    cnc(36);
    ASSERT_EQ(phase(DRV_PHASE_OPEN), 1);
    // Two rows differ from the cutter's prompt: a typed 0 is stored as well as refused, and cancel
    // stops the start even with a usable feed of 10.
    struct {
        int before;
        const char* answer;
        int16_t result;
        int after;
    } cases[] = {{10, "250", 1, 250}, {10, "0", 0, 0}, {10, "x", 1, 10}, {0, "x", 0, 0}, {10, nullptr, 0, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer ? c.answer : "cancel");
        plot_job().settings.rint[4] = c.before;
        xvt_headless_push_text(c.answer);
        EXPECT_EQ(phase(DRV_PHASE_JOB_START), c.result);
        EXPECT_EQ(plot_job().settings.rint[4], c.after);
    }
    // Language 41 needs its INIT file.
    cnc(41);
    ASSERT_EQ(phase(DRV_PHASE_OPEN), 1);
    plot_job().params.initfile_on = 0;
    messages();
    EXPECT_EQ(phase(DRV_PHASE_JOB_START), 0);
    EXPECT_EQ(messages(), std::vector<std::string>{"INIT-File!"});
}

TEST_F(Gcode, Dialog198ChecksTheHeights)
{
    cnc(41);
    ASSERT_EQ(phase(DRV_PHASE_OPEN), 1);
    initfile("G21\r\n");
    plot_job().settings.rint[0] = 50;
    plot_job().settings.rint[1] = 20;
    // The step is queued first and runs while the dialog is open. The refused click leaves it open
    // for the second try; 7,5 with a decimal comma is stored in tenths as 75, and a lower height
    // of 0 is accepted.
    xvt_headless_push_step([](WINDOW dlg) {
        xvt_headless_type_id(dlg, 3, "0");
        const int beeps = xvt_headless_beeps();
        xvt_headless_click_id(dlg, 1);
        EXPECT_EQ(xvt_headless_beeps(), beeps + 1) << "upper Z 0 is refused";
        xvt_headless_type_id(dlg, 3, "7,5");
        xvt_headless_type_id(dlg, 4, "0");
        xvt_headless_click_id(dlg, 1);
    });
    EXPECT_EQ(phase(DRV_PHASE_JOB_START), 1);
    EXPECT_EQ(plot_job().settings.rint[0], 75);
    EXPECT_EQ(plot_job().settings.rint[1], 0);
}

}  // namespace

namespace {

TEST_F(Gcode, AnArcLeavingAndReenteringTheSegmentIsTwoPieces)
{
    cnc(33);
    plot_job().params.border_margin = 0;
    // About (5, 50), radius 10, from 100 to 260 degrees: it leaves the
    // segment at x = 0 and comes back.
    plot_job().output.position = DPoint{50 + 10 * std::sin(100 * GEO_DEG_TO_RAD), 5 + 10 * std::cos(100 * GEO_DEG_TO_RAD)};
    arc(5, 50, 10, 100, 260);
    // The circle meets x = 0 where the cosine is -0.5, at 120 and 240 degrees: the first piece
    // ends at y = 58.66, the tool travels to y = 41.34, and the second piece ends at 260 degrees.
    const std::string s = take();
    const gcode::Reading r = gcode::read(s, false);
    ASSERT_EQ(r.path.size(), 3u) << s;
    EXPECT_EQ(r.path[0].kind, 'A');
    EXPECT_NEAR(r.path[0].x, 0, 0.01);
    EXPECT_EQ(r.path[1].kind, 'M') << "a move to the second piece's start";
    EXPECT_NEAR(r.path[1].x, 0, 0.01);
    EXPECT_EQ(r.path[2].kind, 'A');
    EXPECT_NEAR(r.path[2].y, 50 - 10 * std::sin(80 * GEO_DEG_TO_RAD), 0.01);
    EXPECT_TRUE(r.faults.empty());
}

}  // namespace

namespace {

TEST_F(Gcode, WithTheAxesSwappedAnArcComesOutTurned)
{
    cnc(33);
    plot_job().output.position = DPoint{50, 50};
    arc(55, 50, 5, 180, 360);
    EXPECT_EQ(take(), "G3X55.000Y45.000R5.000\r\nG3X60.000Y50.000R5.000\r\n") << "a half circle as two quarters";
    // Swapped, a point (x, y) of a job 100 mm wide goes to (y, 100 - x):
    // the arc runs from (50, 50) down to (50, 40) around (50, 45).
    plot_job().output.axis_swap = 1;
    plot_job().params.job_width = 100;
    plot_job().output.position = DPoint{50, 50};
    arc(55, 50, 5, 180, 360);
    plot_job().output.axis_swap = 0;
    plot_job().params.job_width = 0;
    const std::string s = take();
    // The swap turns the drawing and does not mirror it, so the arcs stay G3: (55, 45) goes to
    // (45, 45) and (60, 50) to (50, 40).
    EXPECT_EQ(s, "G3X45.000Y45.000R5.000\r\nG3X50.000Y40.000R5.000\r\n");
    const gcode::Reading r = gcode::read("G0X50Y50\r\n" + s, false);
    ASSERT_EQ(r.path.size(), 3u);
    for (int i : {1, 2}) {
        EXPECT_NEAR(r.path[i].cx, 50, 0.01) << gcode::text(r.path);
        EXPECT_NEAR(r.path[i].cy, 45, 0.01);
    }
    EXPECT_TRUE(r.faults.empty());
}

}  // namespace

namespace {

// A radius names the shorter of the two arcs between two points: an arc
// over 180 degrees written with its radius is cut as the short one. The
// radius writers send no arc wider than a quarter circle, each ending on
// the circle.
TEST_F(Gcode, RadiusArcsOverAHalfCircleAreCutWhole)
{
    for (int language : {33, 41}) {
        SCOPED_TRACE(language);
        cnc(language, "RESOLUTION=100\n");
        ASSERT_EQ(phase(DRV_PHASE_OPEN), 1);
        plot_job().output.pen_down = 1;
        plot_job().output.position = DPoint{40, 60};
        take();
        // 270 degrees counter-clockwise about (40, 40) from (60, 40) to (40, 20).
        arc(40, 40, 20, 0, 270);
        const std::string s = take();
        const gcode::Reading r = gcode::read("G0X6000Y4000\r\n" + s, false);
        // One arc word from (60, 40) to (40, 20) with radius 20 would be a quarter about (60, 20).
        // The writers send three quarters about (40, 40), which with the move put in front make
        // four steps; the tolerance of 1 below is 0.01 mm.
        ASSERT_EQ(r.path.size(), 4u) << s;
        for (size_t i = 1; i < r.path.size(); ++i) {
            EXPECT_EQ(r.path[i].kind, 'A') << s;
            EXPECT_NEAR(r.path[i].cx, 4000, 1) << gcode::text(r.path);
            EXPECT_NEAR(r.path[i].cy, 4000, 1) << gcode::text(r.path);
        }
        EXPECT_NEAR(r.path.back().x, 4000, 1);
        EXPECT_NEAR(r.path.back().y, 2000, 1);
        EXPECT_TRUE(r.faults.empty()) << s;
        phase(DRV_PHASE_CLOSE);
    }
}

}  // namespace
