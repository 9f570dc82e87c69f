// Dimension line geometry against values computed by hand, the label's
// text and its outline from a real font file (read independently with
// FreeType), and what the output sends: the line, the arrows and the
// extension lines.
#include "meas_fixture.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cmath>
#include <cstring>

#include "document/objframe.h"
#include "platform/draw/dc.h"
#include "document/view.h"

namespace {

using meas_test::Figure;
using meas_test::MeasTest;

constexpr double kDeg = M_PI / 180;

struct P {
    double x, y;
};
P turned(P p, double degrees)
{
    const double a = degrees * kDeg;
    return P{p.x * std::cos(a) - p.y * std::sin(a), p.x * std::sin(a) + p.y * std::cos(a)};
}

class MeasGeometry : public MeasTest {};

// Line ends and label centre in world millimetres (fontHeight 3).
TEST_F(MeasGeometry, LineEndsAndLabelCentreAsComputedByHand)
{
    const double c30 = 10 * std::cos(30 * kDeg), s30 = 10 * std::sin(30 * kDeg);
    const struct Case {
        const char* what;
        P from, to;
        double shift;
        P line0, line1, label;
        double angle;
    } cases[] = {
        {"to the right", {0, 0}, {10, 0}, 0, {0, 0}, {10, 0}, {5, 3}, 0},
        {"to the left: the same line", {10, 0}, {0, 0}, 0, {0, 0}, {10, 0}, {5, 3}, 0},
        {"shifted by 5", {0, 0}, {10, 0}, 5, {0, 5}, {10, 5}, {5, 8}, 0},
        {"shifted, to the left", {10, 0}, {0, 0}, 5, {0, 5}, {10, 5}, {5, 8}, 0},
        {"turned by 30 degrees",
         {0, 0},
         {c30, s30},
         5,
         turned({0, 5}, 30),
         turned({10, 5}, 30),
         turned({5, 8}, 30),
         30},
        {"upwards", {0, 0}, {0, 10}, 0, {0, 0}, {0, 10}, {-3, 5}, 90},
        {"downwards", {0, 10}, {0, 0}, 0, {0, 10}, {0, 0}, {3, 5}, -90},
    };
    for (const Case& c : cases) {
        CMeasurementElement* e = add(c.from.x, c.from.y, c.to.x, c.to.y);
        e->lineShift = c.shift;
        compute_world(e);
        EXPECT_NEAR(e->lineStartX, c.line0.x, 1e-9) << c.what;
        EXPECT_NEAR(e->lineStartY, c.line0.y, 1e-9) << c.what;
        EXPECT_NEAR(e->lineEndX, c.line1.x, 1e-9) << c.what;
        EXPECT_NEAR(e->lineEndY, c.line1.y, 1e-9) << c.what;
        EXPECT_NEAR(e->textX, c.label.x, 1e-9) << c.what;
        EXPECT_NEAR(e->textY, c.label.y, 1e-9) << c.what;
        EXPECT_NEAR(e->angle, c.angle, 1e-6) << c.what;  // degrees by the factor 57.2957795131
        EXPECT_EQ(e->textAngle, e->angle) << c.what;
    }
}

// Both directions give the same window geometry and the same boxes.
TEST_F(MeasGeometry, BothDirectionsDrawTheSame)
{
    CMeasurementElement* a = add(0, 0, 10, 0);
    CMeasurementElement* b = add(10, 0, 0, 0);
    ASSERT_EQ(a->Draw(nullptr, MEAS_DRAW_COPY, true), 0);
    ASSERT_EQ(b->Draw(nullptr, MEAS_DRAW_COPY, true), 0);
    EXPECT_EQ(a->text, b->text);
    EXPECT_EQ(a->lineStartX, b->lineStartX);
    EXPECT_EQ(a->lineEndY, b->lineEndY);
    EXPECT_EQ(a->textScreenX, b->textScreenX);
    EXPECT_FALSE(a->textBox.empty);
    EXPECT_EQ(a->textBox.left, b->textBox.left);
    EXPECT_EQ(a->textBox.bottom, b->textBox.bottom);
    EXPECT_EQ(a->screenBox.left, b->screenBox.left);
    EXPECT_EQ(a->screenBox.top, b->screenBox.top);
    EXPECT_EQ(a->screenBox.right, b->screenBox.right);
    EXPECT_EQ(a->screenBox.bottom, b->screenBox.bottom);
}

TEST_F(MeasGeometry, TheLabelShowsTheLengthWithItsDigits)
{
    const struct {
        double length;
        int32_t digits;
        uint32_t flags;
        const char* want;
    } cases[] = {
        {12.9, 0, 0, "12"},
        {12.9, 2, 0, "12.90"},
        {12.9, 3, 0, "12.900"},
        {0, 3, 0, "0.000"},
        {12.9, 1, MEAS_MANUAL_TEXT, "von Hand"},
    };
    for (const auto& c : cases) {
        CMeasurementElement* e = add(3, 4, 3 + c.length, 4);
        e->digits = c.digits;
        e->flags = c.flags;
        e->text = "von Hand";
        ASSERT_EQ(e->Compute(), 0);
        EXPECT_EQ(e->text, c.want) << c.length << " " << c.digits;
    }
}

// A vertical dimension's label stands on its side: its box is taller than
// wide.
TEST_F(MeasGeometry, AVerticalLabelIsTurned)
{
    CMeasurementElement* e = add(0, 0, 0, 80);
    output(e);
    ASSERT_FALSE(e->textBox.empty);
    EXPECT_GT(e->textBox.bottom - e->textBox.top, 2 * (e->textBox.right - e->textBox.left));
    CMeasurementElement* h = add(0, 0, 80, 0);
    output(h);
    EXPECT_LT(h->textBox.bottom - h->textBox.top, (h->textBox.right - h->textBox.left) / 2);
}

// ---------------------------------------------------------------- output

bool at(const PathPoint& p, double x, double y)
{
    return std::abs(p.x - x) < 1e-9 && std::abs(p.y - y) < 1e-9;
}

// The triangles that start at either end of the line.
int arrows(const std::vector<Figure>& f, const CMeasurementElement* e)
{
    int n = 0;
    for (const Figure& g : f)
        if (g.pts.size() == 4 && (at(g.pts[0], e->lineStartX, e->lineStartY) || at(g.pts[0], e->lineEndX, e->lineEndY)))
            ++n;
    return n;
}

TEST_F(MeasGeometry, ArrowsOnlyWhenTheyFitTwiceAndOneMillimetre)
{
    for (const auto& c : {std::pair{13.0, 0}, std::pair{13.5, 2}, std::pair{40.0, 2}}) {
        CMeasurementElement* e = add(0, 0, c.first, 0);
        ASSERT_EQ(e->arrowWidth, 6);
        EXPECT_EQ(arrows(output(e), e), c.second) << c.first;
    }
    // The arrow at the start points at the line's start, its base 6 mm
    // along the line and 3 mm across.
    CMeasurementElement* e = add(0, 0, 40, 0);
    for (const Figure& g : output(e)) {
        if (g.pts.size() != 4 || !at(g.pts[0], 0, 0)) continue;
        EXPECT_EQ(g.pts[0].code, PT_MOVE);
        EXPECT_TRUE(at(g.pts[1], 6, 1.5) || at(g.pts[1], 6, -1.5));
        EXPECT_TRUE(at(g.pts[2], 6, 1.5) || at(g.pts[2], 6, -1.5));
        EXPECT_EQ(g.pts[3].code, PT_CLOSE);
        EXPECT_TRUE(at(g.pts[3], 0, 0)) << "the figure is closed at its first point";
    }
}

TEST_F(MeasGeometry, ExtensionLinesRunFromThePointsPastTheLine)
{
    const struct {
        double shift;
        double from, to;  // y of the extension line at x = 0 and x = 20
    } cases[] = {
        {0, -3, 3},   // ticks crossing the line by the overshoot on both sides
        {5, 0, 8},    // from the measured point to 3 mm beyond the line
        {-5, 0, -8},  // the line below the points
    };
    for (const auto& c : cases) {
        CMeasurementElement* e = add(0, 0, 20, 0);
        e->lineShift = c.shift;
        int found = 0;
        for (const Figure& g : output(e)) {
            if (g.pts.size() != 3) continue;
            for (double x : {0.0, 20.0})
                if ((at(g.pts[0], x, c.from) && at(g.pts[1], x, c.to)) ||
                    (at(g.pts[0], x, c.to) && at(g.pts[1], x, c.from)))
                    ++found;
        }
        EXPECT_EQ(found, 2) << c.shift;
    }
}

// The label comes from the system font that stands for "Arial" (Liberation
// Sans): its outline box matches the glyphs as FreeType reads them from
// the font file, at an em of the label height in points on a 96-dpi
// screen.
TEST_F(MeasGeometry, TheLabelOutlineComesFromTheFontFile)
{
    const char* path = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
    FT_Library lib = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Face(lib, path, 0, &face), 0) << "fonts-liberation2 holds " << path;
    struct Glyph {
        double adv, xmin, xmax, ymin, ymax;
    };
    auto glyph = [&](char c) {
        EXPECT_EQ(FT_Load_Char(face, FT_ULong(c), FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING), 0);
        FT_BBox b;
        FT_Outline_Get_CBox(&face->glyph->outline, &b);
        return Glyph{double(face->glyph->advance.x), double(b.xMin), double(b.xMax), double(b.yMin), double(b.yMax)};
    };
    const Glyph one = glyph('1'), two = glyph('2');
    const double upem = face->units_per_EM;
    FT_Done_Face(face);
    FT_Done_FreeType(lib);

