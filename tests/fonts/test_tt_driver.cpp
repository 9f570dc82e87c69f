// The TrueType glyph driver: its outline conversion on hand-made native
// outlines, and real Debian fonts (DejaVu Sans, Liberation Sans and a
// CFF-flavoured OpenType font of URW base 35) through the font API, with
// FreeType read independently as the reference for outlines, metrics and
// kerning.
#include "../support/font_fixture.h"

#include "fonts/drivers/tt.h"
#include "platform/os/charset.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace font_test;

// ---------------------------------------------------------------- conversion

// A native outline written by hand, coordinates in font units.
class Native {
  public:
    // Appends a four-word header: type, length, and the start point. The length stays 0 until
    // close() fills it in, because it depends on the records that follow; an earlier polygon still
    // open is closed first.
    Native& polygon(double x, double y)
    {
        close();
        at_ = w_.size();
        w_.insert(w_.end(), {FONTSYS_POLYGON, 0, fx(x), fx(y)});
        return *this;
    }
    // Appends a type word, a point count and two words per point, so a record of three points
    // takes 2 + 3 * 2 = 8 words. It belongs to the polygon opened last, whose length word will
    // include it.
    Native& record(int64_t type, std::vector<std::pair<double, double>> pts)
    {
        w_.insert(w_.end(), {type, int64_t(pts.size())});
        for (auto [x, y] : pts) w_.insert(w_.end(), {fx(x), fx(y)});
        return *this;
    }
    // Closes the last polygon before copying the words out; without that its length word would
    // still be 0.
    std::vector<int64_t> words()
    {
        close();
        return w_;
    }

  private:
    // Coordinates are 16.16 fixed point, so 1.5 is stored as 98304.
    static int64_t fx(double v) { return int64_t(std::llround(v * 65536.0)); }
    void close()
    {
        // The length counts the polygon's own four header words too: a start with one record of
        // two points gives 4 + 2 + 4 = 10. SIZE_MAX in at_ means that no polygon is open, which
        // makes a second close() harmless.
        if (at_ != SIZE_MAX) w_[at_ + 1] = int64_t(w_.size() - at_);
        at_ = SIZE_MAX;
    }
    std::vector<int64_t> w_;
    size_t at_ = SIZE_MAX;
};

// The conversion into a vector of its own.
std::vector<GlyphPoint> convert(const std::vector<int64_t>& native, size_t words, double scale = 1.0, double dx = 0,
                                double dy = 0)
{
    // The array gets the room the driver asks for from the word count alone, before the number of
    // points is known, and is cut to the real count afterwards.
    std::vector<GlyphPoint> out(font_tt_convert_room(words));
    int n = font_tt_convert(native.empty() ? nullptr : native.data(), words, out.data(), out.size(), scale, dx, dy);
    // A refusal (-1) and an outline without points both come back as an empty vector, so a test
    // that must tell them apart calls font_tt_convert directly.
    out.resize(n < 0 ? 0 : size_t(n));
    return out;
}

struct ConvertCase {
    const char* name;
    std::vector<int64_t> native;
    // Point codes: 1 starts a contour, 2 is a corner or line point, 5 a smooth point on a curve.
    std::vector<GlyphPoint> want;
};

