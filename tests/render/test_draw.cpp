// The render stage: event order, point formats and their mapping, the
// fast path, interpolation, the measuring passes, statistics and the
// point capture.
#include "render_fixture.h"

#include "geometry/arcfit.h"
#include "geometry/spline.h"
#include "platform/os/bytes.h"
#include "plot/extent.h"
#include "plot/plot.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

using namespace render_test;

namespace {

// Shared sinks of the logging callbacks: g_log takes the words of events and points in one
// sequence, so their relative order can be compared as a single string, and g_points takes the
// coordinates. The callbacks are plain functions with no user pointer, hence the globals; SetUp
// empties them, and tests that loop over cases must clear them again themselves.
std::vector<std::string> g_log;
std::vector<PathPoint> g_points;

// Logs "M" whatever the code is, while log_draw logs the number it receives. A log thus shows both
// which callback was chosen and which code the renderer handed on. The point is copied, so the log
// does not depend on how long the renderer keeps it.
void log_move(DocContext*, const PathPoint* p)
{
    g_log.push_back("M");
    g_points.push_back(*p);
}

void log_draw(DocContext*, const PathPoint* p)
{
    g_log.push_back(std::to_string(p->code));
    g_points.push_back(*p);
}

// Turns the low byte of the event code into a word, values 1 to 6 giving B, E, PB, PE, QB and QE.
// Larger values are dropped without failing the test. The tag is checked before that, so it is
// verified for dropped events too.
int log_event(uint32_t code, void* data, intptr_t)
{
    static const char* names[] = {"", "B", "E", "PB", "PE", "QB", "QE"};
    const uint32_t n = code & 0xFF;
    EXPECT_EQ(static_cast<const MsgHeader*>(data)->tag, MSGREC_OBJECT);
    if (n < 7) g_log.push_back(names[n]);
    return 0;
}

std::string joined()
{
    std::string s;
    for (const std::string& w : g_log) s += (s.empty() ? "" : " ") + w;
    return s;
}

// Gives the tests a zeroed object, logging callbacks and an event subscription. A test describes a
// job, usually through job20, passes it to run and then compares g_log, g_points, the object or
// the job with what it expects.
class DrawTest : public RenderTest {
  protected:
    DocObject* obj = nullptr;
    BusSubscriber* events = nullptr;

    void SetUp() override
    {
        RenderTest::SetUp();
        g_log.clear();
        g_points.clear();
        // Zeroed memory means no mirroring, no rotation, no partner, an empty frame and id 0, so a
        // test sets only the fields it is about. It comes from calloc and so must go back through
        // free in TearDown.
        obj = static_cast<DocObject*>(std::calloc(1, sizeof(DocObject)));
        obj->width_factor = 1.0;
        doc.output_kind = 0;
        doc.draw.move_to = log_move;
        doc.draw.draw_to = log_draw;
        events = bus_subscribe(log_event, MSG_CLASS_RENDER, 10, 0);
    }
    void TearDown() override
    {
        bus_unsubscribe(events);
        std::free(obj);
        // The plot job is reached through a function and outlives the fixture, so an abort set by
        // one test would otherwise stop the points of the tests after it.
        plot_job().output.plot_abort = 0;
        RenderTest::TearDown();
    }

    // A job over PathPoint records in memory (20-byte format).
    OutlineJob job20(std::vector<PathPoint>& pts, uint32_t extra = 0)
    {
        OutlineJob job{};
        job.fd = -1;
        job.flags = OJF_POINT20 | OJF_IN_MEMORY | extra;
        job.points = pts.data();
        job.count = int32_t(pts.size());
        job.capacity = job.count;
        return job;
    }

