// The imaging kit's decoders against netpbm: each file is written by a
// netpbm encoder (or by the format's library for CMYK), decoded by the kit
// and by netpbm's decoder, and the pixels must agree.
#include "img_fixture.h"

#include "platform/imaging/image.h"
#include "tests/support/need_tool.h"

#include <gtest/gtest.h>

#include <jpeglib.h>
#include <tiffio.h>

#include <cstring>
#include <functional>

using namespace bmp_test;

namespace {

// At most five colours, for the formats and depths with a colour table.
Rgb few_colours(int w, int h)
{
    static const uint8_t c[5][3] = {{255, 255, 255}, {0, 0, 0}, {200, 30, 40}, {20, 160, 60}, {30, 60, 220}};
    Rgb p{w, h, std::vector<uint8_t>(size_t(w) * h * 3)};
    // Patches are 3 pixels wide and 5 high, and each band of five rows starts two colours further
    // on. At x = 4, y = 6 the index is (1 + 2) % 5 = 3, the green. The indices so change both
    // along a row and from band to band, and a shifted or reversed row shows up as a difference.
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) std::memcpy(p.at(x, y), c[(x / 3 + 2 * (y / 5)) % 5], 3);
    return p;
}

Rgb black_white(int w, int h)
{
    Rgb p{w, h, std::vector<uint8_t>(size_t(w) * h * 3)};
    // Row 0 runs black, white, white, black, white and repeats every five pixels, and the next row
    // starts at another point of that cycle. A period of five never lines up with the eight pixels
    // of a packed byte, so a wrong bit order or row offset can't pass unnoticed. Since only 0 and
    // 255 occur, the threshold step in the encode pipelines loses nothing.
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) std::memset(p.at(x, y), ((x * 7 + y * 3) % 5) < 2 ? 0 : 255, 3);
    return p;
}

// One row of the decoder table. The name also serves as the scratch file's name and as the test's
// name, so it has to be unique and made of letters, digits and underscores only, as gtest demands.
struct FormatCase {
    const char* name;
    std::function<Rgb(int, int)> picture;
    const char* encode;  // netpbm pipeline from the PPM on stdin
    const char* decode;  // netpbm decoder of the file
    // Not always the depth of the file: png_16bit holds 16 bits a sample, yet the kit is expected
    // to keep 8 a channel, which makes 24.
    int bits;            // depth the kit keeps
    // Greatest difference allowed between the kit's pixels and netpbm's. Zero has a second
    // meaning: the test then also compares the kit's pixels with the source picture, so a lossy
    // pipeline needs a value above zero.
    int tolerance;       // JPEG and 16-bit samples may differ a little
};

// The grey rows go through ppmtopgm first so that the encoder gets a single channel. For TIFF,
// -truecolor keeps pnmtotiff from choosing a colour table by itself, and tiff_palette leaves it
// out to get one.
const FormatCase format_cases[] = {
    {"png_rgb", pattern, "pnmtopng", "pngtopnm", 24, 0},
    {"png_grey", grey_pattern, "ppmtopgm | pnmtopng", "pngtopnm", 8, 0},
    {"png_palette", few_colours, "pnmtopng", "pngtopnm", 8, 0},
    {"png_bilevel", black_white, "ppmtopgm | pgmtopbm -threshold | pnmtopng", "pngtopnm", 1, 0},
    {"png_interlaced", pattern, "pnmtopng -interlace", "pngtopnm", 24, 0},
    {"png_16bit", pattern, "pnmdepth 65535 | pnmtopng", "pngtopnm", 24, 1},
    {"jpeg_rgb", pattern, "pnmtojpeg --quality=90", "jpegtopnm", 24, 2},
    {"jpeg_grey", grey_pattern, "ppmtopgm | pnmtojpeg --quality=90", "jpegtopnm", 8, 2},
    {"jpeg_progressive", pattern, "pnmtojpeg --progressive", "jpegtopnm", 24, 2},
    {"tiff_rgb", pattern, "pnmtotiff -truecolor", "tifftopnm", 24, 0},
    {"tiff_lzw", pattern, "pnmtotiff -truecolor -lzw", "tifftopnm", 24, 0},
    {"tiff_grey", grey_pattern, "ppmtopgm | pnmtotiff", "tifftopnm", 8, 0},
    {"tiff_bilevel_g4", black_white, "ppmtopgm | pgmtopbm -threshold | pnmtotiff -g4", "tifftopnm", 1, 0},
    {"tiff_palette", few_colours, "pnmtotiff", "tifftopnm", 8, 0},
    {"gif", few_colours, "pamtogif", "giftopnm", 8, 0},
    {"gif_interlaced", few_colours, "pamtogif -interlace", "giftopnm", 8, 0},
    {"bmp_24", pattern, "ppmtobmp -bpp=24", "bmptopnm", 24, 0},
    {"bmp_8", few_colours, "ppmtobmp -bpp=8", "bmptopnm", 8, 0},
    {"bmp_4", few_colours, "ppmtobmp -bpp=4", "bmptopnm", 4, 0},
    {"bmp_1", black_white, "ppmtobmp -bpp=1", "bmptopnm", 1, 0},
    {"bmp_os2", few_colours, "ppmtobmp -os2 -bpp=8", "bmptopnm", 8, 0},
};