// The expected points are worked out by hand. A spline segment yields its points at t = 1/4, 1/2
// and 3/4 and then its end. In the first case the segment (0,0), (0,100), (50,100) gives at t =
// 1/4 x = 0.0625 * 50 = 3.125 and y = 0.375 * 100 + 0.0625 * 100 = 43.75.
std::vector<ConvertCase> convert_cases()
{
    using P = std::vector<std::pair<double, double>>;
    // Joints are told apart by the turn between the neighbouring output points: about 32 degrees
    // at (50, 100) in the first case stays smooth, while about 58 degrees at (-1, 8) in the
    // rounding case and 113 degrees in the sharp joint case make a corner. A change to the
    // driver's limit within that gap goes unnoticed here.
    return {
        {"three control points make two segments, eight points between start and closing point",
         Native().polygon(0, 0).record(FONTSYS_QSPLINE, P{{0, 100}, {100, 100}, {100, 0}}).words(),
         {{1, 0, 0},
          {5, 3.125f, 43.75f},
          {5, 12.5f, 75},
          {5, 28.125f, 93.75f},
          {5, 50, 100},  // the implied midpoint, a gentle joint: smooth
          {5, 71.875f, 93.75f},
          {5, 87.5f, 75},
          {5, 96.875f, 43.75f},
          {2, 100, 0},  // a spline end before the closing line: corner
          {2, 0, 0}}},
        {"two equal line points are stored once",
         Native()
             .polygon(0, 0)
             .record(FONTSYS_LINE, P{{10, 0}, {10, 0}})
             .record(FONTSYS_LINE, P{{10, 0}, {10, 10}, {0, 10}})
             .words(),
         {{1, 0, 0}, {2, 10, 0}, {2, 10, 10}, {2, 0, 10}, {2, 0, 0}}},
        {"every polygon closes on its start with code 2",
         Native()
             .polygon(0, 0)
             .record(FONTSYS_LINE, P{{10, 0}, {10, 10}, {0, 0}})
             .polygon(20, 0)
             .record(FONTSYS_LINE, P{{30, 0}, {30, 10}})
             .words(),
         {{1, 0, 0}, {2, 10, 0}, {2, 10, 10}, {2, 0, 0}, {1, 20, 0}, {2, 30, 0}, {2, 30, 10}, {2, 20, 0}}},
        {"a spline ending on the start leaves its end to the closing point",
         Native()
             .polygon(0, 0)
             .record(FONTSYS_LINE, P{{100, 0}})
             .record(FONTSYS_QSPLINE, P{{100, 100}, {0, 0}})
             .words(),
         {{1, 0, 0}, {2, 100, 0}, {5, 93.75f, 37.5f}, {5, 75, 50}, {5, 43.75f, 37.5f}, {2, 0, 0}}},
        {"a spline end before a line is a corner",
         Native()
             .polygon(0, 0)
             .record(FONTSYS_QSPLINE, P{{50, 50}, {100, 0}})
             .record(FONTSYS_LINE, P{{100, -50}})
             .words(),
         {{1, 0, 0}, {5, 25, 18.75f}, {5, 50, 25}, {5, 75, 18.75f}, {2, 100, 0}, {2, 100, -50}, {2, 0, 0}}},
        {"a curve point before a line becomes a corner",
         Native()
             .polygon(0, 0)
             .record(FONTSYS_LINE, P{{100, 0}})
             .record(FONTSYS_QSPLINE, P{{100, 100}, {0, 0}})
             .record(FONTSYS_LINE, P{{0, -10}})
             .words(),
         {{1, 0, 0}, {2, 100, 0}, {5, 93.75f, 37.5f}, {5, 75, 50}, {2, 43.75f, 37.5f}, {2, 0, -10}, {2, 0, 0}}},
        {"a sharp joint between splines is a corner",
         Native()
             .polygon(0, 0)
             .record(FONTSYS_QSPLINE, P{{50, 100}, {100, 0}})
             .record(FONTSYS_QSPLINE, P{{150, 100}, {200, 0}})
             .words(),
         {{1, 0, 0},
          {5, 25, 37.5f},
          {5, 50, 50},
          {5, 75, 37.5f},
          {2, 100, 0},
          {5, 125, 37.5f},
          {5, 150, 50},
          {5, 175, 37.5f},
          {2, 200, 0},
          {2, 0, 0}}},
        {"a joint after a vertical run is judged by its turn as well",
         Native()
             .polygon(0, 0)
             .record(FONTSYS_QSPLINE, P{{0, 50}, {0, 100}})
             .record(FONTSYS_QSPLINE, P{{0, 150}, {50, 150}})
             .words(),
         {{1, 0, 0},
          {5, 0, 25},
          {5, 0, 50},
          {5, 0, 75},
          {5, 0, 100},  // from straight up to 8 degrees off: smooth
          {5, 3.125f, 121.875f},
          {5, 12.5f, 137.5f},
          {5, 28.125f, 146.875f},
          {2, 50, 150},
          {2, 0, 0}}},
        {"cubic segments are sampled like quadratic ones",
         Native().polygon(0, 0).record(FONTSYS_CSPLINE, P{{0, 100}, {100, 100}, {100, 0}}).words(),
         {{1, 0, 0}, {5, 15.625f, 56.25f}, {5, 50, 75}, {5, 84.375f, 56.25f}, {2, 100, 0}, {2, 0, 0}}},
        {"midpoints round half up, also below zero",
         Native().polygon(0, 0).record(FONTSYS_QSPLINE, P{{1, 8}, {2, 8}, {-1, 8}, {-2, 8}, {0, 16}}).words(),
         {{1, 0, 0},
          {5, 0.5f, 3.5f},
          {5, 1, 6},
          {5, 1.5f, 7.5f},
          {2, 2, 8},  // 1.5 rounds to 2
          {5, 1.9375f, 8},
          {5, 1.75f, 8},
          {5, 1.4375f, 8},
          {5, 1, 8},  // 0.5 rounds to 1
          {5, 0.125f, 8},
          {5, -0.5f, 8},
          {5, -0.875f, 8},
          {2, -1, 8},  // -1.5 rounds to -1
          {5, -1.3125f, 8.5f},
          {5, -1.25f, 10},
          {5, -0.8125f, 12.5f},
          {2, 0, 16},
          {2, 0, 0}}},
        {"a last polygon without a segment is no outline",
         Native().polygon(0, 0).record(FONTSYS_LINE, P{{10, 0}, {10, 10}}).polygon(50, 50).words(),
         {{1, 0, 0}, {2, 10, 0}, {2, 10, 10}, {2, 0, 0}}},
        {"a polygon without a segment is overwritten by the next",
         Native()
             .polygon(0, 0)
             .record(FONTSYS_LINE, P{{10, 0}, {10, 10}})
             .polygon(50, 50)
             .polygon(20, 0)
             .record(FONTSYS_LINE, P{{30, 0}})
             .words(),
         {{1, 0, 0}, {2, 10, 0}, {2, 10, 10}, {2, 0, 0}, {1, 20, 0}, {2, 30, 0}, {2, 20, 0}}},
        {"records of an unknown type are skipped",
         Native().polygon(0, 0).record(7, P{{5, 5}}).record(FONTSYS_LINE, P{{10, 0}, {10, 10}}).words(),
         {{1, 0, 0}, {2, 10, 0}, {2, 10, 10}, {2, 0, 0}}},
    };
}