    CMeasurementElement* e = add(0, 0, 12.9, 0);
    e->digits = 0;
    e->fontHeight = 3;
    const std::vector<Figure> f = output(e);
    ASSERT_EQ(e->text, "12");
    const double em = 3 * 96.0 / 72;  // mm
    // The control box of a TrueType glyph is its outline's box here: the
    // digits' curves reach their extremes at on-curve points.
    const double width = (one.adv + two.xmax - one.xmin) * em / upem;
    const double height = (std::max(one.ymax, two.ymax) - std::min(one.ymin, two.ymin)) * em / upem;
    EXPECT_NEAR(e->textBox.right - e->textBox.left, width, 0.03);
    EXPECT_NEAR(e->textBox.bottom - e->textBox.top, height, 0.03);
    // Centred on the label's place, three millimetres above the line.
    EXPECT_NEAR((e->textBox.left + e->textBox.right) / 2, 6.45, 1e-9);
    EXPECT_NEAR((e->textBox.top + e->textBox.bottom) / 2, 3, 1e-9);
    // "1" and "2" are one closed figure each.
    size_t closed = 0;
    for (const Figure& g : f)
        if (g.pts.size() > 10 && g.pts.back().code == PT_CLOSE) ++closed;
    EXPECT_EQ(closed, 2u);
}

}  // namespace

