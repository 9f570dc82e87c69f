// The header reader of every logo-file layout on files made here byte by
// byte: origins, sizes and their units, counts, data offsets, the header
// copy, and how the file of an object is found.
#include "logo_env.h"

#include "../support/logo_bytes.h"

#include "document/object.h"

#include <array>
#include <cmath>
#include <cstring>
#include <unistd.h>

using namespace logo_test;
using logo_bytes::short_head;

namespace {

// Writes 6-byte records of code, x and y as they stand; the coordinates are in the file's own
// units, 1/40 mm in the cases here.
void short_points(ByteWriter& w, std::initializer_list<std::array<int16_t, 3>> pts)
{
    for (const auto& p : pts)
        for (int16_t v : p) w.le16(uint16_t(v));
}

// Builds only the header, so callers append the body themselves. The maximum bounds are derived
// from origin and size, and only the point version gets a points offset; at18 goes into the index
// offset.
ByteWriter large_head(int16_t version, uint32_t count, float min_x, float min_y, float width, float height,
                      uint32_t at18 = 0)
{
    LgoHeader h{};
    h.version = version;
    h.point_count = int32_t(count);
    h.points_offset = version == LOGO_VERSION_POINTS ? 128 : 0;
    h.index_offset = int32_t(at18);
    h.min_x = min_x;
    h.min_y = min_y;
    h.max_x = min_x + width;
    h.max_y = min_y + height;
    h.width = width;
    h.height = height;
    uint8_t b[LOGO_HEAD_LARGE];
    logo_header_encode(h, b);
    ByteWriter w;
    w.bytes(b, sizeof b);
    return w;
}

struct Read {
    int rc;
    double ox, oy, w, h;
    int32_t count;
    int64_t offset;
    LgoHeader copy;
};

Read read_path(const std::string& path, DocObject* obj = nullptr)
{
    Read r{};
    // Starting at -1 tells a size the reader set to 0 on refusal from one it never touched.
    r.w = r.h = -1;
    // An empty path is passed as null, which makes the reader find the file through the object.
    r.rc = logo_read_header(obj, path.empty() ? nullptr : path.c_str(), &r.ox, &r.oy, &r.w, &r.h, &r.count, &r.offset,
                            &r.copy);
    return r;
}

class LogoHeader : public LogoEnv {};

TEST_F(LogoHeader, EveryLayoutGivesOriginSizeCountAndOffsetInMillimetres)
{
    struct Case {
        const char* what;
        Bytes file;
        double ox, oy, w, h;
        int32_t count;
        int64_t offset;
        int16_t version;                           // of the header copy
        float min_x, min_y, max_x, max_y, cw, ch;  // the copy's bounds and size
    };
    std::vector<Case> cases;

    // Layout 0x300: the int16 box at 10 to 16 and the points in 1/40 mm.
    ByteWriter w = short_head(LOGO_VERSION_OLD16, 3, 40, 80, 440, 280);
    // The box 40, 80 to 440, 280 gives the origin 40/40 = 1 and 80/40 = 2, and the size 400/40 =
    // 10 by 200/40 = 5.
    short_points(w, {{1, 40, 80}, {2, 440, 80}, {2, 440, 280}});
    cases.push_back({"0x300", w.data(), 1, 2, 10, 5, 3, 46, LOGO_VERSION_OLD16, 1, 2, 11, 7, 10, 5});

    w = short_head(0x123, 3, -40, 0, 160, 120);
    // The width is (160 + 40)/40 = 5 and the origin -40/40 = -1. The header copy reports the old
    // version, not the 0x123 in the file.
    short_points(w, {{1, -40, 0}, {2, 160, 0}, {2, 160, 120}});
    cases.push_back(
        {"another version: the old layout from 18", w.data(), -1, 0, 5, 3, 3, 18, LOGO_VERSION_OLD, -1, 0, 4, 3, 5, 3});

    // No magic: records from number 3 (offset 12), three of them; width
    // and height count 1/40 mm like the points.
    w = ByteWriter{};
    // These fields fill 12 bytes, the room of two 6-byte records, so record 3, counted from 1,
    // begins at (3 - 1) x 6 = 12.
    w.u8(0);
    w.le16(3);
    w.le16(6);
    w.u8(0);
    w.le16(400);
    w.le16(200);
    w.zeros(2);
    short_points(w, {{1, 0, 0}, {2, 400, 0}, {2, 400, 200}});
    cases.push_back({"no magic", w.data(), 0, 0, 10, 5, 3, 12, LOGO_VERSION_OLD, 0, 0, 10, 5, 10, 5});

    // Two 10-byte records follow the 128-byte header and end at 148. The zero width is raised to
    // 0.001 only in the returned size; the header copy keeps 0.
    w = large_head(LOGO_VERSION_POINTS, 2, 1.5f, -2.0f, 0.0f, 3.0f, 148);
    w.zeros(20);
    cases.push_back({"0x400, width 0 reads 0.001", w.data(), 1.5, -2, 0.001, 3, 2, 128, LOGO_VERSION_POINTS, 1.5f,
                     -2.0f, 1.5f, 1.0f, 0.0f, 3.0f});

    w = ByteWriter{};
    w.bytes("ssQQ", 4);
    w.le16(512);
    w.le32(1);
    // Ten doubles after the first 10 bytes put the records at 90. The size is 7 + 3 = 10 by 10 - 4
    // = 6; the returned origin is -3, 4, while the copy's bounds are shifted to begin at 0, 0.
    for (double v : {-3.0, 4.0, 7.0, 10.0, -3.0, 7.0, 4.0, 10.0, 0.0, 0.0}) w.le_f64(v);
    w.le32(1);
    w.le_f64(-3);
    w.le_f64(4);
    cases.push_back({"0x200", w.data(), -3, 4, 10, 6, 1, 90, 512, 0, 0, 10, 6, 10, 6});

    OutlineContainer* c = container_of({layer_of({{{1, 0, 0}, {2, 4, 0}, {2, 4, 2}}})});
    // Only the returned byte count is used. The body below is that many zeros instead of real
    // objects, and the header is accepted all the same.
    const int64_t stored = cnta_write(c, -1);
    cnta_free(c);
    w = large_head(LOGO_VERSION_OBJECTS, 3, 0, 0, 4, 2, 128);
    w.zeros(size_t(stored));
    cases.push_back(
        {"0x500: the objects' offset", w.data(), 0, 0, 4, 2, 3, 128, LOGO_VERSION_OBJECTS, 0, 0, 4, 2, 4, 2});

    for (const Case& k : cases) {
        const std::string path = temp + "L.LGO";
        write_bytes(path, k.file);
        const Read r = read_path(path);
        ASSERT_EQ(r.rc, 1) << k.what;
        EXPECT_DOUBLE_EQ(r.ox, k.ox) << k.what;
        EXPECT_DOUBLE_EQ(r.oy, k.oy) << k.what;
        EXPECT_NEAR(r.w, k.w, 1e-9) << k.what;
        EXPECT_NEAR(r.h, k.h, 1e-9) << k.what;
        EXPECT_EQ(r.count, k.count) << k.what;
        EXPECT_EQ(r.offset, k.offset) << k.what;
        EXPECT_EQ(r.copy.version, k.version) << k.what;
        EXPECT_FLOAT_EQ(r.copy.min_x, k.min_x) << k.what;
        EXPECT_FLOAT_EQ(r.copy.min_y, k.min_y) << k.what;
        EXPECT_FLOAT_EQ(r.copy.max_x, k.max_x) << k.what;
        EXPECT_FLOAT_EQ(r.copy.max_y, k.max_y) << k.what;
        EXPECT_FLOAT_EQ(r.copy.width, k.cw) << k.what;
        EXPECT_FLOAT_EQ(r.copy.height, k.ch) << k.what;
        EXPECT_EQ(r.copy.point_count, k.count) << k.what;
        // In the object layout the reported offset, 128, comes from the index offset; large_head
        // leaves the points offset at 0 there, so the two are not compared.
        if (k.version != LOGO_VERSION_OBJECTS) {
            EXPECT_EQ(r.copy.points_offset, k.offset) << k.what;
        }
    }
}

TEST_F(LogoHeader, MissingShortAndLyingFilesAreRefusedWithoutSize)
{
    // A hundred 6-byte records would need 600 bytes, but only one record follows.
    ByteWriter lying = short_head(LOGO_VERSION_OLD16, 100, 0, 0, 40, 40);
    short_points(lying, {{1, 0, 0}});
    ByteWriter past = large_head(LOGO_VERSION_POINTS, 1, 0, 0, 1, 1);
    past.zeros(10);
    Bytes preview = past.data();
    // 54 and 130 add up to 184, beyond the 138 bytes of this file; everything else in the header
    // is as in an accepted one.
    put_le32(&preview[28], 54);
    put_le32(&preview[32], 130);
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"shorter than any header", {'s', 's', 'Q'}},
        {"a 0x300 header cut short", Bytes(lying.data().begin(), lying.data().begin() + 30)},
        {"more points than the file holds", lying.data()},
        {"a preview past the end", preview},
    };
    for (const auto& c : cases) {
        write_bytes(temp + "BAD.LGO", c.bytes);
        const Read r = read_path(temp + "BAD.LGO");
        EXPECT_EQ(r.rc, 0) << c.what;
        EXPECT_EQ(r.w, 0) << c.what;
        EXPECT_EQ(r.h, 0) << c.what;
    }
    // A missing file also sets the width to 0, so callers need not tell it from a damaged one.
    const Read r = read_path(temp + "NOT-THERE.LGO");
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.w, 0);
}