TEST(TtConvert, CasesOfTheConversion)
{
    for (const ConvertCase& c : convert_cases()) {
        SCOPED_TRACE(c.name);
        std::vector<GlyphPoint> got = convert(c.native, c.native.size());
        ASSERT_EQ(got.size(), c.want.size());
        // Codes must match exactly; the coordinates get a small tolerance because the points are
        // floats.
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].code, c.want[i].code) << "point " << i;
            EXPECT_NEAR(got[i].x, c.want[i].x, 1e-4) << "point " << i;
            EXPECT_NEAR(got[i].y, c.want[i].y, 1e-4) << "point " << i;
        }
    }
}

TEST(TtConvert, ScaleAndOffsetApplyToEveryPoint)
{
    std::vector<int64_t> n =
        Native().polygon(10, 20).record(FONTSYS_QSPLINE, {{30, 20}, {30, 40}}).record(FONTSYS_LINE, {{10, 40}}).words();
    std::vector<GlyphPoint> plain = convert(n, n.size()), scaled = convert(n, n.size(), 2.5, -7.0, 3.0);
    // Seven points: the start, three inside the spline, the spline's end, the line's end and the
    // closing point.
    ASSERT_EQ(plain.size(), 7u);
    ASSERT_EQ(scaled.size(), 7u);
    for (size_t i = 0; i < plain.size(); ++i) {
        EXPECT_EQ(scaled[i].code, plain[i].code);
        EXPECT_FLOAT_EQ(scaled[i].x, plain[i].x * 2.5f - 7.0f);
        EXPECT_FLOAT_EQ(scaled[i].y, plain[i].y * 2.5f + 3.0f);
    }
}

TEST(TtConvert, DamagedNativeOutlinesEndTheConversion)
{
    // Ten words: 0 to 3 are the polygon header with the length 10 in word 1, 4 is the record type,
    // 5 its point count of 2, and 6 to 9 the two points. The cases below change words 1 and 5 by
    // index, so they depend on this layout.
    std::vector<int64_t> good = Native().polygon(0, 0).record(FONTSYS_LINE, {{10, 0}, {10, 10}}).words();
    // A record claiming more points than its polygon holds ends the polygon.
    std::vector<int64_t> lying = good;
    lying[5] = 1000;
    EXPECT_EQ(convert(lying, lying.size()).size(), 0u);  // a lone start is dropped
    // A polygon claiming more words than there are is not read.
    lying = good;
    lying[1] = 99;
    EXPECT_EQ(convert(lying, lying.size()).size(), 0u);
    // Here the header is right but the caller passes 9 words, one fewer than the polygon's length
    // of 10. The word count given by the caller is the limit, not the length in the data.
    EXPECT_EQ(convert(good, good.size() - 1).size(), 0u);
    EXPECT_EQ(convert({}, 0).size(), 0u);
    EXPECT_EQ(convert(good, good.size()).size(), 4u);
    // Too little room is refused before anything is written.
    GlyphPoint few[4];
    // The finished outline has exactly four points, yet an array of four is refused: the driver
    // demands its worst-case room, not the room the result turns out to need.
    EXPECT_EQ(font_tt_convert(good.data(), good.size(), few, 4, 1.0, 0, 0), -1);
}

// ---------------------------------------------------------------- real fonts

struct RealFont {
    const char* name;  // the full name fontconfig knows
    const char* file;
    // Selects the expected letter height in LetterHeightIsTheHeightOfH: 4800 units for a CFF font,
    // 9600 for the others.
    bool cff;
    // Four points per spline segment leave an area between the chords and
    // the curve: up to this fraction of a thin round glyph's area, and a
    // band along the outline up to this fraction of the letter height.
    // Cubic segments span more of a curve than quadratic ones.
    double max_area;
    // The band is the differing area divided by the outline's length and by the letter height, so
    // it is a mean width. A limit of 0.002 allows 19.2 of 9600 units, one of 0.006 allows 28.8 of
    // 4800.
    double max_band;
};

// Several tests take DejaVu Sans as k_fonts[0] and rely on its kerning values, so it has to stay
// first. The name is used for the font API and the file for FreeType, and both must lead to the
// same font.
const RealFont k_fonts[] = {
    {"DejaVu Sans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", false, 0.03, 0.002},
    {"Liberation Sans", "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", false, 0.03, 0.002},
    {"NimbusSans-Regular", "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf", true, 0.12, 0.006},
};

// The program's OEM byte of a Windows-1252 character, 0 when it has none.
uint8_t oem_of(uint8_t ansi)
{
    if (ansi == 0x80) return 0xFE;  // the euro sign is stored as 0xFE
    if (ansi == 0xFE) return 0;     // the thorn shares the euro's byte
    return cp1252_to_cp850(ansi, 0);
}