    // Runs the three stages in their required order. The end stage is called even when the points
    // stage fails, so what begin set up is still released; the result returned is that of the
    // points stage alone.
    int run(OutlineJob& job)
    {
        draw_outline_begin(&job, &doc, obj);
        const int rc = draw_outline_points(&job);
        draw_outline_end(&job);
        return rc;
    }
};

// ------------------------------------------------------------ event order

TEST_F(DrawTest, EventsAndCallbacksComeInTheirOrder)
{
    // In the expected logs B and E enclose the whole object, QB and QE the run of points, and PB
    // and PE a path. A move closes the path before it and opens the next one.
    struct Case {
        const char* what;
        int32_t mode;
        std::vector<int32_t> codes;
        const char* log;
    } cases[] = {
        {"a path", DRAW_OUTLINE, {1, 2, 2}, "B QB PB M 2 2 PE QE E"},
        {"first point not a move", DRAW_OUTLINE, {2, 2, 1, 2}, "B QB 2 2 PE PB M 2 PE QE E"},
        {"moves in the middle", DRAW_FILLED, {1, 2, 1, 2, 1}, "B QB PB M 2 PE PB M 2 PE PB M PE QE E"},
        {"close and flag bits", DRAW_OUTLINE, {0x81, 6, 0x82}, "B QB PB M 2 2 PE QE E"},
        {"group measuring", DRAW_MEASURE_GROUP, {1, 2, 2}, ""},
        {"path measuring", DRAW_MEASURE_PATH, {1, 2, 2}, ""},
        {"extent measuring", DRAW_MEASURE_EXTENT, {1, 2, 2}, ""},
    };
    for (const Case& c : cases) {
        g_log.clear();
        doc.draw_mode = c.mode;
        std::vector<PathPoint> pts;
        // The x value is the point's index and y is constant, since only the codes matter here.
        // Codes 0x81 and 0x82 come out as a move and a 2, so the high bit must not reach the
        // choice of callback, and 6 is drawn as 2.
        for (size_t i = 0; i < c.codes.size(); ++i) pts.push_back({c.codes[i], double(i), 1.0});
        OutlineJob job = job20(pts);
        EXPECT_EQ(run(job), 0) << c.what;
        EXPECT_EQ(joined(), c.log) << c.what;
    }
}

// Two ways of having nothing to draw: a count of zero, and a glyph job with a count of 5 but no
// points behind it. Both must give -1, and since run still calls begin and end, the empty log also
// shows that those two send no opening or closing events.
TEST_F(DrawTest, NothingToGenerateIsRefusedBeforeAnyEvent)
{
    std::vector<PathPoint> none;
    OutlineJob empty = job20(none);
    EXPECT_EQ(run(empty), -1);
    OutlineJob glyph{};
    glyph.fd = -1;
    glyph.flags = OJF_GLYPH;
    glyph.count = 5;
    EXPECT_EQ(run(glyph), -1);
    EXPECT_TRUE(g_log.empty());
}

TEST_F(DrawTest, AnAbortedPlotStopsThePointsButNotTheClosingEvents)
{
    std::vector<PathPoint> pts{{1, 0, 0}, {2, 1, 1}};
    // The abort is set before the job starts, so not even the first move is delivered. The result
    // is still 0 and QE and E still come, which keeps the event pairs balanced for subscribers.
    plot_job().output.plot_abort = 1;
    OutlineJob job = job20(pts);
    EXPECT_EQ(run(job), 0);
    EXPECT_EQ(joined(), "B QB QE E");
}

// ------------------------------------------------------------ point formats

struct FormatCase {
    const char* what;
    uint32_t flags;
    double scale_x, scale_y, slant, offset_x, offset_y;
    // Row by row: x' = m0 x + m1 y and y' = m2 x + m3 y. With {0, -1, 1, 0}, the stored point
    // (3.5, 2) is scaled by 2 to (7, 4) and becomes (-4, 7). It takes effect only with OJF_MATRIX.
    double matrix[4];
    // Nonzero flags reflect the coordinate about its reference value, so x becomes ref - x after
    // scaling, slant and offset. In the last row x = 2 + 0.5 * 4 = 4, and mirrored about 10 it is
    // 6.
    int16_t mirror_x, mirror_y;
    double mirror_x_ref, mirror_y_ref;
    double x, y, z;  // the point's stored values: x, y (6-byte: integers)
    double want_x, want_y;
};

// The stored bytes of one point of the case's format.
std::vector<uint8_t> stored(const FormatCase& c, int32_t code)
{
    std::vector<uint8_t> b;
    if (c.flags & OJF_POINT20) {
        b.resize(20);
        put_le32(b.data(), uint32_t(code));
        put_le_f64(b.data() + 4, c.x);
        put_le_f64(b.data() + 12, c.y);
    } else if (c.flags & OJF_POINT10) {
        b.resize(10);
        put_le16(b.data(), uint16_t(code));
        put_le_f32(b.data() + 2, float(c.x));
        put_le_f32(b.data() + 6, float(c.y));
    } else {
        b.resize(6);
        put_le16(b.data(), uint16_t(code));
        // The value goes through int16_t first so that a negative coordinate keeps its two's
        // complement bits: -4 is stored as 0xFFFC. Converting a negative double straight to an
        // unsigned type would be undefined.
        put_le16(b.data() + 2, uint16_t(int16_t(c.x)));
        put_le16(b.data() + 4, uint16_t(int16_t(c.y)));
    }
    return b;
}

const FormatCase kFormats[] = {
    // 6-byte: x = 10 * 0.5, y = -4 * 0.25; x += 0.1 y; offsets
    {"6-byte", 0, 0.5, 0.25, 0.1, 1, 2, {1, 0, 0, 1}, 0, 0, 0, 0, 10, -4, 0, 5.9, 1.0},
    {"10-byte", OJF_POINT10, 2, 2, 0, 0, 0, {1, 0, 0, 1}, 0, 0, 0, 0, 3.5, 2, 0, 7, 4},
    {"10-byte with matrix", OJF_POINT10 | OJF_MATRIX, 2, 2, 0, 0, 0, {0, -1, 1, 0}, 0, 0, 0, 0, 3.5, 2, 0, -4, 7},
    {"20-byte as stored", OJF_POINT20, 10, 10, 0, 1, 1, {1, 0, 0, 1}, 0, 0, 0, 0, 3, 4, 0, 4, 5},
    {"6-byte mirrored", 0, 1, 1, 0, 0, 0, {1, 0, 0, 1}, 1, 1, 20, 8, 3, 2, 0, 17, 6},
    {"20-byte slanted and mirrored in x", OJF_POINT20, 1, 1, 0.5, 0, 0, {1, 0, 0, 1}, 1, 0, 10, 0, 2, 4, 0, 6, 4},
};

// Copies the mapping of a row into the job and the mirror flags into the object. The object is
// shared by all rows of a test, so both flags are written even when zero; otherwise a mirrored row
// would leak into the next.
void apply(OutlineJob& job, DocObject* obj, const FormatCase& c)
{
    job.scale_x = c.scale_x;
    job.scale_y = c.scale_y;
    job.slant = c.slant;
    job.offset_x = c.offset_x;
    job.offset_y = c.offset_y;
    for (int i = 0; i < 4; ++i) job.matrix[i] = c.matrix[i];
    job.mirror_x_ref = c.mirror_x_ref;
    job.mirror_y_ref = c.mirror_y_ref;
    obj->mirror_x = c.mirror_x;
    obj->mirror_y = c.mirror_y;
}

TEST_F(DrawTest, EachPointFormatInMemoryIsDecodedScaledAndPlaced)
{
    for (const FormatCase& c : kFormats) {
        g_points.clear();
        OutlineJob job{};
        job.fd = -1;
        job.flags = c.flags | OJF_IN_MEMORY;
        job.count = 1;
        apply(job, obj, c);
        // The same point in all three memory layouts; the flags pick which one the job sees. They
        // live in the loop body because the job only points at them and reads them during run.
        DrawPoint6 p6{1, int16_t(c.x), int16_t(c.y)};
        GlyphPoint p10{1, float(c.x), float(c.y)};
        PathPoint p20{1, c.x, c.y};
        job.points = (c.flags & OJF_POINT20)   ? static_cast<void*>(&p20)
                     : (c.flags & OJF_POINT10) ? static_cast<void*>(&p10)
                                               : static_cast<void*>(&p6);
        ASSERT_EQ(run(job), 0) << c.what;
        ASSERT_EQ(g_points.size(), 1u) << c.what;
        EXPECT_NEAR(g_points[0].x, c.want_x, 1e-6) << c.what;
        EXPECT_NEAR(g_points[0].y, c.want_y, 1e-6) << c.what;
    }
}

// The same record is read under three flag sets with scales of 10 and 100. With the container bit
// (3, 4) becomes (30, 400), whether or not the 20-byte bit is also set; with the 20-byte bit alone
// the scale is ignored and the point stays (3, 4).
TEST_F(DrawTest, ContainerPointsAreScaledUnlike20BytePoints)
{
    PathPoint p{1, 3, 4};
    // The symbol and point-data painters name container sources with both
    // bits (0x10002): the container's scaling holds.
    for (uint32_t f :
         {uint32_t(OJF_CONTAINER), uint32_t(OJF_CONTAINER | OJF_POINT20), uint32_t(OJF_POINT20 | OJF_IN_MEMORY)}) {
        g_points.clear();
        OutlineJob job{};
        job.fd = -1;
        job.flags = f;
        job.count = 1;
        job.points = &p;
        job.scale_x = 10;
        job.scale_y = 100;
        ASSERT_EQ(run(job), 0);
        ASSERT_EQ(g_points.size(), 1u);
        const bool scaled = (f & OJF_CONTAINER) != 0;
        EXPECT_EQ(g_points[0].x, scaled ? 30 : 3);
        EXPECT_EQ(g_points[0].y, scaled ? 400 : 4);
    }
}

TEST_F(DrawTest, StoredPointsAreReadInChunksFromAFile)
{
    for (const FormatCase& c : kFormats) {
        g_points.clear();
        FILE* f = std::tmpfile();
        ASSERT_NE(f, nullptr);
        // Five points: a move and four lines of the same value.
        for (int i = 0; i < 5; ++i) {
            const std::vector<uint8_t> b = stored(c, i == 0 ? 1 : 2);
            ASSERT_EQ(std::fwrite(b.data(), 1, b.size(), f), b.size());
        }
        // The job reads through the file descriptor, which knows nothing of the stream's buffer.
        // Without the flush the records could still be in memory and the job would find an empty
        // or shortened file.
        std::fflush(f);
        std::rewind(f);
        lseek(fileno(f), 0, SEEK_SET);
        // Two ways to buffer the file: with 0 the caller lends a small buffer and states its
        // capacity, with OJF_READ_BUFFER the job obtains one itself and must have cleared the
        // pointer by the end.
        for (uint32_t mode : {0u, uint32_t(OJF_READ_BUFFER)}) {
            g_points.clear();
            // The previous mode has moved the descriptor's position past the records, so it is set
            // back before each run.
            lseek(fileno(f), 0, SEEK_SET);
            OutlineJob job{};
            job.fd = fileno(f);
            job.flags = (c.flags & ~uint32_t(OJF_IN_MEMORY)) | mode;
            job.count = 5;
            apply(job, obj, c);
            DrawPoint6 b6[2];
            GlyphPoint b10[2];
            PathPoint b20[2];
            // The capacity counts points, not bytes, and must match the two-element arrays above.
            // Five points through a buffer of two force refills, including a last one that is only
            // partly filled.
            if (!mode) {
                job.capacity = 2;  // chunks of 2, 2 and 1
                job.points = (c.flags & OJF_POINT20)   ? static_cast<void*>(b20)
                             : (c.flags & OJF_POINT10) ? static_cast<void*>(b10)
                                                       : static_cast<void*>(b6);
            }
            ASSERT_EQ(run(job), 0) << c.what;
            ASSERT_EQ(g_points.size(), 5u) << c.what << " mode " << mode;
            EXPECT_EQ(g_points[0].code, PT_MOVE);
            for (const PathPoint& p : g_points) {
                EXPECT_NEAR(p.x, c.want_x, 1e-6) << c.what;
                EXPECT_NEAR(p.y, c.want_y, 1e-6) << c.what;
            }
            EXPECT_EQ(job.points, mode ? nullptr : job.points) << "a read buffer is freed at the end";
        }
        std::fclose(f);
    }
}

// The file holds three whole 20-byte records and three stray bytes, 63 bytes in all, against a
// claimed count of 1000. Reading must stop at the last whole record, drop the fragment and still
// report 0, so a short file is not an error to the caller.
TEST_F(DrawTest, AShortFileEndsThePointsWithoutHarm)
{
    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    // Row 3 is the 20-byte format. Only its stored values are used; apply is not called, so the
    // offsets of the row play no part.
    const FormatCase& c = kFormats[3];
    for (int i = 0; i < 3; ++i) {
        const std::vector<uint8_t> b = stored(c, i == 0 ? 1 : 2);
        std::fwrite(b.data(), 1, b.size(), f);
    }
    std::fwrite("\x01\x02\x03", 1, 3, f);  // a broken fourth record
    std::fflush(f);
    lseek(fileno(f), 0, SEEK_SET);
    OutlineJob job{};
    job.fd = fileno(f);
    job.flags = OJF_POINT20 | OJF_READ_BUFFER;
    job.count = 1000;  // the file claims far more than it has
    ASSERT_EQ(run(job), 0);
    EXPECT_EQ(g_points.size(), 3u);
    std::fclose(f);
}

// ----------------------------------------------------------- the transform

TEST_F(DrawTest, TheFastPathGivesWhatTheGeneralTransformGives)
{
    Xform outer{};
    xform_init(&outer);
    outer.ox = 1.25;
    outer.oy = -3;
    doc.xform.ox = 5;
    doc.xform.oy = 7;
    doc.xform.outer = &outer;
    obj->x = 2;
    obj->y = 3;
    struct Case {
        const char* what;
        double rotation;
        int32_t flags;  // of the document's transform
    } cases[] = {
        {"translations only", 0, 0},
        {"a turned object", 30, 0},
        {"a pre-scale on the chain", 0, XF_PRESCALE},
    };
    // These scales are set for all cases but count only where XF_PRESCALE is on. The first case
    // therefore also shows that they are left out without the flag: its second point is (18.25,
    // 11), translation only.
    doc.xform.sx = 2;
    doc.xform.sy = 0.5;
    std::vector<PathPoint> pts{{1, 1.5, -2.5}, {2, 10, 4}, {2, -7, 0.125}};
    for (const Case& c : cases) {
        g_points.clear();
        obj->rotation = c.rotation;
        doc.xform.flags = XF_INIT | c.flags;
        OutlineJob job = job20(pts);
        ASSERT_EQ(run(job), 0) << c.what;
        ASSERT_EQ(g_points.size(), pts.size());
        for (size_t i = 0; i < pts.size(); ++i) {
            double x = pts[i].x, y = pts[i].y;
            // The expected value is computed after the run from the document's own transform, so
            // the comparison also relies on the run having put that transform back.
            xform_apply_point(&doc, obj, &x, &y, 0);
            EXPECT_NEAR(g_points[i].x, x, 1e-9) << c.what << " " << i;
            EXPECT_NEAR(g_points[i].y, y, 1e-9) << c.what << " " << i;
        }
        if (c.rotation == 0 && c.flags == 0) {
            EXPECT_NEAR(g_points[1].x, 10 + 2 + 5 + 1.25, 1e-12);
            EXPECT_NEAR(g_points[1].y, 4 + 3 + 7 - 3, 1e-12);
        }
    }
    EXPECT_EQ(doc.xform.ox, 5) << "the document's transform is back";
    EXPECT_EQ(doc.xform.outer, &outer);
}

// The object is marked as fitted and the job carries OJF_NO_XFORM. The document's offsets of 50
// and 60 must then not be added, and they must still be in place afterwards.
TEST_F(DrawTest, AFittedObjectIgnoresTheChainAlsoOnTheFastPath)
{
    doc.xform.ox = 50;
    doc.xform.oy = 60;
    obj->flags = OBJF_FITTED;
    std::vector<PathPoint> pts{{1, 1, 2}};
    OutlineJob job = job20(pts, OJF_NO_XFORM);
    ASSERT_EQ(run(job), 0);
    ASSERT_EQ(g_points.size(), 1u);
    EXPECT_EQ(g_points[0].x, 1);
    EXPECT_EQ(g_points[0].y, 2);
    EXPECT_EQ(doc.xform.ox, 50);
}

// ------------------------------------------------------------ interpolation

TEST_F(DrawTest, InterpolationSplitsOnlyStraightSegmentsAwayFromCurves)
{
    // A split line yields eight points in between plus its end. The last case gives 12: the move,
    // the code 4 point and the line after it pass unsplit, and only the line from 10 to 20 becomes
    // nine points.
    struct Case {
        const char* what;
        std::vector<PathPoint> pts;
        size_t generated;
    } cases[] = {
        {"a line after a move is split in nine", {{1, 0, 0}, {2, 10, 0}}, 10},
        {"a move is not split", {{1, 0, 0}, {2, 10, 0}, {1, 20, 0}}, 11},
        {"not next to spline points", {{1, 0, 0}, {5, 5, 5}, {2, 10, 0}}, 3},
        {"a closed-run point neither", {{1, 0, 0}, {4, 5, 5}, {2, 10, 0}, {2, 20, 0}}, 12},
    };
    for (const Case& c : cases) {
        g_points.clear();
        std::vector<PathPoint> pts = c.pts;
        OutlineJob job = job20(pts, OJF_INTERPOLATE);
        ASSERT_EQ(run(job), 0);
        EXPECT_EQ(g_points.size(), c.generated) << c.what;
    }
    // The eight points lie at t = 0.05 + k 0.9 / 7, then the end itself.
    for (const auto& [to_x, to_y] : {std::pair{10.0, 4.0}, std::pair{0.0005, 10.0}}) {
        g_points.clear();
        std::vector<PathPoint> pts{{1, 0, 0}, {2, to_x, to_y}};
        OutlineJob job = job20(pts, OJF_INTERPOLATE);
        ASSERT_EQ(run(job), 0);
        ASSERT_EQ(g_points.size(), 10u);
        for (int k = 0; k < 8; ++k) {
            const double t = 0.05 + k * 0.9 / 7;
            // The points in between carry the spline code and only the real end keeps the line
            // code, so a receiver can tell them apart.
            EXPECT_EQ(g_points[size_t(k) + 1].code, PT_SPLINE);
            EXPECT_NEAR(g_points[size_t(k) + 1].x, to_x * t, 1e-12);
            EXPECT_NEAR(g_points[size_t(k) + 1].y, to_y * t, 1e-12);
        }
        EXPECT_EQ(g_points[9].code, PT_LINE);
        EXPECT_EQ(g_points[9].x, to_x);
    }
}

// The job carries no interpolation flag here; the sphere bit in the document's transform alone
// must bring the ten points of a split line.
TEST_F(DrawTest, ASphereAroundTheObjectTurnsInterpolationOn)
{
    doc.xform.flags = XF_INIT | XF_SPHERE;
    std::vector<PathPoint> pts{{1, 0, 0}, {2, 10, 0}};
    OutlineJob job = job20(pts);
    ASSERT_EQ(run(job), 0);
    EXPECT_EQ(g_points.size(), 10u);
}

// ---------------------------------------------------------- measuring

TEST_F(DrawTest, GroupMeasuringSetsTheFrameFromThePoints)
{
    doc.draw_mode = DRAW_MEASURE_GROUP;
    // All coordinates are negative on purpose. The frame starts out as zeros, so merging the
    // points into it would leave top and right at 0; the expected -3 and -5 show that the box is
    // built from the points alone. Top is the largest y.
    std::vector<PathPoint> pts{{1, -10, -20}, {2, -5, -3}, {2, -7, -12}};
    OutlineJob job = job20(pts);
    ASSERT_EQ(run(job), 0);
    EXPECT_EQ(obj->frame.top, -3);
    EXPECT_EQ(obj->frame.left, -10);
    EXPECT_EQ(obj->frame.bottom, -20);
    EXPECT_EQ(obj->frame.right, -5);
    EXPECT_TRUE(g_points.empty());
}

TEST_F(DrawTest, PathMeasuringWidensThePartnersFrame)
{
    DocObject partner{};
    // Unlike group measuring, this mode keeps the frame that is there and extends it. The points
    // lie outside it on all four sides, so each edge has to move.
    partner.frame = DRect{1, 0, 0, 1};
    obj->partner = &partner;
    doc.draw_mode = DRAW_MEASURE_PATH;
    std::vector<PathPoint> pts{{1, -4, 9}, {2, 3, -2}};
    OutlineJob job = job20(pts);
    ASSERT_EQ(run(job), 0);
    EXPECT_EQ(partner.frame.top, 9);
    EXPECT_EQ(partner.frame.left, -4);
    EXPECT_EQ(partner.frame.bottom, -2);
    EXPECT_EQ(partner.frame.right, 3);
}

TEST_F(DrawTest, ExtentMeasuringHandsTheBoxToThePlottedExtentTable)
{
    // A table as the job start makes it, empty: the measuring pass fills it.
    plot_job().params.extent_table = new PlotExtentTable{};
    doc.draw_mode = DRAW_MEASURE_EXTENT;
    std::vector<PathPoint> pts{{1, 0, 0}, {2, 4, 4}};
    OutlineJob job = job20(pts);
    ASSERT_EQ(run(job), 0);
    // The object's id is 0 from the zeroed memory, and the key must match the one the measuring
    // pass stores under. A negative index means no entry, so it is checked before it is used as a
    // subscript.
    const int i = plot_extent_find(ExtentKey{obj->id, 0});
    ASSERT_GE(i, 0);
    const ExtentRecord& r = plot_job().params.extent_table->entries[size_t(i)].records.at(0);
    EXPECT_GT(r.box[3] - r.box[1], 3.9f) << "the box spans the points";
    plot_extent_end();
    EXPECT_TRUE(g_points.empty());
}

// ------------------------------------------------------------- statistics

TEST_F(DrawTest, StatisticsReplaceOrAddUp)
{
    // The two lines have lengths 5, from (0, 0) to (3, 4), and 4, down to (3, 0), which makes 9.
    // The jump to (10, 10) is a move: it counts as a point, but not as a segment or as length.
    std::vector<PathPoint> pts{{1, 0, 0}, {2, 3, 4}, {2, 3, 0}, {1, 10, 10}};
    OutlineJob job = job20(pts);
    ASSERT_EQ(run(job), 0);
    EXPECT_EQ(obj->stat_points, 4);
    EXPECT_EQ(obj->stat_segments, 2);
    EXPECT_NEAR(obj->stat_length, 9.0, 1e-12) << "moves add no length";
    // With OJF_ADD_STATS the object's totals grow from 4 to 8 points and from 2 to 4 segments. The
    // plain job after it replaces them, so old totals must not survive into it.
    OutlineJob more = job20(pts, OJF_ADD_STATS);
    ASSERT_EQ(run(more), 0);
    EXPECT_EQ(obj->stat_points, 8);
    EXPECT_EQ(obj->stat_segments, 4);
    OutlineJob again = job20(pts);
    ASSERT_EQ(run(again), 0);
    EXPECT_EQ(obj->stat_points, 4);
}

TEST_F(DrawTest, TheCopyHoldsTheMappedPointsBeforeMirroring)
{
    obj->mirror_x = 1;
    std::vector<PathPoint> pts{{1, 1, 2}, {6, 3, 4}, {2, 5, 6}};
    OutlineJob job = job20(pts, OJF_COPY);
    job.copy_capacity = 2;  // the third point has no room
    job.mirror_x_ref = 100;
    // The stages are called one by one instead of through run, because the copy exists only
    // between begin and end: begin allocates it, and end releases it and clears the pointer.
    draw_outline_begin(&job, &doc, obj);
    ASSERT_NE(job.copy, nullptr);
    ASSERT_EQ(draw_outline_points(&job), 0);
    EXPECT_EQ(job.copy[0].x, 1);
    EXPECT_EQ(job.copy[1].code, PT_LINE) << "kind 6 goes on as 2";
    EXPECT_EQ(job.copy[1].x, 3);
    // The sink sees the mirrored point, 100 - 3 = 97, while the copy still holds 3. The third
    // point finds the copy full and is left out of it without making the points stage fail.
    EXPECT_EQ(g_points[1].x, 97);
    draw_outline_end(&job);
    EXPECT_EQ(job.copy, nullptr);
}

TEST_F(DrawTest, PushedPointsGrowTheArray)
{
    // An all-zero array is a valid empty start: the first push allocates and later ones enlarge
    // the block. The storage belongs to the caller, who releases it with free.
    PointArray a{};
    for (int i = 0; i < 100; ++i) ASSERT_EQ(draw_push_point(&a, PT_LINE, i, -i), 0);
    EXPECT_EQ(a.count, 100);
    EXPECT_GE(a.capacity, 100);
    EXPECT_EQ(a.points[99].x, 99);
    EXPECT_EQ(a.points[99].y, -99);
    std::free(a.points);
    EXPECT_EQ(draw_push_point(nullptr, 1, 0, 0), -10);
    // The count of 5 exceeds the capacity of 2, and there is no storage at all. Such an array is
    // rejected with the same -10 as a null pointer, before anything is written.
    PointArray lying{nullptr, 5, 2};
    EXPECT_EQ(draw_push_point(&lying, 1, 0, 0), -10) << "a count beyond the room is refused";
}

// ------------------------------------------------------ the plot job's sink

// The plotter collector's paths: each path's points and box.
struct CapturedPath {
    std::vector<PathPoint> points;
    DRect box;
};

// Walks the layers and their pools, one pool being one path, and copies points and box by value.
// The copies stay valid after out_plot_clear. Without a container the layer count is taken as 0
// and the result is empty.
std::vector<CapturedPath> captured_paths()
{
    std::vector<CapturedPath> out;
    OutlineContainer* c = out_plot_paths();
    const int layers = c ? cnta_query(c, CNTAQ_LAYERS, nullptr) : 0;
    for (int l = 0; l < layers; ++l) {
        PathLayer* layer = nullptr;
        cnta_get_layer(c, l, &layer);
        for (int k = 0; k < layr_query(layer, LAYRQ_POOLS, nullptr); ++k) {
            PointPool* pool = nullptr;
            layr_get_pool(layer, k, &pool);
            const int n = pool_query(pool, POOLQ_COUNT, nullptr);
            out.push_back({std::vector<PathPoint>(pool_points(pool), pool_points(pool) + n), pool->bbox});
        }
    }
    return out;
}

// A sink that is not the capture itself: every point goes in one by one.
void one_by_one(DocContext* d, const PathPoint* p)
{
    out_plot_add_point(d, p);
}

// Compares representations, not values. An ordinary comparison would accept 0.0 for -0.0 and would
// reject a NaN against the same NaN; here the sign of a zero must match and identical NaNs count
// as equal.
bool same_bits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST_F(DrawTest, APlotJobsCaptureHoldsThePathsItWouldTakeOneByOne)
{
    struct Case {
        const char* what;
        std::vector<int> moves;  // the indices of the moves
        int count;
        bool mirrored;
        bool stale_open_path;  // a path is open whose box is to be measured again
        bool odd = false;  // x at most 0 and y at least 0 (zeros on two edges), paths ending in a point not a number
    } cases[] = {
        {"one path across several abort strides", {0}, 300, false, false},
        {"moves just before, at and after a stride's end", {0, 63, 64, 65, 130, 191}, 200, false, false},
        {"lines before the first move", {10, 80}, 150, false, false},
        {"mirrored in both axes", {0, 100}, 260, true, false},
        {"after an open path that takes no lines in place", {40}, 140, false, true},
        {"zeros on two edges, paths that end in a point not a number", {0, 70}, 150, false, false, true},
    };
    for (const Case& c : cases) {
        // Steps of a pseudo-random walk, with zeros of both signs on the
        // box's edges and codes 6 (a line that closes) among the lines.
        std::vector<PathPoint> pts;
        // Restarted for each case, so a case gives the same points no matter which others run. The
        // arithmetic is unsigned and wraps by definition.
        uint32_t seed = 12345;
        for (int i = 0; i < c.count; ++i) {
            seed = seed * 1103515245u + 12345u;
            // The shift leaves 24 bits, so the remainder is 0 to 1999 and never negative. Divided
            // by 16 and shifted by 60, v runs from -60 to 64.9375 in steps of 1/16, which a double
            // holds exactly.
            const double v = double(int32_t(seed >> 8) % 2000) / 16.0 - 60.0;
            const bool move = std::find(c.moves.begin(), c.moves.end(), i) != c.moves.end();
            const int32_t code = move ? PT_MOVE : (i % 7 == 3 ? PT_CLOSE : PT_LINE);
            // Odd indices give a negative zero and even ones a positive zero. The two compare
            // equal, so which of them ends up in a box depends on the order of the comparisons,
            // and both capture routes must agree on it.
            const double zero = i % 2 ? -0.0 : 0.0;
            const double x = i % 5 == 0 ? zero : v, y = i % 3 == 0 ? zero : v / 3 - i * 0.25;
            // Forces x to at most 0 and y to at least 0, so zeros become the largest x and
            // smallest y, while existing zeros keep their sign. The NaNs sit at index 69, just
            // before the move at 70, and at the last point, so both paths end in one.
            if (c.odd)
                pts.push_back(PathPoint{code, i == 69 ? NAN : x == 0 ? x : -std::fabs(x),
                                        i == c.count - 1 ? NAN : y == 0 ? y : std::fabs(y)});
            else
                pts.push_back(PathPoint{code, x, y});
        }
        obj->mirror_x = obj->mirror_y = c.mirrored ? 1 : 0;
        struct Result {
            std::vector<CapturedPath> paths;
            int32_t points, paths_counted;
            double length;
        };
        // Runs the whole job into a fresh set of paths and returns what was collected. The move
        // callback is the same in both runs; only the sink for lines differs, so any difference in
        // the result comes from how lines are taken in.
        auto capture = [&](void (*sink)(DocContext*, const PathPoint*)) {
            doc.draw.move_to = out_plot_capture;
            doc.draw.draw_to = sink;
            EXPECT_EQ(out_plot_new_paths(), 0);
            // Opens a path by hand and marks its box as out of date. The lines before the first
            // move, at index 40, then arrive while this path is open.
            if (c.stale_open_path) {
                const PathPoint m{PT_MOVE, 1, 1};
                EXPECT_EQ(out_plot_add_point(&doc, &m), 0);
                out_plot_collector->pool->flags |= POOLF_BBOX_STALE;
            }
            OutlineJob job = job20(pts);
            job.mirror_x_ref = 40;
            job.mirror_y_ref = -8;
            EXPECT_EQ(run(job), 0);
            // The paths must be copied out before the collector is cleared on the next line. The
            // statistics come from the job, which run has filled by then.
            Result r{captured_paths(), job.stat_points, job.stat_paths, job.stat_length};
            out_plot_clear();
            return r;
        };
        const Result want = capture(one_by_one), got = capture(out_plot_capture);
        // A fatal check, because the loops below index both results by the reference's sizes.
        ASSERT_EQ(got.paths.size(), want.paths.size()) << c.what;
        for (size_t k = 0; k < want.paths.size(); ++k) {
            const CapturedPath &g = got.paths[k], &w = want.paths[k];
            ASSERT_EQ(g.points.size(), w.points.size()) << c.what << ", path " << k;
            for (size_t i = 0; i < w.points.size(); ++i) {
                EXPECT_EQ(g.points[i].code, w.points[i].code) << c.what << ", path " << k << ", point " << i;
                EXPECT_TRUE(same_bits(g.points[i].x, w.points[i].x) && same_bits(g.points[i].y, w.points[i].y))
                    << c.what << ", path " << k << ", point " << i;
            }
            EXPECT_TRUE(same_bits(g.box.top, w.box.top) && same_bits(g.box.left, w.box.left) &&
                        same_bits(g.box.bottom, w.box.bottom) && same_bits(g.box.right, w.box.right))
                << c.what << ", the box of path " << k;
        }
        EXPECT_EQ(got.points, want.points) << c.what;
        EXPECT_EQ(got.paths_counted, want.paths_counted) << c.what;
        EXPECT_TRUE(same_bits(got.length, want.length)) << c.what << ": " << got.length << " " << want.length;
        EXPECT_EQ(got.points, c.count) << c.what;
    }
    obj->mirror_x = obj->mirror_y = 0;
}

// ---------------------------------------------------------------- capture

TEST_F(DrawTest, TheCaptureKeepsAtMost499PointsAndClosesOnlyOpenPaths)
{
    // Index 0 is the origin and point i has x = i, which lets the kept points be recognised by
    // value. The limit of 499 also holds when closing: a full capture gives up its last point for
    // the first one, while ten open points grow to eleven.
    struct Case {
        const char* what;
        int points;
        bool closed;  // the last point returns to the first within 0.0005
        int close;
        int32_t kept;
        bool last_is_first;
    } cases[] = {
        {"600 points keep 499", 600, false, 0, 499, false},
        {"closing a full capture replaces its last", 600, false, 1, 499, true},
        {"closing an open path appends the first", 10, false, 1, 11, true},
        {"a closed path gets nothing", 10, true, 1, 10, true},
    };
    doc.view_flags = 0;
    for (const Case& c : cases) {
        std::vector<PathPoint> pts;
        for (int i = 0; i < c.points; ++i) pts.push_back({i == 0 ? 1 : 2, double(i), double(i % 7)});
        if (c.closed) pts.back() = PathPoint{2, 0.0005, 0.0};
        OutlineJob job = job20(pts);
        // Saved because draw_capture_begin replaces the document's callbacks with its own; after
        // draw_capture_end they must be the same functions again.
        const DrawCallbacks before = doc.draw;
        ASSERT_EQ(draw_capture_begin(&doc, obj, &job), 0);
        EXPECT_EQ(draw_capture_active(), &job);
        EXPECT_TRUE(doc.view_flags & VIEW_SMOOTH) << "fine curves while capturing";
        // The run has to lie between the begin and end of the capture, since the points reach the
        // capture only through the replaced callbacks. The captured points stay readable after the
        // end, until draw_capture_free.
        ASSERT_EQ(run(job), 0);
        ASSERT_EQ(draw_capture_end(&doc, obj, &job, c.close), 0);
        EXPECT_EQ(doc.draw.move_to, before.move_to);
        EXPECT_EQ(doc.draw.draw_to, before.draw_to);
        EXPECT_EQ(doc.draw.spline_out, before.spline_out);
        EXPECT_FALSE(doc.view_flags & VIEW_SMOOTH);
        EXPECT_EQ(job.capture.count, c.kept) << c.what;
        const PathPoint& last = job.capture.points[job.capture.count - 1];
        // A path that was already closed ends at x = 0.0005, near the first point but not equal to
        // it. The exact comparison must therefore be false there, although the path counts as
        // closed.
        EXPECT_EQ(last.x == 0 && last.y == 0, c.last_is_first && !c.closed) << c.what;
        if (c.points == 600 && !c.close) {
            // Points 0 to 498 make the 499 that are kept, so the excess is cut from the end of the
            // path and not from its start.
            EXPECT_EQ(last.x, 498);
        }
        draw_capture_free(&doc, obj, &job);
        EXPECT_EQ(draw_capture_active(), nullptr);
    }
    EXPECT_TRUE(g_points.empty()) << "captured points reach no other sink";
}

TEST_F(DrawTest, TheCaptureSamplesSplineRunsAtQuarterSteps)
{
    OutlineJob job{};
    ASSERT_EQ(draw_capture_begin(&doc, obj, &job), 0);
    std::vector<double> work(SPLINE_WORK_SIZE, 0.0);
    const XY knots[] = {{0, 0}, {10, 5}, {20, 0}};
    // The knots go to positions 2, 3 and 4 of the x and y sections, matching the first and last
    // index passed to spline_out below. The rest of the work array stays zero.
    for (int i = 0; i < 3; ++i) {
        work[SPLINE_X + 2 + i] = knots[i].x;
        work[SPLINE_Y + 2 + i] = knots[i].y;
    }
    ASSERT_EQ(doc.draw.spline_out(&doc, 2, 4, 0, 1, work.data()), 0);
    // Two segments: three samples (a quarter apart, below 0.96) and a knot each.
    ASSERT_EQ(job.capture.count, 8);
    // Samples take indices 0 to 2 and 4 to 6, with knots at 3 and 7. The first knot, (0, 0), is
    // not emitted: a run continues from where the path already stands.
    for (int i : {0, 1, 2, 4, 5, 6}) EXPECT_EQ(job.capture.points[i].code, PT_SPLINE);
    EXPECT_EQ(job.capture.points[3].code, PT_LINE);
    EXPECT_EQ(job.capture.points[3].x, 10);
    EXPECT_EQ(job.capture.points[7].x, 20);
    // A run of two knots is a line to its last.
    ASSERT_EQ(doc.draw.spline_out(&doc, 3, 4, 0, 1, work.data()), 0);
    EXPECT_EQ(job.capture.count, 9);
    draw_capture_end(&doc, obj, &job, 0);
    draw_capture_free(&doc, obj, &job);
}

}  // namespace