// Carries only the parameter. The cases run under the suite name Decoders/Formats, which keeps
// them apart from the plain TEST(Formats, ...) tests below; gtest doesn't let one suite mix
// fixture classes.
class Formats : public testing::TestWithParam<FormatCase> {};

TEST_P(Formats, KitAndNetpbmSeeTheSamePixels)
{
    const FormatCase& c = GetParam();
    ASSERT_TRUE(have_tool("pnmtopng")) << "netpbm is needed (Debian package netpbm)";
    ScratchDir dir;
    // With rows padded to four bytes, 37 pixels take 111 of 112 bytes at 24 bits, 37 of 40 at 8
    // bits, 19 of 20 at 4 bits and 5 of 8 at 1 bit, so a decoder that forgets the padding skews
    // the picture at each of these depths.
    Rgb src = c.picture(37, 23);  // an odd width pads every row
    write_file(dir / "in.ppm", ppm_bytes(src));
    std::string file = dir / (std::string(c.name) + ".img");
    // The / operator binds tighter than +, so each path is joined before the command is put
    // together. In the shell, the redirections belong to the last program of the pipeline, the one
    // that writes the image.
    ASSERT_EQ(run("cat '" + dir / "in.ppm" + "' | " + c.encode + " > '" + file + "' 2>/dev/null"), 0) << c.encode;

    int h = IMG_decompress_bitmap(file.c_str());
    ASSERT_GE(h, 0) << IMG_last_error();
    int bits = 0;
    ASSERT_NE(IMG_bitmap_info(h, nullptr, nullptr, &bits), nullptr);
    EXPECT_EQ(bits, c.bits);
    Rgb theirs;
    ASSERT_TRUE(netpbm_read(c.decode, file, theirs));
    Rgb ours = kit_pixels(h);
    EXPECT_LE(max_diff(ours, theirs), c.tolerance);
    // lossless formats give back the picture itself
    if (c.tolerance == 0) {
        // Two decoders can agree on a file whose encoder changed the picture. Comparing with the
        // source rules that out, and shows that the pipeline really kept every sample.
        EXPECT_EQ(max_diff(ours, src), 0);
    }
    // the header alone says the same size without decoding
    BmpInfoHeader info{};
    ASSERT_EQ(IMGLOW_get_fileinfo(file.c_str(), &info), 0) << IMG_last_error();
    EXPECT_EQ(info.biWidth, 37);
    EXPECT_EQ(info.biHeight, 23);
    IMG_delete_bitmap(h);
}

INSTANTIATE_TEST_SUITE_P(Decoders, Formats, testing::ValuesIn(format_cases),
                         [](const testing::TestParamInfo<FormatCase>& i) { return std::string(i.param.name); });