// The printable Windows-1252 characters the program's text can carry: not
// those without an OEM byte, and not the guillemets, whose OEM bytes are
// the fine-spacing codes.
std::vector<uint8_t> printable_ansi()
{
    std::vector<uint8_t> out;
    // The counter is an int because a uint8_t would wrap from 0xFF to 0 and the loop would never
    // end.
    for (int c = 0x20; c <= 0xFF; ++c) {
        if (c == 0x7F || cp1252_to_unicode(uint8_t(c)) == 0xFFFD) continue;
        const uint8_t oem = oem_of(uint8_t(c));
        // A zero byte has to be left out: the tests pass a character as a zero-terminated string,
        // and it would make that string empty.
        if (oem && oem != TEXT_CODE_NARROW && oem != TEXT_CODE_WIDEN) out.push_back(uint8_t(c));
    }
    return out;
}

using Ring = std::vector<std::pair<double, double>>;

// FreeType's own outline of a glyph, every curve cut into 32 lines.
struct Flattener {
    // One ring per contour. The edge from the last point back to the first is implied, and the
    // measuring functions below add it themselves.
    std::vector<Ring> rings;
    // The pen position. FreeType hands the callbacks just the control points and the end of a
    // segment, so its start has to be remembered here.
    FT_Vector at{};
    static constexpr int STEPS = 32;

    // FreeType begins each contour with a move, so the other callbacks can rely on rings.back().
    // Returning 0 tells FreeType to go on; another value would abort the decomposition.
    static int move(const FT_Vector* to, void* u)
    {
        auto* f = static_cast<Flattener*>(u);
        f->rings.push_back({{double(to->x), double(to->y)}});
        f->at = *to;
        return 0;
    }
    static int line(const FT_Vector* to, void* u)
    {
        auto* f = static_cast<Flattener*>(u);
        f->rings.back().push_back({double(to->x), double(to->y)});
        f->at = *to;
        return 0;
    }
    static int conic(const FT_Vector* c, const FT_Vector* to, void* u)
    {
        auto* f = static_cast<Flattener*>(u);
        // Starts at 1 because the segment's start is already in the ring; at k = STEPS t is 1 and
        // the end point itself is added.
        for (int k = 1; k <= STEPS; ++k) {
            double t = double(k) / STEPS, s = 1 - t;
            f->rings.back().push_back({s * s * f->at.x + 2 * s * t * c->x + t * t * to->x,
                                       s * s * f->at.y + 2 * s * t * c->y + t * t * to->y});
        }
        // Moved on after the loop, since every step computes from the segment's start.
        f->at = *to;
        return 0;
    }
    static int cubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* u)
    {
        auto* f = static_cast<Flattener*>(u);
        for (int k = 1; k <= STEPS; ++k) {
            double t = double(k) / STEPS, s = 1 - t;
            f->rings.back().push_back(
                {s * s * s * f->at.x + 3 * s * s * t * c1->x + 3 * s * t * t * c2->x + t * t * t * to->x,
                 s * s * s * f->at.y + 3 * s * s * t * c1->y + 3 * s * t * t * c2->y + t * t * t * to->y});
        }
        f->at = *to;
        return 0;
    }
};

// Rings of the driver's points: a new ring at every move.
std::vector<Ring> rings_of(const std::vector<GlyphPoint>& pts)
{
    std::vector<Ring> out;
    for (const GlyphPoint& p : pts) {
        // The check for an empty list keeps out.back() valid should the first point not be a move.
        if (p.code == 1 || out.empty()) out.emplace_back();
        out.back().push_back({p.x, p.y});
    }
    return out;
}

// Where the horizontal line at y crosses the rings' edges.
void crossings(const std::vector<Ring>& rings, double y, std::vector<double>& xs)
{
    for (const Ring& r : rings)
        for (size_t i = 0; i < r.size(); ++i) {
            // The index wraps so that the last point joins the first. The driver repeats the start
            // as closing point, which just adds an edge of no length that no scanline crosses.
            auto a = r[i], b = r[(i + 1) % r.size()];
            // The lower end of an edge counts and the upper end does not. Two edges meeting at y =
            // 10, one from 0 to 10 and one from 10 to 20, therefore give one crossing there and
            // not two, which keeps the pairs of inside_length intact. Horizontal edges never
            // qualify, so the division below cannot be by zero.
            if ((a.second <= y && y < b.second) || (b.second <= y && y < a.second))
                xs.push_back(a.first + (y - a.second) * (b.first - a.first) / (b.second - a.second));
        }
}

// The even-odd length of a sorted crossing list.
double inside_length(std::vector<double>& xs)
{
    // Sorts the caller's list in place and then adds up the gaps between the first and second
    // crossing, the third and fourth, and so on.
    std::sort(xs.begin(), xs.end());
    double len = 0;
    for (size_t i = 0; i + 1 < xs.size(); i += 2) len += xs[i + 1] - xs[i];
    return len;
}

// The distance from a point to the nearest edge of the rings.
double distance_to(const std::vector<Ring>& rings, double x, double y)
{
    double best = 1e300;
    for (const Ring& r : rings)
        for (size_t i = 0; i < r.size(); ++i) {
            auto a = r[i], b = r[(i + 1) % r.size()];
            const double dx = b.first - a.first, dy = b.second - a.second, len2 = dx * dx + dy * dy;
            // The point is projected onto the edge's line and the position is limited to the edge,
            // so beyond an end the distance to that end counts. An edge of no length is treated as
            // its first point.
            double t = len2 > 0 ? ((x - a.first) * dx + (y - a.second) * dy) / len2 : 0;
            t = std::clamp(t, 0.0, 1.0);
            best = std::min(best, std::hypot(a.first + t * dx - x, a.second + t * dy - y));
        }
    return best;
}

