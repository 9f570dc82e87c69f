// The painter of texts: the outlines a text hands to the render stage,
// recorded from the context's drawing callbacks, are the font's glyph
// points at the pen positions worked out by hand; the measuring passes
// give the frame of the measure.
#include "text_fixture.h"

#include "core/settings.h"
#include "render/out.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace text_test;

class Outline : public TextEnv {
  protected:
    // The glyph's own points through the glyph API.
    static std::vector<GlyphPoint> glyph_points(char c)
    {
        char name[] = "TESTFONT";
        FontHandle* f = font_open(FONT_LIST_FONTS, name, "", 0);
        const char ch[2] = {c, 0};
        std::vector<GlyphPoint> out;
        Glyph* g = glyph_new(f, ch, -1);
        GlyphPoint* p = nullptr;
        for (int n; g && (n = glyph_read_points(g, &p)) > 0;) out.insert(out.end(), p, p + n);
        glyph_free(g);
        font_close(f);
        return out;
    }
    // Every captured point against the glyph's points scaled by s, moved
    // to (x, y), x sheared by `shear` times the scaled y.
    static void expect_glyph(const std::vector<PathPoint>& path, char c, double s, double x, double y, double shear = 0)
    {
        const std::vector<GlyphPoint> want = glyph_points(c);
        ASSERT_EQ(path.size(), want.size()) << c;
        for (size_t i = 0; i < want.size(); ++i) {
            const double gy = want[i].y * s;
            EXPECT_NEAR(path[i].x, x + want[i].x * s + shear * gy, 1e-9) << c << " point " << i;
            EXPECT_NEAR(path[i].y, y + gy, 1e-9) << c << " point " << i;
        }
    }
    static DRect box_of(const std::vector<std::vector<PathPoint>>& paths)
    {
        DRect b = drect_empty();
        for (const auto& path : paths)
            for (const PathPoint& p : path) drect_add(b, p.x, p.y);
        return b;
    }
    static void expect_rect(const DRect& got, const DRect& want, const std::string& what)
    {
        EXPECT_NEAR(got.left, want.left, 1e-9) << what;
        EXPECT_NEAR(got.right, want.right, 1e-9) << what;
        EXPECT_NEAR(got.top, want.top, 1e-9) << what;
        EXPECT_NEAR(got.bottom, want.bottom, 1e-9) << what;
    }
    // A text with attribute runs (size factor, y offset, start) and one line
    // record; the first run starts at 0.
    DocObject* with_runs(const std::string& s, std::vector<TextAttr> runs)
    {
        DocObject* o = make_text(s);
        ObjTextTail& t = o->tail.text;
        t.runs = static_cast<TextAttr*>(std::calloc(runs.size(), sizeof(TextAttr)));
        for (size_t i = 0; i < runs.size(); ++i) {
            TextAttr& a = t.runs[i];
            a = runs[i];
            std::snprintf(a.font_name, sizeof a.font_name, "TESTFONT");
            if (a.size_factor == 0) a.size_factor = 1;
            if (a.width_factor == 0) a.width_factor = 1;
        }
        t.run_count = t.run_capacity = int32_t(runs.size());
        t.lines = static_cast<TextLine*>(std::calloc(1, sizeof(TextLine)));
        t.lines[0].chars = int32_t(s.size());
        t.line_capacity = 1;
        return o;
    }
};

constexpr double S = H / U;  // mm per font unit

TEST_F(Outline, GlyphsAreTheFontsPointsAtThePen)
{
    DocObject* o = make_text("AB");
    o->x = 100;
    o->y = 50;
    text_measure(o);
    const auto paths = paint(o);
    ASSERT_EQ(paths.size(), 2u);
    expect_glyph(paths[0], 'A', S, 100, 50);
    expect_glyph(paths[1], 'B', S, 100 + mm(7200 - 120), 50);  // A's advance and the kerning
    EXPECT_EQ(o->stat_points, 10);
}

TEST_F(Outline, LinesStepDownByTheLineSpacing)
{
    DocObject* o = make_text("H\r\n\r\nxA");
    o->y = 100;
    o->tail.text.line_spacing = 12;
    text_measure(o);
    const auto paths = paint(o);
    ASSERT_EQ(paths.size(), 3u);
    expect_glyph(paths[0], 'H', S, 0, 100);
    expect_glyph(paths[1], 'x', 2 * S, 0, 100 - 24);  // x has 4800 units to the height
    expect_glyph(paths[2], 'A', S, mm(6000), 100 - 24);
}

