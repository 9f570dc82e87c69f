// Blend files: their layout byte for byte, reading them back into an
// editor's working copy, files that are refused, a save that fails, and
// the stored picture as independent readers (PIL, netpbm) see it.
#include "colour/blend.h"
#include "platform/os/bytes.h"
#include "../support/files.h"
#include "../support/need_tool.h"
#include "../support/run_tool.h"
#include "grad_records.h"

#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using grad_records::record;
using run_tool::run_output;
using run_tool::shell_quoted;

namespace {

constexpr uint32_t RED = 0x0000FF, GREEN = 0x00FF00, BLUE = 0xFF0000;  // COLORREFs
constexpr int PICTURE_BYTES = 452 * 150 + 54;  // 24-bit rows of 450 bytes padded to 452, and the headers

int32_t at32(const std::string& b, size_t off)
{
    return int32_t(get_le32(reinterpret_cast<const uint8_t*>(b.data()) + off));
}

void put_at32(std::string& b, size_t off, int32_t v)
{
    put_le32(reinterpret_cast<uint8_t*>(b.data()) + off, uint32_t(v));
}

std::string header_bytes(const GradWork& w)
{
    ByteWriter out;
    grad_header_write(out, w.head);
    const std::vector<uint8_t>& d = out.data();
    return std::string(d.begin(), d.end());
}

std::string stop_bytes(const GradientStop& s)
{
    ByteWriter out;
    grad_stop_write(out, s);
    const std::vector<uint8_t>& d = out.data();
    return std::string(d.begin(), d.end());
}

class Blend : public ::testing::Test {
  protected:
    void SetUp() override { dir = test_files::make_scratch_dir("blend"); }
    void TearDown() override { test_files::remove_scratch_dir(dir); }
    // Saves the working copy and answers the file's bytes.
    std::string saved(const GradWork& w, const char* name = "b.cbl")
    {
        const std::string path = dir + "/" + name;
        EXPECT_EQ(grad_save_blend(path.c_str(), nullptr, &w), 1);
        return test_files::slurp(path);
    }
    // Reads the bytes into the working copy: grad_open_blend's answer.
    int read_into(const std::string& bytes, GradWork* w, int32_t* selected = nullptr)
    {
        const std::string path = dir + "/in.cbl";
        test_files::spit(path, bytes);
        return grad_open_blend(path.c_str(), w, selected);
    }
    // The picture stored behind the stops, as a BMP file of its own.
    std::string picture_file(const std::string& blend)
    {
        const std::string path = dir + "/picture.bmp";
        test_files::spit(path, blend.substr(size_t(at32(blend, BLEND_PICTURE_AT))));
        return path;
    }
    std::string dir;
};

}  // namespace

TEST_F(Blend, LayoutByTheStopCount)
{
    struct Case {
        std::vector<std::pair<int32_t, uint32_t>> colours;
        int32_t picture_at;
    };
    const Case cases[] = {
        {{{0, RED}}, 352},                             // 24 + 163 + 165
        {{{0, RED}, {50, GREEN}, {100, BLUE}}, 1012},  // three stops and two markers
    };
    for (const Case& c : cases) {
        const GradWork w = record(c.colours);
        const std::string b = saved(w);
        SCOPED_TRACE(c.picture_at);
        ASSERT_EQ(b.size(), size_t(c.picture_at) + PICTURE_BYTES);
        EXPECT_EQ(at32(b, 0), 0x11000001);
        EXPECT_EQ(at32(b, 4), 1280);
        EXPECT_EQ(at32(b, 8), 16);
        EXPECT_EQ(at32(b, 12), c.picture_at);
        EXPECT_EQ(at32(b, 16), 163);
        EXPECT_EQ(at32(b, 20), 165);
        EXPECT_EQ(b.substr(24, 163), header_bytes(w));
        for (int i = 1; i <= w.count(); ++i)
            EXPECT_EQ(b.substr(size_t(187 + 165 * (i - 1)), 165), stop_bytes(w.stops[size_t(i)])) << "stop " << i;
        EXPECT_EQ(b.substr(size_t(c.picture_at), 2), "BM");
    }
}