// Adds up all contours, those of holes included, since the two outlines can differ along any of
// them.
double perimeter(const std::vector<Ring>& rings)
{
    double len = 0;
    for (const Ring& r : rings)
        for (size_t i = 0; i < r.size(); ++i) {
            auto a = r[i], b = r[(i + 1) % r.size()];
            len += std::hypot(b.first - a.first, b.second - a.second);
        }
    return len;
}

// Areas by horizontal scanlines with the even-odd rule: of the reference,
// and of the symmetric difference (the crossings of both together).
void compare_areas(const std::vector<Ring>& got, const std::vector<Ring>& ref, double* ref_area, double* xor_area)
{
    double lo = 1e300, hi = -1e300;
    for (const auto* rs : {&got, &ref})
        for (const Ring& r : *rs)
            for (auto [x, y] : r) lo = std::min(lo, y), hi = std::max(hi, y);
    *ref_area = *xor_area = 0;
    // True when neither side has any points, as for the space, or when all lie at one height. Both
    // areas are then 0, and callers must not divide by the reference area.
    if (hi <= lo) return;
    const int rows = 2000;
    const double dy = (hi - lo) / rows;
    std::vector<double> a, both;
    for (int k = 0; k < rows; ++k) {
        // Sampling the middle of each strip keeps the scanlines off the lowest and highest points.
        const double y = lo + (k + 0.5) * dy;
        a.clear();
        crossings(ref, y, a);
        // With the even-odd rule the crossings of both outlines together enclose exactly what
        // belongs to one of them alone. If the reference spans 0 to 10 and the driver 3 to 12, the
        // sorted list 0, 3, 10, 12 gives 3 + 2 = 5. The copy must be taken before the driver's
        // crossings are added, because a alone yields the reference area.
        both = a;
        crossings(got, y, both);
        *ref_area += inside_length(a) * dy;
        *xor_area += inside_length(both) * dy;
    }
}

// Holds a FreeType library and one face at a time beside the program's own font environment, so
// that a test can ask both about the same font.
class TtFonts : public FontEnv {
  protected:
    void SetUp() override
    {
        FontEnv::SetUp();
        ASSERT_EQ(FT_Init_FreeType(&lib_), 0);
        ASSERT_EQ(font_init(), 0);
    }
    void TearDown() override
    {
        // The face goes before the library, because FT_Done_FreeType also releases the faces that
        // still belong to it. The checks are needed as TearDown runs even when SetUp stopped
        // early.
        if (face_) FT_Done_Face(face_);
        if (lib_) FT_Done_FreeType(lib_);
        FontEnv::TearDown();
    }
    // Opens the font through the font API and its file through FreeType.
    FontHandle* open(const RealFont& f)
    {
        // Opening another font drops the previous face and with it any glyph slot obtained from
        // it. The returned handle is not kept here; the caller closes it with font_close.
        if (face_) FT_Done_Face(face_);
        face_ = nullptr;
        EXPECT_EQ(FT_New_Face(lib_, f.file, 0, &face_), 0) << f.file;
        std::snprintf(name_, sizeof name_, "%s", f.name);
        return font_open(FONT_LIST_FONTS, name_, TT_DIR_NAME, 0);
    }
    FT_GlyphSlot load(uint8_t ansi)
    {
        // Takes a Windows-1252 byte, not the program's OEM byte. The euro sign is given its
        // Unicode value directly.
        FT_UInt g = FT_Get_Char_Index(face_, ansi == 0x80 ? 0x20AC : cp1252_to_unicode(ansi));
        // Without scaling, outline and metrics stay in whole font units. The face has a single
        // glyph slot, so the next load overwrites what the returned pointer shows.
        EXPECT_EQ(FT_Load_Glyph(face_, g, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING), 0);
        return face_->glyph;
    }
    // Reads the outline in pieces until a call returns no more points, copying each piece before
    // the next is fetched. A glyph that cannot be made gives an empty vector, just like one
    // without points.
    static std::vector<GlyphPoint> points(FontHandle* h, const char* ch)
    {
        std::vector<GlyphPoint> out;
        Glyph* g = glyph_new(h, ch, -1);
        if (!g) return out;
        GlyphPoint* p = nullptr;
        for (int n; (n = glyph_read_points(g, &p)) > 0;) out.insert(out.end(), p, p + n);
        glyph_free(g);
        return out;
    }
    // The driver's factor from font units to its own units. The cast holds just for handles opened
    // in the TrueType directory.
    static double scale_of(FontHandle* h) { return static_cast<TtFont*>(h->driver_font)->scale; }

    FT_Library lib_ = nullptr;
    FT_Face face_ = nullptr;
    char name_[64];
};