TEST_F(Outline, Alignment)
{
    // The lines H (5 mm of ink) and AB (13.625 mm, the frame's width).
    const double wide = mm(13080), narrow = mm(4800);
    const struct {
        const char* text;
        int32_t align;
        int32_t href;
        std::vector<double> lefts;
    } cases[] = {
        {"H\r\nAB", TEXT_ALIGN_LEFT, 0, {0, 0, mm(7080) + mm(1200)}},
        {"H\r\nAB", TEXT_ALIGN_CENTER, 0, {(wide - narrow) / 2, 0, mm(7080) + mm(1200)}},
        {"H\r\nAB", TEXT_ALIGN_RIGHT, 0, {wide - narrow, 0, mm(7080) + mm(1200)}},
        {"H", TEXT_ALIGN_CENTER, 0, {0}},  // one line: always from the anchor
        {"H", TEXT_ALIGN_RIGHT, 0, {0}},
        // Anchored at the right edge: every line moves left by the frame.
        {"H\r\nAB", TEXT_ALIGN_RIGHT, TEXT_HANCHOR_RIGHT, {-narrow, -wide, -wide + mm(7080) + mm(1200)}},
    };
    for (const auto& c : cases) {
        DocObject* o = make_text(c.text);
        o->x = 10;
        o->text_align = c.align;
        o->href = c.href;
        text_measure(o);
        const auto paths = paint(o);
        ASSERT_EQ(paths.size(), c.lefts.size()) << c.text;
        for (size_t i = 0; i < paths.size(); ++i)
            EXPECT_NEAR(low_corner(paths[i]).x, 10 + c.lefts[i], 1e-9) << c.text << " " << c.align << " " << i;
    }
}

TEST_F(Outline, JustifiedLinesWidenTheirGapsUpToALimit)
{
    // "A A": two gaps, the line 16.25 mm wide. A frame 4 mm wider gives
    // 2 mm more after every glyph; 100 mm wider would give 50 mm gaps, more
    // than 0.8 heights: the line stays as it is.
    const struct {
        double wider;
        double second_a;
    } cases[] = {{0, 10}, {4, 14}, {100, 10}, {15.9, 10 + 15.9}, {16.1, 10}};
    for (const auto& c : cases) {
        DocObject* o = make_text("A A");
        o->text_align = TEXT_ALIGN_JUSTIFY;
        text_measure(o);
        EXPECT_NEAR(o->frame.right - o->frame.left, 16.25, 1e-9);
        o->frame.right += c.wider;
        const auto paths = paint(o);
        ASSERT_EQ(paths.size(), 2u);
        EXPECT_NEAR(low_corner(paths[1]).x, c.second_a, 1e-9) << c.wider;
    }
}

TEST_F(Outline, RunsScaleAndRaiseTheirGlyphs)
{
    // A run with size factor 2 and y offset 0.5 from the second character:
    // its A is twice as large and raised by half the character height.
    TextAttr big{};
    big.size_factor = 2;
    big.y_offset = 0.5;
    big.start = 1;
    DocObject* o = with_runs("AA", {TextAttr{}, big});
    o->y = 30;
    const auto paths = paint(o);
    ASSERT_EQ(paths.size(), 2u);
    expect_glyph(paths[0], 'A', S, 0, 30);
    expect_glyph(paths[1], 'A', 2 * S, mm(7200), 30 + 5);

    // The pair spacing of a run of size 2 doubles too.
    TextAttr all{};
    all.size_factor = 2;
    DocObject* ab = with_runs("AB", {all});
    const auto pair = paint(ab);
    ASSERT_EQ(pair.size(), 2u);
    expect_glyph(pair[1], 'B', 2 * S, 2 * mm(7200 - 120), 0);

    // A run's x offset moves the pen at its start.
    TextAttr moved{};
    moved.x_offset = 0.3;
    moved.start = 1;
    DocObject* m = with_runs("AB", {TextAttr{}, moved});
    const auto shifted = paint(m);
    ASSERT_EQ(shifted.size(), 2u);
    expect_glyph(shifted[1], 'B', S, mm(7200 - 120) + 3, 0);
}

