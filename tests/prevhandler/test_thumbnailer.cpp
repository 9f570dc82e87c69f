// The thumbnailer as the file manager runs it: the real executable on the
// bundled sample and on documents our writer saves, its PNG read back with
// libpng and checked by pngcheck and file; bad input and bad command lines
// fail with a message and leave no file; under strace it opens nothing but
// its input for reading and its output for writing.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "../support/files.h"
#include "../support/png_pixels.h"
#include "core/bus.h"
#include "core/colour.h"
#include "core/tempfile.h"
#include "docfile/docfile.h"
#include "document/object.h"
#include "geometry/container.h"
#include "geometry/layer.h"
#include "geometry/pool.h"
#include "platform/toolkit/headless.h"
#include "platform/os/bytes.h"
#include "prevhandler/prevscan.h"
#include "prevhandler/prevthumb.h"
#include "render/draw.h"
#include "render/out.h"
#include "render/vcache.h"
#include "samplegen/docsample.h"
#include "tool_run.h"
#include "ui/doccontext.h"
#include "../support/need_tool.h"

namespace {

const std::string THUMBNAILER = MORVEK_THUMBNAILER;
const std::string SAMPLE = std::string(MORVEK_SOURCE_DIR) + "/data/samples/schild.mor";

int channel(uint32_t c, int shift)
{
    return int((c >> shift) & 0xFF);
}

// Within a few steps of each channel: the box filter and the preview's
// colour table round.
bool near(uint32_t got, uint32_t want, int tolerance = 10)
{
    for (int s : {0, 8, 16})
        if (std::abs(channel(got, s) - channel(want, s)) > tolerance) return false;
    return true;
}

class Thumbnailer : public ::testing::Test {
  protected:
    void SetUp() override
    {
        scratch = test_files::make_scratch_dir("thumb");
        ASSERT_FALSE(scratch.empty());
        options.scratch = scratch;
        // Leak checking does not work under strace; the other runs keep it.
        options.set["ASAN_OPTIONS"] = "detect_leaks=1";
    }
    void TearDown() override { test_files::remove_scratch_dir(scratch); }

    tool_run::Result thumbnail(const std::string& input, const std::string& output, int size)
    {
        return tool_run::run({THUMBNAILER, "-s", std::to_string(size), input, output}, options);
    }

    // The PNG read back by libpng; a failure fails the test.
    PngPixels read_png(const std::string& path)
    {
        PngPixels px;
        std::string error;
        EXPECT_TRUE(png_read_pixels(path, px, &error)) << error;
        return px;
    }

    // pngcheck and file both take it for a size x size RGB PNG.
    void check_with_tools(const std::string& png, int size)
    {
        const std::string dims = std::to_string(size) + " x " + std::to_string(size);
        const std::string pngcheck = tool_run::which("pngcheck");
        if (!pngcheck.empty()) {
            const tool_run::Result r = tool_run::run({pngcheck, png}, options);
            EXPECT_EQ(r.status, 0) << r.out;
            EXPECT_NE(r.out.find("OK:"), std::string::npos) << r.out;
            EXPECT_NE(r.out.find("(" + std::to_string(size) + "x" + std::to_string(size)), std::string::npos) << r.out;
        }
        const tool_run::Result f = tool_run::run({"/usr/bin/file", "-b", png}, options);
        EXPECT_EQ(f.out.rfind("PNG image data, " + dims, 0), 0u) << f.out;
    }

