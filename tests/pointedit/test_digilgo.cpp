// Loop files of the point editor: byte-exact files of both versions, the
// edge cases of writing and reading, the transform round trip, and reading
// files cut at every length.
#include "digi_fixture.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>

#include "core/settings.h"
#include "core/tempfile.h"
#include "pointedit/digilgo.h"
#include "docfile/pointfile.h"
#include "platform/os/bytes.h"
#include "platform/os/osfile.h"

using namespace digi_test;

namespace {

// The tests work through the member doc, which starts as null and is what write() saves from, so a
// test has to set it first, either itself or through empty_editor().
class DigiLgo : public DigiTest {
  protected:
    std::vector<uint8_t> read_file(const std::string& name)
    {
        // A relative name is joined to the temporary directory without a separator, so the table
        // entry must bring its own. An absolute path is used as it stands.
        const std::string path = name[0] == '/' ? name : std::string(app_dir_table[DIR_TEMP]) + name;
        std::ifstream f(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
    }
    // The name buffer goes in empty and is read after the call, so the file name the writer puts
    // there becomes the result. The scale is checked on each call with EXPECT, because the ASSERT
    // macros don't compile in a function that returns a value.
    std::string write(uint32_t flags, int* count = nullptr)
    {
        char name[256] = "";
        double scale = 0;
        const int n = digi_write_lgo(doc, name, DIR_TEMP, DLGO_MODE_NO_STORE, &scale, flags);
        EXPECT_EQ(scale, 1.0);
        if (count) *count = n;
        return name;
    }
    // Each call overwrites the same in.lgo, so a path returned earlier leads to the bytes saved
    // last.
    std::string save(const ByteWriter& w)
    {
        const std::string path = root + "/in.lgo";
        FILE* f = fopen(path.c_str(), "wb");
        EXPECT_TRUE(w.write_to(f));
        fclose(f);
        return path;
    }
    // The editor on an empty object at 0, 0.
    void empty_editor()
    {
        doc = doc_window();
        add_vector(doc, {});
        ASSERT_EQ(digi_enter(doc), 0);
    }
    DocContext* doc = nullptr;
};

// Records of version 0x200 and 0x400.
void rec200(ByteWriter& w, int32_t code, double x, double y)
{
    // A record takes 4 + 8 + 8 = 20 bytes; the file sizes and offsets checked for version 0x200
    // are built on this stride.
    w.le32(uint32_t(code));
    w.le_f64(x);
    w.le_f64(y);
}
void rec400(ByteWriter& w, int16_t code, float x, float y)
{
    // A record takes 2 + 4 + 4 = 10 bytes. The coordinates are floats, so a round trip through
    // this version needs a wider tolerance than one through the doubles of 0x200.
    w.le16(uint16_t(code));
    w.le_f32(x);
    w.le_f32(y);
}
// The fields up to the count take 4 + 2 + 4 = 10 bytes and the eight doubles 64, which makes 74;
// zeros fill the header up to 90, where the records start.
ByteWriter head200(int32_t count, double minx, double miny, double maxx, double maxy, double fw, double fh)
{
    ByteWriter w;
    w.bytes("ssQQ", 4);
    w.le16(512);
    w.le32(uint32_t(count));
    for (double v : {minx, miny, maxx, maxy, 0.0, fw, 0.0, fh}) w.le_f64(v);
    w.zeros(90 - 74);
    return w;
}
// The fields before the first gap take 22 bytes, zeros lead up to 36, the six floats end at 60,
// and zeros fill the header up to 128, where the records start.
ByteWriter head400(int32_t count, uint16_t paths, float minx, float miny, float maxx, float maxy, float fw, float fh)
{
    ByteWriter w;
    w.bytes("ssQQ", 4);
    w.le16(1024);
    w.zeros(2);
    w.le32(uint32_t(count));
    w.le32(128);
    w.le16(paths);
    // The position just behind the last record, where the path index begins: 128 + 5 * 10 = 178
    // for five points.
    w.le32(uint32_t(128 + count * 10));
    w.zeros(36 - 22);
    for (float v : {minx, miny, maxx, maxy, fw, fh}) w.le_f32(v);
    w.zeros(128 - 60);
    return w;
}

// The expected files are put together field by field, so a changed field width, gap or order shows
// up as a difference in the bytes.
TEST_F(DigiLgo, BothVersionsAreWrittenByteForByte)
{
    doc = doc_window();
    add_vector(doc, {{0x000000, {square(0, 0, 10)}}}, 40, 30);
    ASSERT_EQ(digi_enter(doc), 0);
    const double xs[5] = {0, 10, 10, 0, 0}, ys[5] = {0, 0, 10, 10, 0};

    int n = 0;
    const std::vector<uint8_t> v200 = read_file(write(DLGO_VERSION_200, &n));
    EXPECT_EQ(n, 5);
    // The box keeps the object's place, 40, 30 to 50, 40, while the records hold the points with
    // that origin taken off, 0 to 10. The 0x400 header below has its box without the origin too.
    ByteWriter w = head200(5, 40, 30, 50, 40, 10, 10);
    for (int i = 0; i < 5; ++i) rec200(w, i == 0 ? 1 : 2, xs[i], ys[i]);
    EXPECT_EQ(v200, w.data());

    const std::vector<uint8_t> v400 = read_file(write(0, &n));
    EXPECT_EQ(n, 5);
    ByteWriter g = head400(5, 1, 0, 0, 10, 10, 10, 10);
    for (int i = 0; i < 5; ++i) rec400(g, int16_t(i == 0 ? 1 : 2), float(xs[i]), float(ys[i]));
    // The entry is 40 bytes long. Its 5 is the point count of the path, and 138 is 128 + 10, one
    // record behind the header.
    g.zeros(8);  // the path index: one entry
    g.le32(5);
    g.le32(138);
    g.zeros(4);
    for (float v : {0.f, 0.f, 10.f, 10.f}) g.le_f32(v);
    g.zeros(4);
    EXPECT_EQ(v400, g.data());

    // With world coordinates the origin stays in.
    const std::vector<uint8_t> world = read_file(write(DLGO_VERSION_200 | DLGO_WORLD, &n));
    // Asserted, not just expected, because the reads below index into the vector. In the first
    // record x follows the 4-byte code and y comes 8 bytes later, so the corner 0, 0 must show up
    // as 40, 30.
    ASSERT_EQ(world.size(), 90u + 100u);
    EXPECT_DOUBLE_EQ(get_le_f64(world.data() + 90 + 4), 40);
    EXPECT_DOUBLE_EQ(get_le_f64(world.data() + 90 + 12), 30);
}

// The repeated 5, 0 is dropped, so p gives 4 records and q gives 3, together 7. With double points
// wanted all 5 + 3 = 8 are written.
TEST_F(DigiLgo, CoincidentPointsAreWrittenOnceUnlessDoublePointsAreWanted)
{
    doc = doc_window();
    const Points p = {{PT_MOVE, 0, 0}, {PT_LINE, 5, 0}, {PT_LINE, 5, 0}, {PT_LINE, 5, 5}, {PT_LINE, 0, 0}};
    // The next loop starts where this one ends: its move is written anyway.
    const Points q = {{PT_MOVE, 0, 0}, {PT_LINE, 0, 7}, {PT_LINE, 0, 0}};
    add_vector(doc, {{0x000000, {p, q}}}, 0, 0);
    ASSERT_EQ(digi_enter(doc), 0);
    int n = 0;
    write(DLGO_VERSION_200, &n);
    EXPECT_EQ(n, 7);
    GlobalOptions options{};
    GlobalOptions* saved = app_options;
    // The local options stand in only when there are none yet. The old pointer must be put back
    // before the test ends, or app_options would point to a dead local.
    if (!app_options) app_options = &options;
    app_options->write_double_points = 1;
    write(DLGO_VERSION_200, &n);
    EXPECT_EQ(n, 8);
    app_options->write_double_points = 0;
    app_options = saved;
}

// Point i has x = i, so an x value in the file tells which point a record came from. Points 0, 3
// and 7 stay unselected and split the selection into two runs.
TEST_F(DigiLgo, SelectedRunsBecomePathsOfTheirOwn)
{
    doc = doc_window();
    Points p;
    for (int i = 0; i < 8; ++i) p.push_back({i == 0 ? PT_MOVE : PT_LINE, double(i), double(i % 2)});
    add_vector(doc, {{0x000000, {p, square(20, 0, 5)}}}, 0, 0);
    ASSERT_EQ(digi_enter(doc), 0);
    PathPoint* buf = nullptr;
    const int idx = dc_lockLoop(digi_state()->object, 0, &buf);
    for (int i : {1, 2, 4, 5, 6}) buf[i].code |= PTF_SELECTED;
    digi_release_loop(digi_state()->object, idx, DCE_CHANGED);
    struct Case {
        uint32_t flags;
        // Each run opens with a move although its points are lines in the loop, and the unselected
        // square adds nothing. Without the runs flag both loops are written whole, 8 + 5 = 13
        // records.
        std::vector<int32_t> codes;
    } cases[] = {
        {DLGO_SELECTED_RUNS, {1, 2, 1, 2, 2}},
        {DLGO_SELECTED_RUNS | DLGO_RUN_END_LINE, {1, 2, 1, 2, 2}},
        {0, {1, 2, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2}},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> f = read_file(write(c.flags | DLGO_VERSION_200));
        ASSERT_EQ(f.size(), 90 + 20 * c.codes.size()) << c.flags;
        for (size_t i = 0; i < c.codes.size(); ++i)
            EXPECT_EQ(int32_t(get_le32(f.data() + 90 + 20 * i)), c.codes[i]) << c.flags << " record " << i;
    }
    // The first run's points are 1 and 2, the second's 4 to 6.
    const std::vector<uint8_t> f = read_file(write(DLGO_SELECTED_RUNS | DLGO_VERSION_200));
    // The second run begins at record 2, which is 40 bytes behind the first; its x of 4 shows that
    // point 3 was left out.
    EXPECT_DOUBLE_EQ(get_le_f64(f.data() + 90 + 4), 1);
    EXPECT_DOUBLE_EQ(get_le_f64(f.data() + 90 + 40 + 4), 4);
}

// The first loop takes points 0 to 4501. The second repeats 4501 as its move and goes on to 9002,
// and the third repeats 9002 and holds the rest. That stores 4502 + 4502 + 2998 = 12002 points,
// two more than the file has, while the result counts the file's 12000.
TEST_F(DigiLgo, TwelveThousandStraightPointsBecomeThreeLoops)
{
    empty_editor();
    ByteWriter w = head200(12000, 0, 0, 12000, 7, 0, 0);
    for (int i = 0; i < 12000; ++i) rec200(w, i == 0 ? 1 : 2, double(i), double(i % 7));
    EXPECT_EQ(digi_read_lgo(doc, save(w).c_str(), 0, 0, 0, 0), 12000);
    ASSERT_EQ(digi_state()->table.count, 3u);
    EXPECT_EQ(digi_state()->table.loops[0].count, 4502u);
    EXPECT_EQ(digi_state()->table.loops[1].count, 4502u);
    EXPECT_EQ(digi_state()->table.loops[2].count, 2998u);
    // Each loop begins where the one before it ended.
    const Points a = loop_points(0), b = loop_points(1);
    EXPECT_EQ(b[0].code, PT_MOVE);
    EXPECT_DOUBLE_EQ(b[0].x, a.back().x);
    EXPECT_DOUBLE_EQ(b[0].x, 4501);
}

// Three fillers come before each of the four points after the move, the final line included, so 5
// file points become 17. The file's codes 4 and 5 both read back as kind 4.
TEST_F(DigiLgo, AClosedSplineRunReadsBackWithItsFillers)
{
    empty_editor();
    ByteWriter w = head400(5, 1, 0, 0, 10, 10, 10, 10);
    const int16_t codes[5] = {1, 4, 5, 5, 2};
    const float xs[5] = {0, 10, 10, 0, 0}, ys[5] = {0, 0, 10, 10, 0};
    for (int i = 0; i < 5; ++i) rec400(w, codes[i], xs[i], ys[i]);
    EXPECT_EQ(digi_read_lgo(doc, save(w).c_str(), 0, 0, 0, DLGO_READ_SELECT), 5);
    ASSERT_EQ(digi_state()->table.count, 1u);
    const Points p = loop_points(0);
    std::string shape;
    // Fillers are compared by their whole code and other points by kind only, since selecting sets
    // an extra bit in the code of a real point.
    for (const PathPoint& q : p) shape += q.code == PT_SPLINE_FILL ? 'F' : char('0' + pt_kind(q.code));
    EXPECT_EQ(shape, "1FFF4FFF4FFF4FFF2");
    EXPECT_TRUE(p[4].code & PTF_SELECTED);
    EXPECT_EQ(digi_state()->table.loops[0].flags & DLF_SELECTED, DLF_SELECTED);
    EXPECT_TRUE(digi_state()->table.loops[0].flags & DLF_CLOSED);
    // The fillers lie on the curve: none of them is left at 0, 0.
    for (size_t i = 1; i < p.size(); ++i) {
        if (p[i].code == PT_SPLINE_FILL) {
            EXPECT_FALSE(p[i].x == 0 && p[i].y == 0) << i;
        }
    }
}

// A split turns a curve point into a line and adds no point, so the count stays at 600. The loop
// below leaves out the first and last points; the file's own closing line would otherwise count as
// a split.
TEST_F(DigiLgo, ALongCurveRunIsSplitWithAStraightPoint)
{
    empty_editor();
    const int n = 600;
    ByteWriter w = head200(n, 0, 0, n, 1, 0, 0);
    for (int i = 0; i < n; ++i) rec200(w, i == 0 ? 1 : (i == n - 1 ? 2 : 5), double(i), std::sin(i * 0.2));
    EXPECT_EQ(digi_read_lgo(doc, save(w).c_str(), 0, 0, 0, 0), n);
    ASSERT_EQ(digi_state()->table.count, 1u);
    const Points p = real_points(loop_points(0));
    EXPECT_EQ(int(p.size()), n);
    int row = 0, longest = 0, straight = 0;
    for (size_t i = 1; i + 1 < p.size(); ++i) {
        row = pt_kind(p[i].code) == PT_SPLINE ? row + 1 : 0;
        longest = std::max(longest, row);
        straight += pt_kind(p[i].code) == PT_LINE;
    }
    EXPECT_EQ(longest, DLGO_RUN_MAX);
    EXPECT_EQ(straight, 3) << "599 points after the first: three splits";
}

// The transform is set before entering the editor. Loops 0 and 1 are the originals, 2 and 3 the
// copies read back into the same object, so writing and reading must cancel each other out. The
// tolerance of 1e-4 leaves room for the float coordinates of this version.
TEST_F(DigiLgo, AMirroredTurnedSlantedObjectRoundTrips)
{
    struct Case {
        double rotation, slant;
        int16_t mx, my;
    } cases[] = {{0, 0, 0, 0}, {35, 0, 0, 0}, {-60, 15, 1, 0}, {120, -10, 1, 1}};
    for (const Case& c : cases) {
        doc = doc_window();
        DocObject* o = add_vector(
            doc, {{0x000000, {square(0, 0, 30), {{PT_MOVE, 5, 5}, {PT_SPLINE, 12, 20}, {PT_LINE, 25, 3}}}}}, 70, 50);
        o->rotation = c.rotation;
        o->slant = c.slant;
        o->mirror_x = c.mx;
        o->mirror_y = c.my;
        ASSERT_EQ(digi_enter(doc), 0);
        ASSERT_EQ(digi_state()->table.count, 2u);
        const std::string name = write(0);
        ASSERT_GT(digi_read_lgo(doc, name.c_str(), 0, 0, 0, 0), 0);
        ASSERT_EQ(digi_state()->table.count, 4u) << c.rotation;
        for (int i = 0; i < 2; ++i) {
            const Points a = real_points(loop_points(i)), b = real_points(loop_points(i + 2));
            ASSERT_EQ(a.size(), b.size()) << c.rotation << " loop " << i;
            for (size_t k = 0; k < a.size(); ++k) {
                EXPECT_EQ(pt_kind(a[k].code), pt_kind(b[k].code)) << c.rotation << " " << i << "/" << k;
                EXPECT_NEAR(a[k].x, b[k].x, 1e-4) << c.rotation << " " << i << "/" << k;
                EXPECT_NEAR(a[k].y, b[k].y, 1e-4) << c.rotation << " " << i << "/" << k;
            }
        }
        close(doc);
    }
}

// The header is 46 bytes and each record three 16-bit numbers. The box minimum is taken off before
// scaling: x is (500 - 100) / 40 = 10 and y is (600 - 200) / 40 = 10.
TEST_F(DigiLgo, OldLayoutsAreScaledFromFortiethsOfAMillimetre)
{
    empty_editor();
    ByteWriter w;
    w.bytes("ssQQ", 4);
    w.le16(0x300);
    w.le32(3);
    for (int16_t v : {100, 200, 500, 600}) w.le16(uint16_t(v));
    w.zeros(46 - 18);
    const int16_t recs[3][3] = {{1, 100, 200}, {2, 500, 200}, {2, 500, 600}};
    for (const auto& r : recs)
        for (int16_t v : r) w.le16(uint16_t(v));
    EXPECT_EQ(digi_read_lgo(doc, save(w).c_str(), 0, 0, 0, 0), 3);
    const Points p = loop_points(0);
    ASSERT_EQ(p.size(), 3u);
    EXPECT_DOUBLE_EQ(p[1].x, 10);
    EXPECT_DOUBLE_EQ(p[2].y, 10);
}

// The shown messages are cleared before each read, so the size of 1 means that this very read
// reported once. The damaged file claims 50 points but ends after its first record.
TEST_F(DigiLgo, DamagedAndMissingFilesGiveNoLoopsAndSaySo)
{
    empty_editor();
    xvt_headless_clear_shown();
    EXPECT_EQ(digi_read_lgo(doc, (root + "/nothing.lgo").c_str(), 0, 0, 0, 0), 0);
    ASSERT_EQ(xvt_headless_shown().size(), 1u);
    EXPECT_NE(xvt_headless_shown()[0].text.find("nothing.lgo"), std::string::npos);
    // A header that claims more points than the file holds.
    ByteWriter w = head400(50, 1, 0, 0, 1, 1, 1, 1);
    rec400(w, 1, 0, 0);
    xvt_headless_clear_shown();
    EXPECT_EQ(digi_read_lgo(doc, save(w).c_str(), 0, 0, 0, 0), 0);
    ASSERT_EQ(xvt_headless_shown().size(), 1u);
    EXPECT_NE(xvt_headless_shown()[0].text.find("in.lgo"), std::string::npos);
    EXPECT_EQ(digi_state()->table.count, 0u);
}

// A cut file must give all 4 points or none, not a part of them. Both files end right after their
// records, without a path index, and still have to read in full at their whole length.
TEST_F(DigiLgo, EveryLengthOfAFileIsReadSafely)
{
    empty_editor();
    std::vector<std::vector<uint8_t>> files;
    {
        ByteWriter w = head400(4, 1, 0, 0, 10, 10, 10, 10);
        for (int16_t c : {1, 5, 5, 2}) rec400(w, c, float(c * 2), float(c));
        files.push_back(w.data());
        ByteWriter v = head200(4, 0, 0, 10, 10, 10, 10);
        for (int c : {1, 4, 5, 2}) rec200(v, c, c * 2.0, c * 1.0);
        files.push_back(v.data());
    }
    for (const auto& f : files) {
        for (size_t len = 0; len <= f.size(); ++len) {
            std::string why;
            const int got = digi_read_lgo_data(doc, f.data(), len, 0, 0, 0, 0, &why);
            EXPECT_TRUE(got == 0 || got == 4) << len;
            if (len == f.size()) {
                EXPECT_EQ(got, 4);
            }
        }
    }
}
}  // namespace

namespace {

class DigiLgoFiles : public DigiTest {};

// The file starts out with other content to prove the replacement, and the failing write goes to a
// directory that doesn't exist. After success the size is 90 + 5 * 20 = 190 and no .part file
// remains beside it.
TEST_F(DigiLgoFiles, ANamedFileIsReplacedWholeOrNotAtAll)
{
    DocContext* d = doc_window();
    add_vector(d, {{0x000000, {square(0, 0, 10)}}}, 5, 5);
    ASSERT_EQ(digi_enter(d), 0);
    const std::string file = root + "/loops.lgo";
    {
        FILE* f = fopen(file.c_str(), "wb");
        fputs("old", f);
        fclose(f);
    }
    char bad[256];
    std::snprintf(bad, sizeof bad, "%s/missing/loops.lgo", root.c_str());
    EXPECT_EQ(digi_write_lgo(d, bad, 0, DLGO_MODE_NO_STORE, nullptr, 0), 0);
    char path[256];
    std::snprintf(path, sizeof path, "%s", file.c_str());
    EXPECT_EQ(digi_write_lgo(d, path, 0, DLGO_MODE_NO_STORE, nullptr, DLGO_VERSION_200 | DLGO_WORLD), 5);
    EXPECT_EQ(os_file_size(file.c_str()), 90 + 5 * 20);
    EXPECT_FALSE(doc_file_exists((file + ".part").c_str()));
    // World points read back into the same editor: one more loop.
    EXPECT_EQ(digi_read_lgo(d, path, 0, 0, 0, 0), 5);
    ASSERT_EQ(digi_state()->table.count, 2u);
    const Points a = real_points(loop_points(0)), b = real_points(loop_points(1));
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_NEAR(a[i].x, b[i].x, 1e-9);
        EXPECT_NEAR(a[i].y, b[i].y, 1e-9);
    }
    // With the store flag the object takes the file's size and place.
    DocObject* o = digi_state()->object;
    // A wrong width is set first, so the 10 can only come from storing. By now the editor holds
    // the square twice, which gives 10 points but the same box.
    o->width = 1;
    EXPECT_EQ(digi_write_lgo(d, path, 0, 0, nullptr, DLGO_STORE_SIZE), 10);
    EXPECT_DOUBLE_EQ(o->width, 10);
    EXPECT_DOUBLE_EQ(o->x, 5);
}
}  // namespace