TEST_F(Outline, SlantShearsEveryGlyph)
{
    DocObject* o = make_text("HA");
    o->tail.text.italic_angle = 15;
    text_measure(o);
    const auto paths = paint(o);
    ASSERT_EQ(paths.size(), 2u);
    const double shear = std::tan(15 * M_PI / 180);
    EXPECT_NEAR(shear, 0.2679, 1e-4);
    expect_glyph(paths[0], 'H', S, 0, 0, shear);
    expect_glyph(paths[1], 'A', S, mm(6000 + 200), 0, shear);  // H's advance and the H-A kerning
}

TEST_F(Outline, FineSpacingInTheDrawingIsTheMeasures)
{
    for (double wf : {1.0, 1.5}) {
        DocObject* o = make_text("\xAF"
                                 "A\xAF\xAF"
                                 "B\xAE");
        o->width_factor = wf;
        text_measure(o);
        const auto paths = paint(o);
        ASSERT_EQ(paths.size(), 2u);
        // The code before the first glyph is not counted, as in the measure.
        EXPECT_NEAR(low_corner(paths[0]).x, 0, 1e-9);
        const double b_origin = (mm(7200 - 120) + 2 * 0.05 * H) * wf;
        EXPECT_NEAR(low_corner(paths[1]).x, b_origin + mm(1200) * wf, 1e-9) << wf;
        EXPECT_NEAR(o->tail.text.line_widths[0], b_origin + mm(6000) * wf, 1e-9) << wf;
    }
}

// The drawing fills the frame of the measure for every vertical anchor,
// mirrored or not; the measuring pass gives the same frame.
TEST_F(Outline, TheDrawingFillsTheMeasuredFrame)
{
    for (int32_t anchor : {0, 1, 2, 3}) {
        for (int mirror = 0; mirror < 4; ++mirror) {
            DocObject* o = make_text("AB\r\nxH\r\nA");
            o->x = 30;
            o->y = 40;
            o->vref = anchor;
            o->mirror_x = int16_t(mirror & 1);
            o->mirror_y = int16_t(mirror >> 1);
            text_measure(o);
            const DRect measured = o->frame;
            const std::string what = "anchor " + std::to_string(anchor) + " mirror " + std::to_string(mirror);
            expect_rect(box_of(paint(o)), measured, what);
            paint(o, DRAW_MEASURE_GROUP);
            expect_rect(o->frame, measured, what + " measuring pass");
        }
    }
}

TEST_F(Outline, TheFrameOfATextAlongAPathEndsInThePath)
{
    DocObject path{};
    path.type = OBJ_VECTOR;
    path.x = 30;
    path.y = 40;
    DocObject* o = make_text("AB");
    o->x = 5;
    o->y = 6;
    o->flags |= OBJF_PATH | OBJF_HIDDEN;
    o->partner = &path;
    text_measure(o);
    paint(o, DRAW_MEASURE_PATH);
    expect_rect(path.frame, DRect{40 + 10, 30, 40 - mm(2400), 30 + mm(13080)}, "path frame");
    EXPECT_EQ(o->x, 5);
    EXPECT_EQ(o->y, 6);
}

TEST_F(Outline, NothingIsDrawnWithoutFontTextOrWhileEdited)
{
    const NoFontReplacement none;
    DocObject* lost = make_text("AB", "NOSUCHFONT");
    text_measure(lost);
    EXPECT_TRUE(paint(lost).empty());
    DocObject* edited = make_text("AB");
    text_measure(edited);
    edited->tail.text.editor = reinterpret_cast<TextEditState*>(edited);
    EXPECT_TRUE(paint(edited).empty());
    edited->tail.text.editor = nullptr;
    DocObject* empty = make_text("");
    EXPECT_TRUE(paint(empty).empty());
    // A later run whose font is missing: its characters take no room.
    TextAttr missing{};
    std::snprintf(missing.font_name, sizeof missing.font_name, "NOSUCHFONT");
    missing.start = 1;
    DocObject* o = make_text("AHB");
    ObjTextTail& t = o->tail.text;
    t.runs = static_cast<TextAttr*>(std::calloc(3, sizeof(TextAttr)));
    t.run_count = t.run_capacity = 3;
    for (int i : {0, 2}) {
        std::snprintf(t.runs[i].font_name, sizeof t.runs[i].font_name, "TESTFONT");
        t.runs[i].size_factor = t.runs[i].width_factor = 1;
    }
    t.runs[1] = missing;
    t.runs[2].start = 2;
    const auto paths = paint(o);
    ASSERT_EQ(paths.size(), 2u);
    expect_glyph(paths[1], 'B', S, mm(7200 - 120), 0);  // B keeps its pair spacing with A
}

