// The image services over the kit: loading with its flags, the transforms,
// the BMP file images inside other files and the small queries.
#include "img_fixture.h"

#include "platform/toolkit/xvt.h"
#include "render/bitmaps/bmpimage.h"
#include "render/bitmaps/bmppreview.h"

#include <gtest/gtest.h>

#include <jpeglib.h>

#include <thread>

using namespace bmp_test;

namespace {

FILE_SPEC spec(const std::string& path)
{
    FILE_SPEC fs{};
    EXPECT_TRUE(xvt_fsys_convert_str_to_fspec(path.c_str(), &fs));
    return fs;
}

// A picture written as a file by a netpbm encoder; its path.
std::string make_file(const ScratchDir& dir, const std::string& name, const Rgb& p, const std::string& encode)
{
    write_file(dir / (name + ".ppm"), ppm_bytes(p));
    std::string out = dir / name;
    EXPECT_EQ(run("(cat '" + dir / (name + ".ppm") + "' | " + encode + ") > '" + out + "' 2>/dev/null"), 0);
    return out;
}

class BmpImage : public testing::Test {
  protected:
    void TearDown() override { EXPECT_EQ(IMG_count(), 0) << "an image was not freed"; }
    ScratchDir dir;
};

TEST_F(BmpImage, NegativeHandlesAnswerTheirFailureValue)
{
    BmpInfoHeader info;
    uint8_t buf[768];
    EXPECT_EQ(bmp_free(-1), 0);
    EXPECT_EQ(bmp_get_info(-1, &info), -10);
    EXPECT_EQ(bmp_bits(-1), -1);
    EXPECT_EQ(bmp_resolution(-1), 300);
    EXPECT_EQ(bmp_resolution_y(-1), 300);
    EXPECT_EQ(bmp_set_resolution(-1, 100, 100), -10);
    EXPECT_EQ(bmp_row_bytes(-1), -1);
    EXPECT_EQ(bmp_dib_size(-1), 0);
    EXPECT_EQ(bmp_copy(-1), -1);
    EXPECT_EQ(bmp_cmyk_to_rgb(-1), -1);
    EXPECT_EQ(bmp_rotate(-1, 90), -1);
    EXPECT_EQ(bmp_make_grey(-1, 50), -1);
    EXPECT_EQ(bmp_get_palette(-1, buf), -10);
    EXPECT_EQ(bmp_get_row(-1, 0, buf, 10), -10);
    EXPECT_EQ(bmp_write_dib(stdout, -1), 0);
    EXPECT_EQ(bmp_from_ddb(nullptr), -1);
}

TEST_F(BmpImage, LoadKeepsOrConvertsCmyk)
{
    // a CMYK JPEG written with libjpeg (no Adobe inversion needed for the test)
    std::string path = dir / "c.jpg";
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    jpeg_compress_struct c;
    jpeg_error_mgr e;
    c.err = jpeg_std_error(&e);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, f);
    c.image_width = 8, c.image_height = 8, c.input_components = 4, c.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&c);
    jpeg_start_compress(&c, TRUE);
    std::vector<uint8_t> row(32, 200);
    for (int y = 0; y < 8; y++) {
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::fclose(f);

    FILE_SPEC fs = spec(path);
    ImageHandle kept = bmp_load(&fs, BMP_LOAD_KEEP_CMYK);
    ImageHandle rgb = bmp_load(&fs, 0);
    EXPECT_EQ(bmp_bits(kept), 32);
    EXPECT_EQ(bmp_bits(rgb), 24);
    EXPECT_EQ(IMG_count(), 2);  // the 32-bit image behind the RGB copy is gone
    // a copy of a CMYK image stays CMYK; the conversion makes a new image
    ImageHandle copy = bmp_copy(kept);
    EXPECT_EQ(bmp_bits(copy), 32);
    ImageHandle conv = bmp_cmyk_to_rgb(kept);
    EXPECT_EQ(bmp_bits(conv), 24);
    EXPECT_EQ(bmp_bits(kept), 32);
    EXPECT_EQ(bmp_cmyk_to_rgb(rgb), -1);
    EXPECT_EQ(max_diff(kit_pixels(conv), kit_pixels(rgb)), 0);
    for (ImageHandle h : {kept, rgb, copy, conv}) bmp_free(h);
}