namespace {

// The picture of a document (its stored preview) shows the dimension
// lines, without the marks of measuring mode.
TEST_F(MeasGeometry, APictureOfTheDocumentShowsTheLines)
{
    DrawDC* picture = dc_create_memory(300, 200);
    ASSERT_NE(picture, nullptr);
    doc->view.client_rect = RCT{0, 0, 200, 300};
    doc->view_flags |= VIEW_BITMAP;
    doc->draw_dc = picture;
    CMeasurementElement* e = add(10, 20, 110, 20);
    e->lineShift = 10;
    set->Select(e);
    DrawEventRecord rec{};
    rec.tag = MSGREC_DRAW_TAG;
    rec.size = int32_t(sizeof rec);
    rec.doc = doc;
    ASSERT_EQ(meas_paint(&rec), 0);
    std::vector<uint8_t> px(dc_bits_size(picture));
    ASSERT_EQ(dc_get_bits(picture, px.data(), px.size()), 0);
    auto rgb = [&](double x, double y) {
        const DPoint w{y, x};
        const PNT p = view_world_to_window(doc, &w);
        uint32_t v;
        std::memcpy(&v, &px[(size_t(p.v) * 300 + size_t(p.h)) * 4], 4);
        return v & 0xFFFFFF;
    };
    EXPECT_EQ(rgb(60, 30), 0u) << "the line, black";
    EXPECT_EQ(rgb(60, 36), 0xFFFFFFu);
    EXPECT_EQ(rgb(12, 18), 0xFFFFFFu) << "no grip around the start point";
    doc->draw_dc = nullptr;
    doc->view_flags &= ~uint32_t(VIEW_BITMAP);
    dc_free(picture);
}

}  // namespace