TEST_F(TtFonts, OutlinesAndSpacingMatchFreeType)
{
    // The two zeros are shift and delta, so the callbacks receive the coordinates unchanged.
    const FT_Outline_Funcs funcs = {Flattener::move, Flattener::line, Flattener::conic, Flattener::cubic, 0, 0};
    for (const RealFont& f : k_fonts) {
        SCOPED_TRACE(f.name);
        FontHandle* h = open(f);
        ASSERT_NE(h, nullptr);
        const double scale = scale_of(h);
        double worst = 0, worst_band = 0;
        int worst_char = 0;
        int compared = 0;
        for (uint8_t ansi : printable_ansi()) {
            const char ch[2] = {char(oem_of(ansi)), 0};
            SCOPED_TRACE(int(ansi));
            FT_GlyphSlot s = load(ansi);
            Flattener ref;
            ASSERT_EQ(FT_Outline_Decompose(&s->outline, &funcs, &ref), 0);
            // Copied now because load(right) further down replaces the contents of the shared
            // glyph slot.
            const double lsb = double(s->metrics.horiBearingX), adv = double(s->metrics.horiAdvance);
            // The driver's outlines start at their left edge, so the bearing is taken off before
            // scaling. With a bearing of 150 and a scale of 2, x = 200 becomes 100.
            for (Ring& r : ref.rings)
                for (auto& [x, y] : r) x = (x - lsb) * scale, y *= scale;

            GlyphInfo info{};
            ASSERT_EQ(glyph_get_info(h, ch, &info), 0);
            std::vector<GlyphPoint> got = points(h, ch);
            ASSERT_EQ(int(got.size()), info.point_count);
            double ref_area = 0, xor_area = 0;
            compare_areas(rings_of(got), ref.rings, &ref_area, &xor_area);
            // Every point lies on FreeType's outline, up to the rounding of
            // the implied on-curve points to whole font units.
            for (const GlyphPoint& p : got) ASSERT_LT(distance_to(ref.rings, p.x, p.y), 1.5 * scale);
            // The space and the no-break space have no contours: nothing may come from the driver
            // either, and the ratios below would divide by zero.
            if (ref.rings.empty()) {
                EXPECT_EQ(info.point_count, 0);
            } else {
                ASSERT_GT(ref_area, 0);
                EXPECT_LT(xor_area / ref_area, f.max_area);
                const double band = xor_area / perimeter(ref.rings) / info.units;
                EXPECT_LT(band, f.max_band);
                // Has to come before worst is raised; afterwards the comparison could never be
                // true.
                if (xor_area / ref_area > worst) worst_char = ansi;
                worst = std::max(worst, xor_area / ref_area);
                worst_band = std::max(worst_band, band);
                ++compared;
            }

            // Width plus spacing to a following glyph: the advance less the
            // left glyph's bearing plus the right glyph's (and the kerning).
            for (uint8_t right : {uint8_t('H'), uint8_t('o'), ansi}) {
                const char rc[2] = {char(oem_of(right)), 0};
                const FT_UInt gl = FT_Get_Char_Index(face_, ansi == 0x80 ? 0x20AC : cp1252_to_unicode(ansi));
                const FT_UInt gr = FT_Get_Char_Index(face_, right == 0x80 ? 0x20AC : cp1252_to_unicode(right));
                // Stays zero if FreeType reports no kerning for the pair.
                FT_Vector kern{0, 0};
                FT_Get_Kerning(face_, gl, gr, FT_KERNING_UNSCALED, &kern);
                const double rlsb = double(load(right)->metrics.horiBearingX);
                double spacing = 0;
                ASSERT_EQ(glyph_pair_spacing(h, ch, rc, &spacing, 0), 0);
                // Since outlines begin at their left edge, the distance checked runs from one left
                // edge to the next. An advance of 1000, bearings of 80 and 60 and a kerning of -20
                // give 1000 - 80 + 60 - 20 = 960 font units, then scaled.
                EXPECT_NEAR(info.advance + spacing, (adv - lsb + rlsb + double(kern.x)) * scale, 0.01)
                    << "right " << int(right);
            }
        }
        // Guards against a run that passes because hardly any glyph had an outline to compare.
        EXPECT_GT(compared, 180);
        std::printf("%s: worst area difference %.4f (character %d), widest band %.5f of the letter height\n", f.name,
                    worst, worst_char, worst_band);
        font_close(h);
    }
}

TEST_F(TtFonts, KerningOfDejaVuSansIsTheFontsKernTable)
{
    FontHandle* h = open(k_fonts[0]);
    ASSERT_NE(h, nullptr);
    const double scale = scale_of(h);
    struct Pair {
        const char* text;
        int font_units;
    };
    for (Pair p : {Pair{"AV", -131}, Pair{"To", -348}, Pair{"Ay", -139}}) {
        SCOPED_TRACE(p.text);
        FT_Vector k{0, 0};
        FT_Get_Kerning(face_, FT_Get_Char_Index(face_, uint8_t(p.text[0])),
                       FT_Get_Char_Index(face_, uint8_t(p.text[1])), FT_KERNING_UNSCALED, &k);
        // Pins FreeType's own answer first, so that an installed font with other kerning shows up
        // here and not as a driver error.
        ASSERT_EQ(k.x, p.font_units);
        FT_GlyphSlot l = load(uint8_t(p.text[0]));
        const double gap = double(l->metrics.horiAdvance - l->metrics.horiBearingX - l->metrics.width) +
                           double(load(uint8_t(p.text[1]))->metrics.horiBearingX);
        const char left[2] = {p.text[0], 0}, right[2] = {p.text[1], 0};
        double spacing = 0;
        ASSERT_EQ(glyph_pair_spacing(h, left, right, &spacing, 0), 0);
        // What remains after the gap left by the two bearings is the kerning alone, scaled;
        // negative values pull the letters together.
        EXPECT_NEAR(spacing - gap * scale, p.font_units * scale, 1e-6);
    }
    font_close(h);
}

