// Exported files read back by independent programs: the EPS by
// ghostscript (the box of what it draws, its picture against the program's
// own screen render), the DXF by ezdxf (audit, flattened entities against
// the document's outlines), the HPGL by hp2xx (its picture against the
// program's own stroke render), and all three imported again by the
// program's own import.
#include "export_env.h"

#include "../support/ghostscript.h"
#include "../support/hp2xx.h"
#include "../support/png_pixels.h"
#include "../support/run_tool.h"
#include "exchange/impconv.h"
#include "exchange/impdetect.h"
#include "geometry/flatten.h"
#include "../support/need_tool.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <sstream>

using namespace export_test;

namespace {

constexpr const char* PYTHON = "/usr/bin/python3";

struct Pt {
    double x, y;
};
using Line = std::vector<Pt>;

bool have_ezdxf()
{
    return std::system("/usr/bin/python3 -c 'import ezdxf' >/dev/null 2>&1") == 0;
}

// The paths of a container flattened finely, per colour (packed RGB);
// with `first` they are flattened by that request first (the flattening a
// writer asks for), then finely.
std::map<uint32_t, std::vector<Line>> flat_by_colour(OutlineContainer* c, const FlattenParams* first = nullptr)
{
    const double res = 0.01;
    std::map<uint32_t, std::vector<Line>> out;
    for (int i = 0; i < cnta_layer_count(c); ++i) {
        PathLayer* l = cnta_layer(c, i);
        ColorSpec spec{};
        layr_get_colour(l, &spec);
        int32_t rgb = 0;
        col_spec_to_rgb(&spec, &rgb);
        for (int j = 0; j < layr_pool_count(l); ++j) {
            PointPool* source = layr_pool(l, j);
            PointPool* pre = nullptr;
            if (first) {
                FlattenParams w = *first;
                w.source = source;
                w.result = nullptr;
                if (!w.spline_code) w.spline_code = PT_LINE;
                pre = pool_flatten(&w);
                if (pre == source) pre = nullptr;
                if (pre) source = pre;
            }
            FlattenParams req{};
            req.flags = FLAT_SPLINES | FLAT_ARCS | FLAT_CIRCLES;
            req.source = source;
            req.spline_code = req.arc_code = req.circle_code = PT_LINE;
            req.spline_res = req.arc_res = req.circle_res = res;
            PointPool* flat = pool_flatten(&req);
            if (pre && flat != pre) pool_free(pre);
            if (!flat) continue;
            Line line;
            for (int k = 0; k < pool_point_count(flat); ++k)
                line.push_back({pool_points(flat)[k].x, pool_points(flat)[k].y});
            if (flat != req.source) pool_free(flat);
            out[uint32_t(rgb) & 0xFFFFFF].push_back(line);
        }
    }
    return out;
}

double area(const Line& l)
{
    double a = 0;
    for (size_t i = 0; i + 1 < l.size(); ++i) a += l[i].x * l[i + 1].y - l[i + 1].x * l[i].y;
    return std::fabs(a) / 2;
}

bool closed(const Line& l)
{
    return l.size() > 2 && std::fabs(l.front().x - l.back().x) < 0.01 && std::fabs(l.front().y - l.back().y) < 0.01;
}

double seg_distance(Pt p, Pt a, Pt b)
{
    const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// The largest distance of a point of `from` to the polyline `to`.
double max_distance(const Line& from, const Line& to)
{
    double worst = 0;
    for (const Pt& p : from) {
        double best = 1e300;
        for (size_t i = 0; i + 1 < to.size(); ++i) best = std::min(best, seg_distance(p, to[i], to[i + 1]));
        if (to.size() == 1) best = std::hypot(p.x - to[0].x, p.y - to[0].y);
        worst = std::max(worst, best);
    }
    return worst;
}

class ExportReal : public ExportEnv {
  protected:
    void SetUp() override
    {
        ExportEnv::SetUp();
        RCT r{0, 0, H, W};
        win = xvt_win_create(W_PLAIN, &r, "export", 0, NULL_WIN, 0, EM_ALL, nullptr, 0);
        ASSERT_NE(win, NULL_WIN);
    }

    // The table of test documents' objects: rectangles, a circle-like
    // closed curve, a free curve, several colours, a rectangle with a hole.
    void build(bool with_open)
    {
        add({{{rect(5, 5, 35, 25)}, 0xFF0000}});
        add({{{blob(60, 20, 12), rect(50, 45, 95, 80), rect(60, 55, 85, 70)}, 0x0000FF}});
        add({{{Path{{PT_MOVE, 10, 40}, {PT_SPLINE_CLOSED, 25, 75}, {PT_SPLINE_CLOSED, 40, 50}, {PT_LINE, 10, 40}}},
              0x00A000}});
        add({{{rect(70, 5, 90, 15)}, 0x000000}, {{rect(70, 30, 90, 38)}, 0xFF0000}});
        add({{{circle(42, 33, 5)}, 0x0000FF}});
        if (with_open) add({{{Path{{PT_MOVE, 5, 82}, {PT_LINE, 45, 82}, {PT_LINE, 45, 60}}}, 0x000000}});
    }

    // Every object's outline as drawn, per colour, in document millimetres;
    // with a type id, as the type's writer flattens the curves it cannot
    // write as they are (DXF and HPGL-ARC: splines as arcs, HPGL: lines).
    std::map<uint32_t, std::vector<Line>> outlines(int id = EXP_EPS)
    {
        ExportDriver d{};
        ExportUser user{};
        exp_driver_setup(&d, &user, id, 1.0);
        std::map<uint32_t, std::vector<Line>> all;
        for (DocObject* o = doc.first_object; o; o = o->next)
            for (auto& [rgb, lines] : flat_by_colour(o->outline, id == EXP_EPS ? nullptr : &d.flatten))
                for (Line& l : lines) all[rgb].push_back(l);
        return all;
    }

    // The document's outlines (flattened finely by the program) drawn with
    // cairo at the screen's scale: stroked one pixel wide, or each object's
    // colour layer filled under the even-odd rule as the screen fills it.
    // One mark per pixel drawn.
    std::vector<uint8_t> outline_marks(bool fill)
    {
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, W, H);
        cairo_t* cr = cairo_create(s);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_set_line_width(cr, 1.0);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        for (DocObject* o = doc.first_object; o; o = o->next)
            for (const auto& [rgb, lines] : flat_by_colour(o->outline)) {
                for (const Line& l : lines)
                    for (size_t i = 0; i < l.size(); ++i)
                        (i ? cairo_line_to : cairo_move_to)(cr, l[i].x * 4, H - l[i].y * 4);
                fill ? cairo_fill(cr) : cairo_stroke(cr);
            }
        cairo_destroy(cr);
        cairo_surface_flush(s);
        std::vector<uint8_t> marks(size_t(W) * H);
        for (int v = 0; v < H; ++v)
            for (int h = 0; h < W; ++h) {
                uint32_t px;
                std::memcpy(&px,
                            cairo_image_surface_get_data(s) + size_t(v) * cairo_image_surface_get_stride(s) + 4 * h, 4);
                marks[size_t(v) * W + h] = (px & 0xFFFFFF) != 0xFFFFFF;
            }
        cairo_surface_destroy(s);
        return marks;
    }

    // Imports the file with the program's own import; the container.
    OutlineContainer* import(const std::string& path)
    {
        ImportJob job{};
        job.type = IMP_TYPE_NONE;
        job.creator_index = -1;
        xvt_fsys_convert_str_to_fspec(path.c_str(), &job.input);
        std::snprintf(job.output.dir.path, sizeof job.output.dir.path, "%.*s", int(temp.size() - 1), temp.c_str());
        std::snprintf(job.output.name, sizeof job.output.name, "IMPORT.TMP");
        std::snprintf(job.output.type, sizeof job.output.type, "TMP");
        job.mode = 9;
        job.insert_directly = 1;
        EXPECT_EQ(imp_detect_type(&job), 0) << path;
        OutlineContainer* c = nullptr;
        EXPECT_EQ(imp_convert(&job, nullptr, &c), 0) << path;
        return c;
    }

    WINDOW win = NULL_WIN;
};

TEST_F(ExportReal, GhostscriptDrawsTheEpsInsideItsBoxAndAsTheProgramFillsItsOutlines)
{
    NEED_TOOL(ghostscript::available(), "ghostscript is not installed");
    // No open path: "S " fills what it strokes, and the screen strokes it.
    build(false);
    const std::string path = dir + "doc.eps";
    run(EXP_EPS, "doc.eps");

    // The box of the marks: the drawn objects' box in points within 1 pt.
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    for (const auto& [rgb, lines] : outlines())
        for (const Line& l : lines)
            for (const Pt& p : l) {
                x0 = std::min(x0, p.x);
                y0 = std::min(y0, p.y);
                x1 = std::max(x1, p.x);
                y1 = std::max(y1, p.y);
            }
    const double k = 72 / 25.4;
    ghostscript::Box box;
    ASSERT_TRUE(ghostscript::bbox(path, &box)) << "ghostscript reads the EPS without error";
    EXPECT_NEAR(box.x0, x0 * k, 1.0);
    EXPECT_NEAR(box.y0, y0 * k, 1.0);
    EXPECT_NEAR(box.x1, x1 * k, 1.0);
    EXPECT_NEAR(box.y1, y1 * k, 1.0);
    EXPECT_GE(box.x0, 0);
    EXPECT_GE(box.y0, 0);
    EXPECT_LE(box.x1, 283);
    EXPECT_LE(box.y1, 241);

    // Its picture at the screen's 4 pixels per millimetre against the
    // screen's filled drawing.
    const std::string png = dir + "doc.png";
    int status = 0;
    run_tool::run_output("gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -sDEVICE=pnggray -r101.6 -sOutputFile=" +
                             run_tool::shell_quoted(png) + " " + run_tool::shell_quoted(path) + " >/dev/null 2>&1",
                         &status);
    ASSERT_EQ(status, 0);
    PngPixels pic;
    ASSERT_TRUE(png_read_pixels(png, pic));
    EXPECT_NEAR(pic.width, W, 2);
    EXPECT_NEAR(pic.height, H, 2);
    const std::vector<uint8_t> screen = outline_marks(true);
    long both = 0, either = 0;
    for (int v = 0; v < H; ++v)
        for (int h = 0; h < W; ++h) {
            // Rows of the picture count from its top, the page's top.
            const int pv = v + (pic.height - H);
            const bool a = (pic.at(h, pv) & 0xFF) < 200 && pv >= 0, b = screen[size_t(v) * W + h] != 0;
            both += a && b;
            either += a || b;
        }
    ASSERT_GT(either, 1000);
    EXPECT_GE(double(both) / double(either), 0.97) << both << " of " << either;
}

TEST_F(ExportReal, EzdxfAuditsTheDxfAndFindsTheOutlines)
{
    NEED_TOOL(have_ezdxf(), "python3-ezdxf is not installed");
    build(true);
    for (int calc_circ : {0, 1}) {
        exp_dxf_calc_circ = calc_circ;
        const std::string path = dir + "doc" + std::to_string(calc_circ) + ".dxf";
        run(EXP_DXF, "doc" + std::to_string(calc_circ) + ".dxf");
        int status = 0;
        const std::string text = run_tool::run_output(
            std::string(PYTHON) + " " +
                run_tool::shell_quoted(std::string(MORVEK_SOURCE_DIR) + "/tests/exchange/dxf_oracle.py") + " check " +
                run_tool::shell_quoted(path),
            &status);
        ASSERT_EQ(status, 0);
        std::istringstream in(text);
        std::string row;
        std::vector<Line> got;
        int errors = -1, circles = 0;
        while (std::getline(in, row)) {
            std::istringstream values(row.substr(std::min<size_t>(2, row.size())));
            if (row[0] == 'A') values >> errors;
            if (row[0] == 'X') ADD_FAILURE() << row;
            if (row[0] == 'P') {
                Line l;
                Pt p;
                while (values >> p.x >> p.y) l.push_back(p);
                got.push_back(l);
            }
            if (row[0] == 'C') {
                Pt c;
                double r;
                values >> c.x >> c.y >> r;
                Line l;
                for (int i = 0; i <= 720; ++i)
                    l.push_back({c.x + r * std::cos(i * M_PI / 360), c.y + r * std::sin(i * M_PI / 360)});
                got.push_back(l);
                ++circles;
            }
        }
        EXPECT_EQ(errors, 0) << text.substr(0, 200);
        std::vector<Line> want;
        for (const auto& [rgb, lines] : outlines(EXP_DXF))
            for (const Line& l : lines) want.push_back(l);
        ASSERT_EQ(got.size(), want.size()) << "one entity per path";
        // Each entity lies on one of the outlines and covers it.
        for (const Line& g : got) {
            double best = 1e300;
            const Line* match = nullptr;
            for (const Line& w : want) {
                const double d = max_distance(g, w);
                if (d < best) {
                    best = d;
                    match = &w;
                }
            }
            ASSERT_NE(match, nullptr);
            EXPECT_LE(best, 0.01) << "calc_circ " << calc_circ;
            EXPECT_LE(max_distance(*match, g), 0.01) << "calc_circ " << calc_circ;
        }
        EXPECT_EQ(circles, calc_circ) << "the circle is a CIRCLE only with DXF_CALC_CIRC";
    }
}

// Every HPGL export ends as the plot job ends, whatever it drew last (a
// line, or an arc of the arc types): the pen lifted and put away, which
// hp2xx reads as the pen put away at the end, without a stroke more.
TEST_F(ExportReal, TheHpglExportsEndWithThePenUpAndPutAway)
{
    NEED_TOOL(hp2xx::available(), "hp2xx is not installed");
    const Path arc_last{{PT_MOVE, 60, 10}, {PT_LINE, 80, 10}, {PT_ARC_MID, 70, 20}, {PT_LINE, 60, 10}};
    const Path line_last{{PT_MOVE, 5, 82}, {PT_LINE, 45, 82}, {PT_LINE, 45, 60}};
    for (const Path& last : {line_last, arc_last}) {
        clear_objects();
        add({{{rect(5, 5, 35, 25)}, 0xFF0000}});
        add({{{last}, 0x000000}});
        for (int id : {EXP_HPGL_PGL, EXP_HPGL_PLT, EXP_HPGL_HPG, EXP_HPGL_ARC_PGL, EXP_HPGL_ARC_PLT, EXP_HPGL_ARC_HPG}) {
            SCOPED_TRACE("type " + std::to_string(id) + (&last == &arc_last ? ", an arc last" : ", a line last"));
            const std::string hpgl = run(id, "end.plt");
            ASSERT_GE(hpgl.size(), 9u);
            EXPECT_EQ(hpgl.substr(hpgl.size() - 9), "PU;SP0;\r\n");
            std::string normalised;
            ASSERT_EQ(hp2xx::run(hpgl, "hpgl", &normalised), 0);
            EXPECT_EQ(normalised.substr(normalised.find_last_not_of(" \r\n;") - 2, 3), "SP0") << normalised;
            // the end draws nothing: the drawing is the one without it
            const std::string body = hpgl.substr(0, hpgl.size() - 9);
            EXPECT_TRUE(hp2xx::same_paths(hp2xx::read_back(hpgl), hp2xx::read_back(body), 0));
        }
    }
}

TEST_F(ExportReal, Hp2xxDrawsTheHpglAsTheProgramStrokesItsOutlines)
{
    NEED_TOOL(hp2xx::available(), "hp2xx is not installed");
    build(true);
    const std::vector<uint8_t> screen = outline_marks(false);
    for (int id : {EXP_HPGL_PLT, EXP_HPGL_ARC_PLT}) {
        const std::string hpgl = run(id, "doc.plt");
        const std::string in = dir + "doc.plt", out = dir + "doc.png";
        int status = 0;
        run_tool::run_output("hp2xx -q -t -m png -d 102 -f " + run_tool::shell_quoted(out) + " " +
                                 run_tool::shell_quoted(in) + " </dev/null >/dev/null 2>&1",
                             &status);
        ASSERT_EQ(status, 0) << "hp2xx renders type " << id;
        PngPixels pic;
        ASSERT_TRUE(png_read_pixels(out, pic));
        // hp2xx draws the drawing's box: align the boxes of the marks.
        auto box_of = [](auto dark, int w, int h, int* l, int* b) {
            *l = w;
            *b = -1;
            for (int v = 0; v < h; ++v)
                for (int x = 0; x < w; ++x)
                    if (dark(x, v)) {
                        *l = std::min(*l, x);
                        *b = std::max(*b, v);
                    }
        };
        auto pic_dark = [&](int x, int v) {
            return (pic.at(x, v) & 0xFFFFFF) != 0xFFFFFF && pic.at(x, v) != 0xFFFFFFFFu;
        };
        auto scr_dark = [&](int x, int v) { return x >= 0 && v >= 0 && x < W && v < H && screen[size_t(v) * W + x]; };
        int pl, pb, sl, sb;
        box_of(pic_dark, pic.width, pic.height, &pl, &pb);
        box_of(scr_dark, W, H, &sl, &sb);
        long dark = 0, near = 0;
        for (int v = 0; v < pic.height; ++v)
            for (int x = 0; x < pic.width; ++x) {
                if (!pic_dark(x, v)) continue;
                ++dark;
                const int sx = x - pl + sl, sv = v - pb + sb;
                bool found = false;
                for (int dv = -2; dv <= 2 && !found; ++dv)
                    for (int dx = -2; dx <= 2 && !found; ++dx) found = scr_dark(sx + dx, sv + dv);
                near += found;
            }
        ASSERT_GT(dark, 500) << id;
        EXPECT_GE(double(near) / double(dark), 0.95) << "type " << id << ": " << near << " of " << dark;
    }
}

TEST_F(ExportReal, TheProgramsOwnImportGivesBackTheSameOutlines)
{
    // DXF and HPGL: the table's document, its curves as the writer flattens
    // them. EPS: straight outlines and a polygon circle, since the import
    // of the program's own EPS takes the knots of a curve for its corners
    // where the closed spline bends at them.
    build(false);
    for (int id : {EXP_DXF, EXP_HPGL_PLT, EXP_HPGL_ARC_PLT, EXP_EPS}) {
        if (id == EXP_EPS) {
            clear_objects();
            add({{{rect(5, 5, 35, 25)}, 0xFF0000}});
            add({{{rect(50, 45, 95, 80), rect(60, 55, 85, 70)}, 0x0000FF}});
            std::vector<logo_test::P> round{{PT_MOVE, 30, 50}};
            for (int i = 1; i <= 48; ++i)
                round.push_back({PT_LINE, 20 + 10 * std::cos(i * M_PI / 24), 50 + 10 * std::sin(i * M_PI / 24)});
            add({{{round}, 0x00A000}, {{rect(70, 5, 90, 15)}, 0x000000}});
        }
        const auto want = outlines(id);
        const std::string name = id == EXP_EPS ? "rt.eps" : id == EXP_DXF ? "rt.dxf" : "rt.plt";
        run(id, name);
        OutlineContainer* c = import(dir + name);
        ASSERT_NE(c, nullptr) << name;
        // EPS keeps the colours (as CMYK in hundredths: a channel may move
        // by one or two); DXF and HPGL carry one.
        std::map<uint32_t, std::vector<Line>> got;
        for (auto& [rgb, lines] : flat_by_colour(c)) {
            uint32_t key = rgb;
            for (const auto& [w, unused] : want) {
                bool near = true;
                for (int sh : {0, 8, 16}) near = near && std::abs(int((rgb >> sh) & 0xFF) - int((w >> sh) & 0xFF)) <= 2;
                if (near) key = w;
            }
            got[key].insert(got[key].end(), lines.begin(), lines.end());
        }
        cnta_free(c);
        std::map<uint32_t, std::vector<Line>> expect = want;
        if (id != EXP_EPS) {
            std::vector<Line> all;
            for (auto& [rgb, lines] : expect) all.insert(all.end(), lines.begin(), lines.end());
            expect = {{0, all}};
            std::vector<Line> back;
            for (auto& [rgb, lines] : got) back.insert(back.end(), lines.begin(), lines.end());
            got = {{0, back}};
        }
        ASSERT_EQ(got.size(), expect.size()) << name;
        for (auto& [rgb, lines] : expect) {
            ASSERT_TRUE(got.count(rgb)) << name << " colour " << std::hex << rgb;
            std::vector<double> a, b;
            for (const Line& l : lines)
                if (closed(l)) a.push_back(area(l));
            for (const Line& l : got[rgb])
                if (closed(l)) b.push_back(area(l));
            std::sort(a.begin(), a.end());
            std::sort(b.begin(), b.end());
            ASSERT_EQ(a.size(), b.size()) << name << " colour " << std::hex << rgb;
            for (size_t i = 0; i < a.size(); ++i)
                EXPECT_NEAR(b[i], a[i], a[i] * 0.005) << name << " path " << i << " colour " << std::hex << rgb;
        }
    }
}

}  // namespace
