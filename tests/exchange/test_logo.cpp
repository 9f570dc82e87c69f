// Point files of version 512 read into layers and written from them.
#include "exchange/logo.h"
#include "tests/support/files.h"

#include "core/tempfile.h"
#include "geometry/layer.h"
#include "geometry/pool.h"
#include "platform/os/bytes.h"
#include "platform/os/osfile.h"

#include "../support/pools.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Pts = testpools::Path;

// The file's bytes built by hand: header with the given count, then the
// records.
std::vector<uint8_t> file_bytes(const Pts& pts, int32_t count, const char* magic = "ssQQ", int16_t version = 512)
{
    // Records are 20 bytes: a 4-byte code, then x at 4 and y at 12 as 8-byte doubles. The count is
    // written as given and not compared with the points, which lets a test claim 3 records where
    // only 2 follow. Header bytes not set below stay 0.
    std::vector<uint8_t> b(LOGO_HEADER_SIZE + 20 * pts.size(), 0);
    std::memcpy(b.data(), magic, 4);
    put_le16(&b[4], uint16_t(version));
    put_le32(&b[6], uint32_t(count));
    put_le_f64(&b[10], -1.5);  // a box the reader copies as it stands
    for (size_t i = 0; i < pts.size(); ++i) {
        uint8_t* r = &b[LOGO_HEADER_SIZE + 20 * i];
        put_le32(r, uint32_t(pts[i].code));
        put_le_f64(r + 4, pts[i].x);
        put_le_f64(r + 12, pts[i].y);
    }
    return b;
}

// What decode found. The count is the header's claim, while the points are the records that really
// fit in the file, so the two can differ. The raw bytes are kept for checks on fields that are not
// decoded.
struct FileImage {
    int32_t count = 0;
    double box[8] = {};
    Pts pts;
    std::vector<uint8_t> raw;
};

// Decodes a written file byte by byte.
FileImage decode(const std::string& path)
{
    FileImage img;
    FILE* f = std::fopen(path.c_str(), "rb");
    // A file that cannot be opened gives an empty image, so the caller's checks on count or size
    // fail instead of the decoder crashing.
    if (!f) return img;
    uint8_t buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) img.raw.insert(img.raw.end(), buf, buf + n);
    std::fclose(f);
    if (img.raw.size() < size_t(LOGO_HEADER_SIZE)) return img;
    img.count = int32_t(get_le32(&img.raw[6]));
    for (int i = 0; i < 8; ++i) img.box[i] = get_le_f64(&img.raw[10 + 8 * i]);
    // Record i ends at header size + 20 x (i + 1), so a count that is too high stops at the last
    // whole record, and a negative count reads none.
    for (int32_t i = 0; i < img.count && LOGO_HEADER_SIZE + 20 * size_t(i + 1) <= img.raw.size(); ++i) {
        const uint8_t* r = &img.raw[LOGO_HEADER_SIZE + 20 * size_t(i)];
        img.pts.push_back(PathPoint{int32_t(get_le32(r)), get_le_f64(r + 4), get_le_f64(r + 12)});
    }
    return img;
}