TEST_F(TtFonts, LetterHeightIsTheHeightOfH)
{
    for (const RealFont& f : k_fonts) {
        SCOPED_TRACE(f.name);
        FontHandle* h = open(f);
        ASSERT_NE(h, nullptr);
        const float units = f.cff ? 4800.0f : 9600.0f;
        float reported = 0;
        EXPECT_EQ(font_get_info(FONT_INFO_UNITS, h, &reported), 0);
        EXPECT_EQ(reported, units);
        GlyphInfo info{};
        ASSERT_EQ(glyph_get_info(h, "H", &info), 0);
        EXPECT_EQ(info.units, units);
        // "H" stands on the base line; the ascent is not smaller than its
        // height.
        EXPECT_NEAR(info.ymin, 0, 0.01);
        // The scale is set by the capital H and not by the em square: y = 4800 is half way up an H
        // in a TrueType font and its top in a CFF font.
        EXPECT_NEAR(info.ymax, units, 0.01);
        EXPECT_GE(face_->ascender, load('H')->metrics.height);
        font_close(h);
    }
}

// Two outcomes must stay distinct: a line end is an error and yields no glyph, while the space
// succeeds with a point count of 0.
TEST_F(TtFonts, LineEndsHaveNoGlyph)
{
    FontHandle* h = open(k_fonts[0]);
    ASSERT_NE(h, nullptr);
    GlyphInfo info{};
    EXPECT_EQ(glyph_get_info(h, "\r", &info), TT_ERR_NO_GLYPH);
    EXPECT_EQ(glyph_get_info(h, "\n", &info), TT_ERR_NO_GLYPH);
    EXPECT_EQ(glyph_new(h, "\r", -1), nullptr);
    EXPECT_EQ(glyph_get_info(h, " ", &info), 0);  // the space is a glyph without points
    EXPECT_EQ(info.point_count, 0);
    font_close(h);
}

TEST_F(TtFonts, FontsThatAreNotInstalledDoNotOpen)
{
    char name[] = "No Such Font Anywhere";
    EXPECT_EQ(font_open(FONT_LIST_FONTS, name, TT_DIR_NAME, 0), nullptr);
    // fontconfig knows the name without case; the driver takes only the
    // exact name.
    char lower[] = "dejavu sans";
    EXPECT_EQ(font_open(FONT_LIST_FONTS, lower, TT_DIR_NAME, 0), nullptr);
    EXPECT_EQ(font_tt_open("TrueType-Fonts/DejaVu Sans Nonexistent"), nullptr);
    // A path outside the driver's directory is another driver's.
    EXPECT_EQ(font_tt_open((fonts + "/DejaVu Sans").c_str()), nullptr);
    EXPECT_EQ(font_tt_open("TrueType-Fonts/"), nullptr);
    // Opened below the font API, so it has to be released with font_tt_close and not with
    // font_close.
    TtFont* f = font_tt_open("TrueType-Fonts/DejaVu Sans");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->face_name, "DejaVu Sans");
    EXPECT_EQ(f->unit_factor, 1.0);
    font_tt_close(f);
}

TEST_F(TtFonts, FirstTenCharactersAreKeptAndCopied)
{
    FontHandle* h = open(k_fonts[0]);
    ASSERT_NE(h, nullptr);
    TtFont* f = static_cast<TtFont*>(h->driver_font);
    // Must be longer than TT_CACHE_SLOTS, so that the last letters find no free slot and are
    // converted again at each request.
    const std::string text = "ABCDEFGHIJKL";
    std::vector<std::vector<GlyphPoint>> first;
    for (char c : text) first.push_back(points(h, std::string(1, c).c_str()));
    EXPECT_EQ(f->cache_count, TT_CACHE_SLOTS);
    // Slots fill in the order of first use, and the later letters did not push any of the first
    // ones out.
    for (int k = 0; k < TT_CACHE_SLOTS; ++k) EXPECT_EQ(f->cache[k].code, uint8_t(text[size_t(k)]));
    // Read again, from the slots and converted anew: the same points.
    for (size_t k = 0; k < text.size(); ++k) {
        std::vector<GlyphPoint> again = points(h, text.substr(k, 1).c_str());
        ASSERT_EQ(again.size(), first[k].size());
        for (size_t i = 0; i < again.size(); ++i) {
            EXPECT_EQ(again[i].code, first[k][i].code);
            // Exact equality is intended: a copy from a slot and a repeated conversion have to
            // give identical floats.
            EXPECT_EQ(again[i].x, first[k][i].x);
            EXPECT_EQ(again[i].y, first[k][i].y);
        }
    }
    // A request from the middle of the outline gets the rest of it.
    GlyphPoint buf[8];
    int count = 8;
    // The 2 is the index of the first point wanted. The count goes in as the room in the buffer
    // and comes back as the number written, here the smaller of 8 and the points left after the
    // first two.
    EXPECT_EQ(font_tt_points(f, "A", buf, 2, &count), 0);
    ASSERT_EQ(count, int(std::min<size_t>(8, first[0].size() - 2)));
    EXPECT_EQ(buf[0].x, first[0][2].x);
    font_close(h);
}