    std::string scratch;
    tool_run::Options options;
};

// Everything outside the fitted picture is white.
void expect_white_outside(const PngPixels& px, const PrevFit& fit)
{
    int wrong = 0;
    for (int y = 0; y < px.height; ++y)
        for (int x = 0; x < px.width; ++x) {
            const bool inside = x >= fit.left && x < fit.left + fit.width && y >= fit.top && y < fit.top + fit.height;
            if (!inside && px.at(x, y) != 0xFFFFFF) ++wrong;
        }
    EXPECT_EQ(wrong, 0);
}

TEST_F(Thumbnailer, TheBundledSampleShowsItsStarInPlaceAtBothSizes)
{
    // The sample's page is 600 x 300 mm, its preview 500 x 250 pixels; the
    // yellow star (RAL 1023) lies in 530..570 x 200..242 mm, and the title's
    // yellow run " Schilder" (RAL 1023 too) in about 270..545 x 199..253
    // mm.
    for (int size : {128, 256}) {
        const std::string png = scratch + "/sample-" + std::to_string(size) + ".png";
        const tool_run::Result r = thumbnail(SAMPLE, png, size);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        const PngPixels px = read_png(png);
        ASSERT_EQ(px.width, size);
        ASSERT_EQ(px.height, size);
        check_with_tools(png, size);

        const PrevFit fit = prev_fit(500, 250, size, size);
        auto tx = [&](double x) { return fit.left + int(x / 600 * fit.width); };
        auto ty = [&](double y) { return fit.top + int((300 - y) / 300 * fit.height); };
        expect_white_outside(px, fit);
        const uint32_t yellow = 0xF0C800;
        EXPECT_TRUE(near(px.at(tx(550), ty(220)), yellow)) << std::hex << px.at(tx(550), ty(220)) << " at " << size;
        // Yellow only where the star and the title's yellow run are, and in
        // both.
        int yellow_pixels = 0, title_pixels = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                if (!near(px.at(x, y), yellow, 40)) continue;
                ++yellow_pixels;
                const bool star = x >= tx(528) && x <= tx(572) && y >= ty(244) && y <= ty(198);
                const bool title = x >= tx(265) && x <= tx(550) && y >= ty(256) && y <= ty(196);
                if (title && x < tx(528)) ++title_pixels;
                EXPECT_TRUE(star || title) << "yellow at " << x << ", " << y << " (" << size << ")";
            }
        EXPECT_GT(yellow_pixels, size * size / 2000);
        EXPECT_GT(title_pixels, size * size / 2000) << "the title's yellow run";
    }
}

// A document of its own, saved by our writer with its preview: a portrait
// page of 200 x 300 mm with a red square 50..150 x 100..200 mm.
class SavedDocument : public Thumbnailer {
  protected:
    void SetUp() override
    {
        Thumbnailer::SetUp();
        xvt_headless_open(800, 600);
        ASSERT_EQ(layr_init(), 0);
        ASSERT_EQ(message_initModule(), 0);
        std::snprintf(app_dir_table[DIR_TEMP], sizeof app_dir_table[DIR_TEMP], "%s/", scratch.c_str());
        ASSERT_EQ(out_screen_init(), 0);
        ASSERT_EQ(vcache_init(), 0);
    }
    void TearDown() override
    {
        docsample_free(doc);
        vcache_exit();
        out_screen_exit();
        message_cleanupModule();
        layr_exit();
        xvt_headless_close();
        Thumbnailer::TearDown();
    }