class Logo : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_EQ(layr_init(), 0);
        std::string tmpl = test_files::temp_root() + "/mvklogoXXXXXX";
        // mkdtemp replaces the six X's in place, so the name is copied to dir_ only after the
        // call.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        // The directory table is global and a test may redirect its entry; TearDown puts the saved
        // bytes back so that later tests see the old directory.
        std::memcpy(saved_temp_, app_dir_table[DIR_TEMP], sizeof saved_temp_);
    }
    void TearDown() override
    {
        std::memcpy(app_dir_table[DIR_TEMP], saved_temp_, sizeof saved_temp_);
        // rmdir removes only an empty directory, so the files go first. A name registered several
        // times in a loop is simply not found the second time.
        for (const std::string& f : files_) std::remove(f.c_str());
        rmdir(dir_.c_str());
        layr_exit();
    }
    // Builds the path and registers it for removal without creating the file. A file made in the
    // directory without passing through here would keep the directory from being removed.
    std::string file(const std::string& name)
    {
        files_.push_back(dir_ + "/" + name);
        return files_.back();
    }
    std::string write_raw(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        std::string p = file(name);
        FILE* f = std::fopen(p.c_str(), "wb");
        // An empty vector may have a null data pointer, so nothing is written; the file still
        // exists with length 0, as the "empty" case needs.
        if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        return p;
    }
    // The caller owns the layer: it either frees it or hands it to logo_write with flag 1 set.
    static PathLayer* layer_of(const std::vector<Pts>& paths) { return testpools::layer_of_paths(paths); }
    static Pts pool_pts(PathLayer* l, int i) { return testpools::pool_path(layr_pool(l, i)); }

    std::string dir_;
    std::vector<std::string> files_;
    char saved_temp_[256];
};

TEST_F(Logo, ReadingSplitsPoolsAtEveryMoveAndKeepsTheCodes)
{
    // The first record says 2 but still starts a path; 0x81 and 0x8001 are
    // moves; flag bits of the other records stay.
    Pts pts{{2, 0, 0},   {2, 0, 5},    {0x8005, 5, 5},   {2, 0, 0},  {0x81, 10, 10},
            {2, 20, 10}, {15, 20, 20}, {0x8001, 30, 30}, {2, 31, 31}};
    std::string p = write_raw("in.tmp", file_bytes(pts, int32_t(pts.size())));
    uint8_t head[LOGO_HEADER_SIZE];
    PathLayer* l = logo_read(p.c_str(), head);
    ASSERT_NE(l, nullptr);
    // Starts at indexes 0, 4 and 7 split the nine records into paths of 4, 3 and 2 points.
    ASSERT_EQ(layr_query(l, LAYRQ_POOLS, nullptr), 3);
    Pts a = pool_pts(l, 0), b = pool_pts(l, 1), c = pool_pts(l, 2);
    ASSERT_EQ(a.size(), 4u);
    ASSERT_EQ(b.size(), 3u);
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(a[0].code, 1) << "the first record always starts with code 1";
    // 0x8005 shares its high bit with the move 0x8001, but its low four bits are 5, so it stays
    // inside the first path.
    EXPECT_EQ(a[2].code, 0x8005);
    EXPECT_EQ(b[0].code, 0x81);
    EXPECT_EQ(b[2].code, 15);
    EXPECT_EQ(c[0].code, 0x8001);
    EXPECT_EQ(c[1].x, 31);
    // The header comes back byte for byte, including the box value -1.5 that does not fit these
    // points, so nothing in it is recomputed.
    EXPECT_EQ(std::memcmp(head, file_bytes(pts, int32_t(pts.size())).data(), LOGO_HEADER_SIZE), 0);
    layr_free(l);
}

TEST_F(Logo, ReadingRefusesWhatIsNoPointFile)
{
    Pts pts{{1, 0, 0}, {2, 1, 1}};
    std::vector<uint8_t> short_head = file_bytes(pts, 2);
    // 40 bytes end inside the fourth box value, which takes bytes 34 to 41; magic, version and
    // count are still complete.
    short_head.resize(40);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"count beyond the end", file_bytes(pts, 3)},
        {"negative count", file_bytes(pts, -1)},
        {"other magic", file_bytes(pts, 2, "QQss")},
        {"other version", file_bytes(pts, 2, "ssQQ", 0x400)},
        {"short header", short_head},
        {"empty", {}},
    };
    for (const Case& c : cases) {
        std::string p = write_raw("bad.tmp", c.bytes);
        EXPECT_EQ(logo_read(p.c_str(), nullptr), nullptr) << c.what;
    }
    EXPECT_EQ(logo_read((dir_ + "/missing.tmp").c_str(), nullptr), nullptr);
    EXPECT_EQ(logo_read("", nullptr), nullptr);

    // A count of 0 is valid and gives a layer without pools, so callers can take a null result as
    // failure.
    std::string p = write_raw("none.tmp", file_bytes({}, 0));
    PathLayer* l = logo_read(p.c_str(), nullptr);
    ASSERT_NE(l, nullptr) << "a file without records is an empty layer";
    EXPECT_EQ(layr_query(l, LAYRQ_POOLS, nullptr), 0);
    layr_free(l);
}