TEST_F(LogoHeader, ObjectsNameTheirFileInTheirDirectory)
{
    // The two files are 2 and 8 wide, so the width read back tells which of them was opened.
    ByteWriter w = large_head(LOGO_VERSION_POINTS, 1, 0, 0, 2, 2, 138);
    w.zeros(10);
    write_bytes(temp + "PTS.TMP", w.data());
    ByteWriter s = large_head(LOGO_VERSION_POINTS, 1, 0, 0, 8, 4, 138);
    s.zeros(10);
    write_bytes(logos + "/STAR.LGO", s.data());

    DocObject point{};
    point.type = OBJ_VECTOR;
    LogoRef ref{};
    std::strcpy(ref.file, "PTS");  // ".TMP" is added
    point.logo_refs = &ref;
    point.logo_ref_count = 1;
    Read r = read_path("", &point);
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.w, 2);
    EXPECT_EQ(point.stat_points, 1) << "the point count goes to the object";

    DocObject symbol{};
    symbol.type = OBJ_LOGO;
    std::strcpy(symbol.name, "STAR");
    std::strcpy(symbol.style_name, "Morvek-Logos");
    r = read_path("", &symbol);
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.w, 8);
    // A relative path given with a symbol lies in its logo directory.
    EXPECT_EQ(read_path("STAR", &symbol).w, 8);

    // A symbol's name comes from documents: it never reaches outside.
    for (const char* bad : {"../tmp/PTS.TMP", "sub/STAR", "/etc/passwd", ".."}) {
        // Each name is tried on the path builder and on the reader, since both have to refuse it.
        std::snprintf(symbol.name, sizeof symbol.name, "%s", bad);
        std::string path;
        EXPECT_FALSE(logo_object_path(&symbol, nullptr, &path)) << bad;
        EXPECT_EQ(read_path("", &symbol).rc, 0) << bad;
    }
    // The reference stays attached with its count of 1; the empty name alone has to make the
    // reader give up.
    ref.file[0] = 0;
    EXPECT_EQ(read_path("", &point).rc, 0) << "an object without a point file";
}

}  // namespace