TEST(Formats, PngTransparencyIsLaidOverWhite)
{
    ASSERT_TRUE(have_tool("pnmtopng"));
    ScratchDir dir;
    Rgb src = pattern(16, 9);
    Rgb alpha = grey_pattern(16, 9);  // alpha rising from left to right
    write_file(dir / "in.ppm", ppm_bytes(src));
    std::string a = ppm_bytes(alpha);
    write_file(dir / "alpha.ppm", a);
    // pnmtopng takes the alpha channel as a PGM of the picture's own size, hence the ppmtopgm
    // step; the && stops the command if that step fails.
    ASSERT_EQ(run("ppmtopgm '" + dir / "alpha.ppm" + "' > '" + dir / "alpha.pgm" + "' && pnmtopng -alpha='" +
                  dir / "alpha.pgm" + "' '" + dir / "in.ppm" + "' > '" + dir / "a.png" + "'"),
              0);
    int h = IMG_decompress_bitmap((dir / "a.png").c_str());
    ASSERT_GE(h, 0) << IMG_last_error();
    Rgb theirs;
    ASSERT_TRUE(netpbm_read("pngtopnm -mix -background=white", dir / "a.png", theirs));
    // Mixing rounds, and the two programs may round differently by one level. Black at alpha 128,
    // for example, becomes (0 * 128 + 255 * 127) / 255 = 127 over white.
    EXPECT_LE(max_diff(kit_pixels(h), theirs), 1);
    IMG_delete_bitmap(h);
}

// Writes a CMYK JPEG the way separations come from prepress programs: ink
// values inverted, with the Adobe marker.
void write_cmyk_jpeg(const std::string& path, const std::vector<uint8_t>& ink, int w, int h)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    // ASSERT macros return from the enclosing function, so this helper has to keep returning void.
    ASSERT_NE(f, nullptr);
    jpeg_compress_struct c;
    jpeg_error_mgr e;
    // The error handler has to be in place before jpeg_create_compress, which may already report
    // through it. The standard one prints the message and ends the process.
    c.err = jpeg_std_error(&e);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, f);
    c.image_width = unsigned(w);
    c.image_height = unsigned(h);
    c.input_components = 4;
    c.in_color_space = JCS_CMYK;
    // Reads in_color_space to choose the colour space of the file, so that field must be set
    // first. For CMYK it keeps the four channels as they are and turns on the Adobe marker. It
    // also resets the quality, which is why jpeg_set_quality comes after it.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 95, TRUE);
    jpeg_start_compress(&c, TRUE);
    std::vector<uint8_t> row(size_t(w) * 4);
    for (int y = 0; y < h; y++) {
        // No ink is stored as 255 and full ink as 0; a black value of 60 goes into the file as
        // 195.
        for (int i = 0; i < 4 * w; i++) row[size_t(i)] = uint8_t(255 - ink[size_t(y) * 4 * w + i]);
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    // Needs all h rows written before it. It flushes the last data to f, so the file may be closed
    // only afterwards.
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::fclose(f);
}

// Writes the same ink values as an uncompressed TIFF, this time not inverted: in a separated TIFF
// 0 means no ink. The resolution differs between the axes so that ResolutionComesInDotsPerInch can
// tell a swapped pair.
void write_cmyk_tiff(const std::string& path, const std::vector<uint8_t>& ink, int w, int h)
{
    TIFF* t = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(t, nullptr);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // Strips of four rows split the 16-row picture into four strips, so a reader has to follow the
    // strip table and can't treat the pixels as one block.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 4);
    TIFFSetField(t, TIFFTAG_XRESOLUTION, 150.0f);
    TIFFSetField(t, TIFFTAG_YRESOLUTION, 75.0f);
    TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    // The four inks lie side by side in each pixel, so one call writes a whole row, and the last
    // argument, the sample plane, has no effect. The cast is there because libtiff takes a pointer
    // to non-const data.
    for (int y = 0; y < h; y++) TIFFWriteScanline(t, const_cast<uint8_t*>(&ink[size_t(y) * 4 * w]), uint32_t(y), 0);
    // Writes the directory with the fields set above; until then the file can't be read back.
    TIFFClose(t);
}

