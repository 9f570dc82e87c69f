// The PostScript import reader on small files in the dialects of single
// creators: the operator words of each row, the unit transforms, colours
// and paints, transforms and their stack, embedded documents and their
// depth, operators without their operands, and cancelling.
#include "import_env.h"

#include "core/colour.h"
#include "core/progress.h"
#include "geometry/geom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using import_test::ImportEnv;
using import_test::P;
using import_test::Path;
using import_test::text_of;

// Millimetres per point.
constexpr double PT = 0.3527778;
// Millimetres per unit of the old Corel dialect.
constexpr double COREL_UNIT = 0.0254;

// Headers that make detection choose one creator row.
const char* const ROW1 = "%!PS-Adobe-3.0 EPSF-3.0\n%%Creator: MORVEK7\n";
const char* const ROW0 = "%!PS-Adobe-3.0\n%%Creator: Adobe Illustrator(R) 11\n%%EndPageSetup\n";
const char* const ROW2 = "%!PS-Adobe-3.0\n%%Creator: IlogViews 3\n%%EndPageSetup\n";
const char* const ROW5 = "%!PS-Adobe-2.0 EPSF-1.2\n%%Creator: FreeHand 3.1\n/layersave save def\n";
const char* const ROW7 = "%!PS-Adobe-2.0 EPSF-1.2\n%%Creator: Adobe Illustrator(TM) 3.2 exported from CorelDRAW \n"
                         "%%EndSetup\n";
const char* const ROW8 = "%!PS-Adobe-2.0 EPSF-1.2\n%%Creator: Adobe Illustrator 3\n%%EndSetup\n";
const char* const ROW11 = "%!PS-Adobe-2.0 EPSF-1.2\n%%Creator: Corel Draw 2\nWSAV\n";
const char* const ROW13 = "%!PS-Adobe-2.0 EPSF-1.2\n%%Creator: FreeHand\n/layersave save def\n";

class ImpPs : public ImportEnv {
  protected:
    // The paths of the file, detected as the creator row.
    std::vector<Path> read(const std::string& text, int32_t row)
    {
        ImportJob job = job_for(write_input("in.eps", text));
        EXPECT_EQ(imp_detect_type(&job), 0);
        EXPECT_EQ(job.type, IMP_TYPE_EPS);
        EXPECT_EQ(job.creator_index, row);
        OutlineContainer* c = nullptr;
        EXPECT_EQ(imp_convert(&job, nullptr, &c), 0);
        std::vector<Path> out = import_test::all_paths(c);
        if (c) cnta_free(c);
        expect_temp_empty();
        return out;
    }
};

void expect_near(const P& p, double x, double y, const char* what)
{
    EXPECT_NEAR(p.x, x, 1e-6) << what;
    EXPECT_NEAR(p.y, y, 1e-6) << what;
}

// The first point of path i relative to the first point of path 0.
void expect_offset(const std::vector<Path>& paths, size_t i, double dx, double dy)
{
    ASSERT_GT(paths.size(), i) << text_of(paths);
    ASSERT_FALSE(paths[0].empty());
    ASSERT_FALSE(paths[i].empty());
    EXPECT_NEAR(paths[i][0].x - paths[0][0].x, dx, 1e-6) << "path " << i << "\n" << text_of(paths);
    EXPECT_NEAR(paths[i][0].y - paths[0][0].y, dy, 1e-6) << "path " << i << "\n" << text_of(paths);
}

// Row 1 knows M, L and C only: H is no operator there and waits as an
// operand; the path keeps its three points in points of 0.3527778 mm.
TEST_F(ImpPs, RowOneReadsItsWordsAndPushesOthers)
{
    const std::vector<Path> paths = read(std::string(ROW1) + "0 0 M 10 0 L 10 10 L H\n", 1);
    ASSERT_EQ(paths.size(), 1u) << text_of(paths);
    ASSERT_EQ(paths[0].size(), 3u) << text_of(paths);
    const int codes[] = {PT_MOVE, PT_LINE, PT_LINE};
    const double xy[][2] = {{0, 0}, {10 * PT, 0}, {10 * PT, 10 * PT}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(paths[0][i].code, codes[i]);
        expect_near(paths[0][i], xy[i][0], xy[i][1], "row 1 point");
    }
}