    // The document as a document window makes it, with the square.
    void make(bool with_preview)
    {
        doc = static_cast<DocContext*>(std::calloc(1, sizeof(DocRecord)));
        ASSERT_NE(doc, nullptr);
        doc->stored_preview = -1;
        doc->view.scale_x = doc->view.scale_y = 1.0;
        xform_init(&doc->xform);
        doc->object_defaults.width_factor = 1.0;
        doc->doc_flags = with_preview ? uint32_t(DOC_PREVIEW) : 0u;
        doc->kind = WINKIND_DOCUMENT;
        doc->output_kind = OUT_SCREEN;
        draw_default_callbacks(&doc->draw);
        doc->page_width = 200;
        doc->page_height = 300;
        doc->draw_mode = DRAW_FILLED;
        obj_create_page(doc, doc->page_width, doc->page_height);
        ASSERT_NE(doc->sheet_object, nullptr);
        doc->sheet_in_use = 1;
        // The sign plate in use is drawn: a white one (RAL 9010).
        doc->sheet_object->color = 0xFFFFFF;
        col_rgb_to_spec(0xFFFFFF, &doc->sheet_object->color_spec);

        DocObject* o = obj_create_as(doc, OBJ_VECTOR, 100);
        ASSERT_NE(o, nullptr);
        o->x = 50;
        o->y = 100;
        o->width = o->height = 100;
        o->width_factor = 1.0;
        OutlineContainer* c = cnta_new(1);
        PathLayer* layer = layr_new(1);
        PointPool* pool = pool_new(5);
        const double pts[5][2] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}};
        for (int i = 0; i < 5; ++i) {
            const PathPoint p{i == 0 ? PT_MOVE : PT_LINE, pts[i][0], pts[i][1]};
            pool_append_point(pool, &p);
        }
        layr_append_pool(layer, &pool);
        ColorSpec cs{};
        col_rgb_to_spec(0xFF0000, &cs);
        layr_set_colour(layer, &cs);
        cnta_append_layer(c, &layer);
        o->outline = c;
        o->flags |= OBJF_OUTLINE | OBJF_FLOATPOINTS;
        o->color = 0xFF0000;
        o->color_spec = cs;
        ObjSymbolTail& s = o->tail.sym;
        s.src_box[0] = s.src_box[1] = 0;
        s.src_box[2] = s.orig_width = 100;
        s.src_box[3] = s.orig_height = 100;
    }

    std::string save()
    {
        const std::string path = scratch + "/schild-hoch.mor";
        EXPECT_EQ(doc_save(doc, path.c_str(), DOC_MODE_CURRENT), 1);
        return path;
    }

    DocContext* doc = nullptr;
};

TEST_F(SavedDocument, ItsPreviewIsThumbnailedWithTheSquareInPlace)
{
    make(true);
    const std::string mor = save();
    const std::string png = scratch + "/out.png";
    const tool_run::Result r = thumbnail(mor, png, 128);
    ASSERT_EQ(r.status, 0) << r.err;
    check_with_tools(png, 128);
    const PngPixels px = read_png(png);
    ASSERT_EQ(px.width, 128);
    // The preview is 333 x 500: drawn 82 x 124 at (21, 0).
    const PrevFit fit = prev_fit(333, 500, 128, 128);
    ASSERT_EQ(fit.left, 21);
    ASSERT_EQ(fit.width, 82);
    expect_white_outside(px, fit);
    auto tx = [&](double x) { return fit.left + int(x / 200 * fit.width); };
    auto ty = [&](double y) { return fit.top + int((300 - y) / 300 * fit.height); };
    EXPECT_EQ(px.at(tx(100), ty(150)), 0xFF0000u) << "the square's middle";
    for (double x : {55.0, 145.0})
        for (double y : {105.0, 195.0}) EXPECT_TRUE(near(px.at(tx(x), ty(y)), 0xFF0000, 20)) << x << ", " << y;
    // Around it the white plate, which the screen shows as a light grey.
    for (double x : {30.0, 170.0})
        EXPECT_TRUE(near(px.at(tx(x), ty(150)), 0xFAFAFA, 0)) << "beside the square " << x;
    for (double y : {60.0, 250.0}) EXPECT_TRUE(near(px.at(tx(100), ty(y)), 0xFAFAFA, 0)) << "above or below " << y;
}

TEST_F(SavedDocument, WithoutAPreviewTheThumbnailIsWhite)
{
    make(false);
    const std::string mor = save();
    const std::string png = scratch + "/white.png";
    const tool_run::Result r = thumbnail(mor, png, 64);
    ASSERT_EQ(r.status, 0) << r.err;
    const PngPixels px = read_png(png);
    ASSERT_EQ(px.width, 64);
    EXPECT_EQ(px.rgb, std::vector<uint32_t>(64 * 64, 0xFFFFFF));
}