// Gives each ink its own shape, so that swapped channels show: cyan rises from left to right,
// magenta from top to bottom, yellow is a checkerboard, and black covers the right half. Both
// sides must be at least 2, because of the divisions by w - 1 and h - 1. For 24 x 16, the pixel at
// x = 12, y = 3 is 12 * 255 / 23 = 133, 3 * 255 / 15 = 51, 0 and 60.
std::vector<uint8_t> ink_pattern(int w, int h)
{
    std::vector<uint8_t> ink(size_t(w) * h * 4);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            uint8_t* p = &ink[(size_t(y) * w + x) * 4];
            p[0] = uint8_t(x * 255 / (w - 1));
            p[1] = uint8_t(y * 255 / (h - 1));
            p[2] = uint8_t((x + y) % 2 ? 0 : 128);
            p[3] = uint8_t(x < w / 2 ? 0 : 60);
        }
    return ink;
}

// Feeds one ink pattern through both writers and expects the same inks back, although the JPEG
// stores them inverted and the TIFF doesn't. The raw inks are read before the conversion, because
// IMG_cmyk_to_rgb changes the image behind the same handle from 32 to 24 bits.
TEST(Formats, CmykStaysCmykUntilConverted)
{
    ASSERT_TRUE(have_tool("jpegtopnm"));
    ScratchDir dir;
    const int w = 24, h = 16;
    std::vector<uint8_t> ink = ink_pattern(w, h);
    struct {
        const char* name;
        void (*write)(const std::string&, const std::vector<uint8_t>&, int, int);
        const char* decode;
        int tolerance;
    } cases[] = {{"c.jpg", write_cmyk_jpeg, "jpegtopnm", 4}, {"c.tif", write_cmyk_tiff, "tifftopnm", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.write(dir / c.name, ink, w, h);
        int img = IMG_decompress_bitmap((dir / c.name).c_str());
        ASSERT_GE(img, 0) << IMG_last_error();
        int bits = 0;
        IMG_bitmap_info(img, nullptr, nullptr, &bits);
        EXPECT_EQ(bits, 32);
        // ink values as written (JPEG within its loss)
        std::vector<uint8_t> row(size_t(4 * w));
        // Row 3 counts from the top, as in ink_pattern, and at four bytes a pixel fills the
        // buffer's 96 bytes exactly.
        IMGLOW_get_raster(img, 3, row.data(), 4 * w);
        int worst = 0;
        for (int i = 0; i < 4 * w; i++) worst = std::max(worst, std::abs(row[size_t(i)] - ink[size_t(3 * 4 * w + i)]));
        // Raw inks get twice the slack of the RGB result: 8 levels for the JPEG, 4 for the TIFF.
        EXPECT_LE(worst, c.tolerance * 2);
        Rgb theirs;
        ASSERT_TRUE(netpbm_read(c.decode, dir / c.name, theirs));
        ASSERT_EQ(IMG_cmyk_to_rgb(img), 0);
        IMG_bitmap_info(img, nullptr, nullptr, &bits);
        EXPECT_EQ(bits, 24);
        EXPECT_LE(max_diff(kit_pixels(img), theirs), c.tolerance);
        IMG_delete_bitmap(img);
    }
}

TEST(Formats, ResolutionComesInDotsPerInch)
{
    ScratchDir dir;
    std::vector<uint8_t> ink = ink_pattern(8, 8);
    write_cmyk_tiff(dir / "r.tif", ink, 8, 8);
    BmpInfoHeader info{};
    ASSERT_EQ(IMGLOW_get_fileinfo((dir / "r.tif").c_str(), &info), 0);
    // In spite of the field's name, the kit reports dots an inch here: the file's 150 comes back
    // as 150, not as some 5906 pixels a metre.
    EXPECT_EQ(info.biXPelsPerMeter, 150);
    EXPECT_EQ(info.biYPelsPerMeter, 75);
    EXPECT_EQ(info.biBitCount, 32);
}

// The files the kit writes carry the image's resolution as it was set
// (not rounded to whole dots an inch where the format holds more); an
// image of unknown resolution claims none (square pixels), never one dot
// an inch. PIL reads each file back.
TEST(Formats, SavedFilesCarryTheResolution)
{
    NEED_TOOL(run("/usr/bin/python3 -c 'import PIL' 2>/dev/null") == 0, "python3-pil");
    ScratchDir dir;
    // PIL's reading: "unit x y", "none" for a file without a resolution
    // (a BMP's 0 pixels a metre).
    const std::string script = dir / "res.py";
    // Tags 282, 283 and 296 are the TIFF's horizontal and vertical resolution and their unit. A
    // TIFF of unknown resolution has to state unit 1 outright: with the tag missing, the script
    // prints "None", which doesn't match the "none" expected below.
    write_file(script,
               "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\n"
               "if im.format == 'TIFF':\n"
               "    u = im.tag_v2.get(296)\n"
               "    print({1: 'none', 2: 'inch'}.get(u, u), float(im.tag_v2.get(282, 0)), float(im.tag_v2.get(283, 0)))\n"
               "elif im.format == 'JPEG':\n"
               "    print({0: 'none', 1: 'inch', 2: 'cm'}[im.info['jfif_unit']], *im.info['jfif_density'])\n"
               "else:\n"
               "    d = im.info.get('dpi')\n"
               "    print('inch', *d) if d and d[0] > 0 else print('none', 0, 0)\n");
    // 254 and 50.8 dots an inch are whole numbers in metric units: 100 and 20 a centimetre. JPEG
    // density holds integers only, so in inches 50.8 would have to become 51, while in centimetres
    // both values are exact and the tolerance can be 0.
    struct Case {
        const char* file;
        int format;
        const char* unit;  // as read with the resolution set
        double x, y, tolerance;
    } cases[] = {
        {"r.tif", IMG_FMT_TIFF, "inch", 254, 50.8, 1e-4},
        {"r.png", IMG_FMT_PNG, "inch", 254, 50.8, 1e-3},  // 10000 and 2000 pixels a metre
        {"r.bmp", IMG_FMT_BMP, "inch", 254, 50.8, 1e-3},
        {"r.jpg", IMG_FMT_JPEG, "cm", 100, 20, 0},  // whole dots a centimetre come the closer
    };
    for (bool known : {true, false}) {
        // The zeroed header leaves both resolution fields at 0, which is what makes the image one
        // of unknown resolution until IMG_set_resolution is called.
        BmpInfoHeader h{};
        h.biSize = 40;
        h.biWidth = 30;
        h.biHeight = 20;
        h.biPlanes = 1;
        h.biBitCount = 24;
        const int img = IMG_create_image(h, nullptr, 0, 0x80);
        ASSERT_GE(img, 0);
        if (known) ASSERT_EQ(IMG_set_resolution(img, 254, 50.8), 0);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.file) + (known ? "" : ", unknown"));
            const std::string path = dir / c.file;
            FILE* f = std::fopen(path.c_str(), "wb");
            ASSERT_NE(f, nullptr);
            // The kit writes to the bare descriptor. Nothing goes through f itself, so no buffered
            // data can mix in, and fclose ends the writing before Python opens the file.
            EXPECT_EQ(IMG_save_bitmap_fd(img, fileno(f), c.format), 0) << IMG_last_error();
            std::fclose(f);
            const std::string out = dir / "res.txt";
            // Error output goes into the same file, so a Python traceback appears in the failure
            // message.
            ASSERT_EQ(run("/usr/bin/python3 " + script + " " + path + " >" + out + " 2>&1"), 0) << read_file(out);
            const std::string got = read_file(out);
            char unit[16] = "";
            double x = 0, y = 0;
            // The width 15 leaves room for the terminating zero in unit[16]. A result of 3 means
            // that the unit and both numbers were read.
            ASSERT_EQ(std::sscanf(got.c_str(), "%15s %lf %lf", unit, &x, &y), 3) << got;
            if (!known) {
                EXPECT_STREQ(unit, "none") << got;
                continue;
            }
            EXPECT_STREQ(unit, c.unit) << got;
            EXPECT_NEAR(x, c.x, c.tolerance) << got;
            EXPECT_NEAR(y, c.y, c.tolerance) << got;
        }
        IMG_delete_bitmap(img);
    }
}