TEST_F(Logo, WritingMarksPathStartsByDirectionAndHeadsWithCountAndBox)
{
    // A clockwise square (y up) and a counter-clockwise one inside it, the
    // first stored with a stray start code.
    Pts cw{{5, 0, 0}, {2, 0, 10}, {2, 10, 10}, {2, 10, 0}, {2, 0, 0}};
    Pts ccw{{1, 2, 2}, {2, 8, 2}, {2, 8, 8}, {2, 2, 8}, {2, 2, 2}};
    std::string p = file("out.tmp");
    PathLayer* l = layer_of({cw, ccw});
    ASSERT_EQ(logo_write(p.c_str(), nullptr, l, 0), 0);
    FileImage img = decode(p);
    ASSERT_EQ(img.count, 10);
    // Ten records of 20 bytes follow the header.
    ASSERT_EQ(img.raw.size(), size_t(LOGO_HEADER_SIZE + 200));
    EXPECT_EQ(std::memcmp(img.raw.data(), "ssQQ", 4), 0);
    EXPECT_EQ(get_le16(&img.raw[4]), 512);
    // The order is min x, min y, max x, max y, then the same bounds by axis: min x, max x, min y,
    // max y. The inner square lies within the outer one and changes nothing.
    const double box[8] = {0, 0, 10, 10, 0, 10, 0, 10};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(img.box[i], box[i]) << i;
    for (int i = 74; i < 90; ++i) EXPECT_EQ(img.raw[size_t(i)], 0) << i;
    EXPECT_EQ(img.pts[0].code, 1);
    // 129 is 1 with bit 0x80 set, the start mark of the counter-clockwise path; the clockwise one
    // gets plain 1 in place of its stray 5.
    EXPECT_EQ(img.pts[5].code, 129);
    for (int i : {1, 2, 3, 4, 6, 9}) EXPECT_EQ(img.pts[size_t(i)].code, 2) << i;
    EXPECT_EQ(img.pts[7].x, 8);
    EXPECT_EQ(img.pts[7].y, 8);
    // Without flag 1 the layer stays the caller's.
    EXPECT_EQ(layr_query(l, LAYRQ_POOLS, nullptr), 2);
    layr_free(l);

    // Read back: the same paths.
    PathLayer* back = logo_read(p.c_str(), nullptr);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(layr_query(back, LAYRQ_POOLS, nullptr), 2);
    EXPECT_EQ(pool_pts(back, 1)[2].x, 8);
    layr_free(back);
}