TEST_F(BmpImage, PreviewFlagReducesToTheSizeLimit)
{
    // 512 x 1000 grey pixels: exactly the default limit of 500 KB
    ASSERT_EQ(bmp_preview_size_limit(), 500 * 1024);
    std::string path = make_file(dir, "g.png", grey_pattern(512, 1000), "ppmtopgm | pnmtopng");
    FILE_SPEC fs = spec(path);
    ImageHandle h = bmp_load(&fs, BMP_LOAD_PREVIEW);
    BmpInfoHeader info{};
    ASSERT_EQ(bmp_get_info(h, &info), 0);
    EXPECT_EQ(info.biWidth, 256);
    EXPECT_EQ(info.biHeight, 500);
    bmp_free(h);
    // a small image is reduced too (f = sqrt(size / limit) + 1 > 1)
    path = make_file(dir, "s.png", pattern(40, 30), "pnmtopng");
    fs = spec(path);
    h = bmp_load(&fs, BMP_LOAD_PREVIEW);
    ASSERT_EQ(bmp_get_info(h, &info), 0);
    EXPECT_LT(info.biWidth, 40);
    EXPECT_GT(info.biWidth, 30);
    bmp_free(h);
}

TEST_F(BmpImage, LoadFailuresPassTheKitCode)
{
    write_file(dir / "x.psd", std::string("8BPS\0\1", 6) + std::string(30, '\0'));
    FILE_SPEC fs = spec(dir / "x.psd");
    EXPECT_EQ(bmp_load(&fs, 0), IMG_ERR_UNSUPPORTED);
    EXPECT_NE(std::string(IMG_last_error()).find("x.psd"), std::string::npos);
    fs = spec(dir / "none.png");
    EXPECT_EQ(bmp_load(&fs, 0), IMG_ERR_FILE);
    EXPECT_LT(bmp_load(nullptr, 0), 0);
}

// Rotation angles are truncated to whole degrees and brought into 0..360.
TEST_F(BmpImage, RotationAngles)
{
    std::string path = make_file(dir, "r.bmp", pattern(13, 7), "ppmtobmp");
    FILE_SPEC fs = spec(path);
    struct {
        double given, same_as;
    } cases[] = {{-30, 330}, {720, 360}, {359.9, 359}, {-390, 330}, {45.7, 45}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        ImageHandle a = bmp_load(&fs, 0), b = bmp_load(&fs, 0);
        EXPECT_EQ(bmp_rotate(a, c.given), a);
        IMG_rotate_bitmap(b, int(c.same_as * 100));
        EXPECT_EQ(max_diff(kit_pixels(a), kit_pixels(b)), 0);
        bmp_free(a);
        bmp_free(b);
    }
    // 360 leaves the image as it was
    ImageHandle a = bmp_load(&fs, 0);
    bmp_rotate(a, 720);
    EXPECT_EQ(max_diff(kit_pixels(a), pattern(13, 7)), 0);
    bmp_free(a);
}

TEST_F(BmpImage, QuarterTurnsAreExact)
{
    Rgb p = pattern(5, 3);
    std::string path = make_file(dir, "q.bmp", p, "ppmtobmp -bpp=24");
    FILE_SPEC fs = spec(path);
    ImageHandle h = bmp_load(&fs, 0);
    bmp_rotate(h, 90);  // counter-clockwise: the right column becomes the top row
    Rgb r = kit_pixels(h);
    ASSERT_EQ(r.width, 3);
    ASSERT_EQ(r.height, 5);
    for (int y = 0; y < 5; y++)
        for (int x = 0; x < 3; x++) EXPECT_EQ(std::memcmp(r.at(x, y), p.at(4 - y, x), 3), 0) << x << "," << y;
    bmp_rotate(h, 270);
    EXPECT_EQ(max_diff(kit_pixels(h), p), 0);
    // any other angle makes room for the turned image, new corners white
    bmp_rotate(h, 45);
    Rgb t = kit_pixels(h);
    EXPECT_EQ(t.width, 6);  // ceil((5 + 3) / sqrt 2)
    EXPECT_EQ(t.height, 6);
    EXPECT_EQ(t.at(0, 0)[0], 255);
    EXPECT_EQ(t.at(0, 0)[2], 255);
    bmp_free(h);
}