TEST(Formats, RefusalsNameTheFile)
{
    ScratchDir dir;
    // The byte strings with zeros inside are given a length, since a plain literal would end at
    // the first one. The PNG stops after the 8-byte signature, the chunk length and the chunk
    // name, with none of the 13 header bytes it announces. The TIFF points to a directory at
    // offset 8 but has only one byte of its two-byte entry count.
    struct {
        const char* name;
        std::string bytes;
        int code;
        const char* words;
    } cases[] = {
        {"layers.psd", std::string("8BPS\0\1\0\0\0\0\0\0", 12) + std::string(40, '\0'), IMG_ERR_UNSUPPORTED,
         "Photoshop"},
        {"notes.txt", "just some text", IMG_ERR_FORMAT, "not an image"},
        {"cut.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), IMG_ERR_CORRUPT, "damaged PNG"},
        {"cut.jpg", std::string("\xFF\xD8\xFF\xE0\0\x10JFIF", 10), IMG_ERR_CORRUPT, "damaged JPEG"},
        {"cut.gif", "GIF89a\x10", IMG_ERR_CORRUPT, "damaged GIF"},
        {"cut.tif", std::string("II*\0\x08\0\0\0\x01", 9), IMG_ERR_CORRUPT, "TIFF"},
        {"cut.bmp", "BM\x10\0\0\0", IMG_ERR_CORRUPT, "cut short"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(dir / c.name, c.bytes);
        EXPECT_EQ(IMG_decompress_bitmap((dir / c.name).c_str()), c.code);
        std::string why = IMG_last_error();
        // The message has to hold the full path as well as the reason, so that a user with many
        // files can tell which one failed.
        EXPECT_NE(why.find(dir / c.name), std::string::npos) << why;
        EXPECT_NE(why.find(c.words), std::string::npos) << why;
    }
    // Asked for the header alone, a file of no readable format gets the same answer.
    for (const auto& c : cases) {
        // Damaged files are left out: this loop only settles the answer for files whose format
        // can't be read at all.
        if (c.code == IMG_ERR_CORRUPT) continue;
        SCOPED_TRACE(c.name);
        BmpInfoHeader info{};
        EXPECT_EQ(IMGLOW_get_fileinfo((dir / c.name).c_str(), &info), c.code);
        EXPECT_NE(std::string(IMG_last_error()).find(c.words), std::string::npos) << IMG_last_error();
    }
    EXPECT_EQ(IMG_decompress_bitmap((dir / "missing.png").c_str()), IMG_ERR_FILE);
    EXPECT_NE(std::string(IMG_last_error()).find("missing.png"), std::string::npos);
    // Refused files must leave no image behind. The count covers the whole process, so the tests
    // that ran earlier have to delete their handles too.
    EXPECT_EQ(IMG_count(), 0);
}

// A header that claims a huge picture over a few bytes of data is refused
// before anything of that size is allocated.
TEST(Formats, HugeClaimsOverLittleDataAreRefused)
{
    // 54 bytes are the 14-byte file header and the 40-byte info header of a BMP.
    std::string bmp(54, '\0');
    bmp[0] = 'B', bmp[1] = 'M';
    // Stores a number low byte first, as BMP wants it: 8000 is 0x1F40 and becomes 40 1F 00 00. The
    // string is captured by reference, so the lambda still works on it after it has grown.
    auto le32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; i++) bmp[at + size_t(i)] = char((v >> (8 * i)) & 0xFF);
    };
    // Offset 10 holds the start of the pixels, 14 the size of the info header, 18 and 22 the width
    // and height; bytes 26 and 28 are the planes and the bits a pixel.
    le32(10, 54);
    le32(14, 40);
    le32(18, 8000);  // 192 MB of pixels: within the decode limit, not within 118 bytes
    le32(22, 8000);
    bmp[26] = 1, bmp[28] = 24;
    bmp += std::string(64, '\x7f');
    EXPECT_EQ(IMG_decompress_bitmap_mem(reinterpret_cast<const uint8_t*>(bmp.data()), bmp.size()), IMG_ERR_CORRUPT);
    le32(30, 1);  // run-length coded: a little data may fill much, but not 64 MB
    // Run-length coding of type 1 goes with 8 bits a pixel, so the depth changes too. The 64 data
    // bytes make 32 runs of 127 pixels, 4064 of the 64 million claimed.
    bmp[28] = 8;
    // Any error code will do here.
    EXPECT_LT(IMG_decompress_bitmap_mem(reinterpret_cast<const uint8_t*>(bmp.data()), bmp.size()), 0);

    // the decode limit bounds what any file may claim
    uint64_t old = IMG_get_decode_limit();
    // 40 x 40 is 1600 pixels or 4800 bytes of colour, above 1000 either way.
    IMG_set_decode_limit(1000);
    Rgb p = pattern(40, 40);
    ScratchDir dir;
    write_file(dir / "p.ppm", ppm_bytes(p));
    ASSERT_EQ(run("ppmtobmp '" + dir / "p.ppm" + "' > '" + dir / "p.bmp" + "' 2>/dev/null"), 0);
    EXPECT_EQ(IMG_decompress_bitmap((dir / "p.bmp").c_str()), IMG_ERR_TOO_LARGE);
    // The limit outlasts the call, so it has to be put back for the decode below and for later
    // tests. That the same file now opens shows that the limit alone had refused it.
    IMG_set_decode_limit(old);
    int h = IMG_decompress_bitmap((dir / "p.bmp").c_str());
    EXPECT_GE(h, 0);
    IMG_delete_bitmap(h);
}

