// Small hostile image files: chunks, tables and pictures that claim far more
// than the file holds, and compressed side data that inflates to a hundred
// megabytes. Each is refused with a message naming the file or read without
// the side data, and no reading holds more than 64 MB at any time.
#include "img_fixture.h"

#include "platform/imaging/image.h"
#include "../../support/alloc_peak.h"

#include <gtest/gtest.h>

#include <jpeglib.h>
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <array>
#include <functional>

using namespace bmp_test;

namespace {

constexpr size_t PEAK_BOUND = size_t(64) << 20;

std::string be32(uint32_t v)
{
    std::string s(4, '\0');
    for (int i = 0; i < 4; i++) s[size_t(i)] = char((v >> (24 - 8 * i)) & 0xFF);
    return s;
}

// One chunk with its CRC; `length` overrides the stated length (a lie).
std::string chunk(const char* type, const std::string& data, int64_t length = -1)
{
    std::string body = std::string(type, 4) + data;
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()));
    return be32(length < 0 ? uint32_t(data.size()) : uint32_t(length)) + body + be32(uint32_t(crc));
}

std::string deflated(const std::string& raw)
{
    uLongf n = compressBound(uLong(raw.size()));
    std::string out(n, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()),
              9);
    out.resize(n);
    return out;
}

const std::string PNG_SIGNATURE("\x89PNG\r\n\x1a\n", 8);

std::string ihdr(uint32_t w, uint32_t h, int depth, int colour_type)
{
    return chunk("IHDR", be32(w) + be32(h) + char(depth) + char(colour_type) + std::string(3, '\0'));
}

// A whole 16 x 16 grey PNG with `extra` chunks between its header and its
// pixels.
std::string grey_png(const std::string& extra)
{
    std::string rows;
    for (int y = 0; y < 16; y++) rows += '\0' + std::string(16, char(y * 16));
    return PNG_SIGNATURE + ihdr(16, 16, 8, 0) + extra + chunk("IDAT", deflated(rows)) + chunk("IEND", "");
}

// The file a user was sent: 2.4 KB whose text chunk claims 1,476,395,040
// bytes.
std::string png_text_claim()
{
    std::string text = "Comment";
    text += '\0';
    while (text.size() < 2340) text += "made with care; ";
    text.resize(2340);
    std::string c = be32(1476395040u) + "tEXt" + text;
    return PNG_SIGNATURE + ihdr(64, 64, 8, 2) + c;
}

std::string zeros(size_t n)
{
    return std::string(n, '\0');
}

// 100 MB of zeros in a zlib stream (made once).
const std::string& zeros_100_mb_deflated()
{
    static const std::string out = [] {
        std::string z;
        z_stream s{};
        deflateInit(&s, 1);
        std::vector<unsigned char> in(1 << 20, 0), buf(1 << 16);
        for (int block = 0; block < 100; block++) {
            s.next_in = in.data();
            s.avail_in = uInt(in.size());
            int flush = block == 99 ? Z_FINISH : Z_NO_FLUSH;
            do {
                s.next_out = buf.data();
                s.avail_out = uInt(buf.size());
                deflate(&s, flush);
                z.append(reinterpret_cast<char*>(buf.data()), buf.size() - s.avail_out);
            } while (s.avail_out == 0);
        }
        deflateEnd(&s);
        return z;
    }();
    return out;
}

// A compressed text or profile chunk that inflates to 100 MB.
std::string png_inflating(const char* type)
{
    const std::string& big = zeros_100_mb_deflated();
    std::string data;
    if (std::string(type) == "zTXt") data = std::string("Comment\0\0", 9) + big;
    if (std::string(type) == "iTXt") data = std::string("Comment\0\1\0\0\0", 12) + big;
    if (std::string(type) == "iCCP") data = std::string("profile\0\0", 9) + big;
    return grey_png(chunk(type, data));
}

std::string png_many_texts()
{
    std::string extra;
    for (int i = 0; i < 20000; i++) extra += chunk("tEXt", std::string("Key\0", 4) + std::to_string(i));
    return grey_png(extra);
}

// A flat grey progressive JPEG of w x h written by libjpeg, padded with
// comments of `pad` bytes in all.
std::string progressive_jpeg(int w, int h, size_t pad)
{
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = JDIMENSION(w);
    c.image_height = JDIMENSION(h);
    c.input_components = 1;
    c.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&c);
    jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    std::string comment(std::min<size_t>(pad, 65000), 'x');
    for (size_t done = 0; done < pad; done += comment.size())
        jpeg_write_marker(&c, JPEG_COM, reinterpret_cast<const JOCTET*>(comment.data()), unsigned(comment.size()));
    std::vector<JSAMPLE> row(size_t(w), 128);
    while (c.next_scanline < c.image_height) {
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::string s(reinterpret_cast<char*>(out), size);
    free(out);
    return s;
}

std::string jpeg_claim(uint16_t w, uint16_t h)
{
    std::string s = progressive_jpeg(8, 8, 0);
    size_t sof = s.find("\xFF\xC2");
    if (sof == std::string::npos) return s;
    s[sof + 5] = char(h >> 8), s[sof + 6] = char(h & 0xFF);
    s[sof + 7] = char(w >> 8), s[sof + 8] = char(w & 0xFF);
    return s;
}

std::string le16(uint16_t v)
{
    return {char(v & 0xFF), char(v >> 8)};
}
std::string le32(uint32_t v)
{
    return le16(uint16_t(v & 0xFFFF)) + le16(uint16_t(v >> 16));
}