TEST_F(Blend, ReadingTakesTheStopsAndKeepsModeAndParameters)
{
    GradWork file = record({{0, RED}, {40, GREEN}, {100, BLUE}});
    file.stops[3].selected = 1;  // the green stop
    GradWork editor = record({{0, GREEN}}, GRAD_CONICAL);
    editor.head.param[0] = 30, editor.head.param[1] = 50, editor.head.param[2] = 50;
    int32_t selected = -1;
    ASSERT_EQ(read_into(saved(file), &editor, &selected), 1);
    EXPECT_EQ(editor.head.mode, GRAD_CONICAL);
    EXPECT_EQ(editor.head.param[0], 30);
    EXPECT_EQ(editor.head.param[1], 50);
    EXPECT_EQ(editor.head.param[2], 50);
    EXPECT_EQ(editor.head.stop_count, 3);
    EXPECT_EQ(editor.head.marker_count, 2);
    ASSERT_EQ(editor.count(), 5);
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(stop_bytes(editor.stops[size_t(i)]), stop_bytes(file.stops[size_t(i)]));
    EXPECT_EQ(selected, file.stops[3].id);
}

// Records longer than the program's are cut to its size, shorter ones
// read with the rest zero.
TEST_F(Blend, OtherRecordSizesAreReadInTheirFirstBytes)
{
    const GradWork file = record({{0, RED}, {100, BLUE}});
    const std::string b = saved(file);
    struct Case {
        int header_extra;
        int stop_size;
    };
    for (const Case c : {Case{37, 165}, Case{0, 170}, Case{37, 100}}) {
        SCOPED_TRACE(testing::Message() << c.header_extra << " " << c.stop_size);
        std::string odd = b.substr(0, 24) + b.substr(24, 163) + std::string(size_t(c.header_extra), '\x5A');
        put_at32(odd, 16, 163 + c.header_extra);
        put_at32(odd, 20, c.stop_size);
        for (int i = 0; i < 3; ++i) {
            std::string s = b.substr(size_t(187 + 165 * i), 165);
            s.resize(size_t(c.stop_size), '\x5A');
            odd += s;
        }
        GradWork editor = record({{0, GREEN}});
        ASSERT_EQ(read_into(odd, &editor), 1);
        EXPECT_EQ(header_bytes(editor), header_bytes(file));
        ASSERT_EQ(editor.count(), 3);
        for (int i = 1; i <= 3; ++i) {
            std::string want = stop_bytes(file.stops[size_t(i)]);
            if (c.stop_size < 165) std::fill(want.begin() + c.stop_size, want.end(), '\0');
            EXPECT_EQ(stop_bytes(editor.stops[size_t(i)]), want) << "stop " << i;
        }
    }
}

// A file that is no blend, or whose counts cannot be true, is refused
// before anything is sized from it; the working copy stays as it was.
TEST_F(Blend, FilesThatCannotBeBlendsAreRefused)
{
    const std::string good = saved(record({{0, RED}, {100, BLUE}}));
    struct Case {
        const char* what;
        size_t offset;
        int32_t value;
        size_t cut;  // keep only that many bytes (0: all)
    };
    const Case cases[] = {
        {"another id", 0, 0x11000002, 0},
        {"negative header size", 16, -1, 0},
        {"negative stop size", 20, -5, 0},
        {"negative stop count", 24 + 135, -1, 0},
        {"negative marker count", 24 + 139, -3, 0},
        {"more stops than the file holds", 24 + 135, 0x7FFFFFF0, 0},
        {"stops of no bytes", 20, 0, 0},
        {"cut in the stops", 0, 0x11000001, 600},
        {"cut in the lead", 0, 0x11000001, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bad = good;
        put_at32(bad, c.offset, c.value);
        if (c.cut) bad.resize(c.cut);
        GradWork editor = record({{0, GREEN}, {100, RED}}, GRAD_RADIAL);
        const std::string before = header_bytes(editor);
        EXPECT_EQ(read_into(bad, &editor), 0);
        EXPECT_EQ(header_bytes(editor), before);
        EXPECT_EQ(editor.count(), 3);
    }
    GradWork editor = record({{0, GREEN}});
    EXPECT_EQ(grad_open_blend((dir + "/missing.cbl").c_str(), &editor, nullptr), -1);
}

// A save that fails part way keeps the blend that was there and leaves
// nothing beside it.
TEST_F(Blend, AFailedSaveKeepsTheOldFile)
{
    const std::string path = dir + "/keep.cbl";
    const GradWork old = record({{0, RED}});
    ASSERT_EQ(grad_save_blend(path.c_str(), nullptr, &old), 1);
    const std::string before = test_files::slurp(path);
    // A file size limit below the new blend's size makes a write fail.
    rlimit was{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &was), 0);
    const auto signal_was = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = was;
    small.rlim_cur = 2000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const GradWork larger = record({{0, BLUE}, {100, GREEN}});
    const int rc = grad_save_blend(path.c_str(), nullptr, &larger);
    setrlimit(RLIMIT_FSIZE, &was);
    std::signal(SIGXFSZ, signal_was);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(test_files::slurp(path), before);
    int st = 0;
    EXPECT_EQ(run_output("ls -A " + shell_quoted(dir), &st), "keep.cbl\n");
    EXPECT_EQ(grad_save_blend((dir + "/no/such/dir.cbl").c_str(), nullptr, &old), 0);
}