// Records of the current form, little-endian: a tag alone, or with its
// count and payload.
std::string le32(uint32_t v)
{
    return std::string{char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
}
std::string record(uint32_t tag)
{
    return le32(tag);
}
std::string record(uint32_t tag, uint32_t count, const std::string& payload)
{
    return le32(tag) + le32(count) + payload;
}
std::string int_record(uint32_t tag, int32_t v)
{
    return record(tag, 1, le32(uint32_t(v)));
}

// A document of two point-data objects with embedded point files (record
// 0x9703), whose length the reader takes from the object: four float
// points and the records of the two paths its record 0x9115 counts, for an
// object whose flag word has its float points; three points of 6 bytes
// for one without.
std::string embedded_points_document()
{
    const uint32_t BEGIN = 0xF0FE, END = 0xF0FF;
    double page[2] = {600, 300};
    std::string doc_block = record(BEGIN) + record(0xE201, 1, std::string(reinterpret_cast<char*>(&page[0]), 8)) +
                            record(0xE202, 1, std::string(reinterpret_cast<char*>(&page[1]), 8)) + record(END);
    std::string float_points;
    const float pts[4][2] = {{0, 0}, {50, 0}, {50, 20}, {0, 0}};
    for (int i = 0; i < 4; ++i) {
        const int16_t code = i == 0 ? 1 : 2;
        float_points += std::string(reinterpret_cast<const char*>(&code), 2) +
                        std::string(reinterpret_cast<const char*>(pts[i]), 8);
    }
    const std::string floats = record(BEGIN) + int_record(0xD101, 3) + int_record(0xD12F, 0x80) +
                               int_record(0x9115, 2) +
                               record(0x9703, 4, float_points + std::string(2 * 40, '\0')) + record(END);
    const std::string legacy = record(BEGIN) + int_record(0xD101, 3) + int_record(0xD12F, 0) +
                               record(0x9703, 3, std::string(3 * 6, '\x01')) + record(END);
    const uint32_t first = 12 + 3 * 4;
    return "XWQQ" + le32(257) + le32(3) + le32(first) + le32(first + uint32_t(doc_block.size())) +
           le32(first + uint32_t(doc_block.size() + floats.size())) + doc_block + floats + legacy;
}

// A document that the program's reader does not read whole gets no
// thumbnail. The bundled sample cut at many lengths, and the document of
// embedded point files cut at every length, are refused by the reader and
// by the thumbnailer's walk alike; the thumbnailer exits 1 with a message
// and writes nothing. The whole documents are read and thumbnailed.
TEST_F(SavedDocument, ADocumentCutShortGetsNoThumbnail)
{
    const std::string path = scratch + "/kurz.mor", png = scratch + "/kurz.png";
    const auto read_whole = [&](const std::string& bytes) {
        test_files::spit(path, bytes);
        FILE* f = std::fopen(path.c_str(), "rb");
        EXPECT_NE(f, nullptr);
        if (!f) return false;
        DocContext* d = docsample_empty();
        const int read = d ? doc_read(f, d, DOC_READ_SILENT) : -1;
        std::fclose(f);
        docsample_free(d);
        return read == 1;
    };
    const auto walked_whole = [](const std::string& bytes) {
        PrevMemory m{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 0};
        PrevStream st = prev_stream_memory(&m);
        return prev_document_whole(&st);
    };
    const std::string sample = test_files::slurp(SAMPLE), points = embedded_points_document();
    for (const std::string* whole : {&sample, &points}) {
        EXPECT_TRUE(read_whole(*whole));
        EXPECT_TRUE(walked_whole(*whole));
        EXPECT_EQ(thumbnail(path, png, 64).status, 0);
        std::remove(png.c_str());
    }
    for (size_t n = 12; n < points.size(); ++n) {
        const std::string cut = points.substr(0, n);
        EXPECT_FALSE(read_whole(cut)) << n;
        EXPECT_FALSE(walked_whole(cut)) << n;
    }
    // The sample: lengths across it, where its blocks begin and end, and
    // the lengths a file manager met.
    std::vector<size_t> lengths = {5000, 100000, sample.size() - 1, sample.size() - 4};
    for (size_t n = 16; n < sample.size(); n += sample.size() / 23) lengths.push_back(n);
    for (int i = 1; i < 8; ++i) {
        const size_t begin = size_t(get_le32(reinterpret_cast<const uint8_t*>(sample.data()) + 12 + 4 * i));
        lengths.insert(lengths.end(), {begin - 1, begin, begin + 4});
    }
    for (size_t n : lengths) {
        SCOPED_TRACE(n);
        const std::string cut = sample.substr(0, n);
        EXPECT_FALSE(read_whole(cut));
        EXPECT_FALSE(walked_whole(cut));
        const tool_run::Result r = thumbnail(path, png, 64);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(path), std::string::npos) << r.err;
        EXPECT_FALSE(test_files::exists(png));
    }
}

