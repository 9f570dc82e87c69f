// The writers of logo files compared byte by byte with files built here
// from the layout tables: layout 0x400 with its path index, layout 0x500
// with its objects and preview (the preview read back by Pillow), the empty
// header; the path index on hand-made files; cancelled and failed writes
// over a library logo; and a written logo read back through the logo glyph
// driver.
#include "logo_env.h"

#include "core/progress.h"
#include "fonts/glyph.h"
#include "../support/need_tool.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

using namespace logo_test;

namespace {

// The stored bytes of a container, through the geometry kernel's writer.
Bytes stored_container(OutlineContainer* c)
{
    const int fd = memfd_create("container", 0);
    cnta_write(c, fd);
    const off_t n = lseek(fd, 0, SEEK_END);
    Bytes b(static_cast<size_t>(n));
    pread(fd, b.data(), b.size(), 0);
    close(fd);
    return b;
}

struct Record {
    int16_t code;
    float x, y;
};

void records(ByteWriter& w, const std::vector<Record>& rs)
{
    for (const Record& r : rs) {
        w.le16(uint16_t(r.code));
        w.le_f32(r.x);
        w.le_f32(r.y);
    }
}

void entry(ByteWriter& w, int32_t count, int32_t offset, float x0, float y0, float x1, float y1)
{
    w.zeros(8);
    w.le32(uint32_t(count));
    w.le32(uint32_t(offset));
    w.zeros(4);
    for (float v : {x0, y0, x1, y1}) w.le_f32(v);
    w.zeros(4);
}

// The 128-byte header from the layout table, field by field.
void head(ByteWriter& w, int16_t version, int32_t count, int32_t first, uint16_t paths, int32_t at18,
          std::array<float, 6> box, int32_t preview_size = 0, int32_t preview_at = 0)
{
    w.bytes("ssQQ", 4);
    w.le16(uint16_t(version));
    w.zeros(2);
    w.le32(uint32_t(count));
    w.le32(uint32_t(first));
    w.le16(paths);
    w.le32(uint32_t(at18));
    w.zeros(6);
    w.le32(uint32_t(preview_size));
    w.le32(uint32_t(preview_at));
    for (float v : box) w.le_f32(v);
    w.zeros(68);
}

class LogoWrite : public LogoEnv {
  protected:
    const std::vector<Path> two_paths = {{{1, 0, 0}, {2, 10, 0}, {2, 10, 5}}, {{1, 2, 3}, {2, 4, 3}}};

