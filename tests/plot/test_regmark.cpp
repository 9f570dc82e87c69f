// The registration-mark writers (languages 43 and 45): the mark block of
// the plot window, the SET MARKER block and the question before the cut,
// the listener on the bus, and the turned and shifted coordinates.
#include "core/appinfo.h"
#include "core/bus.h"
#include "core/ini.h"
#include "plot/drivers/hpgl.h"
#include "plot/drivers/regmark.h"
#include "dialect_fixture.h"
#include "ui/menu.h"
#include "ui/panel.h"

#include "platform/toolkit/headless.h"

namespace {

// Runs the language 43 and 45 drivers through their hooks and checks both the bytes they emit and
// the MarkBlock kept in params.writer_record. DRV_PHASE_OPEN makes the block from the settings and
// global options and DRV_PHASE_CLOSE drops it, so a test opens first and then alters the block in
// place. marks_on, or for language 45 also a module's flag, decides whether drv_job_init sends the
// layout; shift moves the points, and turned follows the segment events on the bus. The plot_job()
// fields outlive a test, so teardown resets those changed here.
const char* const MARKS = "STRINIT=\"IN;\"\nSTRPENUP=\";U\"\nSTRPENDOWN=\";D\"\nRINT4=1\n";
// The values count 40 units per mm: size 60 is the 1.5 mm mark, and 21660 is 541.5 mm, the block's
// distance of 540 plus 1.5. END. is kept apart because it goes out only once the marks are
// confirmed, or without a question when spooling.
const std::string LAYOUT = std::string("\x1b;@:\r\nSET MARKER_X_DIS=2400\r\nSET MARKER_Y_DIS=21660\r\n") +
                           "SET MARKER_X_SIZE=60\r\nSET MARKER_Y_SIZE=60\r\nSET MARKER_X_N=3\r\nLOAD_MARKERS\r\n";

class RegMark : public DialectTest {
  protected:
    void SetUp() override
    {
        DialectTest::SetUp();
        ASSERT_EQ(message_initModule(), 0);
        // The global options' defaults of the mark size and margin.
        app_options->marker_size = 1.5;
        // The block's margin is the sum of both options, 1.5 + 5 = 6.5 mm, so they are set before
        // a test opens it.
        app_options->marker_doc_dist = 5;
    }
    void TearDown() override
    {
        // The hook may be unset, and a test may have closed its block already; a second close only
        // returns 0.
        if (plot_job().hooks.drv_phase) plot_job().hooks.drv_phase(&ctx, DRV_PHASE_CLOSE);
        plot_job().params.flags = 0;
        plot_job().output.spool_mode = 0;
        plot_job().output.axis_swap = 0;
        message_cleanupModule();
        DialectTest::TearDown();
    }
    // The language with its mark block opened.
    MarkBlock* open(int language, const std::string& keys = MARKS)
    {
        lang(language, keys);
        // A fatal assertion cannot be used in a function that returns a value, so the callers
        // check the pointer themselves.
        EXPECT_EQ(plot_job().hooks.drv_phase(&ctx, DRV_PHASE_OPEN), 1);
        return static_cast<MarkBlock*>(plot_job().params.writer_record);
    }
    static int asked()
    {
        int n = 0;
        // Resource and text must both match, so other dialogs and messages are not counted.
        for (const XvtShown& s : xvt_headless_shown())
            if (s.rid == 142 && s.text == "Wurden die Marker gefunden?") ++n;
        return n;
    }
};

TEST_F(RegMark, TheBlockTakesTheLayoutOfTheSettingsWithinItsLimits)
{
    const char* section = g_ini_section ? g_ini_section : "";
    // Written before open, because the block reads them while opening. The distances are clamped,
    // 2000 to 1300 and 10 to 30, but a count of 65 falls back to 3 instead of to a limit.
    ini_write_int(section, "MARKER_X", 2000);
    ini_write_int(section, "MARKER_Y", 10);
    ini_write_int(section, "MARKER_COUNT", 65);
    MarkBlock* b = open(43);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->dist_x, 1300);
    EXPECT_EQ(b->dist_y, 30);
    EXPECT_EQ(b->count, 3);
    EXPECT_EQ(b->marks_on, 1) << "RINT4";
    EXPECT_DOUBLE_EQ(b->margin, 6.5);
    EXPECT_DOUBLE_EQ(b->shift, 6.5);
    EXPECT_NE(b->subscription, nullptr);
    EXPECT_EQ(plot_job().hooks.drv_phase(&ctx, DRV_PHASE_CLOSE), 1);
    EXPECT_EQ(plot_job().params.writer_record, nullptr);
    EXPECT_EQ(plot_job().hooks.drv_phase(&ctx, DRV_PHASE_CLOSE), 0) << "no block";
}