// A run-length coded BMP (written here; netpbm writes none) decodes as
// bmptopnm reads it.
TEST(Formats, RunLengthBmp)
{
    ASSERT_TRUE(have_tool("bmptopnm"));
    // Collects 16 bytes of coded rows, bottom row first. Each row adds up to the width of 8: 5 + 3
    // below and 3 + 5 above. A literal of odd length is padded to an even number of bytes, hence
    // the 00 after 2 3 4.
    std::string px;
    // bottom row: 5 x index 1, then literal 2 3 4; end of line
    px += std::string("\x05\x01", 2) + std::string("\x00\x03\x02\x03\x04\x00", 6) + std::string("\x00\x00", 2);
    // top row: 3 x index 2, 5 x index 1; end of bitmap (netpbm knows no deltas)
    px += std::string("\x03\x02\x05\x01", 4) + std::string("\x00\x01", 2);
    std::string table;
    // Entries are blue, green, red and a zero byte, so index 1 is red, not blue.
    const uint8_t colours[5][4] = {{255, 255, 255, 0}, {0, 0, 200, 0}, {0, 200, 0, 0}, {200, 0, 0, 0}, {9, 9, 9, 0}};
    for (auto& c : colours) table.append(reinterpret_cast<const char*>(c), 4);
    std::string bmp(54, '\0');
    auto le32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; i++) bmp[at + size_t(i)] = char((v >> (8 * i)) & 0xFF);
    };
    bmp[0] = 'B', bmp[1] = 'M';
    le32(2, uint32_t(54 + table.size() + px.size()));
    // The pixels start after the headers and the 20 bytes of colour table, at 74; the whole file
    // is 90 bytes.
    le32(10, uint32_t(54 + table.size()));
    le32(14, 40), le32(18, 8), le32(22, 2);
    bmp[26] = 1, bmp[28] = 8;
    // Compression 1 is the 8-bit run-length coding, 16 the size of the coded data. The 5 at offset
    // 46 is the number of colours; a 0 there would mean a full table of 256.
    le32(30, 1), le32(34, uint32_t(px.size())), le32(46, 5);
    bmp += table + px;
    ScratchDir dir;
    write_file(dir / "rle.bmp", bmp);
    int h = IMG_decompress_bitmap((dir / "rle.bmp").c_str());
    ASSERT_GE(h, 0) << IMG_last_error();
    Rgb theirs;
    ASSERT_TRUE(netpbm_read("bmptopnm", dir / "rle.bmp", theirs));
    EXPECT_EQ(max_diff(kit_pixels(h), theirs), 0);
    IMG_delete_bitmap(h);
}