TEST_F(BmpImage, BlankImages)
{
    ImageHandle h = bmp_create_blank(10, 4, 8);
    ASSERT_GE(h, 0);
    BmpInfoHeader info{};
    ASSERT_EQ(bmp_get_info(h, &info), 0);
    EXPECT_EQ(info.biClrUsed, 256u);
    EXPECT_EQ(info.biPlanes, 1);
    EXPECT_EQ(info.biSizeImage, 12u * 4);
    EXPECT_EQ(info.biYPelsPerMeter, 0);
    uint8_t rgb[768];
    ASSERT_EQ(bmp_get_palette(h, rgb), 0);
    for (int i = 0; i < 256; i++) ASSERT_TRUE(rgb[3 * i] == i && rgb[3 * i + 1] == i && rgb[3 * i + 2] == i) << i;
    Rgb px = kit_pixels(h);
    EXPECT_TRUE(std::all_of(px.px.begin(), px.px.end(), [](uint8_t v) { return v == 255; }));
    bmp_free(h);
    // every depth below 32 bits starts white; 32 bits (CMYK) has no ink
    for (int bits : {1, 4, 24, 32}) {
        SCOPED_TRACE(bits);
        h = bmp_create_blank(9, 3, bits);
        ASSERT_GE(h, 0);
        Rgb q = kit_pixels(h);
        EXPECT_TRUE(std::all_of(q.px.begin(), q.px.end(), [](uint8_t v) { return v == 255; }));
        bmp_free(h);
    }
    EXPECT_EQ(bmp_create_blank(0, 5, 8), -1);
    EXPECT_EQ(bmp_create_blank(5, 5, 0), -1);
    EXPECT_EQ(bmp_create_blank(5, -1, 24), -1);
}

TEST_F(BmpImage, GreyWithLookUpTable)
{
    ImageHandle h = bmp_create_blank(4, 2, 24);
    std::vector<uint8_t> row(12, 0);  // make the first row black
    const uint8_t* dib = IMG_bitmap_info(h, nullptr, nullptr, nullptr);
    ASSERT_NE(dib, nullptr);
    const_cast<uint8_t*>(dib)[40 + 12] = 0;  // bottom-up: the top row's first byte
    bmp_make_grey(h, 50);                    // level 50 x 127 / 100 = 63
    EXPECT_EQ(bmp_bits(h), 8);
    Rgb px = kit_pixels(h);
    EXPECT_EQ(px.at(1, 1)[0], 255);  // white stays white
    uint8_t rgb[768];
    bmp_get_palette(h, rgb);
    EXPECT_EQ(rgb[0], 63);  // black is lightened to the level
    EXPECT_EQ(rgb[3 * 255], 255);
    bmp_free(h);
}