// A little-endian TIFF whose one directory holds the entries given (tag,
// type, count, value); the file ends after the directory.
std::string tiff(const std::vector<std::array<uint32_t, 4>>& entries)
{
    std::string s = std::string("II*\0", 4) + le32(8) + le16(uint16_t(entries.size()));
    for (const auto& e : entries) s += le16(uint16_t(e[0])) + le16(uint16_t(e[1])) + le32(e[2]) + le32(e[3]);
    return s + le32(0) + std::string(64, '\0');
}

std::string gif_claim(uint16_t w, uint16_t h)
{
    std::string s = "GIF89a" + le16(w) + le16(h) + std::string("\x80\0\0", 3) + std::string(6, '\0');
    s += "," + le16(0) + le16(0) + le16(w) + le16(h) + std::string("\0\x02\x02\x4c\x01\0;", 8);
    return s;
}

struct HostileCase {
    const char* name;
    std::function<std::string()> bytes;
    bool refused;       // else read (without its side data)
    const char* words;  // in the message of a refusal
};

const HostileCase hostile_cases[] = {
    {"png_text_claims_1_4_gb", png_text_claim, true, "damaged PNG"},
    {"png_unknown_chunk_claims_2_gb",
     [] { return PNG_SIGNATURE + ihdr(16, 16, 8, 0) + chunk("prIv", "abc", 0x7FFFFFF0) + std::string(500, 'a'); },
     true, "damaged PNG"},
    {"png_ztxt_inflates_100_mb", [] { return png_inflating("zTXt"); }, false, ""},
    {"png_itxt_inflates_100_mb", [] { return png_inflating("iTXt"); }, false, ""},
    {"png_iccp_inflates_100_mb", [] { return png_inflating("iCCP"); }, false, ""},
    {"png_20000_text_chunks", png_many_texts, false, ""},
    {"png_claims_a_million_squared",
     [] { return PNG_SIGNATURE + ihdr(1000000, 1000000, 8, 6) + chunk("IDAT", deflated(zeros(4000))); }, true, ""},
    {"png_claims_10000_squared",
     [] { return PNG_SIGNATURE + ihdr(10000, 10000, 8, 2) + chunk("IDAT", deflated(zeros(4000))); }, true, "claims"},
    {"jpeg_claims_20000_squared", [] { return jpeg_claim(20000, 20000); }, true, "claims"},
    {"jpeg_progressive_3000_squared", [] { return progressive_jpeg(3000, 3000, 0); }, false, ""},
    {"tiff_claims_100000_squared",
     [] {
         return tiff({{256, 4, 1, 100000}, {257, 4, 1, 100000}, {258, 3, 1, 8}, {262, 3, 1, 1}, {273, 4, 1, 8},
                      {279, 4, 1, 10000000}});
     },
     true, ""},
    {"tiff_strip_table_of_1_gb",
     [] {
         return tiff({{256, 4, 1, 16}, {257, 4, 1, 16}, {258, 3, 1, 8}, {262, 3, 1, 1}, {273, 4, 0x10000000, 8},
                      {279, 4, 0x10000000, 8}});
     },
     true, "TIFF"},
    {"tiff_one_row_of_4_million_pixels",
     [] {
         return tiff({{256, 4, 1, 4000000}, {257, 4, 1, 1}, {258, 3, 1, 8}, {262, 3, 1, 2}, {273, 4, 1, 8},
                      {277, 3, 1, 3}, {279, 4, 1, 12000000}});
     },
     true, "TIFF"},
    {"gif_claims_20000_squared", [] { return gif_claim(20000, 20000); }, true, "claims"},
};

class HostileImages : public testing::TestWithParam<HostileCase> {};

TEST_P(HostileImages, RefusedOrReadWithinBoundedMemory)
{
    const HostileCase& c = GetParam();
    std::string bytes = c.bytes();
    ScratchDir dir;
    std::string path = dir / c.name;
    write_file(path, bytes);
    int handle;
    size_t peak;
    {
        AllocPeak meter;
        handle = IMG_decompress_bitmap(path.c_str());
        peak = meter.peak();
    }
    std::string why = IMG_last_error();
    if (c.refused) {
        EXPECT_LT(handle, 0);
        EXPECT_NE(why.find(path), std::string::npos) << why;
        EXPECT_NE(why.find(c.words), std::string::npos) << why;
    } else {
        EXPECT_GE(handle, 0) << why;
        IMG_delete_bitmap(handle);
    }
    if (AllocPeak::measured()) {
        EXPECT_LT(peak, PEAK_BOUND) << "bytes held at most: " << peak;
    }
    EXPECT_EQ(IMG_count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Files, HostileImages, testing::ValuesIn(hostile_cases),
                         [](const testing::TestParamInfo<HostileCase>& i) { return std::string(i.param.name); });

// The reader of side data is not blinded: the text chunks that it skips do
// not hide the picture of an ordinary file, and the reproducer is kept as a
// seed of the fuzz target.
TEST(HostileImages, ReproducerIsASeedOfThePngFuzzTarget)
{
    std::string seed = read_file(std::string(MORVEK_SOURCE_DIR) + "/fuzz/corpus/img_png/text_claims_1_4_gb.png");
    EXPECT_EQ(seed, png_text_claim());
    std::string plain = grey_png(chunk("tEXt", std::string("Title\0Sign", 10)));
    int h = IMG_decompress_bitmap_mem(reinterpret_cast<const uint8_t*>(plain.data()), plain.size());
    ASSERT_GE(h, 0) << IMG_last_error();
    Rgb px = kit_pixels(h);
    ASSERT_EQ(px.width, 16);
    EXPECT_EQ(px.at(3, 5)[0], 5 * 16);
    IMG_delete_bitmap(h);
}

}  // namespace
