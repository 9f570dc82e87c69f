// The HPGL roll-feed and milling dialects (languages 3, 11 and 38) with
// their option dialogs 197 and 192: job starts, feeds with cross cuts,
// area and cross-cutter queries, the milling block, phases, and the
// streams read back by hp2xx.
#include "plot/drivers/hpgl.h"
#include "plot/drivers/milldlg.h"
#include "plot/plotwin.h"
#include "dialect_fixture.h"

#include "platform/toolkit/headless.h"

#include <climits>

namespace {

// Only the second speed has a text of its own for cutting, so speed 1 gives VS21 when cutting and
// VS20 when drawing, while speed 0 gives VS10 in both modes. RINT1 is the distance in mm between
// the pen and the cross cutter.
const char* const CUTTER = "STRINIT=\"IN;\"\nSTRINITCUT=\"CT1;\"\nSTRINITDRAW=\"CT0;\"\nSTREND=\"PU;SP0;\"\nPENCOUNT=2\n"
                           "STRSPEED1=\"VS10;\"\nSTRSPEED2=\"VS20;\"\nSTRSPEED2CUT=\"VS21;\"\nSTRACCEL1=\"AS1;\"\n"
                           "STRACCEL2=\"AS2;\"\nRINT1=20\nTIMEOUT=300\n";

// The replacement for the port's timeout function is a free function without state, so the values
// it receives are collected here. A test has to clear the list before each case.
std::vector<int32_t> g_timeouts;
void record_timeout(PortChannel*, int32_t t)
{
    g_timeouts.push_back(t);
}

class HpglMill : public DialectTest {
  protected:
    void SetUp() override
    {
        DialectTest::SetUp();
        // The feed works on this array in place: it removes the cuts it has made and moves the
        // others back by the distance fed. The count tells how many entries are valid.
        plot_job().params.cut_list = cuts_;
        plot_job().params.cut_count = 0;
    }
    void TearDown() override
    {
        // Closes the writer while the job and its hooks are still set up, which is why it comes
        // before the base class's teardown. It also runs after tests that have closed the writer
        // themselves, so a second close must be harmless.
        if (plot_job().hooks.drv_phase) plot_job().hooks.drv_phase(&ctx, DRV_PHASE_CLOSE);
        // The array is a member of the fixture and dies with it, so the job must not keep the
        // pointer.
        plot_job().params.cut_list = nullptr;
        plot_job().params.cut_count = 0;
        plot_job().params.area_extra = 0;
        plot_job().window.tool = 0;
        DialectTest::TearDown();
    }
    int32_t cuts_[100] = {};
};

TEST_F(HpglMill, Language3StartsWithThePenOfItsMode)
{
    // The order is init text, tool text, pen, speed, acceleration. Cutting with speed 1 and
    // acceleration 0 thus gives IN; CT1; SP5; VS21; AS1;, and a part that does not apply is left
    // out without a placeholder.
    struct {
        const char* name;
        int32_t flags;
        int16_t cut;
        int speed, accel;
        const char* bytes;
    } cases[] = {
        {"cutting: pen RINT1, the cut speed", 0x200, 1, 1, 0, "IN;CT1;SP5;VS21;AS1;"},
        {"drawing: pen RINT2", 0x200, 0, 1, 1, "IN;CT0;SP3;VS20;AS2;"},
        {"without FLAGS 0x200 no pen", 0, 1, 0, 3, "IN;CT1;VS10;"},
        {"3 sends neither speed nor acceleration", 0x200, 1, 3, 3, "IN;CT1;SP5;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        lang(3, std::string(CUTTER) + "FLAGS=" + std::to_string(c.flags));
        // The job's own values hold the pens: the first is used for cutting, the second for
        // drawing. They differ, so a mix-up shows in the SP number.
        plot_job().settings.rint[0] = 5;
        plot_job().settings.rint[1] = 3;
        plot_job().settings.cut = c.cut;
        plot_job().settings.speed = c.speed;
        plot_job().settings.accel = c.accel;
        EXPECT_EQ(plot_job().hooks.drv_job_init(&ctx), 1);
        EXPECT_EQ(take(), c.bytes);
    }
}

TEST_F(HpglMill, FeedsMakeTheCrossCutsThatFallIntoThem)
{
    // A cut falls due at its list position plus the cutter distance. For [300, 700] and a feed of
    // 500 that is 300 + 20 = 320, sent as 320 x 40 = 12800. The remaining 180 go out as 7200, and
    // 700 - 500 = 200 stays in the list.
    struct {
        const char* name;
        int language;
        int32_t options;
        std::vector<int32_t> list;
        double extra;  // the cross-cutter distance asked of the device
        // INT32_MAX marks the last feed of the job. The cut at 320 lies beyond the 100 asked for,
        // but no later feed could make it, so the feed is stretched to 320 and nothing follows the
        // cut.
        int32_t column;
        double x;
        const char* bytes;
        std::vector<int32_t> left;
        // A distance of 0 is replaced by the description's 20 once cuts are worked out, and
        // language 11 replaces the device's 5 too. With cross cuts off, or a feed of 0, the value
        // stays as it was.
        double extra_after;
    } cases[] = {
        {"without OPTIONS 0x2 only the feed", 3, 0, {300, 700}, 0, 0, 500, "PU;FM 3\rFL 20000\rFF\r", {300, 700}, 0},
        {"[300, 700]: a cut at 320, then 180 fed", 3, 2, {300, 700}, 0, 0, 500,
         "PU;FM 3\rFL 12800\rFF\rFC\rFM 3\rFL 7200\rFF\r", {200}, 20},
        {"the last feed makes the last cut", 3, 2, {300}, 0, INT32_MAX, 100, "PU;FM 3\rFL 12800\rFF\rFC\r", {}, 20},
        {"the device's distance", 3, 2, {100}, 5, 0, 200, "PU;FM 3\rFL 4200\rFF\rFC\rFM 3\rFL 3800\rFF\r", {}, 5},
        {"11 takes the description's distance", 11, 2, {100}, 5, 0, 200,
         "PU;FM 3\rFL 4800\rFF\rFC\rFM 3\rFL 3200\rFF\r", {}, 20},
        {"a feed of 0 sends nothing", 3, 2, {}, 0, 0, 0, "PU;", {}, 0},
        {"two cuts in one feed", 3, 2, {100, 200, 900}, 0, 0, 400,
         "PU;FM 3\rFL 4800\rFF\rFC\rFM 3\rFL 4000\rFF\rFC\rFM 3\rFL 7200\rFF\r", {500}, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        lang(c.language, CUTTER);
        plot_job().port_io.set_timeout = record_timeout;
        g_timeouts.clear();
        plot_job().settings.options = c.options;
        plot_job().params.area_extra = c.extra;
        // Only the first entries are overwritten. What a former case left behind them is outside
        // the count and takes no part.
        std::copy(c.list.begin(), c.list.end(), cuts_);
        plot_job().params.cut_count = int32_t(c.list.size());
        plot_job().output.pen_down = 1;
        EXPECT_EQ(plot_job().hooks.drv_segment_end(&ctx, c.column, 0, c.x), 1);
        EXPECT_EQ(take(), c.bytes);
        // The remaining positions are measured from the new start of the media: with 100, 200 and
        // 900 and a feed of 400, two cuts are made and 900 becomes 500.
        EXPECT_EQ(std::vector<int32_t>(cuts_, cuts_ + plot_job().params.cut_count), c.left);
        EXPECT_EQ(plot_job().params.area_extra, c.extra_after);
        // The values are tenths of a second. The pair is expected even for a feed of 0, so the
        // long wait is set and taken back whether or not anything is fed.
        EXPECT_EQ(g_timeouts, (std::vector<int32_t>{1200, 300})) << "two minutes, then the description's";
    }
}

TEST_F(HpglMill, TheAreaAndTheCrossCutterDistanceAreAskedOfTheDevice)
{
    struct {
        const char* name;
        int language;
        int32_t options;
        // The answers are handed out in the order of the queries, and a null one is a device that
        // stays silent. The first answer is the area, the second belongs to the cutter query.
        std::vector<const char*> answers;
        const char* resolution;
        // 40000 and 20000 units at 40 per mm are 1000 x 500 mm. With RESOLUTION 1 the answer 5,5
        // means 5 mm each way, which is too small to be believed, so the settings' 700 x 500 are
        // used, without a message.
        DRect want;
        // The first number of the cutter's answer counts without its sign: -800 / 40 gives 20 mm.
        // When the area query itself fails, the distance becomes 0 and the cutter is not asked.
        double extra;
        // Each entry holds everything sent up to that query, which is why the second one repeats
        // OW13; in front of OW102;.
        std::vector<std::string> asked;
        bool message;
    } cases[] = {
        {"3 with cross cuts", 3, 2, {"0,0,40000,20000\r", "-800,1,2,3\r"}, "40", {500, 0, 0, 1000}, 20,
         {"OW13;", "OW13;OW102;"}, false},
        {"3 without: no distance asked", 3, 0, {"0,0,40000,20000\r"}, "40", {500, 0, 0, 1000}, 7, {"OW13;"}, false},
        {"a silent cutter keeps the distance", 3, 2, {"0,0,40000,20000\r", nullptr}, "40", {500, 0, 0, 1000}, 7,
         {"OW13;", "OW13;OW102;"}, false},
        {"under 10 mm each way", 3, 0, {"0,0,5,5\r"}, "1", {700, 0, 0, 500}, 7, {"OW13;"}, false},
        {"no answer: the settings and no distance", 3, 2, {nullptr}, "40", {700, 0, 0, 500}, 0, {"OW13;"}, true},
        {"11 asks OP13", 11, 2, {"0,0,40000,20000\r"}, "40", {500, 0, 0, 1000}, 7, {"OP13\r\r"}, false},
        {"38 asks OW13", 38, 0, {"0,0,40000,20000\r"}, "40", {500, 0, 0, 1000}, 7, {"OW13;"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        lang(c.language, std::string(CUTTER) + "RESOLUTION=" + c.resolution);
        plot_job().settings.width = 500;
        plot_job().settings.height = 700;
        plot_job().settings.options = c.options;
        // A value that no answer in the table produces, so a 7 afterwards proves that the distance
        // was left alone.
        plot_job().params.area_extra = 7;
        queued() = c.answers;
        device().clear();
        messages();
        opened_ = closed_ = 0;
        DRect r{};
        EXPECT_EQ(plot_job().hooks.drv_query_area(&r), 1);
        EXPECT_AREA(r, c.want.top, c.want.left, c.want.bottom, c.want.right);
        EXPECT_EQ(plot_job().params.area_extra, c.extra);
        EXPECT_EQ(device(), c.asked);
        // Both queries share one connection: the port is opened once and closed once, even when
        // the device does not answer.
        EXPECT_EQ(opened_, 1);
        EXPECT_EQ(closed_, 1);
        EXPECT_TRUE(asked_about_area(messages(), c.message));
    }
}

// The milling machine of language 11 with its milling tool 2 and Z axis.
const char* const MILL = "STRINIT=\"IN;\"\nFLAGS=2097152\nCNTSPECIAL=1\nSTRSPECIAL[1]=\"IN;PA%%d;\"\n"
                         "DBLCNT=3\nDBLVAL[1]=150\nDBLVAL[2]=2.5\nDBLVAL[3]=0.5\n";

TEST_F(HpglMill, TheMillingBlockOfLanguage11)
{
    // The start text has the speed as a tenth of DBLVAL[1], 150 giving VS15.0, then the Z
    // positions at 40 units per mm, 10 giving 400 and 2.5 giving 100. The job start and the path
    // output send the two PW pairs in opposite order.
    struct {
        const char* name;
        int tool;
        int32_t z_axis;
        const char* start;
        const char* path_out;
    } cases[] = {
        // The description's text is data: "%%" is "%", and "%d" stays.
        {"with the Z axis", 2, 1, "IN;PA%d;VS15.0;\rZP400,100;\rZS20,7;\rPW100,200,300,400;\r",
         "VS15.0;\rZP400,100;\rZS20,7;\rPW300,400,100,200;\r"},
        {"without: no ZP, no ZS20", 2, 0, "IN;PA%d;VS15.0;\rPW100,200,300,400;\r", "VS15.0;\rPW300,400,100,200;\r"},
        {"another tool: the default job start", 1, 1, "IN;", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        lang(11, MILL);
        plot_job().window.tool = c.tool;
        plot_job().settings.speed = plot_job().settings.accel = 3;
        // The first value switches the Z axis, the second is the number behind ZS20, and the last
        // four are the PW numbers.
        const int32_t rint[6] = {c.z_axis, 7, 100, 200, 300, 400};
        std::copy(rint, rint + 6, plot_job().settings.rint);
        EXPECT_EQ(plot_job().hooks.drv_job_init(&ctx), 1);
        EXPECT_EQ(take(), c.start);
        // The raised value is written back to the stored numbers, not just used in the output.
        // That is why ZP starts with 10 x 40 = 400 although the description says 0.5.
        if (c.z_axis && c.tool == 2) {
            EXPECT_EQ(drv_dbl_get(2), 10) << "a Z position under 1 mm becomes 10";
        }
        // The job start installs this function in the drawing context, so it has to run first. The
        // assertion keeps the next line from calling a null pointer.
        ASSERT_NE(ctx.draw.path_out, nullptr);
        ctx.draw.path_out(&ctx, nullptr, c.tool);
        const std::string out = take();
        // Only the end of the output is compared, since other bytes may come before the block. For
        // the other tool the expected text is empty, which puts no demand on the output.
        EXPECT_EQ(out.substr(out.size() - std::strlen(c.path_out)), c.path_out) << out;
    }
}

TEST_F(HpglMill, Language38SetsItsZAxisAndEndsWithZV0)
{
    lang(38, std::string(CUTTER) + "PLOTOFFSETZ=1\n");
    plot_job().settings.speed = plot_job().settings.accel = 3;
    // Here the values are scaled: 1000 gives VS10.0, and 55 and 123 give ZS5.5,12.3. The last
    // three are hundredths of a mm. The 3 in the sums below is 5.00 - 2.00, and the 4.5 is that
    // plus 1.50.
    const int32_t rint[6] = {1000, 55, 123, 500, 150, 200};
    std::copy(rint, rint + 6, plot_job().settings.rint);
    EXPECT_EQ(plot_job().hooks.drv_job_init(&ctx), 1);
    // DBL0 of 0 lifts by 20 mm: (1 - 3 + 20) x 40 and (1 - 4.5) x 40.
    EXPECT_EQ(take(), "IN;CT0;VS10.0;\rZS5.5,12.3;\rZP720.00,-140.00;\r");
    // One function serves both the normal end and an abort, so ZV0 is sent in either case.
    EXPECT_EQ(plot_job().hooks.drv_job_end, plot_job().hooks.drv_job_abort);
    EXPECT_EQ(plot_job().hooks.drv_job_end(&ctx), 1);
    const std::string end = take();
    // ZV0 has to come first and the description's end text last. What lies between them is not
    // compared.
    EXPECT_EQ(end.substr(0, 5), "ZV0; ");
    EXPECT_EQ(end.substr(end.size() - 7), "PU;SP0;");
}

TEST_F(HpglMill, Dialog197ChecksEachValueInTurn)
{
    lang(11, MILL);
    plot_job().window.tool = 2;
    const int32_t rint[6] = {1, 7, 100, 200, 300, 400};
    std::copy(rint, rint + 6, plot_job().settings.rint);
    // Opening creates the record that the job start's dialog works with, and closing takes it away
    // again, as the end of this test checks.
    ASSERT_EQ(plot_job().hooks.drv_phase(&ctx, DRV_PHASE_OPEN), 1);
    ASSERT_NE(plot_job().params.writer_record, nullptr);
    // Beeps and shown boxes are counted over the whole test program, so the checks below work with
    // differences from these starting values.
    const int beeps = xvt_headless_beeps();
    const size_t before = xvt_headless_shown().size();
    // A refused field must have its text selected from the first character, so that the next
    // typing replaces the bad value.
    auto selected = [](WINDOW dlg, int ctl) {
        int first = -1, last = -1;
        xvt_ctl_get_text_sel(xvt_win_get_ctl(dlg, ctl), &first, &last);
        return first == 0 && last > 0;
    };
    // The step is only queued here. It runs when the job start phase below opens the dialog, so
    // the variables it takes by reference must still exist then.
    xvt_headless_push_step([&](WINDOW dlg) {
        char text[32] = "";
        xvt_vobj_get_title(xvt_win_get_ctl(dlg, 4), text, sizeof text);
        EXPECT_STREQ(text, "150.000");
        xvt_vobj_get_title(xvt_win_get_ctl(dlg, 6), text, sizeof text);
        EXPECT_STREQ(text, "  100");
        // Each step spoils one field while the others hold acceptable values, so the beep and the
        // selection can only belong to that field. The good values also show that a decimal comma
        // is read: 250,5 is stored as 250.5.
        const struct {
            int ctl;
            const char* bad;
            const char* good;
        } steps[] = {{4, "501", "250,5"}, {6, "0", "10"},  {7, "10001", "20"}, {8, "-1", "30"},
                     {9, "0", "40"},      {10, "50,5", "3"}, {5, "51", "9"}};
        int n = 0;
        for (const auto& s : steps) {
            xvt_headless_type_id(dlg, s.ctl, s.bad);
            // OK with a bad value leaves the dialog open, which is what lets the loop go on to
            // correct the field.
            xvt_headless_click_id(dlg, 1);
            EXPECT_EQ(xvt_headless_beeps(), beeps + ++n) << s.ctl;
            EXPECT_TRUE(selected(dlg, s.ctl)) << s.ctl;
            xvt_headless_type_id(dlg, s.ctl, s.good);
        }
        xvt_headless_click_id(dlg, 1);
    });
    EXPECT_EQ(plot_job().hooks.drv_phase(&ctx, DRV_PHASE_JOB_START), 1);
    EXPECT_EQ(drv_dbl_get(0), 250.5);
    EXPECT_EQ(drv_dbl_get(1), 3);
    // Controls 5 to 9 land in the second to sixth value, in that order. The first value, the Z
    // axis switch, has no field in these steps and stays 1.
    EXPECT_EQ(std::vector<int32_t>(plot_job().settings.rint, plot_job().settings.rint + 6),
              (std::vector<int32_t>{1, 9, 10, 20, 30, 40}));
    // The dialog, and for each value refused the reason.
    std::vector<int> boxes;
    for (size_t i = before; i < xvt_headless_shown().size(); ++i) {
        const XvtShown& s = xvt_headless_shown()[i];
        boxes.push_back(s.rid);
        // The text is Latin-1. The literal is split after the hexadecimal escape because the
        // following "e" is itself a hex digit and would be taken into the escape.
        if (s.rid == 9053) EXPECT_EQ(s.text, "Dieser Wert liegt au\xdf" "erhalb des Bereichs, den die Maschine verarbeitet.");
    }
    EXPECT_EQ(boxes, (std::vector<int>{197, 9053, 9053, 9053, 9053, 9053, 9053, 9053}));

    // Without the Z axis depth and plunge speed are off and unchecked.
    plot_job().settings.rint[0] = 0;
    plot_job().settings.rint[1] = 0;
    // 99 would be refused if it were checked, since 50.5 already was above. It passing unchanged
    // proves that a disabled field is skipped.
    drv_dbl_set(1, 99);
    xvt_headless_push_step([](WINDOW dlg) {
        for (int ctl : {5, 10, 11, 12, 13, 14}) EXPECT_FALSE(xvt_vobj_is_enabled(xvt_win_get_ctl(dlg, ctl))) << ctl;
        xvt_headless_click_id(dlg, 1);
    });
    EXPECT_EQ(plot_job().hooks.drv_phase(&ctx, DRV_PHASE_JOB_START), 1);
    EXPECT_EQ(drv_dbl_get(1), 99);
    EXPECT_EQ(plot_job().settings.rint[1], 0);

    // Cancelling stops the job and keeps the values.
    xvt_headless_push_step([](WINDOW dlg) {
        xvt_headless_type_id(dlg, 4, "100");
        xvt_headless_click_id(dlg, 2);
    });
    // A result of 0 tells the caller not to start the job. The 100 typed before is dropped and
    // 250.5 stays.
    EXPECT_EQ(plot_job().hooks.drv_phase(&ctx, DRV_PHASE_JOB_START), 0);
    EXPECT_EQ(drv_dbl_get(0), 250.5);

    // Another tool asks nothing.
    plot_job().window.tool = 1;
    // No step is queued for this call, since with another tool no dialog may open.
    EXPECT_EQ(plot_job().hooks.drv_phase(&ctx, DRV_PHASE_JOB_START), 1);
    EXPECT_EQ(plot_job().hooks.drv_phase(&ctx, DRV_PHASE_CLOSE), 1);
    EXPECT_EQ(plot_job().params.writer_record, nullptr);
}

TEST_F(HpglMill, Dialog192StoresHundredthsAndMeasuresTheZReference)
{
    lang(38, CUTTER);
    query_timeouts_ = false;  // the Z measurement waits the description's TIMEOUT
    // The stored values are hundredths, so the 500 appears in the dialog as 5.000.
    const int32_t rint[6] = {1000, 200, 300, 500, 150, 200};
    std::copy(rint, rint + 6, plot_job().settings.rint);
    ASSERT_EQ(plot_job().hooks.drv_phase(&ctx, DRV_PHASE_OPEN), 1);
    const int beeps = xvt_headless_beeps();
    // The answer for the Z measurement: 4000 units without the sign, at 40 per mm, are 100 mm,
    // stored as 10000 hundredths.
    queued() = {"-4000\r"};
    xvt_headless_push_step([&](WINDOW dlg) {
        char text[32] = "";
        xvt_vobj_get_title(xvt_win_get_ctl(dlg, 4), text, sizeof text);
        EXPECT_STREQ(text, "  5.000");
        // A thickness above the Z reference is refused.
        xvt_headless_type_id(dlg, 6, "6");
        // The 6 is refused because the reference is still 5.000. It stays in its field and is
        // accepted at the last OK, when the measured reference is 100, hence the 600 among the
        // results.
        xvt_headless_click_id(dlg, 1);
        EXPECT_EQ(xvt_headless_beeps(), beeps + 1);
        // "Z-Init !" measures 100 mm.
        xvt_headless_click_id(dlg, 7);
        xvt_vobj_get_title(xvt_win_get_ctl(dlg, 4), text, sizeof text);
        EXPECT_STREQ(text, "100.000");
        xvt_headless_type_id(dlg, 5, "12,345");
        xvt_headless_type_id(dlg, 10, "0,5");
        xvt_headless_click_id(dlg, 1);
        EXPECT_EQ(xvt_headless_beeps(), beeps + 2) << "Z up below 1 mm/s";
        xvt_headless_type_id(dlg, 10, "2");
        xvt_headless_click_id(dlg, 1);
    });
    EXPECT_EQ(plot_job().hooks.drv_phase(&ctx, DRV_PHASE_JOB_START), 1);
    // The measurement first sends ZI and then asks with OZ, and these are the only bytes the
    // dialog sends.
    EXPECT_EQ(take(), "ZI\r\rOZ\r\r");
    // The third decimal is dropped, not rounded.
    EXPECT_EQ(std::vector<int32_t>(plot_job().settings.rint, plot_job().settings.rint + 6),
              (std::vector<int32_t>{1000, 200, 300, 10000, 1234, 600}))
        << "12.345 mm are 1234 hundredths";
    // The measuring must not leave the slow-answer flag set in the job's port settings, where it
    // would go on to affect later queries.
    EXPECT_EQ(plot_job().settings.port.flags & PORT_FLAG_SLOW_ANSWER, 0);

    // A machine that does not answer gives 0 after the message.
    queued() = {nullptr};
    messages();
    // Called directly, without the dialog. The silent device must give one message and a plain 0,
    // not a leftover of the former measurement.
    EXPECT_EQ(mill_z_init(), 0);
    EXPECT_EQ(messages(), std::vector<std::string>{no_transfer()});

    xvt_headless_push_step([](WINDOW dlg) { xvt_headless_click_id(dlg, 2); });
    EXPECT_EQ(plot_job().hooks.drv_phase(&ctx, DRV_PHASE_JOB_START), 0);
    EXPECT_EQ(plot_job().settings.rint[4], 1234);
}

TEST_F(HpglMill, Hp2xxReadsTheMillingStreams)
{
    ASSERT_TRUE(hp2xx::available()) << "hp2xx (Debian package hp2xx) reads the HPGL back";
    for (int language : {3, 11, 38}) {
        SCOPED_TRACE(language);
        // 2097664 is the 2097152 of the milling description plus 0x200, the flag that makes
        // language 3 select a pen.
        lang(language, std::string(MILL) + "FLAGS=2097664\nRINT1=20\n");
        plot_job().window.tool = 2;
        const int32_t rint[6] = {1, 7, 100, 200, 300, 400};
        std::copy(rint, rint + 6, plot_job().settings.rint);
        plot_job().settings.options = 2;
        // The one cut lies at 10 + 20 = 30 mm, inside the feed of 100.
        cuts_[0] = 10;
        plot_job().params.cut_count = 1;
        plot_job().hooks.drv_job_init(&ctx);
        draw_square_and_lines();
        // The feed is called as the job's last one. Language 38 goes straight from the drawing to
        // the job end.
        if (language != 38) plot_job().hooks.drv_segment_end(&ctx, INT32_MAX, 0, 100);
        plot_job().hooks.drv_job_end(&ctx);
        const std::string bytes = take();
        // The feed, cutter, Z and PW commands must not add a path or move one: only the square and
        // the lines may come back.
        EXPECT_TRUE(hp2xx::same_paths(hp2xx::read_back(bytes), hp2xx::shifted(square_and_lines_units()))) << bytes;
    }
}

}  // namespace