// Row 1 is the program's own export: curves keep only their end points
// (the last of a run becomes a corner when the run ends), and a path of
// curves whose end meets its start smoothly is closed.
TEST_F(ImpPs, RowOneKeepsCurveEndsAndClosesSmoothPaths)
{
    const std::vector<Path> paths =
        read(std::string(ROW1) + "0 0 M 0 50 50 50 50 0 C 50 -50 0 -50 0 0 C\n100 0 M 100 50 150 50 150 0 C\n", 1);
    ASSERT_EQ(paths.size(), 2u) << text_of(paths);
    const std::vector<int> closed = {PT_MOVE, PT_SPLINE_CLOSED, PT_LINE};
    const std::vector<int> open = {PT_MOVE, PT_LINE};
    std::vector<int> codes[2];
    for (int i = 0; i < 2; ++i)
        for (const P& q : paths[size_t(i)]) codes[i].push_back(q.code);
    EXPECT_EQ(codes[0], closed) << text_of(paths);
    EXPECT_EQ(codes[1], open) << text_of(paths);
    expect_near(paths[0][1], paths[0][0].x + 50 * PT, paths[0][0].y, "the first curve's end");
}

// A curve path that ends at its start and is closed: its last curve ends
// at its point for t = 0.97, and a straight point goes to the start.
TEST_F(ImpPs, ClosedCurveEndsWithACornerAtItsStart)
{
    const std::vector<Path> paths =
        read(std::string(ROW13) + "0 0 moveto 0 100 100 100 100 0 curveto 100 -100 0 -100 0 0 curveto closepath\n", 13);
    ASSERT_EQ(paths.size(), 1u) << text_of(paths);
    const Path& p = paths[0];
    ASSERT_GE(p.size(), 4u);
    EXPECT_EQ(p.front().code, PT_MOVE);
    // The second curve from (100, 0) over (100, -100), (0, -100) to (0, 0).
    const double t = 0.97, u = 1 - t;
    const double bx = u * u * u * 100 + 3 * u * u * t * 100 + 3 * u * t * t * 0 + t * t * t * 0;
    const double by = u * u * u * 0 + 3 * u * u * t * -100 + 3 * u * t * t * -100 + t * t * t * 0;
    const P& last = p[p.size() - 1];
    const P& before = p[p.size() - 2];
    EXPECT_EQ(last.code, PT_LINE);
    EXPECT_NEAR(last.x - p[0].x, 0, 1e-9);
    EXPECT_NEAR(last.y - p[0].y, 0, 1e-9);
    EXPECT_EQ(before.code, PT_SPLINE);
    EXPECT_NEAR(before.x - p[0].x, bx * PT, 1e-6);
    EXPECT_NEAR(before.y - p[0].y, by * PT, 1e-6);
}

struct LayerColour {
    int32_t c, m, y, k;
};