    // The 0x400 file of two_paths, with the header's size as given.
    Bytes expected_two_paths(float width, float height)
    {
        ByteWriter w;
        head(w, LOGO_VERSION_POINTS, 5, 128, 2, 178, {0, 0, 10, 5, width, height});
        records(w, {{1, 0, 0}, {2, 10, 0}, {2, 10, 5}, {1, 2, 3}, {2, 4, 3}});
        entry(w, 3, 138, 0, 0, 10, 5);
        entry(w, 2, 168, 2, 3, 4, 3);
        return w.data();
    }
};

TEST_F(LogoWrite, PointsWithTheirPathIndexAreWrittenByteForByte)
{
    // A library logo: the name gets ".LGO"; the size comes from the bounds.
    char name[LOGO_NAME_MAX] = "TWO";
    LgoHeader h{};
    ASSERT_EQ(logo_write_points(layer_of(two_paths), name, "Morvek-Logos", LOGO_KIND_LIBRARY, &h, nullptr, 0), 0);
    EXPECT_EQ(read_bytes(logos + "/TWO.LGO"), expected_two_paths(10, 5));
    EXPECT_EQ(h.index_offset, 178);
    EXPECT_EQ(h.path_count, 2);

    // A new temporary file whose name comes back; with flag 1 the caller's
    // size stays.
    char temp_name[LOGO_NAME_MAX] = "";
    h = LgoHeader{};
    h.width = 20;
    h.height = 30;
    ASSERT_EQ(logo_write_points(layer_of(two_paths), temp_name, nullptr, LOGO_KIND_TEMP, &h, nullptr, 1), 0);
    ASSERT_NE(temp_name[0], 0);
    EXPECT_EQ(read_bytes(temp + temp_name), expected_two_paths(20, 30));

    // Written again into a longer file: the index ends the file.
    write_bytes(temp + "OLD.TMP", Bytes(1000, 0xAA));
    char old_name[LOGO_NAME_MAX] = "OLD.TMP";
    ASSERT_EQ(logo_write_points(layer_of(two_paths), old_name, nullptr, LOGO_KIND_TEMP, nullptr, nullptr, 0), 0);
    EXPECT_EQ(read_bytes(temp + "OLD.TMP"), expected_two_paths(10, 5));
}

TEST_F(LogoWrite, AnEmptyHeaderHasMagicVersionAndFirstOffsetOnly)
{
    LgoHeader h;
    logo_init_header(&h);
    uint8_t b[LOGO_HEAD_LARGE];
    logo_header_encode(h, b);
    ByteWriter w;
    head(w, LOGO_VERSION_POINTS, 0, 128, 0, 0, {0, 0, 0, 0, 0, 0});
    EXPECT_EQ(Bytes(b, b + sizeof b), w.data());

    // An empty layer gives that header with a zero box, no records, no index.
    char name[LOGO_NAME_MAX] = "";
    ASSERT_EQ(logo_write_points(layr_new(1), name, nullptr, LOGO_KIND_TEMP, nullptr, nullptr, 0), 0);
    ByteWriter e;
    head(e, LOGO_VERSION_POINTS, 0, 128, 0, 128, {0, 0, 0, 0, 0, 0});
    EXPECT_EQ(read_bytes(temp + name), e.data());
}

TEST_F(LogoWrite, ArcsAreSampledIntoSplinePointsAndEveryPathBeginsWithAMove)
{
    char name[LOGO_NAME_MAX] = "";
    // A half circle through (5, 5), and a path whose first point is no move.
    PathLayer* l = layer_of({{{1, 0, 0}, {PT_ARC_MID, 5, 5}, {PT_ARC_END, 10, 0}}, {{2, 20, 0}, {2, 30, 0}}});
    ASSERT_EQ(logo_write_points(l, name, nullptr, LOGO_KIND_TEMP, nullptr, nullptr, 0), 0);
    const Bytes b = read_bytes(temp + name);
    const int32_t count = int32_t(get_le32(&b[8]));
    ASSERT_GT(count, 8);
    int splines = 0, moves = 0;
    for (int32_t i = 0; i < count; ++i) {
        const int16_t code = int16_t(get_le16(&b[128 + 10 * size_t(i)]));
        EXPECT_NE(code, PT_ARC_MID) << "record " << i;
        const float x = get_le_f32(&b[128 + 10 * size_t(i) + 2]), y = get_le_f32(&b[128 + 10 * size_t(i) + 6]);
        if (code == PT_SPLINE) {
            ++splines;
            EXPECT_NEAR(std::hypot(x - 5, y), 5, 1e-4) << "on the circle";
        }
        if (code == PT_MOVE) ++moves;
    }
    EXPECT_GT(splines, 5);
    EXPECT_EQ(moves, 2);
    EXPECT_EQ(get_le16(&b[16]), 2);
}

TEST_F(LogoWrite, TheIndexStartsAtTheFirstRecordAndPointsBehindEachStart)
{
    // The first record is a line point; a move starts the second path. The
    // header claims four points, the file holds three.
    ByteWriter w;
    head(w, LOGO_VERSION_POINTS, 4, 128, 0, 0, {0, 0, 0, 0, 0, 0});
    records(w, {{2, 1, 1}, {2, 3, -1}, {1, 7, 2}});
    const std::string path = temp + "IDX.TMP";
    write_bytes(path, w.data());
    const int fd = open(path.c_str(), O_RDWR);
    LgoHeader h{};
    logo_header_decode(w.data().data(), &h);
    ASSERT_EQ(logo_write_index(fd, &h, 1), 0);
    close(fd);

    ByteWriter want;
    head(want, LOGO_VERSION_POINTS, 3, 128, 2, 158, {1, -1, 7, 2, 6, 3});
    records(want, {{2, 1, 1}, {2, 3, -1}, {1, 7, 2}});
    entry(want, 2, 138, 1, -1, 3, 1);
    entry(want, 1, 158, 7, 2, 7, 2);
    EXPECT_EQ(read_bytes(path), want.data());
}

TEST_F(LogoWrite, ObjectsAndTheirPreviewAreWrittenByteForByte)
{
    // A red band over the upper half and a blue corner at the lower left,
    // 5 mm right and 7 mm up from the origin: stored from 0, 0.
    const auto rect = [](double x0, double y0, double x1, double y1) {
        return Path{{1, x0, y0}, {2, x1, y0}, {2, x1, y1}, {2, x0, y1}, {2, x0, y0}};
    };
    OutlineContainer* c =
        container_of({layer_of({rect(5, 12, 20, 17)}, 0xFF0000), layer_of({rect(5, 7, 6, 8)}, 0x0000FF)});
    std::string path;
    ASSERT_EQ(logo_write_objects(c, "BAND", "Morvek-Logos", &path), 0);
    EXPECT_EQ(path, logos + "/BAND.LGO");
    DRect box{};
    cnta_query(c, CNTAQ_BBOX, &box);
    EXPECT_DOUBLE_EQ(box.left, 0);
    EXPECT_DOUBLE_EQ(box.bottom, 0);
    const Bytes objects = stored_container(c);

    ByteWriter want;
    head(want, LOGO_VERSION_OBJECTS, 10, 0, 2, 128, {0, 0, 15, 10, 15, 10});
    want.bytes(objects.data(), objects.size());
    EXPECT_EQ(read_bytes(path), want.data());

    // The preview: 150 x 100 pixels, 24 bits, rows padded to 452 bytes.
    const int32_t dib = 54 + 452 * 100;
    EXPECT_EQ(logo_preview_from_objects(c, path.c_str(), 150, 100, 0), 1);
    Bytes file = read_bytes(path);
    ASSERT_EQ(file.size(), want.size() + size_t(dib));
    EXPECT_EQ(get_le32(&file[28]), uint32_t(dib));
    EXPECT_EQ(get_le32(&file[32]), uint32_t(want.size()));
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 28), Bytes(want.data().begin(), want.data().begin() + 28));
    EXPECT_EQ(file[want.size()], 'B');
    EXPECT_EQ(file[want.size() + 1], 'M');
    // Another preview takes the old one's place.
    EXPECT_EQ(logo_preview_from_objects(c, path.c_str(), 150, 100, 0), 1);
    EXPECT_EQ(read_bytes(path), file);

    // Pillow reads the picture: its size, the band on top, the corner at
    // the lower left.
    const bool pil = std::system("/usr/bin/python3 -c 'import PIL' 2>/dev/null") == 0;
    if (!pil) cnta_free(c);
    NEED_TOOL(pil, "python3-pil is not installed");
    write_bytes(temp + "preview.bmp", Bytes(file.begin() + long(want.size()), file.end()));
    const std::string script = temp + "look.py";
    test_files::spit(script, "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\n"
                             "print(im.format, im.size[0], im.size[1], im.mode)\n"
                             "for p in [(75, 25), (75, 75), (5, 95), (140, 95)]:\n"
                             "    print('%02x%02x%02x' % im.getpixel(p)[:3])\n");
    FILE* p = popen(("/usr/bin/python3 '" + script + "' '" + temp + "preview.bmp'").c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char line[256];
    while (std::fgets(line, sizeof line, p)) out += line;
    EXPECT_EQ(pclose(p), 0);
    EXPECT_EQ(out, "BMP 150 100 RGB\nff0000\nffffff\n0000ff\nffffff\n");

    // Alone: a ".BMP" file of the same name.
    EXPECT_EQ(logo_preview_from_objects(c, path.c_str(), 150, 100, 1), 1);
    EXPECT_EQ(read_bytes(logos + "/BAND.BMP"), Bytes(file.begin() + long(want.size()), file.end()));
    cnta_free(c);
}