TEST_F(BmpImage, InfoAndResolution)
{
    ImageHandle h = bmp_create_blank(7, 3, 24);
    EXPECT_EQ(bmp_resolution(h), 300);
    BmpInfoHeader info{};
    EXPECT_EQ(bmp_get_info(h, nullptr), -20);
    ASSERT_EQ(bmp_get_info(h, &info), 0);
    EXPECT_EQ(info.biXPelsPerMeter, 300);
    // the 300 went into the image itself, the vertical value stays unknown
    EXPECT_EQ(img_get_info_header(IMG_bitmap_info(h, nullptr, nullptr, nullptr)).biXPelsPerMeter, 300);
    EXPECT_EQ(img_get_info_header(IMG_bitmap_info(h, nullptr, nullptr, nullptr)).biYPelsPerMeter, 0);
    EXPECT_EQ(bmp_set_resolution(h, 0, 150), 0);
    EXPECT_EQ(bmp_resolution(h), 300);
    EXPECT_EQ(bmp_resolution_y(h), 150);
    EXPECT_EQ(bmp_row_bytes(h), 24);
    EXPECT_EQ(bmp_stride(7, 24), 24);
    EXPECT_EQ(bmp_stride(9, 1), 4);
    EXPECT_EQ(bmp_dib_size(h), 24 * 3 + 54);
    bmp_free(h);
    h = bmp_create_blank(9, 2, 4);
    EXPECT_EQ(bmp_dib_size(h), 8 * 2 + 54 + 4 * 16);
    bmp_free(h);
    char filter[BMP_FILE_FILTER_SIZE];
    bmp_file_filter(filter);
    EXPECT_STREQ(filter, "TIFF-Files (*.TIF)|*.tif| JPG-Files (*.JPG)|*.jpg|BMP-Files (*.BMP)|*.bmp|PHOTOSHOP-Files "
                         "(*.PSD)|*.PSD|GIF-Files (*.GIF)|*.gif|PNG-Files (*.PNG)|*.png");
    EXPECT_EQ(std::strlen(filter) + 1, size_t(BMP_FILE_FILTER_SIZE));
}

TEST_F(BmpImage, PaletteAndRows)
{
    std::string path = make_file(dir, "p.bmp", pattern(6, 2), "pnmquant 4 | ppmtobmp -bpp=8");
    FILE_SPEC fs = spec(path);
    ImageHandle h = bmp_load(&fs, 0);
    ASSERT_EQ(bmp_bits(h), 8);
    uint8_t rgb[768] = {};
    ASSERT_EQ(bmp_get_palette(h, rgb), 0);
    uint8_t row[64] = {};
    EXPECT_EQ(bmp_get_row(h, 0, row, 0), 8);  // the length is asked of the kit
    Rgb px = kit_pixels(h);
    for (int x = 0; x < 6; x++) EXPECT_EQ(std::memcmp(&rgb[3 * row[x]], px.at(x, 0), 3), 0);
    EXPECT_EQ(bmp_get_row(h, 0, nullptr, 8), -10);
    EXPECT_EQ(bmp_get_palette(h, nullptr), -20);
    bmp_free(h);
    // no table: nothing copied
    h = bmp_create_blank(3, 3, 24);
    uint8_t untouched[768];
    std::memset(untouched, 7, sizeof untouched);
    EXPECT_EQ(bmp_get_palette(h, untouched), 0);
    EXPECT_EQ(untouched[0], 7);
    bmp_free(h);

    // palettes made from a DIB's table, and the fixed one
    h = bmp_create_blank(2, 2, 8);
    const uint8_t* dib = IMG_bitmap_info(h, nullptr, nullptr, nullptr);
    EXPECT_EQ(bmp_dib_colour_count(dib), 256);
    BmpPalette* pal = bmp_create_palette(dib, 256);
    ASSERT_NE(pal, nullptr);
    EXPECT_EQ(pal->version, 0x300);
    EXPECT_EQ(pal->entry[77].green, 77);
    bmp_free_palette(pal);
    pal = bmp_create_palette(nullptr, 0);
    EXPECT_EQ(pal->entry[9].red, 32);    // 9 mod 8 = 1
    EXPECT_EQ(pal->entry[9].green, 32);  // 9 / 8 mod 8 = 1
    EXPECT_EQ(pal->entry[200].blue, 192);
    bmp_free_palette(pal);
    EXPECT_EQ(bmp_dib_colour_count(nullptr), 0);
    bmp_free(h);
}

