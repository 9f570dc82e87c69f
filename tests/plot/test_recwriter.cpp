// The path record writer: the job record, path headers and point records
// byte for byte, paths flushed on the next move and after each object,
// closed curve runs as knots, a run cut by the segment border, the end
// record.
#include "plot/drivers/recwriter.h"
#include "plot/pathrec.h"
#include "writer_fixture.h"
#include "ui/doccontext.h"

#include <cstring>

namespace {

// Drives the language 26 driver through its hooks and compares the bytes it hands over with
// records built by the recwriter functions. RecordsByteForByte first pins those functions to
// literal bytes, and the later tests rely on them. A job begins with drv_job_init, whose job
// record is taken off before the paths are looked at; points from move, draw or send are then held
// back until a move, after_path or drv_job_end closes the path. A test that skips drv_job_end
// leaves plot_job().pathrec set, so it has to be ended separately.
const char* const LANG26 = "CMDLANGUAGE=26\nRESOLUTION=10\n";

// The float's four little-endian bytes.
std::string f32(float v)
{
    // Shifting the copied bits out from the low end gives the same order on hosts of either
    // endianness: 1.5 is 0x3FC00000 and becomes 00 00 C0 3F.
    uint32_t b = 0;
    std::memcpy(&b, &v, 4);
    return WriterTest::raw({int(b & 0xFF), int((b >> 8) & 0xFF), int((b >> 16) & 0xFF), int(b >> 24)});
}

class RecWriter : public WriterTest {
  protected:
    void TearDown() override
    {
        // drv_job_end leaves pathrec null, so this serves the tests that stop before it.
        if (plot_job().pathrec) plot_pathrec_end(&ctx);
        WriterTest::TearDown();
    }
    // The codes of the point records that follow a header in the stream.
    static std::vector<int> codes(const std::string& s)
    {
        std::vector<int> out;
        // A header takes 35 bytes and each point 13, its code and three floats. A stream shorter
        // than a header gives no codes, and an incomplete point at the end is skipped. The stream
        // must hold one path only, since a second header would be read as points.
        if (s.size() < 35) return out;
        for (size_t at = 35; at + 13 <= s.size(); at += 13) out.push_back(uint8_t(s[at]));
        return out;
    }
};

TEST_F(RecWriter, RecordsByteForByte)
{
    // The length 22 counts what follows the first four bytes: two letters and 20 zeros.
    EXPECT_EQ(hex(recwriter_job_record("AB")), hex(raw({0xFF, 0, 22, 0, 'A', 'B'}) + std::string(20, '\0')));
    EXPECT_EQ(recwriter_job_record(std::string(130, 'x').c_str()).size(), 128u) << "a long name is cut to fit 128";
    EXPECT_EQ(hex(recwriter_header(2)), hex(raw({0, 0x20, 0, 2, 0, 0, 0, 0, 0, 0, 0xC0}) + std::string(24, ' ')));
    // Only the low byte of the code is kept, so 0x105 goes out as 5.
    EXPECT_EQ(hex(recwriter_point(0x105, 1.5, -2)), hex(raw({5}) + f32(1.5f) + f32(-2.0f) + f32(2.0f)));
}

TEST_F(RecWriter, PathsGoOutWholeWhenTheyEnd)
{
    plotter(LANG26);
    DocRecord doc{};
    std::snprintf(doc.file.name, sizeof doc.file.name, "%s", "TAFEL.MOR");
    // The job record takes its name from this document, a local, so the pointer is cleared again
    // before the test returns.
    plot_job().params.plot_doc = &doc;
    ASSERT_EQ(plot_job().hooks.drv_job_init(&ctx), 1);
    EXPECT_EQ(hex(take()), hex(recwriter_job_record("TAFEL.MOR")));
    move(1, 2);
    draw(3, 4);
    EXPECT_EQ(take(), "") << "nothing before the path ends";
    move(5, 5);
    // RESOLUTION=10 turns (1, 2) into (10, 20). The move to (5, 5) has already begun the next
    // path, the one-point path that after_path drops below.
    EXPECT_EQ(hex(take()), hex(recwriter_header(2) + recwriter_point(1, 10, 20) + recwriter_point(2, 30, 40)));
    ctx.draw.after_path(&ctx, nullptr);
    EXPECT_EQ(take(), "") << "a path of one point is dropped";
    move(1, 1);
    draw(2, 1);
    plot_job().hooks.drv_job_end(&ctx);
    EXPECT_EQ(hex(take()), hex(recwriter_header(2) + recwriter_point(1, 10, 10) + recwriter_point(2, 20, 10) +
                               raw({0xFE}) + std::string(12, '\0')))
        << "the end record follows; the corner move itself is not sent";
    EXPECT_EQ(plot_job().pathrec, nullptr);
    plot_job().params.plot_doc = nullptr;
}

TEST_F(RecWriter, ClosedRunsAreSentAsTheirKnots)
{
    plotter(LANG26);
    ASSERT_EQ(plot_job().hooks.drv_job_init(&ctx), 1);
    take();
    send({path({{PT_MOVE, 10, 10},
                {PT_SPLINE_CLOSED, 20, 10},
                {PT_SPLINE_CLOSED, 20, 20},
                {PT_SPLINE_CLOSED, 10, 20},
                {PT_SPLINE_CLOSED, 10, 10}})});
    ctx.draw.after_path(&ctx, nullptr);
    const std::vector<int> c = codes(take());
    ASSERT_FALSE(c.empty());
    EXPECT_EQ(c.front(), PT_MOVE);
    ASSERT_EQ(c.size(), 5u) << "the move and the four knots";
    for (size_t i = 1; i < c.size(); ++i) EXPECT_EQ(c[i], PT_SPLINE_CLOSED) << "the last one the path point's " << i;
}

TEST_F(RecWriter, ARunLeavingTheSegmentIsSentOpen)
{
    // The segment is 100 by 100, so the run starts inside it at x 80 and 95 and leaves it on the
    // way to 130.
    plotter(LANG26, 100, 100);
    ASSERT_EQ(plot_job().hooks.drv_job_init(&ctx), 1);
    take();
    send({path({{PT_MOVE, 80, 50},
                {PT_SPLINE_CLOSED, 95, 50},
                {PT_SPLINE_CLOSED, 130, 60},
                {PT_SPLINE_CLOSED, 140, 90},
                {PT_SPLINE_CLOSED, 150, 95}})});
    ctx.draw.after_path(&ctx, nullptr);
    const std::vector<int> c = codes(take());
    ASSERT_FALSE(c.empty());
    for (int code : c) EXPECT_NE(code, PT_SPLINE_CLOSED) << "codes 4 go out as 5 once the run was cut";
}

// A path header counts its points in 16 bits: a path of more points
// stops the job instead of going out with a cut-off count, and the message
// names the limit; one of 65535 points still goes out whole.
TEST_F(RecWriter, APathOfMorePointsThanTheHeaderCountsStopsTheJob)
{
    for (const int32_t points : {65535, 65536}) {
        SCOPED_TRACE(points);
        plotter(LANG26);
        ASSERT_EQ(plot_job().hooks.drv_job_init(&ctx), 1);
        take();
        messages();
        plot_job().output.plot_abort = 0;
        move(0, 0);
        // Together with the move this makes exactly the wanted number of points. x alternates
        // between 0 and 1, so neighbouring points never coincide.
        for (int32_t i = 1; i < points; ++i) draw(double(i % 2), double(i) * 0.001);
        move(5, 5);
        const std::string got = take();
        const std::vector<std::string> shown = messages();
        if (points <= RECWRITER_POINTS_MAX) {
            ASSERT_EQ(got.size(), 35u + 13u * size_t(points));
            EXPECT_EQ(hex(got.substr(0, 35)), hex(recwriter_header(points)));
            // The count sits at offset 3, low byte first. 65535 fills both bytes, while 65536
            // would read as 0.
            EXPECT_EQ(hex(got.substr(3, 2)), hex(raw({0xFF, 0xFF})));
            EXPECT_EQ(plot_job().output.plot_abort, 0);
            EXPECT_TRUE(shown.empty());
        } else {
            EXPECT_TRUE(got.empty()) << "no header with a cut-off count: " << hex(got.substr(0, 35));
            EXPECT_EQ(plot_job().output.plot_abort, 1);
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_NE(shown[0].find("65535"), std::string::npos) << "the limit is named: " << shown[0];
        }
        // No drv_job_end runs here, so the path writer is ended by hand and the abort flag cleared
        // before the next round.
        plot_pathrec_end(&ctx);
        plot_job().output.plot_abort = 0;
    }
}

}  // namespace