// The contour distances of a text follow each run's size while it is
// drawn, and are the object's own again afterwards.
const DocObject* g_watched = nullptr;
std::vector<double> g_contour_seen;
void watch_contour(DocContext*, const PathPoint*)
{
    g_contour_seen.push_back(g_watched->contour_dist[0]);
}

TEST_F(Outline, RunsScaleTheContourWhileTheyAreDrawn)
{
    TextAttr big{};
    big.size_factor = 3;
    big.start = 1;
    DocObject* o = with_runs("AB", {TextAttr{}, big});
    o->contour_on = 1;
    o->contour_dirty = 1;
    for (int i = 0; i < 5; ++i) o->contour_dist[i] = i + 1;
    doc.view_flags |= VIEW_AUX_CONTOURS;
    doc.draw.move_to = watch_contour;
    g_watched = o;
    g_contour_seen.clear();
    paint(o);
    EXPECT_EQ(g_contour_seen, (std::vector<double>{1, 3}));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(o->contour_dist[i], i + 1);
}

// In a plot window every character goes into an output layer of its own,
// unless the option keeps a text in one layer.
int g_layers_out = 0;
int count_layer(DocContext*, DocObject*, int)
{
    ++g_layers_out;
    return 0;
}
void to_plot(DocContext* d, const PathPoint* p)
{
    out_plot_add_point(d, p);
}

TEST_F(Outline, PlottedCharactersGoIntoLayersOfTheirOwn)
{
    ASSERT_EQ(settings_init(), 0);
    ASSERT_EQ(out_plot_init(), 0);
    doc.kind = WINKIND_PLOT;
    doc.output_kind = OUT_PLOTTER;
    doc.draw.move_to = to_plot;
    doc.draw.draw_to = to_plot;
    doc.draw.path_out = count_layer;
    for (int32_t option : {0, 0x20}) {
        app_options->global_flags = option;
        DocObject* o = make_text("ABA");
        text_measure(o);
        g_layers_out = 0;
        text_outline(&doc, o);
        EXPECT_EQ(g_layers_out, option ? 1 : 3) << option;
        out_plot_clear();
    }
    out_plot_exit();
    settings_exit();
}


// A text's runs are plotted (and drawn and exported: one path for every
// output) in their colours: each run's characters go into a layer of its
// colour, a run without a colour of its own in the object's, whether the
// plot puts every character into a layer of its own or not. Once every
// layer took the object's colour, while the editor drew the runs'.
std::vector<std::string> g_layer_colours;
int note_layer_colour(DocContext*, DocObject* obj, int)
{
    g_layer_colours.push_back(obj ? obj->color_spec.name : "");
    return 0;
}

TEST_F(Outline, RunsArePlottedInTheirColours)
{
    ASSERT_EQ(settings_init(), 0);
    ASSERT_EQ(out_plot_init(), 0);
    doc.kind = WINKIND_PLOT;
    doc.output_kind = OUT_PLOTTER;
    doc.draw.move_to = to_plot;
    doc.draw.draw_to = to_plot;
    doc.draw.path_out = note_layer_colour;
    auto coloured = [](const char* name) {
        TextAttr a{};
        std::snprintf(a.colour.name, sizeof a.colour.name, "%s", name);
        a.colour.model = COLOR_MODEL_CMYK;
        return a;
    };
    for (int32_t option : {0, 0x20}) {
        SCOPED_TRACE(option);
        app_options->global_flags = option;
        TextAttr red = coloured("Rot"), blue = coloured("Blau"), own{};
        blue.start = 1;
        own.start = 2;
        DocObject* o = with_runs("ABAA", {red, blue, own});
        std::snprintf(o->color_spec.name, sizeof o->color_spec.name, "Schwarz");
        text_measure(o);
        g_layer_colours.clear();
        text_outline(&doc, o);
        const std::vector<std::string> want =
            option ? std::vector<std::string>{"Rot", "Blau", "Schwarz"}
                   : std::vector<std::string>{"Rot", "Blau", "Schwarz", "Schwarz"};
        EXPECT_EQ(g_layer_colours, want);
        out_plot_clear();
    }
    out_plot_exit();
    settings_exit();
}

}  // namespace
