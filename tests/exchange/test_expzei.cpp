// The allied plot file (.ZEI): its records byte for byte, and whole
// exports of documents read back by a reader that adds up the moves.
#include "export_env.h"

#include "exchange/zei.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace export_test;

namespace {

// Checks a plot format in two ways. The record tests call the writers on an empty buffer and
// compare bytes or 16-bit words. The export tests add objects to a document, run the export and
// hand the bytes to read_zei, which walks them with one offset, layer by layer, and uses
// long_value for moves that need two words. Moves are relative and in hundredths of a millimetre,
// so one wrong move shifts the later points of its layer too.
int16_t i16(const std::string& s, size_t at)
{
    return int16_t(uint16_t(uint8_t(s[at])) | uint16_t(uint8_t(s[at + 1]) << 8));
}

std::vector<int> words(const ZeiBytes& b)
{
    std::vector<int> out;
    for (size_t i = 0; i + 1 < b.size(); i += 2) out.push_back(int16_t(uint16_t(b[i] | (b[i + 1] << 8))));
    return out;
}

std::string token(const std::string& s, size_t at)
{
    return s.substr(at, 6);
}

// A text record is six bytes: the type letter, a zero byte and four characters. The zero is added
// as a string of its own because a C string ends at its first zero.
std::string tok(char type, const char* text)
{
    return std::string(1, type) + std::string(1, '\0') + text;
}

TEST(ZeiRecords, TheLayerHeaderAndTheStartRecord)
{
    ZeiBytes b;
    zei_layer_header(b, 2, "Rot", 120, 70);
    zei_start_record(b, 120);
    ASSERT_EQ(b.size(), 162u + 6u);
    const std::string s(b.begin(), b.end());
    EXPECT_EQ(token(s, 0), tok('o', " 211"));
    EXPECT_EQ(token(s, 6), tok('r', "   2"));
    EXPECT_EQ(token(s, 36), tok('o', " 213"));
    // The colour field is 20 characters cut into five records: six digits, the name, then blanks,
    // so "Rot" splits after "Ro". The fifth record has the letter r instead of p. The digits are
    // 000001 although the layer number is 2.
    EXPECT_EQ(s.substr(42, 6) + s.substr(48, 6) + s.substr(54, 6) + s.substr(60, 6) + s.substr(66, 6),
              tok('p', "0000") + tok('p', "01Ro") + tok('p', "t   ") + tok('p', "    ") + tok('r', "    "));
    EXPECT_EQ(token(s, 132), tok('o', " 217"));
    // width "   120", height "    70"
    EXPECT_EQ(token(s, 138), tok('p', "   1"));
    // The two six-character fields run on across the records, so this one holds the end of the
    // width and the first blanks of the height.
    EXPECT_EQ(token(s, 144), tok('p', std::string("20  ").c_str()));
    EXPECT_EQ(token(s, 150), tok('r', "  70"));
    EXPECT_EQ(s.substr(156, 6), std::string("\xFF\xFF\0\0\0\0", 6));
    EXPECT_EQ(i16(s, 162), 301);
    EXPECT_EQ(i16(s, 164), 120);
    EXPECT_EQ(i16(s, 166), 0);
}

struct PathCase {
    const char* what;
    std::vector<PathPoint> points;
    std::vector<int> words;
};

// Each path starts with 11, the point count and 0. The first point is 12 and the last 13; the long
// form adds 10 to the kind and gives each axis a high and a low word. 400 mm is 40000 hundredths,
// or 1 * 32768 + 7232.
TEST(ZeiRecords, PathRecordsShortAndLongMoves)
{
    const std::vector<PathCase> cases = {
        {"one point: the last-point rule wins", {{PT_MOVE, 1, 2}}, {11, 1, 0, 13, 100, 200}},
        {"400 mm in x: the long form", {{PT_MOVE, 0, 0}, {PT_LINE, 400, 0}}, {11, 2, 0, 12, 0, 0, 23, 1, 7232, 23, 0, 0}},
        {"-327.68 mm: high 1, low -1",
         {{PT_MOVE, 0, 0}, {PT_LINE, -327.68, 1}},
         {11, 2, 0, 12, 0, 0, 23, 1, -1, 23, 0, 100}},
        {"arc end 15, spline knot 14, spline path ends 14",
         {{PT_MOVE, 0, 0}, {PT_SPLINE_CLOSED, 1, 0}, {PT_ARC_END, 1, 1}, {PT_LINE, 0, 0}},
         {11, 4, 0, 12, 0, 0, 14, 100, 0, 15, 0, 100, 14, -100, -100}},
    };
    for (const PathCase& c : cases) {
        ZeiBytes b;
        // The writer takes the position by pointer, so each case starts again from the origin.
        double x = 0, y = 0;
        zei_path(b, c.points.data(), int(c.points.size()), &x, &y);
        EXPECT_EQ(words(b), c.words) << c.what;
    }
    ZeiBytes none;
    double x = 0, y = 0;
    zei_path(none, nullptr, 0, &x, &y);
    EXPECT_TRUE(none.empty()) << "a path without points writes nothing";
}

TEST(ZeiRecords, EndsAndPadding)
{
    ZeiBytes b;
    zei_layer_end(b);
    zei_file_end(b);
    EXPECT_EQ(std::string(b.begin(), b.end()),
              std::string("\0\0\0\0\0\0\x6e\0 214\x6e\0 216", 18));
    ZeiBytes pad;
    // The length so far is passed in, so the buffer receives the fill alone: 1024 - 600 = 424
    // bytes.
    zei_pad(pad, 600);
    EXPECT_EQ(pad.size(), 424u) << "600 bytes are padded to 1024";
    ZeiBytes none;
    zei_pad(none, 1024);
    EXPECT_TRUE(none.empty());
}

// A reader of the file as the partner system reads it: per layer the
// header's number and colour, and every point as the sum of the moves.
struct ZeiLayer {
    int number = 0;
    std::string colour;
    int width = 0;
    std::vector<std::vector<std::pair<double, double>>> paths;
};

// The sign sits in the low word. A negative multiple of 32768 has no low part to carry it, so low
// -1 with a high part stands for minus zero: (1, -1) gives -32768, while (0, -1) is a plain -1.
int64_t long_value(int16_t high, int16_t low)
{
    if (low < 0) return -(int64_t(high) * 32768 + (low == -1 && high > 0 ? 0 : -low));
    return int64_t(high) * 32768 + low;
}

std::vector<ZeiLayer> read_zei(const std::string& s)
{
    std::vector<ZeiLayer> layers;
    size_t at = 0;
    while (at + 6 <= s.size() && s.substr(at, 6) == tok('o', " 211")) {
        ZeiLayer l;
        l.number = std::atoi(s.substr(at + 8, 4).c_str());
        // The text of each record starts two bytes in, behind the letter and the zero, hence 44
        // for the record at 42.
        for (int i = 0; i < 5; ++i) l.colour += s.substr(at + 44 + 6 * i, 4);
        at += 162;
        EXPECT_EQ(i16(s, at), 301);
        l.width = i16(s, at + 2);
        at += 6;
        // The position is reset per layer but not per path: a path's first move counts from the
        // end of the path before it.
        double x = 0, y = 0;
        while (i16(s, at) == 11) {
            const int n = i16(s, at + 2);
            at += 6;
            std::vector<std::pair<double, double>> path;
            for (int k = 0; k < n; ++k) {
                const int kind = i16(s, at);
                int64_t dx, dy;
                // Kinds above 20 are the long form: two records of six bytes, one per axis, with
                // the kind repeated at the start of the second.
                if (kind > 20) {
                    dx = long_value(i16(s, at + 2), i16(s, at + 4));
                    dy = long_value(i16(s, at + 8), i16(s, at + 10));
                    at += 12;
                } else {
                    dx = i16(s, at + 2), dy = i16(s, at + 4);
                    at += 6;
                }
                x += dx / 100.0, y += dy / 100.0;
                path.push_back({x, y});
            }
            l.paths.push_back(path);
        }
        EXPECT_EQ(s.substr(at, 12), std::string("\0\0\0\0\0\0\x6e\0 214", 12));
        at += 12;
        layers.push_back(l);
    }
    EXPECT_EQ(s.substr(at, 6), std::string("\x6e\0 216", 6));
    return layers;
}

class ZeiExport : public ExportEnv {};

TEST_F(ZeiExport, TwoColoursTwoLayersEveryPointBackWithinAHundredth)
{
    const Path red = {{PT_MOVE, 12.345, 20.5}, {PT_LINE, 112.345, 20.5}, {PT_LINE, 112.345, 70.5},
                      {PT_LINE, 12.345, 70.5}, {PT_LINE, 12.345, 20.5}};
    const Path blue = {{PT_MOVE, 30.017, 30.003}, {PT_LINE, 35.999, 33.333}, {PT_LINE, 30.017, 30.003}};
    add({{{red}, 0xFF0000}});
    add({{{blue}, 0x0000FF}});
    const std::string s = run(EXP_ZEI, "zwei.zei");
    ASSERT_FALSE(s.empty());
    EXPECT_EQ(s.size() % 512, 0u);
    const auto layers = read_zei(s);
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_EQ(layers[0].number, 1);
    EXPECT_EQ(layers[1].number, 2);
    EXPECT_EQ(layers[0].colour.substr(0, 6), "000001");
    EXPECT_EQ(layers[0].width, 120) << "a box 100 mm wide";
    // Each layer is placed with its lower left corner at (10, 10).
    const std::vector<const Path*> source = {&red, &blue};
    for (size_t l = 0; l < 2; ++l) {
        ASSERT_EQ(layers[l].paths.size(), 1u);
        const Path& p = *source[l];
        const auto& got = layers[l].paths[0];
        ASSERT_EQ(got.size(), p.size());
        // Both source paths start at their lower left corner, so the first point alone gives the
        // shift. A path starting elsewhere would need its box here.
        const double dx = 10 - p[0].x, dy = 10 - p[0].y;
        for (size_t i = 0; i < p.size(); ++i) {
            // The limit holds for each summed point, so rounding errors that pile up from move to
            // move would fail here.
            EXPECT_NEAR(got[i].first, p[i].x + dx, 0.0100001) << l << " " << i;
            EXPECT_NEAR(got[i].second, p[i].y + dy, 0.0100001) << l << " " << i;
        }
    }
}

TEST_F(ZeiExport, TwoObjectsOfOneColourMakeOneLayer)
{
    add({{{rect(10, 10, 20, 20)}, 0xFF0000}});
    add({{{rect(40, 10, 50, 20)}, 0xFF0000}});
    const auto layers = read_zei(run(EXP_ZEI, "eins.zei"));
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_EQ(layers[0].paths.size(), 2u);
    // The boxes span x from 10 to 50, and 10 mm on either side makes 60.
    EXPECT_EQ(layers[0].width, 60) << "the merged layer's box, 40 mm wide";
}

}  // namespace