TEST_F(Thumbnailer, BadInputFailsWithAMessageAndWritesNothing)
{
    const std::string dir = scratch + "/a-directory";
    test_files::make_dir(dir);
    const std::string fifo = scratch + "/pipe.mor";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string foreign = scratch + "/bild.mor";
    test_files::spit(foreign, test_files::slurp(std::string(MORVEK_SOURCE_DIR) + "/data/plotter.def"));
    const std::string empty = scratch + "/leer.mor";
    test_files::spit(empty, "");
    std::string old = test_files::slurp(SAMPLE);
    old[4] = 0;  // version 256
    old[5] = 1;
    const std::string older = scratch + "/alt.mor";
    test_files::spit(older, old);
    const std::string cut = scratch + "/kurz.mor";
    test_files::spit(cut, "XWQ");

    for (const std::string& input : {scratch + "/missing.mor", dir, fifo, foreign, empty, older, cut}) {
        const std::string png = scratch + "/never.png";
        const tool_run::Result r = thumbnail(input, png, 128);
        EXPECT_EQ(r.status, 1) << input;
        EXPECT_NE(r.err.find(input), std::string::npos) << "the message names the file: " << r.err;
        EXPECT_FALSE(test_files::exists(png)) << input;
    }
    // An OUTPUT that stands already is left alone by bad input.
    const std::string kept = scratch + "/kept.png";
    test_files::spit(kept, "earlier");
    EXPECT_EQ(thumbnail(foreign, kept, 128).status, 1);
    EXPECT_EQ(test_files::slurp(kept), "earlier");
}

TEST_F(Thumbnailer, AnOutputThatCannotBeWrittenFailsAndLeavesNoPartialFile)
{
    const std::string dir = scratch + "/out-dir";
    test_files::make_dir(dir);
    struct Case {
        const char* what;
        std::string output;
        long limit;
    };
    const Case cases[] = {
        {"no such directory", scratch + "/nowhere/out.png", -1},
        {"a directory", dir, -1},
        {"a device", "/dev/null", -1},
        {"the disk full after 500 bytes", scratch + "/partial.png", 500},
    };
    for (const Case& c : cases) {
        options.file_size_limit = c.limit;
        const tool_run::Result r = thumbnail(SAMPLE, c.output, 256);
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_NE(r.err.find(c.output), std::string::npos) << c.what << ": " << r.err;
    }
    EXPECT_FALSE(test_files::exists(scratch + "/partial.png")) << "no partial PNG";
    EXPECT_FALSE(test_files::exists(scratch + "/nowhere"));
    struct stat st {};
    ASSERT_EQ(stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode)) << "the device is untouched";
}

TEST_F(Thumbnailer, AWrongCommandLineIsAUsageError)
{
    const std::string png = scratch + "/x.png";
    const std::vector<std::vector<std::string>> lines = {
        {THUMBNAILER},
        {THUMBNAILER, "-s", "128", SAMPLE},
        {THUMBNAILER, "-s", "abc", SAMPLE, png},
        {THUMBNAILER, "-s", "0", SAMPLE, png},
        {THUMBNAILER, "-s", "-5", SAMPLE, png},
        {THUMBNAILER, "-s", "128x", SAMPLE, png},
        {THUMBNAILER, "-s", "99999", SAMPLE, png},
        {THUMBNAILER, "-x", "128", SAMPLE, png},
        {THUMBNAILER, "-s", "128", SAMPLE, png, "more"},
    };
    for (const auto& argv : lines) {
        const tool_run::Result r = tool_run::run(argv, options);
        EXPECT_EQ(r.status, 2) << argv.size();
        EXPECT_NE(r.err.find("usage:"), std::string::npos) << r.err;
        EXPECT_FALSE(test_files::exists(png));
    }
}