// Flag 3 includes flag 1, so each layer is handed over. In the first case the last code-15 point
// lies 0.0005 from the start, which counts as closed; once both such points are dropped the path
// ends at 10, 10, so 0, 0 is added with code 2. In the second the end is away from the start, so
// nothing is added and the last code 5 becomes 2. In the third the end at 0, 0 stays and only its
// code 6 becomes 2.
TEST_F(Logo, ClosingDropsGeneratedPointsAndClosesWhatWasClosed)
{
    struct Case {
        const char* what;
        Pts in;
        Pts out;  // before the loop marks
    } cases[] = {
        {"closed only through trailing code-15 points gets its first point again",
         {{1, 0, 0}, {5, 0, 10}, {5, 10, 10}, {15, 5, 5}, {15, 0.0005, 0}},
         {{1, 0, 0}, {5, 0, 10}, {5, 10, 10}, {2, 0, 0}}},
        {"an open path stays open, its last point ends it",
         {{1, 0, 0}, {5, 0, 10}, {15, 3, 12}, {5, 10, 10}},
         {{1, 0, 0}, {5, 0, 10}, {2, 10, 10}}},
        {"a closed path keeps its own end",
         {{1, 0, 0}, {2, 0, 10}, {15, 5, 10}, {2, 10, 10}, {6, 0, 0}},
         {{1, 0, 0}, {2, 0, 10}, {2, 10, 10}, {2, 0, 0}}},
    };
    for (const Case& c : cases) {
        std::string p = file("close.tmp");
        ASSERT_EQ(logo_write(p.c_str(), nullptr, layer_of({c.in}), 3), 0) << c.what;
        FileImage img = decode(p);
        ASSERT_EQ(img.pts.size(), c.out.size()) << c.what;
        for (size_t i = 0; i < c.out.size(); ++i) {
            // The start code carries the direction; the rest as computed.
            if (i == 0)
                EXPECT_EQ(img.pts[i].code & 0xF, 1) << c.what;
            else
                EXPECT_EQ(img.pts[i].code, c.out[i].code) << c.what << " point " << i;
            EXPECT_EQ(img.pts[i].x, c.out[i].x) << c.what << " point " << i;
            EXPECT_EQ(img.pts[i].y, c.out[i].y) << c.what << " point " << i;
        }
    }
}

TEST_F(Logo, ACallersHeaderIsKeptWithTheTrueCount)
{
    Pts pts{{1, 0, 0}, {2, 4, 0}, {2, 4, 4}};
    uint8_t head[LOGO_HEADER_SIZE];
    // A pattern that differs from byte to byte shows up any header byte the writer changes. The
    // count 999 is wrong on purpose.
    for (int i = 0; i < LOGO_HEADER_SIZE; ++i) head[i] = uint8_t(i * 7);
    std::memcpy(head, "ssQQ", 4);
    put_le16(head + 4, 512);
    put_le32(head + 6, 999);
    // An existing longer file is written over in place.
    std::string p = write_raw("head.tmp", std::vector<uint8_t>(400, 0xAB));
    ASSERT_EQ(logo_write(p.c_str(), head, layer_of({pts}), 1), 0);
    // Three records need far less than the 400 bytes already there; decode stops at the header's
    // count, so old bytes behind the records could not pass for points.
    FileImage img = decode(p);
    EXPECT_EQ(img.count, 3);
    // Bytes 6 to 9, the count, are left out of both comparisons because they alone may differ from
    // the caller's header.
    EXPECT_EQ(std::memcmp(img.raw.data(), head, 6), 0);
    EXPECT_EQ(std::memcmp(img.raw.data() + 10, head + 10, LOGO_HEADER_SIZE - 10), 0);
    ASSERT_EQ(img.pts.size(), 3u);
    EXPECT_EQ(img.pts[2].x, 4);
}

TEST_F(Logo, RelativeNamesLiveInTheTemporaryDirectory)
{
    // The entry ends in a slash because file names are joined straight onto it. Decoding through
    // the full path below proves where the relative name ended up.
    std::snprintf(app_dir_table[DIR_TEMP], sizeof app_dir_table[DIR_TEMP], "%s/", dir_.c_str());
    std::string p = file("rel.tmp");
    ASSERT_EQ(logo_write("rel.tmp", nullptr, layer_of({{{1, 1, 1}, {2, 2, 2}}}), 1), 0);
    EXPECT_EQ(decode(p).count, 2);
    PathLayer* l = logo_read("rel.tmp", nullptr);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(layr_query(l, LAYRQ_POINTS, nullptr), 2);
    layr_free(l);
}

TEST_F(Logo, AFileThatCannotBeMadeGivesMinusOneAndTheLayerStillGoes)
{
    // Flag 1 hands the layer over even when nothing can be written: the
    // sanitizer sees a leak otherwise.
    std::string p = dir_ + "/no/such/dir.tmp";
    EXPECT_EQ(logo_write(p.c_str(), nullptr, layer_of({{{1, 1, 1}, {2, 2, 2}}}), 1), -1);
}

}  // namespace