TEST_F(Blend, PreviewReadsThePictureAtItsOffset)
{
    const std::string b = saved(record({{0, RED}, {100, BLUE}}, GRAD_RADIAL));
    const std::string path = dir + "/b.cbl";
    ImageHandle image = grad_read_blend_preview(path.c_str());
    ASSERT_GE(image, 0);
    BmpInfoHeader info{};
    ASSERT_EQ(bmp_get_info(image, &info), 0);
    EXPECT_EQ(info.biWidth, 150);
    EXPECT_EQ(info.biHeight, 150);
    bmp_free(image);
    for (int32_t at : {-1, int32_t(b.size()), 1 << 30}) {
        std::string bad = b;
        put_at32(bad, 12, at);
        test_files::spit(path, bad);
        EXPECT_EQ(grad_read_blend_preview(path.c_str()), -1) << at;
    }
    EXPECT_EQ(grad_read_blend_preview((dir + "/missing.cbl").c_str()), -1);
}

// The stored picture read by PIL and by netpbm: 150 x 150, bands across
// (every row one colour, whatever the gradient's mode), the first stop's
// colour at the top and the last stop's at the bottom.
TEST_F(Blend, PictureIsAnUnrotatedLinearBlendForOutsideReaders)
{
    int st = 0;
    run_output("/usr/bin/python3 -c 'import PIL' 2>/dev/null", &st);
    NEED_TOOL(st == 0, "python3-pil");
    NEED_TOOL(run_tool::on_path("bmptopnm"), "bmptopnm (package netpbm)");
    const std::string pil = "import sys\nfrom PIL import Image\nim=Image.open(sys.argv[1]).convert('RGB');w,h=im.size\n"
                            "rows=all(len(set(im.getpixel((x,y)) for x in range(w)))==1 for y in range(h))\n"
                            "print(w,h,int(rows),'%d,%d,%d'%im.getpixel((0,0)),'%d,%d,%d'%im.getpixel((w-1,h-1)))\n";
    for (int32_t mode : {GRAD_LINEAR, GRAD_RADIAL, GRAD_CONICAL}) {
        SCOPED_TRACE(mode);
        GradWork w = record({{10, RED}, {50, GREEN}, {90, BLUE}}, mode);
        w.head.param[0] = 0;  // the picture's axis length follows parameter 1
        const std::string bmp = picture_file(saved(w));
        EXPECT_EQ(run_output("/usr/bin/python3 -c " + shell_quoted(pil) + " " + shell_quoted(bmp) + " 2>&1", &st),
                  "150 150 1 255,0,0 0,0,255\n");
        const std::string ppm = run_output("bmptopnm " + shell_quoted(bmp) + " 2>/dev/null", &st);
        ASSERT_EQ(st, 0);
        const std::string head = "P6\n150 150\n255\n";
        ASSERT_EQ(ppm.substr(0, head.size()), head);
        ASSERT_EQ(ppm.size(), head.size() + 150 * 150 * 3);
        const std::string pix = ppm.substr(head.size());
        EXPECT_EQ(pix.substr(0, 3), std::string("\xFF\x00\x00", 3));
        EXPECT_EQ(pix.substr(pix.size() - 3), std::string("\x00\x00\xFF", 3));
        for (int y = 0; y < 150; ++y)
            for (int x = 1; x < 150; ++x)
                ASSERT_EQ(pix.substr(size_t(y * 450 + x * 3), 3), pix.substr(size_t(y * 450), 3)) << y << " " << x;
    }
}