TEST_F(TtFonts, EuroSignIsNeverKept)
{
    FontHandle* h = open(k_fonts[0]);
    ASSERT_NE(h, nullptr);
    TtFont* f = static_cast<TtFont*>(h->driver_font);
    const char euro[2] = {char(oem_of(0x80)), 0};
    std::vector<GlyphPoint> p = points(h, euro);
    EXPECT_GT(p.size(), 10u);
    // The handle is fresh and its slots are free, so a count of 0 shows that the euro sign was
    // passed over and not crowded out.
    EXPECT_EQ(f->cache_count, 0);
    font_close(h);
}

TEST_F(TtFonts, CffFontsReportHalfTheUnits)
{
    TtFont* f = font_tt_open("TrueType-Fonts/NimbusSans-Regular");
    ASSERT_NE(f, nullptr);
    // The factor applies to the usual 9600 units, hence the 4800 below.
    EXPECT_EQ(f->unit_factor, 0.5);
    float units = 0;
    EXPECT_EQ(font_tt_get_info(FONT_INFO_UNITS, f, &units), 0);
    EXPECT_EQ(units, 4800.0f);
    // The driver answers -1 both to a kind of information it does not supply and to a null font.
    EXPECT_EQ(font_tt_get_info(FONT_INFO_NAMES, f, &units), -1);
    EXPECT_EQ(font_tt_get_info(FONT_INFO_UNITS, nullptr, &units), -1);
    font_tt_close(f);
}

TEST_F(TtFonts, DirectoryListsTheInstalledFontsTheSettingsAdmit)
{
    EXPECT_EQ(font_find(FONT_LIST_FONTS, "DejaVu Sans", nullptr, 0), 0);  // not the first directory
    char dir[FONT_DIRNAME_MAX + 1] = "TrueType";
    EXPECT_EQ(font_find(FONT_LIST_FONTS, "DejaVu Sans", dir, 0), 1);
    EXPECT_EQ(font_find(FONT_LIST_FONTS, "Liberation Sans", dir, 0), 1);
    EXPECT_EQ(font_find(FONT_LIST_FONTS, "NimbusSans-Regular", dir, 0), 1);
    FontDir d;
    ASSERT_EQ(font_dir_get(FONT_LIST_FONTS, "TrueType", &d, 0), 0);
    EXPECT_EQ(d.flags, FONTDIR_VIRTUAL);
    EXPECT_STREQ(d.path, TT_DIR_PATH);

    // The dingbats font covers no Western alphabet: listed only when the
    // settings admit fonts of other alphabets.
    auto listed = [](const std::string& name) {
        // Wrapping list and name in separators makes whole entries match, so "DejaVu Sans" is not
        // found inside "DejaVu Sans Mono". The list is fetched anew at each call, which is how a
        // changed setting shows.
        return (";" + font_tt_enum()).find(";" + name + ";") != std::string::npos;
    };
    EXPECT_FALSE(listed("D050000L"));
    set_setting("ALLOW_CHARSET_DEFAULT", "1");
    EXPECT_TRUE(listed("D050000L"));
    EXPECT_TRUE(listed("DejaVu Sans"));
    set_setting("ALLOW_CHARSET_DEFAULT", "0");
    EXPECT_FALSE(listed("D050000L"));
    // Every listed name is a plain name the program's text can hold.
    for (const std::string& n : entries_of(FONT_LIST_FONTS, "TrueType")) {
        EXPECT_TRUE(font_name_is_plain(n.c_str())) << n;
        // The semicolon separates the entries of the list, so a name containing one would fall
        // apart into two.
        EXPECT_EQ(n.find(';'), std::string::npos) << n;
    }
}

TEST_F(TtFonts, ProgramTextIsOemAndTheEuroSignTravelsAsThorn)
{
    FontHandle* h = open(k_fonts[0]);
    ASSERT_NE(h, nullptr);
    // OEM 0x84 is a-umlaut, which Windows-1252 has at 0xE4.
    const char oem_a_umlaut[2] = {char(0x84), 0};
    // Left unconverted, the byte 0x84 would mean the low double quotation mark in Windows-1252,
    // and another glyph would be loaded.
    std::vector<GlyphPoint> a = points(h, oem_a_umlaut);
    FT_GlyphSlot s = load(0xE4);
    Flattener ref;
    const FT_Outline_Funcs funcs = {Flattener::move, Flattener::line, Flattener::conic, Flattener::cubic, 0, 0};
    ASSERT_EQ(FT_Outline_Decompose(&s->outline, &funcs, &ref), 0);
    EXPECT_EQ(rings_of(a).size(), ref.rings.size());  // the letter and its two dots
    font_close(h);
}

}  // namespace