// The grey conversions of the vectoriser: 4 bits become index x 16, 1 bit
// 0 or 255 by the brightness of its colour, colours their brightness; the
// size and the rows stay.
TEST(Formats, GreyConversionsKeepSizeAndRows)
{
    // The tables are chosen to tell index from colour. The 4-bit table is all red, so a conversion
    // that looked at colours would give one grey everywhere instead of 0x30, 0x10 for the byte
    // 0x31. The two 1-bit rows have the same pixels (0x50 is 0 1 0 1) but opposite tables, so
    // their results must be opposite. In the last row, red gives 0.299 * 255 = 76 and green 0.587
    // * 255 = 150.
    struct Row {
        const char* name;
        int bits;
        std::vector<uint32_t> table;  // 0xRRGGBB
        std::vector<uint8_t> packed;  // the two rows of 4 pixels, top first
        int (*convert)(int);
        std::vector<uint8_t> grey;  // the 8 pixels after, top first
    } rows[] = {
        {"4 bits", 4, std::vector<uint32_t>(16, 0xFF0000), {0x0F, 0x31, 0xA2, 0xFF}, IMG_nibbles_to_grey,
         {0x00, 0xF0, 0x30, 0x10, 0xA0, 0x20, 0xF0, 0xF0}},
        {"1 bit, white first", 1, {0xFFFFFF, 0x000000}, {0x50, 0xA0}, IMG_bilevel_to_grey,
         {255, 0, 255, 0, 0, 255, 0, 255}},
        {"1 bit, dark blue first", 1, {0x000040, 0xFFFF80}, {0x50, 0xA0}, IMG_bilevel_to_grey,
         {0, 255, 0, 255, 255, 0, 255, 0}},
        {"8-bit colours", 8, {0xFF0000, 0x00FF00, 0xFFFFFF, 0x000000}, {0, 1, 2, 3, 3, 2, 1, 0}, IMG_color_gray,
         {76, 150, 255, 0, 0, 255, 150, 76}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const uint32_t stride = img_row_stride(4, r.bits);
        // A bitmap in memory without a file header: 40 bytes of info header, four bytes for each
        // colour, then two padded rows.
        std::vector<uint8_t> dib(40 + 4 * r.table.size() + 2 * stride);
        BmpInfoHeader h{40, 4, 2, 1, uint16_t(r.bits), 0, 2 * stride, 300, 300, uint32_t(r.table.size()), 0};
        img_put_info_header(dib.data(), h);
        // Shifting 0xRRGGBB by 0, 8 and 16 yields blue, green, red, the order of the table; the
        // fourth byte stays 0.
        for (size_t i = 0; i < r.table.size(); i++)
            for (int c = 0; c < 3; c++) dib[40 + 4 * i + size_t(c)] = uint8_t(r.table[i] >> (8 * c));
        // Four pixels take 2 bytes at 4 bits, 1 at 1 bit and 4 at 8 bits. The rest of each stored
        // row is padding and stays zero.
        const size_t per_row = r.packed.size() / 2;
        for (int y = 0; y < 2; y++)  // stored bottom-up
            std::memcpy(dib.data() + 40 + 4 * r.table.size() + size_t(1 - y) * stride, r.packed.data() + y * per_row,
                        per_row);
        const int img = IMG_create_handle(dib.data(), dib.size());
        ASSERT_GE(img, 0) << IMG_last_error();
        ASSERT_EQ(r.convert(img), 0);
        int w = 0, ht = 0, bits = 0;
        ASSERT_NE(IMG_bitmap_info(img, &w, &ht, &bits), nullptr);
        EXPECT_EQ(w, 4);
        EXPECT_EQ(ht, 2);
        EXPECT_EQ(bits, 8);
        EXPECT_EQ(IMG_is_grey(img), 1);
        std::vector<uint8_t> got;
        for (int y = 0; y < 2; y++) {
            // The buffer is larger than a row needs, and only the four pixels are kept for the
            // comparison.
            uint8_t row[8] = {};
            ASSERT_GE(IMGLOW_get_raster(img, y, row, sizeof row), 4);
            got.insert(got.end(), row, row + 4);
        }
        EXPECT_EQ(got, r.grey);
        // Each converter has left an 8-bit image by now, so the 4-bit one must refuse it in every
        // row of the table.
        EXPECT_EQ(IMG_nibbles_to_grey(img), IMG_ERR_ARGUMENT) << "already 8 bits";
        IMG_delete_bitmap(img);
    }
}

}  // namespace