// Row 7 collects colours until a paint word: fill with one colour gives
// it, paint-two gives the first of two, three colours leave the colour as
// it was and still finish the layer.
TEST_F(ImpPs, RowSevenPaintsWithTheCollectedColours)
{
    const std::string body = "0 0 0 1 k\n0 0 m 10 0 l 10 10 l 0 0 l F\n"
                             "1 0 0 0 k\n0 1 0 0 k\n20 0 m 30 0 l 30 10 l 20 0 l B\n"
                             "0 0 1 0 k 1 0 0 0 k 0 1 0 0 k\n40 0 m 50 0 l 50 10 l 40 0 l f\n";
    ImportJob job = job_for(write_input("in.eps", std::string(ROW7) + body));
    ASSERT_EQ(imp_detect_type(&job), 0);
    ASSERT_EQ(job.creator_index, 7);
    OutlineContainer* c = nullptr;
    ASSERT_EQ(imp_convert(&job, nullptr, &c), 0);
    const LayerColour want[] = {{0, 0, 0, 100}, {100, 0, 0, 0}, {100, 0, 0, 0}};
    ASSERT_EQ(cnta_layer_count(c), 3);
    for (int i = 0; i < 3; ++i) {
        ColorSpec got{};
        layr_get_colour(cnta_layer(c, i), &got);
        // The record is packed: its fields are read by value.
        const LayerColour have{got.c, got.m, got.y, got.k};
        const int32_t model = got.model;
        EXPECT_EQ(model, COLOR_MODEL_CMYK) << "layer " << i;
        EXPECT_EQ(have.c, want[i].c) << "layer " << i;
        EXPECT_EQ(have.m, want[i].m) << "layer " << i;
        EXPECT_EQ(have.y, want[i].y) << "layer " << i;
        EXPECT_EQ(have.k, want[i].k) << "layer " << i;
        EXPECT_EQ(layr_pool_count(cnta_layer(c, i)), 1) << "layer " << i;
    }
    cnta_free(c);
    expect_temp_empty();
}

// Row 2 sets grey and RGB colours (each a new layer), and its stroke word
// drops the last path of the layer it finishes.
TEST_F(ImpPs, RowTwoGreyRgbAndDroppedPath)
{
    const std::string body = "0 0 mt 10 0 L 10 10 L 0 0 L\n0.7 setgray\n20 0 mt 30 0 L 30 10 L 20 0 L\n"
                             "1 0.5 0 setrgbcolor\n40 0 mt 50 0 L 50 10 L 40 0 L\n60 0 mt 70 0 L 70 10 L 60 0 L S\n"
                             "0 0 0.5 setrgbcolor\n";
    ImportJob job = job_for(write_input("in.eps", std::string(ROW2) + body));
    ASSERT_EQ(imp_detect_type(&job), 0);
    ASSERT_EQ(job.creator_index, 2);
    OutlineContainer* c = nullptr;
    ASSERT_EQ(imp_convert(&job, nullptr, &c), 0);
    ASSERT_EQ(cnta_layer_count(c), 2);
    const struct {
        int32_t model;
        LayerColour colour;
        int paths;
    } want[] = {{COLOR_MODEL_CMYK, {0, 0, 0, 30}, 2}, {COLOR_MODEL_RGB, {255, 127, 0, 0}, 1}};
    for (int i = 0; i < 2; ++i) {
        ColorSpec got{};
        layr_get_colour(cnta_layer(c, i), &got);
        const LayerColour have{got.c, got.m, got.y, got.k};
        const int32_t model = got.model;
        EXPECT_EQ(model, want[i].model) << "layer " << i;
        EXPECT_EQ(have.c, want[i].colour.c) << "layer " << i;
        EXPECT_EQ(have.m, want[i].colour.m) << "layer " << i;
        EXPECT_EQ(have.y, want[i].colour.y) << "layer " << i;
        EXPECT_EQ(have.k, want[i].colour.k) << "layer " << i;
        EXPECT_EQ(layr_pool_count(cnta_layer(c, i)), want[i].paths) << "layer " << i;
    }
    cnta_free(c);
    expect_temp_empty();
}