TEST_F(LogoWrite, ACancelledOrRefusedWriteLeavesTheLibraryLogoAsItWas)
{
    char name[LOGO_NAME_MAX] = "KEEP";
    ASSERT_EQ(logo_write_points(layer_of(two_paths), name, "Morvek-Logos", LOGO_KIND_LIBRARY, nullptr, nullptr, 0), 0);
    const Bytes before = read_bytes(logos + "/KEEP.LGO");
    const std::vector<std::string> listed = font_test::names_in(logos);

    ProgressWindow progress{};
    progress.cancelled = 1;  // the user pressed cancel
    EXPECT_EQ(logo_write_points(layer_of({{{1, 0, 0}, {2, 99, 99}}}), name, "Morvek-Logos", LOGO_KIND_LIBRARY, nullptr,
                                &progress, 0),
              LOGO_CANCELLED);
    EXPECT_EQ(read_bytes(logos + "/KEEP.LGO"), before);
    EXPECT_EQ(font_test::names_in(logos), listed) << "nothing is left behind";

    struct Case {
        const char* what;
        const char* name;
        const char* dir;
        int kind;
        int rc;
    } cases[] = {
        {"a name with a separator", "../KEEP", "Morvek-Logos", LOGO_KIND_LIBRARY, LOGO_ERR_NAME},
        {"an unknown directory", "KEEP", "Nowhere", LOGO_KIND_LIBRARY, LOGO_ERR_NAME},
        {"a temporary file in a missing directory", "/nonexistent/dir/X.TMP", nullptr, LOGO_KIND_TEMP, LOGO_ERR_TEMP},
        {"no such kind", "KEEP", "Morvek-Logos", 7, LOGO_ERR_NAME},
    };
    for (const Case& c : cases) {
        char n[LOGO_NAME_MAX];
        std::snprintf(n, sizeof n, "%s", c.name);
        EXPECT_EQ(logo_write_points(layer_of(two_paths), n, c.dir, c.kind, nullptr, nullptr, 0), c.rc) << c.what;
    }
    EXPECT_EQ(read_bytes(logos + "/KEEP.LGO"), before);

    // The objects' writer says when its file cannot be made: a missing
    // logo directory is made on first use, one blocked by a file is not.
    OutlineContainer* objs = container_of({layer_of(two_paths)});
    EXPECT_EQ(logo_write_objects(objs, "../KEEP", "Morvek-Logos"), LOGO_ERR_NAME);
    std::system(("rm -rf '" + logos + "'").c_str());
    EXPECT_EQ(logo_write_objects(objs, "MADE", "Morvek-Logos"), 0);
    EXPECT_GT(read_bytes(logos + "/MADE.LGO").size(), 100u);
    std::system(("rm -rf '" + logos + "'").c_str());
    test_files::spit(logos, "kein Verzeichnis");
    EXPECT_EQ(logo_write_objects(objs, "GONE", "Morvek-Logos"), LOGO_ERR_CREATE);
    cnta_free(objs);
}