// Images written one after the other into a file come back in order, and
// each written image is a BMP that netpbm reads.
TEST_F(BmpImage, DibsInsideFiles)
{
    struct {
        Rgb picture;
        const char* encode;
    } cases[] = {{pattern(11, 5), "ppmtobmp"},
                 {pattern(5, 3), "pnmquant 7 | ppmtobmp -bpp=8"},
                 {pattern(9, 4), "pnmquant 2 | ppmtobmp -bpp=1"},
                 {pattern(3, 3), "pnmquant 9 | ppmtobmp -bpp=4"}};
    std::string path = dir / "many.bin";
    FILE* f = std::fopen(path.c_str(), "w+b");
    ASSERT_NE(f, nullptr);
    std::fwrite("head", 1, 4, f);
    std::vector<ImageHandle> written;
    std::vector<long> ends;
    for (size_t i = 0; i < std::size(cases); i++) {
        std::string file = make_file(dir, "c" + std::to_string(i) + ".bmp", cases[i].picture, cases[i].encode);
        FILE_SPEC fs = spec(file);
        ImageHandle h = bmp_load(&fs, 0);
        ASSERT_GE(h, 0);
        long at = std::ftell(f);
        ASSERT_EQ(bmp_write_dib(f, h), 0);
        EXPECT_EQ(std::ftell(f) - at, bmp_dib_size(h));
        ends.push_back(std::ftell(f));
        written.push_back(h);
        // alone in a file, netpbm reads it
        FILE* one = std::fopen((dir / "one.bmp").c_str(), "wb");
        ASSERT_EQ(bmp_write_dib(one, h), 0);
        std::fclose(one);
        Rgb theirs;
        ASSERT_TRUE(netpbm_read("bmptopnm", dir / "one.bmp", theirs));
        EXPECT_EQ(max_diff(kit_pixels(h), theirs), 0);
    }
    std::fseek(f, 4, SEEK_SET);
    for (size_t i = 0; i < written.size(); i++) {
        ImageHandle back = bmp_read_dib(f);
        ASSERT_GE(back, 0);
        EXPECT_EQ(std::ftell(f), ends[i]);
        EXPECT_EQ(max_diff(kit_pixels(back), kit_pixels(written[i])), 0);
        EXPECT_EQ(bmp_bits(back), bmp_bits(written[i]));
        bmp_free(back);
        bmp_free(written[i]);
    }
    EXPECT_EQ(bmp_read_dib(f), -1);  // at the end
    std::fclose(f);
}

TEST_F(BmpImage, CmykIsWrittenAsRgb)
{
    ImageHandle h = bmp_create_blank(4, 4, 32);
    std::string path = dir / "k.bmp";
    FILE* f = std::fopen(path.c_str(), "w+b");
    ASSERT_EQ(bmp_write_dib(f, h), 0);
    std::fseek(f, 0, SEEK_SET);
    ImageHandle back = bmp_read_dib(f);
    std::fclose(f);
    EXPECT_EQ(bmp_bits(back), 24);
    Rgb px = kit_pixels(back);
    EXPECT_TRUE(std::all_of(px.px.begin(), px.px.end(), [](uint8_t v) { return v == 255; }));
    bmp_free(h);
    bmp_free(back);
}

TEST_F(BmpImage, BadDibsAreRefused)
{
    ImageHandle good = bmp_create_blank(6, 6, 24);
    std::string path = dir / "d.bmp";
    FILE* f = std::fopen(path.c_str(), "wb");
    bmp_write_dib(f, good);
    std::fclose(f);
    bmp_free(good);
    std::string bytes = read_file(path);
    auto with = [&](size_t at, uint32_t v, size_t n = 4) {
        std::string b = bytes;
        for (size_t i = 0; i < n; i++) b[at + i] = char((v >> (8 * i)) & 0xFF);
        return b;
    };
    struct {
        const char* name;
        std::string data;
    } cases[] = {
        {"not BM", "XX" + bytes.substr(2)},
        {"header size 30", with(14, 30)},
        {"compressed", with(30, 1)},
        {"width 0", with(18, 0)},
        {"bits 7", with(28, 7, 2)},
        {"huge claim", with(18, 0x7FFFFFF)},
        {"cut short", bytes.substr(0, bytes.size() - 10)},
        {"header only", bytes.substr(0, 30)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(path, c.data);
        FILE* in = std::fopen(path.c_str(), "rb");
        EXPECT_EQ(bmp_read_dib(in), -1);
        EXPECT_LE(std::ftell(in), 54);  // nothing read past the headers
        std::fclose(in);
    }
    EXPECT_EQ(bmp_read_dib(nullptr), -1);
}

// Images of a surface: premultiplied alpha is laid over white.
TEST_F(BmpImage, FromSurface)
{
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 3, 2);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgba(cr, 1, 0, 0, 1);
    cairo_rectangle(cr, 0, 0, 1, 2);
    cairo_fill(cr);
    cairo_destroy(cr);
    ImageHandle h = bmp_from_ddb(s);
    cairo_surface_destroy(s);
    Rgb px = kit_pixels(h);
    EXPECT_EQ(px.at(0, 1)[0], 255);
    EXPECT_EQ(px.at(0, 1)[1], 0);
    EXPECT_EQ(px.at(2, 0)[1], 255);  // transparent: white
    bmp_free(h);
}