// OUTPUT is made afresh: a symbolic link there is refused and neither it
// nor what it names is touched; an earlier plain file of ours is replaced.
TEST_F(Thumbnailer, AnOutputLinkIsRefusedAndAnEarlierThumbnailReplaced)
{
    const std::string target = scratch + "/elsewhere.txt", link = scratch + "/link.png";
    test_files::spit(target, "not a thumbnail");
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    const std::string dangling = scratch + "/dangling.png";
    ASSERT_EQ(symlink((scratch + "/made-through-link.png").c_str(), dangling.c_str()), 0);
    for (const std::string& out : {link, dangling}) {
        const tool_run::Result r = thumbnail(SAMPLE, out, 64);
        EXPECT_EQ(r.status, 1) << out;
        EXPECT_NE(r.err.find("symbolic link"), std::string::npos) << r.err;
        struct stat st {};
        ASSERT_EQ(lstat(out.c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays";
    }
    EXPECT_EQ(test_files::slurp(target), "not a thumbnail");
    EXPECT_FALSE(test_files::exists(scratch + "/made-through-link.png"));

    const std::string earlier = scratch + "/earlier.png";
    test_files::spit(earlier, "an earlier, longer thumbnail than the one written now" + std::string(20000, 'x'));
    const tool_run::Result r = thumbnail(SAMPLE, earlier, 64);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_png(earlier).width, 64);
}

// Large files end at once: a 100 MB document whose preview-less document
// block is followed by object blocks, and a 100 MB document block of small
// records without an end, both made by a script. The bound is generous
// (the sanitizers run); a scan of the whole file took close to a minute.
// (Whether the document is whole is a walk over its records' tags and
// lengths, stepping over their payloads: well under a second here.)
TEST_F(Thumbnailer, HugeDocumentsAreThumbnailedWithoutReadingThemThrough)
{
    const std::string python = tool_run::which("python3");
    if (python.empty()) {
        const char* ci = std::getenv("CI");
        if (ci && std::string(ci) == "true") FAIL() << "python3 is not installed";
        GTEST_SKIP() << "python3 is not installed";
    }
    const std::string script = scratch + "/make_huge.py";
    test_files::spit(script, R"(import struct, sys
def rec(tag, fmt=None, *values):
    if fmt is None:
        return struct.pack('<I', tag)
    return struct.pack('<II', tag, len(values)) + struct.pack('<' + fmt * len(values), *values)
BEGIN, END = 0xF0FE, 0xF0FF
size = 100 * 1024 * 1024
doc_block = rec(BEGIN) + rec(0xE201, 'd', 600.0) + rec(0xE202, 'd', 300.0) + rec(0xE103, 'i', 1)
obj = (rec(BEGIN) + rec(0xD101, 'i', 0) + rec(0xD12C, 'i', 7) + rec(0xD204, 'd', 50.0) +
       rec(0xD205, 'd', 20.0) + rec(END))
with open(sys.argv[1], 'wb') as f:
    objects = size // len(obj)
    f.write(b'XWQQ' + struct.pack('<II', 257, objects + 1) + bytes(4 * (objects + 1)))
    f.write(doc_block + rec(END))
    f.write(obj * objects)
with open(sys.argv[2], 'wb') as f:
    f.write(b'XWQQ' + struct.pack('<II', 257, 0))
    f.write(doc_block + rec(0xE103, 'i', 1) * (size // 12))
)");
    const std::string objects = scratch + "/objects.mor", endless = scratch + "/endless.mor";
    const tool_run::Result made = tool_run::run({python, script, objects, endless}, options);
    ASSERT_EQ(made.status, 0) << made.err;
    for (const std::string& f : {objects, endless}) {
        struct stat st {};
        ASSERT_EQ(stat(f.c_str(), &st), 0);
        ASSERT_GE(st.st_size, 100 << 20) << f;
    }
    for (const std::string& input : {objects, endless}) {
        const std::string png = input + ".png";
        const tool_run::Result r =
            tool_run::run({"/usr/bin/timeout", "-s", "KILL", "30", THUMBNAILER, "-s", "64", input, png}, options);
        ASSERT_EQ(r.status, 0) << input << " (status 124 or none: it did not end in time) " << r.err;
        const PngPixels px = read_png(png);
        ASSERT_EQ(px.width, 64);
        EXPECT_EQ(px.rgb, std::vector<uint32_t>(64 * 64, 0xFFFFFF)) << "no preview: white";
    }
}

// The file system and network calls of a run, as strace reports them.
TEST_F(Thumbnailer, ItOpensOnlyItsInputForReadingAndItsOutputForWriting)
{
    const std::string strace = tool_run::which("strace");
    NEED_TOOL(!strace.empty(), "strace is not installed");
    const std::string input = scratch + "/in.mor", output = scratch + "/out.png", log = scratch + "/trace.log";
    test_files::spit(input, test_files::slurp(SAMPLE));
    options.set["ASAN_OPTIONS"] = "detect_leaks=0";
    const tool_run::Result r = tool_run::run({strace, "-f", "-qq", "-o", log, "-e", "trace=%file,%network,%process",
                                              THUMBNAILER, "-s", "128", input, output},
                                             options);
    if (r.status != 0 && r.err.find("ptrace") != std::string::npos) GTEST_SKIP() << "no tracing here: " << r.err;
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string trace = test_files::slurp(log);
    ASSERT_FALSE(trace.empty());

    int opened_input = 0, opened_output = 0;
    std::istringstream lines(trace);
    std::string line;
    while (std::getline(lines, line)) {
        EXPECT_EQ(line.find("socket("), std::string::npos) << line;
        EXPECT_EQ(line.find("connect("), std::string::npos) << line;
        EXPECT_EQ(line.find("unlink"), std::string::npos) << line;
        EXPECT_EQ(line.find("rename"), std::string::npos) << line;
        EXPECT_EQ(line.find("mkdir"), std::string::npos) << line;
        if (line.find(" clone") != std::string::npos || line.find("fork(") != std::string::npos) ADD_FAILURE() << line;
        if (line.find("execve(") != std::string::npos && line.find(THUMBNAILER) == std::string::npos)
            ADD_FAILURE() << line;
        // The calls that open files (not a path that holds "open").
        if (line.find("open(") == std::string::npos && line.find("openat(") == std::string::npos) continue;
        const size_t q = line.find('"');
        if (q == std::string::npos) continue;
        const std::string path = line.substr(q + 1, line.find('"', q + 1) - q - 1);
        const bool writes = line.find("O_WRONLY") != std::string::npos || line.find("O_RDWR") != std::string::npos ||
                            line.find("O_CREAT") != std::string::npos;
        if (path == input) {
            ++opened_input;
            EXPECT_FALSE(writes) << line;
        } else if (path == output) {
            ++opened_output;
        } else {
            EXPECT_FALSE(writes) << "writes another file: " << line;
            const bool system = path.rfind("/lib", 0) == 0 || path.rfind("/usr/lib", 0) == 0 ||
                                path.rfind("/etc/ld.so", 0) == 0 || path.rfind("/proc/self/", 0) == 0 ||
                                path.rfind("/sys/", 0) == 0;
            EXPECT_TRUE(system) << "reads another file: " << line;
        }
    }
    EXPECT_EQ(opened_input, 1);
    EXPECT_EQ(opened_output, 1);
}

}  // namespace