TEST_F(LogoWrite, AWrittenLogoDrawsTheSameOutlineThroughTheLogoGlyphDriver)
{
    const std::vector<Path> paths = {{{1, 1, 1}, {2, 9, 1}, {5, 9, 6}, {2, 1, 6}, {2, 1, 1}}, {{1, 3, 2}, {2, 4, 3}}};
    char name[LOGO_NAME_MAX] = "CROSS";
    ASSERT_EQ(logo_write_points(layer_of(paths), name, "Morvek-Logos", LOGO_KIND_LIBRARY, nullptr, nullptr, 0), 0);
    char open_name[64] = "CROSS";
    FontHandle* f = font_open(FONT_LIST_LOGOS, open_name, "Morvek-Logos", 0);
    ASSERT_NE(f, nullptr);
    GlyphInfo info{};
    ASSERT_EQ(glyph_get_info(f, "A", &info), 0);
    EXPECT_EQ(info.point_count, 7);
    EXPECT_FLOAT_EQ(info.advance, 8);
    EXPECT_FLOAT_EQ(info.units, 5);
    Glyph* g = glyph_new(f, "A", -1);
    ASSERT_NE(g, nullptr);
    std::vector<P> got;
    GlyphPoint* pts = nullptr;
    for (int n; (n = glyph_read_points(g, &pts)) > 0;)
        for (int i = 0; i < n; ++i) got.push_back({pts[i].code, pts[i].x, pts[i].y});
    glyph_free(g);
    font_close(f);
    std::vector<P> want;
    for (const Path& p : paths) want.insert(want.end(), p.begin(), p.end());
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].code, want[i].code) << i;
        EXPECT_EQ(got[i].x, want[i].x) << i;
        EXPECT_EQ(got[i].y, want[i].y) << i;
    }
}

}  // namespace