// An embedded document of FreeHand 3 gives six CMYK operands, of which the
// first four count.
TEST_F(ImpPs, FreeHandThreeCmykTakesTheFirstFourOfSix)
{
    const std::string body = "0 0 m 10 0 l 0 0 l\n)`\n%%Creator: FreeHand 3.1\n/layersave save def\n"
                             "0 0 1 0 9 9 k\n20 0 m 30 0 l 20 0 l\n%%Trailer\n";
    ImportJob job = job_for(write_input("in.eps", std::string(ROW8) + body));
    ASSERT_EQ(imp_detect_type(&job), 0);
    OutlineContainer* c = nullptr;
    ASSERT_EQ(imp_convert(&job, nullptr, &c), 0);
    ASSERT_EQ(cnta_layer_count(c), 1);
    ColorSpec got{};
    layr_get_colour(cnta_layer(c, 0), &got);
    const LayerColour have{got.c, got.m, got.y, got.k};
    EXPECT_EQ(have.c, 0);
    EXPECT_EQ(have.m, 0);
    EXPECT_EQ(have.y, 100);
    EXPECT_EQ(have.k, 0);
    cnta_free(c);
    expect_temp_empty();
}

// Colour words change layers only while the conversion inserts its result
// itself.
TEST_F(ImpPs, ColoursCountOnlyWhenInsertingDirectly)
{
    const std::string text = std::string(ROW8) + "0 0 0 1 k\n0 0 m 10 0 l 10 10 l 0 0 l\n"
                                                 "1 0 0 0 k\n20 0 m 30 0 l 30 10 l 20 0 l\n";
    for (int16_t direct : {1, 0}) {
        ImportJob job = job_for(write_input("in.eps", text));
        ASSERT_EQ(imp_detect_type(&job), 0);
        job.insert_directly = direct;
        OutlineContainer* c = nullptr;
        ASSERT_EQ(imp_convert(&job, nullptr, &c), 0);
        EXPECT_EQ(cnta_layer_count(c), direct ? 2 : 1) << "insert directly " << direct;
        cnta_free(c);
    }
    expect_temp_empty();
}