// The file dialogs' preview worker loads and frees images of its own while
// the user-interface thread does the same.
TEST_F(BmpImage, TwoThreadsShareTheHandleTable)
{
    std::string path = make_file(dir, "t.png", pattern(20, 20), "pnmtopng");
    FILE_SPEC fs = spec(path);
    auto work = [&] {
        for (int i = 0; i < 40; i++) {
            ImageHandle h = bmp_load(&fs, i % 2 ? BMP_LOAD_PREVIEW : 0);
            ASSERT_GE(h, 0);
            ImageHandle c = bmp_copy(h);
            EXPECT_GE(c, 0);
            bmp_free(c);
            bmp_free(h);
        }
    };
    std::thread other(work);
    work();
    other.join();
}

// The kit's display: nearest-pixel stretching, crop and the clip.
TEST_F(BmpImage, DisplayStretchesCropsAndClips)
{
    ImageHandle h = bmp_create_blank(2, 2, 24);
    uint8_t* dib = const_cast<uint8_t*>(IMG_bitmap_info(h, nullptr, nullptr, nullptr));
    dib[40 + 8] = 0;  // top row (stored second), pixel 0: blue 0 -> yellow
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 8, 8);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    auto pixel = [&](int x, int y) {
        cairo_surface_flush(s);
        return reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s))[x] &
               0xFFFFFF;
    };
    ASSERT_EQ(IMG_display_bitmap(h, cr, 2, 2, 4, 4), 0);
    EXPECT_EQ(pixel(2, 2), 0xFFFF00u);
    EXPECT_EQ(pixel(3, 3), 0xFFFF00u);
    EXPECT_EQ(pixel(4, 2), 0xFFFFFFu);
    EXPECT_EQ(pixel(1, 1), 0u);
    EXPECT_EQ(pixel(6, 6), 0u);
    // the crop shows the top-left pixel alone, over the whole rectangle
    IMG_set_croprect(h, 0, 0, 1, 1);
    IMG_display_bitmap(h, cr, 0, 0, 8, 8);
    EXPECT_EQ(pixel(7, 7), 0xFFFF00u);
    IMG_set_croprect(h, 0, 0, 0, 0);
    // a huge rectangle is only worked out where it is visible
    cairo_rectangle(cr, 0, 0, 4, 4);
    cairo_clip(cr);
    ASSERT_EQ(IMG_display_bitmap(h, cr, 0, 0, 2000000, 2000000), 0);
    EXPECT_EQ(pixel(3, 3), 0xFFFF00u);  // the top-left pixel, hugely enlarged
    ASSERT_EQ(IMG_display_bitmap(h, cr, -1000000, -1000000, 2000000, 2000000), 0);
    EXPECT_EQ(pixel(3, 3), 0xFFFFFFu);  // the middle of the image
    cairo_reset_clip(cr);
    // bitwise raster operations work on image targets
    cairo_set_source_rgb(cr, 0, 0, 1);
    cairo_paint(cr);
    IMGLOW_set_rop(h, IMG_ROP_SRCAND);
    IMG_display_bitmap(h, cr, 0, 0, 8, 8);
    EXPECT_EQ(pixel(0, 0), 0u);         // yellow AND blue
    EXPECT_EQ(pixel(7, 7), 0x0000FFu);  // white AND blue
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    bmp_free(h);
}

}  // namespace
