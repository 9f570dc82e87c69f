// The punching machine's packet writer (language 31): the frame and its
// counter, set-up, line, arc and scrap-removal packets as byte tables,
// values that do not fit 16 bits stopping the job, and dialog 194.
#include "plot/drivers/punch.h"
#include "cnc_fixture.h"

#include "core/settings.h"

#include <initializer_list>

namespace {

using Bytes = std::vector<int>;

Bytes bytes_of(const std::string& s)
{
    Bytes b;
    for (unsigned char c : s) b.push_back(c);
    return b;
}

// A packet of the frame: the counter, length, byte 5, the two start
// words, the command, the fields, then BEL ETX.
Bytes packet(int counter, int byte5, int sx, int sy, int cmd, std::initializer_list<int> fields)
{
    const int len = 14 + int(fields.size());
    Bytes b{0x02, counter & 0xFF, (counter >> 8) & 0xFF, len, 0x00, byte5, sx & 0xFF, (sx >> 8) & 0xFF,
            sy & 0xFF, (sy >> 8) & 0xFF, 0x06, cmd};
    b.insert(b.end(), fields);
    b.push_back(0x07);
    b.push_back(0x03);
    return b;
}

Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes b;
    for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
    return b;
}

class Punch : public CncTest {
  protected:
    // Language 31 at RESOLUTION 100 with these settings (speed 12.5 and
    // tool size 1 unless given), its record made and filled as phase 3
    // would without the dialog.
    void punch(int scrap = 0, int speed10 = 125, int size10 = 10)
    {
        cnc(31, "RESOLUTION=100\n");
        plot_job().hooks.drv_send = capture;
        ASSERT_EQ(phase(DRV_PHASE_OPEN), 1);
        plot_job().settings.rint[0] = speed10;
        plot_job().settings.rint[1] = size10;
        plot_job().settings.rint[2] = 1;
        plot_job().settings.rint[3] = scrap << 8;
        plot_job().settings.rint[4] = 2 << 8 | 1;
        r_ = drv_record_get<Drv31Record>();
        ASSERT_NE(r_, nullptr);
        punch_from_settings(r_);
        take();
    }
    static Bytes setup(int speed10 = 125, int size10 = 10)
    {
        return packet(1, 0, 0x7FFF, 0x7FFF, 0x1B,
                      {speed10 & 0xFF, speed10 >> 8, size10 & 0xFF, size10 >> 8, 1, 1, 2});
    }
    static Bytes scrap(int counter) { return packet(counter, 0, 0x7FFF, 0x7FFF, 0x15, {}); }
    Drv31Record* r_ = nullptr;
};

TEST_F(Punch, OneLineJob)
{
    punch();
    ASSERT_EQ(plot_job().hooks.drv_job_init(&ctx), 1);
    move(0, 0);
    draw(10, 0);
    plot_job().hooks.drv_job_end(&ctx);
    const Bytes want = cat({{0x01}, setup(), packet(2, 0, 0, 0, 0x10, {0xE8, 0x03, 0, 0}), {0x01}});
    EXPECT_EQ(bytes_of(take()), want);
    // Speed 12.5 is 0x7D 0x00 at bytes 12 and 13 of the set-up packet.
    EXPECT_EQ(want[1 + 12], 0x7D);
    EXPECT_EQ(want[1 + 13], 0x00);
}