TEST_F(RegMark, TheMarkBlockThenTheQuestionThenTheJobStart)
{
    struct {
        const char* name;
        int language;
        int16_t marks_on;
        uint32_t module_flag;
        int16_t spool;
        int answer;  // 1 yes, 2 no
        int16_t result;
        std::string bytes;
        int questions;
    } cases[] = {
        {"43, found", 43, 1, 0, 0, 1, 1, LAYOUT + "END.\r\nIN;", 1},
        {"43, not found: the job stops", 43, 1, 0, 0, 2, 0, LAYOUT, 1},
        {"43 spooled: no question", 43, 1, 0, 1, 2, 1, LAYOUT + "END.\r\nIN;", 0},
        {"43 without marks", 43, 0, 0, 0, 1, 1, "IN;", 0},
        {"45, found: the HPGL start", 45, 1, 0, 0, 1, 1, LAYOUT + "END.\r\nIN;", 1},
        {"45 off, but a module asks for marks", 45, 0, 0x400, 0, 1, 1, LAYOUT + "END.\r\nIN;", 1},
        {"43 off ignores the module's flag", 43, 0, 0x400, 0, 1, 1, "IN;", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MarkBlock* b = open(c.language);
        ASSERT_NE(b, nullptr);
        // RINT4=1 opened the block with marks on; the case's own values replace that before
        // drv_job_init reads them.
        b->marks_on = c.marks_on;
        plot_job().params.flags = c.module_flag;
        plot_job().output.spool_mode = c.spool;
        plot_job().settings.speed = plot_job().settings.accel = 3;
        xvt_headless_clear_shown();
        // A step is queued only where the question is due, as an unused one would be left over for
        // a later dialog.
        if (c.questions) {
            const int button = c.answer;
            xvt_headless_push_step([button](WINDOW dlg) {
                char first[32] = "";
                xvt_vobj_get_title(xvt_win_get_ctl(dlg, 1), first, sizeof first);
                EXPECT_STREQ(first, "Ja") << "\"Ja\" comes first";
                xvt_headless_click_id(dlg, button);
            });
        }
        take();
        EXPECT_EQ(plot_job().hooks.drv_job_init(&ctx), c.result);
        // With "Nein" the layout has already gone out, but neither END. nor the job start follows
        // it.
        EXPECT_EQ(take(), c.bytes);
        EXPECT_EQ(asked(), c.questions);
        plot_job().hooks.drv_phase(&ctx, DRV_PHASE_CLOSE);
    }
}

TEST_F(RegMark, TheListenerFollowsPanelMenuAndJob)
{
    MarkBlock* b = open(43);
    ASSERT_NE(b, nullptr);
    PropPanel panel{};
    // No plot window is opened here, so the panel and the ids the listener compares with are
    // filled in by hand.
    b->panel = &panel;
    b->panel_item = 4;
    b->menu_item = 32500;
    MsgWindowRec rec{MSGREC_WINDOW, int32_t(sizeof(MsgWindowRec)), nullptr, 0, &panel, 4, 0, 0, 0};
    // The record's value is 0, which switches the marks off and takes the shift with them. The
    // result 1 says that the listener claimed the message.
    EXPECT_EQ(bus_broadcast(PANEL_MSG_ITEM_CHANGED, &rec, 0), 1);
    EXPECT_EQ(b->marks_on, 0);
    EXPECT_EQ(b->shift, 0);
    rec.value = 1;
    bus_broadcast(PANEL_MSG_ITEM_CHANGED, &rec, 0);
    EXPECT_EQ(b->marks_on, 1);
    EXPECT_EQ(b->shift, 6.5);
    // With Control the marks change over and the mark dialog opens (it
    // keeps the block's values when cancelled).
    rec.control = 1;
    // value is still 1 and would leave the marks on; their going off shows that Control toggles
    // them instead.
    EXPECT_EQ(bus_broadcast(PANEL_MSG_ITEM_CHANGED, &rec, 0), 1);
    EXPECT_EQ(b->marks_on, 0);
    EXPECT_EQ(b->dist_x, 540);
    rec.item = 5;
    EXPECT_EQ(bus_broadcast(PANEL_MSG_ITEM_CHANGED, &rec, 0), 0) << "another item";

    MsgRecMenu menu{MSGREC_MENU, int32_t(sizeof(MsgRecMenu)), nullptr, 0, NULL_WIN, 32500};
    EXPECT_EQ(bus_broadcast(MENU_MSG_COMMAND, &menu, BUS_STOP_FIRST), 1);
    menu.command = 32501;
    EXPECT_EQ(bus_broadcast(MENU_MSG_COMMAND, &menu, BUS_STOP_FIRST), 0);

    // Segments turn only with marks and swapped axes.
    b->marks_on = 1;
    plot_job().output.axis_swap = 1;
    bus_broadcast(EV_PLOT_SEGMENT_BEGIN, nullptr, 0);
    EXPECT_EQ(b->turned, 1);
    // The end event clears turned although marks and swapped axes both still hold.
    bus_broadcast(EV_PLOT_SEGMENT_END, nullptr, 0);
    EXPECT_EQ(b->turned, 0);
    plot_job().output.axis_swap = 0;
    bus_broadcast(EV_PLOT_SEGMENT_BEGIN, nullptr, 0);
    EXPECT_EQ(b->turned, 0);

    // A module's job request sets the layout, not the shift.
    b->shift = 6.5;
    PlotJobRequestMsg req{{MSGREC_MODULE, int32_t(sizeof(PlotJobRequestMsg))}, nullptr, 0, 0, 5, 700, 80};
    bus_broadcast(EV_PLOT_JOB_REQUEST, &req, 0);
    EXPECT_EQ(b->marks_on, 0);
    EXPECT_EQ(b->count, 5);
    EXPECT_EQ(b->dist_x, 700);
    EXPECT_EQ(b->dist_y, 80);
    EXPECT_EQ(b->shift, 6.5);
}

TEST_F(RegMark, Language43ShiftsAndTurnsItsPoints)
{
    MarkBlock* b = open(43);
    ASSERT_NE(b, nullptr);
    // With the pen taken as up, the first move writes its coordinates without ;U.
    plot_job().output.pen_down = 0;
    move(10, 5);
    draw(11, 5);
    draw(11, 6);
    // y + 6.5 mm.
    EXPECT_EQ(take(), " 400,460;D 440,460 440,500");
    // Turned inside the segment at (100, 200) of a 120 x 50 copy: x' = 10,
    // y' = 5 become (110, 38.5) in the segment, (210, 238.5) on the media.
    plot_job().output.axis_swap = 1;
    plot_job().output.segment_rect = DRect{400, 100, 200, 300};
    // The turned point is measured back from the far edges of the copy: 120 - 10 = 110 and 50 - 5
    // - 6.5 = 38.5.
    plot_job().params.copy_width = 120;
    plot_job().params.copy_height = 50;
    bus_broadcast(EV_PLOT_SEGMENT_BEGIN, nullptr, 0);
    move(110, 205);
    // 210 * 40 = 8400 and 238.5 * 40 = 9540. The draws left the pen down, so ;U comes first this
    // time.
    EXPECT_EQ(take(), ";U 8400,9540");
    bus_broadcast(EV_PLOT_SEGMENT_END, nullptr, 0);
    b->marks_on = 0;
    b->shift = 0;
    move(110, 205);
    EXPECT_EQ(take(), " 4400,8200");
}

TEST_F(RegMark, Language45ShiftsItsHpgl)
{
    MarkBlock* b = open(45);
    ASSERT_NE(b, nullptr);
    move(10, 10);
    draw(11, 10);
    draw(11, 11);
    // y - 6.5 mm.
    EXPECT_EQ(take(), ";PU;PA400,140;\r\nPR;PD40,0,0,40");
    // Off, but asked by a module: the marks go out, the shift stays 0.
    b->marks_on = 0;
    b->shift = 0;
    plot_job().params.flags = 0x400;
    move(10, 10);
    draw(11, 10);
    EXPECT_EQ(take(), ";PU;PA400,400;\r\nPR;PD40,0");
    ASSERT_TRUE(hp2xx::available()) << "hp2xx (Debian package hp2xx) reads the HPGL back";
    b->marks_on = 1;
    b->shift = 6.5;
    draw_square_and_lines();
    plot_job().hooks.drv_segment_end(&ctx, 0, 0, 100);
    // drv_job_end is not called here, so the pen is raised by hand at the end.
    const std::string bytes = take() + "PU;";
    EXPECT_TRUE(hp2xx::same_paths(hp2xx::read_back(bytes), hp2xx::shifted(square_and_lines_units()))) << bytes;
}

}  // namespace