// Transforms: a concat array moves later points by its offsets in file
// units; row 5 restores on "q" as well as on "Q"; row 11 translates and
// draws relative polylines; operands such as 12.5, -3 and .5.
TEST_F(ImpPs, TransformsAndOperands)
{
    struct Case {
        const char* what;
        const char* header;
        int32_t row;
        const char* body;
        double unit;
        std::vector<std::vector<double>> starts;  // path starts relative to the first, file units
    };
    const Case cases[] = {
        {"concat",
         ROW13,
         13,
         "0 0 moveto 10 0 lineto\n[1 0 0 1 100 50] concat\n0 0 moveto 10 0 lineto\n",
         PT,
         {{0, 0}, {100, 50}}},
        {"row 5 q restores",
         ROW5,
         5,
         "0 0 m 10 0 l\n[1 0 0 1 100 0] concat\n0 10 m 10 10 l\nq\n0 20 m 10 20 l\n",
         PT,
         {{0, 0}, {100, 10}, {0, 20}}},
        {"row 11 translate",
         ROW11,
         11,
         "0 0 WMTO 10 0 WLTO\n100 50 WTL\n0 0 WMTO 10 0 WLTO\n",
         COREL_UNIT,
         {{0, 0}, {100, 50}}},
        {"row 0 points down", ROW0, 0, "0 0 MO 10 0 LI\n0 10 MO 10 10 LI\n", PT, {{0, 0}, {0, -10}}},
        {"operands", ROW13, 13, "0 0 moveto 1 1 lineto\n12.5 -3 moveto .5 0 lineto\n", PT, {{0, 0}, {12.5, -3}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const std::vector<Path> paths = read(std::string(k.header) + k.body, k.row);
        ASSERT_EQ(paths.size(), k.starts.size()) << text_of(paths);
        for (size_t i = 1; i < k.starts.size(); ++i)
            expect_offset(paths, i, k.starts[i][0] * k.unit, k.starts[i][1] * k.unit);
    }
    // The second path of the operand case ends at .5 0.
    const std::vector<Path> paths = read(std::string(ROW13) + "12.5 -3 moveto .5 0 lineto\n", 13);
    ASSERT_EQ(paths.size(), 1u);
    ASSERT_EQ(paths[0].size(), 2u);
    EXPECT_NEAR(paths[0][1].x - paths[0][0].x, -12 * PT, 1e-6);
    EXPECT_NEAR(paths[0][1].y - paths[0][0].y, 3 * PT, 1e-6);
}

// Row 11: a polyline of relative pairs before their number, the pair
// nearest the number first; its rectangle word draws nothing.
TEST_F(ImpPs, RowElevenPolylineAndRectangle)
{
    const std::vector<Path> paths = read(std::string(ROW11) + "0 0 WMTO 0 10 10 0 2 WSTM\n0 0 100 50 WR\n", 11);
    ASSERT_EQ(paths.size(), 1u) << text_of(paths);
    ASSERT_EQ(paths[0].size(), 3u) << text_of(paths);
    expect_near(paths[0][1], 10 * COREL_UNIT, 0, "first pair");
    expect_near(paths[0][2], 10 * COREL_UNIT, 10 * COREL_UNIT, "second pair");
}

// Row 11's ellipse operator: centre and radii, in the dialect's units.
TEST_F(ImpPs, RowElevenEllipse)
{
    const std::vector<Path> paths = read(std::string(ROW11) + "50 20 30 10 WE\n", 11);
    ASSERT_EQ(paths.size(), 1u) << text_of(paths);
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    for (const P& p : paths[0]) {
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    EXPECT_NEAR(x1 - x0, 60 * COREL_UNIT, 1e-6) << text_of(paths);
    EXPECT_NEAR(y1 - y0, 20 * COREL_UNIT, 1e-6) << text_of(paths);
}

// Operators short of operands, at the start of the slots, do nothing, and
// the words after them are read as usual.
TEST_F(ImpPs, OperatorsWithoutOperandsDoNothing)
{
    const struct {
        const char* header;
        int32_t row;
        const char* body;
    } cases[] = {
        {ROW13, 13, "concat 5 concat [1 0 0 curveto moveto 3 lineto\n0 0 moveto 10 0 lineto\n"},
        {ROW7, 7, "X 1 X (Name) X K 1 1 K G v 1 v 1 2 y\n0 0 m 10 0 l\n"},
        {ROW11, 11, "WE 1 WE WR WTL 5 WTL WSTM 3 WSTM\n0 0 WMTO 10 0 WLTO\n"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.body);
        const std::vector<Path> paths = read(std::string(k.header) + k.body, k.row);
        ASSERT_EQ(paths.size(), 1u) << text_of(paths);
        ASSERT_EQ(paths[0].size(), 2u) << text_of(paths);
        EXPECT_GT(paths[0][1].x - paths[0][0].x, 0);
        EXPECT_NEAR(paths[0][1].y - paths[0][0].y, 0, 1e-9);
    }
}

// A curve of no length after a move (ps2ai writes such for a circle of
// no sweep) draws nothing and does not tie the next path to its move.
TEST_F(ImpPs, CurveOfNoLengthDrawsNothing)
{
    const std::vector<Path> paths =
        read(std::string(ROW8) + "130 100 m 130 100 l 130 100 130 100 130 100 c F\n120 100 m 150 100 l S\n", 8);
    ASSERT_EQ(paths.size(), 1u) << text_of(paths);
    ASSERT_EQ(paths[0].size(), 2u) << text_of(paths);
    EXPECT_NEAR(paths[0][1].x - paths[0][0].x, 30 * PT, 1e-6);
}

// An embedded document: its start word in row 7 takes the transform before
// it, the creator of what follows is found again, and its end word
// restores creator and transform.
TEST_F(ImpPs, EmbeddedDocumentWithItsTransform)
{
    const std::string body = "0 0 m 10 0 l\n[1 0 0 1 100 0] 0 0 1 1 )`\n%%Creator: Adobe Illustrator 88\n"
                             "%%EndSetup\n0 0 m 10 0 l\n%%Trailer\n0 10 m 10 10 l\n";
    const std::vector<Path> paths = read(std::string(ROW7) + body, 7);
    ASSERT_EQ(paths.size(), 3u) << text_of(paths);
    expect_offset(paths, 1, 100 * PT, 0);
    expect_offset(paths, 2, 0, 10 * PT);
}

// A document of the deferred row 4 embeds the next one behind the marker
// words "FOR EPS IMPORT DATA", with the transform of a concat among the
// following words; without the marker words nothing is embedded. The end
// words restore creator and transform.
TEST_F(ImpPs, RowFourEmbedsBehindItsMarkerWords)
{
    const struct {
        const char* marker;
        double dx;  // offset of the embedded path in points
    } cases[] = {{"FOR EPS IMPORT DATA", 100}, {"FOR EPS EXPORT DATA", 0}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.marker);
        const std::string body = std::string("0 0 m 10 0 l\n)`\n%%Creator: Sign Layout Export\n)` ") + k.marker +
                                 " 1 2 3 4 5 [1 0 0 1 100 0] CONCAT 7 8 9 10 11 12 13\n"
                                 "%%Creator: Illustrator\n%%EndSetup\n0 5 m 10 5 l\n%%Trailer\n%%Trailer\n"
                                 "0 10 m 10 10 l\n";
        const std::vector<Path> paths = read(std::string(ROW8) + body, 8);
        ASSERT_EQ(paths.size(), 3u) << text_of(paths);
        expect_offset(paths, 1, k.dx * PT, 5 * PT);
        expect_offset(paths, 2, 0, 10 * PT);
    }
}

// Ten embedded documents stack; the start word of an eleventh is ignored,
// so what stands between it and the next begin marker is drawn.
TEST_F(ImpPs, TenCreatorsStackAndAnEleventhIsIgnored)
{
    const std::string inner = ")`\n%%Creator: Illustrator\n%%EndSetup\n";
    const std::string last = ")`\n%%Creator: Illustrator\n100 100 m 150 150 l\n%%EndSetup\n";
    for (int before : {9, 10}) {
        SCOPED_TRACE(before);
        std::string text = std::string(ROW8) + "0 0 m 10 0 l\n";
        for (int i = 0; i < before; ++i) text += inner;
        text += last;
        const std::vector<Path> paths = read(text, 8);
        EXPECT_EQ(paths.size(), before == 9 ? 1u : 2u) << text_of(paths);
    }
}

// Counts the calls and answers cancel at the tenth.
int g_calls = 0;
int cancel_at_ten(ProgressWindow*)
{
    return ++g_calls == 10 ? 0 : 1;
}

TEST_F(ImpPs, CancellingALongImportLeavesNothing)
{
    std::string text = ROW13;
    for (int i = 0; i < 5000; ++i)
        text += std::to_string(i) + " 0 moveto " + std::to_string(i) + " 100 lineto 0 50 100 50 " + std::to_string(i) +
                " 0 curveto\n";
    ImportJob job = job_for(write_input("long.eps", text));
    ASSERT_EQ(imp_detect_type(&job), 0);
    g_calls = 0;
    job.progress = cancel_at_ten;
    ProgressWindow window{};
    OutlineContainer* c = nullptr;
    const int32_t temp_files = sys_temp_count;
    EXPECT_EQ(imp_convert(&job, &window, &c), IMP_CONV_CANCELLED);
    EXPECT_EQ(c, nullptr);
    EXPECT_EQ(g_calls, 10);
    EXPECT_EQ(sys_temp_count, temp_files);
    expect_temp_empty();
}

// A job whose creator is no row of the table is refused as a source.
TEST_F(ImpPs, NoDialectIsRefused)
{
    ImportJob job = job_for(write_input("in.eps", "0 0 moveto 10 0 lineto\n"));
    job.type = IMP_TYPE_EPS;
    job.creator_index = -1;
    OutlineContainer* c = nullptr;
    EXPECT_EQ(imp_convert(&job, nullptr, &c), IMP_CONV_SOURCE);
    EXPECT_EQ(c, nullptr);
    expect_temp_empty();
}

}  // namespace