TEST_F(Punch, ScrapRemovalAfterLoopsOrLetters)
{
    struct {
        const char* name;
        int scrap;
        bool letter_ends;
        Bytes want;
    } cases[] = {
        {"none", 0, true, cat({packet(2, 0, 0, 0, 0x10, {100, 0, 0, 0}), packet(3, 0, 200, 0, 0x10, {44, 1, 0, 0})})},
        {"after each loop: at the second move", 1, false,
         cat({packet(2, 0, 0, 0, 0x10, {100, 0, 0, 0}), scrap(3), packet(4, 0, 200, 0, 0x10, {44, 1, 0, 0})})},
        {"after each letter: at the next move", 2, true,
         cat({packet(2, 0, 0, 0, 0x10, {100, 0, 0, 0}), scrap(3), packet(4, 0, 200, 0, 0x10, {44, 1, 0, 0})})},
        {"after each letter, no letter ended", 2, false,
         cat({packet(2, 0, 0, 0, 0x10, {100, 0, 0, 0}), packet(3, 0, 200, 0, 0x10, {44, 1, 0, 0})})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        punch(c.scrap);
        plot_job().hooks.drv_job_init(&ctx);
        take();
        move(0, 0);
        draw(1, 0);
        if (c.letter_ends) ctx.draw.after_path(&ctx, nullptr);
        move(2, 0);
        draw(3, 0);
        EXPECT_EQ(bytes_of(take()), c.want);
        phase(DRV_PHASE_CLOSE);
    }
}

TEST_F(Punch, ArcPacketsAndShortArcsAsLines)
{
    punch(0, 125, 10);
    plot_job().hooks.drv_job_init(&ctx);
    take();
    plot_job().output.position = DPoint{50, 60};
    // A quarter of radius 10 about (50, 50): centre 5000, 5000, radius 1000.
    arc(50, 50, 10, 0, 90);
    EXPECT_EQ(bytes_of(take()),
              packet(2, 0, 0, 0, 0x13, {0x88, 0x13, 0x70, 0x17, 0x88, 0x13, 0x88, 0x13, 0xE8, 0x03, 1, 1}))
        << "start 0, 0: the last position of the record, no move came";
    // A chord of 0.5 mm with a tool of 1 mm: a line packet.
    r_->last_x = 6000, r_->last_y = 5000;
    arc(50, 50, 10, 0, 2.8648, true);
    const Bytes got = bytes_of(take());
    ASSERT_EQ(got.size(), 18u);
    EXPECT_EQ(got[11], 0x10);
}

TEST_F(Punch, AValueBeyondSixteenBitsStopsTheJob)
{
    punch();
    plot_job().hooks.drv_job_init(&ctx);
    take();
    move(0, 0);
    draw(700, 0);  // 70000 units
    EXPECT_EQ(take(), "");
    EXPECT_EQ(plot_job().output.plot_abort, 1);
    const std::vector<std::string> shown = messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("70000"), std::string::npos) << shown[0];
    EXPECT_NE(shown[0].find("32767"), std::string::npos);
    draw(800, 0);
    EXPECT_TRUE(messages().empty()) << "once per job";
    // Negative coordinates within the range are sent as they are.
    plot_job().output.plot_abort = 0;
    draw(-10, 0);
    const Bytes got = bytes_of(take());
    ASSERT_EQ(got.size(), 18u);
    EXPECT_EQ(got[12], 0x18);
    EXPECT_EQ(got[13], 0xFC);
}

TEST_F(Punch, Dialog194StoresTheChoicesInTheSettings)
{
    punch();
    xvt_headless_push_step([](WINDOW dlg) {
        xvt_headless_type_id(dlg, 4, "12,5");
        for (int id : {7, 12, 16, 19, 21}) xvt_headless_click_id(dlg, id);
        xvt_headless_click_id(dlg, 1);
    });
    EXPECT_EQ(phase(DRV_PHASE_JOB_START), 1);
    EXPECT_EQ(plot_job().settings.rint[0], 125);
    EXPECT_EQ(plot_job().settings.rint[2], 1);
    EXPECT_EQ(plot_job().settings.rint[3], 258);
    EXPECT_EQ(plot_job().settings.rint[4], 514);
    // A speed of 0 refuses OK; "Abbrechen" leaves the settings.
    xvt_headless_push_step([](WINDOW dlg) {
        xvt_headless_type_id(dlg, 4, "0");
        const int beeps = xvt_headless_beeps();
        xvt_headless_click_id(dlg, 1);
        EXPECT_EQ(xvt_headless_beeps(), beeps + 1);
        xvt_headless_click_id(dlg, 2);
    });
    EXPECT_EQ(phase(DRV_PHASE_JOB_START), 0);
    EXPECT_EQ(plot_job().settings.rint[0], 125);
}

}  // namespace
