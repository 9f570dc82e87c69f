// The EPS, DXF and HPGL writers: the lines they write for paths, arcs and
// circles handed to them by the export walk, the fixed header and trailer
// texts, and what the export of a document writes for a page, an empty
// layer and a selection.
#include "export_env.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/bus.h"
#include "core/msgcodes.h"
#include "document/select.h"
#include "plot/plot.h"
#include "plot/print/print.h"

using namespace export_test;

namespace {

// Two ways to run a writer are used here: walk() drives the export walk alone over bare layers, so
// the result holds no header or trailer, while the inherited run() exports the whole document. The
// helpers work on lines already split, so line ends are tested only on the raw text that run()
// returns.
class ExportWriters : public ExportEnv {
  protected:
    // Walks the layers through the writer of type `id` at scale 1 into a
    // file; its lines.
    std::vector<std::string> walk(int id, const std::vector<std::pair<std::vector<Path>, uint32_t>>& layers)
    {
        // The layers are handed to one container, and cnta_free(c) below is the only release, so
        // no layer may be freed on its own.
        std::vector<PathLayer*> ls;
        for (const auto& [paths, rgb] : layers) ls.push_back(logo_test::layer_of(paths, rgb));
        OutlineContainer* c = logo_test::container_of(ls);
        const std::string path = dir + "walk";
        EXPECT_EQ(exp_file_create(path.c_str()), 1);
        ExportDriver d{};
        ExportUser user{};
        // The writers keep state outside the driver, and some tests call walk() several times, so
        // each walk resets it before the driver is set up.
        exp_writers_reset();
        exp_driver_setup(&d, &user, id, 1.0);
        // The send hook belongs to the shared plot job. It is swapped for the file sink only for
        // the walk and put back afterwards, so later plotting does not end up in an export file.
        const DrvSendFn saved = plot_job().hooks.drv_send;
        plot_job().hooks.drv_send = exp_line_sink;
        out_export_walk(c, &d);
        // Runs while the sink is still installed and the file still open, so what it sends lands
        // behind the last entity of the walk.
        if (id == EXP_DXF) dxf_finish();
        plot_job().hooks.drv_send = saved;
        cnta_free(c);
        // Must come before the read: until the file is finished the lines sit in a temporary file,
        // not under the target name.
        EXPECT_EQ(exp_file_finish(), 1);
        return lines_of(test_files::slurp(path));
    }

    static int count(const std::vector<std::string>& lines, const std::string& s)
    {
        return int(std::count(lines.begin(), lines.end(), s));
    }

    // The value lines after each line equal to `group` ("  0", " 42", ...).
    static std::vector<std::string> after(const std::vector<std::string>& lines, const std::string& group)
    {
        // The match is exact, leading blanks included: the group line "  0" is found, a value line
        // "0" is not. The bound i + 1 keeps a group on the last line, which has no value, from
        // reading past the end, and also covers an empty list.
        std::vector<std::string> out;
        for (size_t i = 0; i + 1 < lines.size(); ++i)
            if (lines[i] == group) out.push_back(lines[i + 1]);
        return out;
    }
};

// A half circle from (10, 0) through (0, 10) or (0, -10) to (-10, 0).
Path half_circle(bool clockwise)
{
    // PT_ARC_MID is a point on the arc, not its centre, and the record after it is the arc's end.
    // The sign of the middle point's y alone picks the side, and so the direction.
    return Path{{PT_MOVE, 10, 0}, {PT_ARC_MID, 0, clockwise ? -10.0 : 10.0}, {PT_LINE, -10, 0}};
}

TEST_F(ExportWriters, DxfPolylinesVerticesAndSeqends)
{
    // The third point of the open path lies about 0.00064 from (60, 0), under the 0.001 limit, so
    // it gets no vertex. The rectangle's last point equals its first but not the vertex before it,
    // so it stays.
    const auto lines = walk(
        EXP_DXF,
        {{{rect(0, 0, 30, 20), Path{{PT_MOVE, 50, 0}, {PT_LINE, 60, 0}, {PT_LINE, 60.0005, 0.0004}, {PT_LINE, 60, 10}}},
          0}});
    // Entities only: the walk writes no header.
    EXPECT_EQ(after(lines, "  0"),
              (std::vector<std::string>{"POLYLINE", "VERTEX", "VERTEX", "VERTEX", "VERTEX", "VERTEX", "SEQEND",
                                        "POLYLINE", "VERTEX", "VERTEX", "VERTEX", "SEQEND"}))
        << "a rectangle gives five vertices, a point within 0.001 of the last none";
    // Eight values for 5 + 3 vertices: the coordinates come from the VERTEX entities alone, so a
    // POLYLINE that wrote a point of its own would show up here as an extra value.
    EXPECT_EQ(after(lines, " 10"), (std::vector<std::string>{"0", "30", "30", "0", "0", "50", "60", "60"}));
    EXPECT_EQ(after(lines, " 20"), (std::vector<std::string>{"0", "0", "20", "20", "0", "0", "0", "10"}));
    const std::vector<std::string> head(lines.begin(), lines.begin() + 8);
    // Group 66 = 1 announces the vertices that follow. Group 70 = 0 leaves the closed flag unset,
    // which is why a closed outline has to repeat its first point.
    EXPECT_EQ(head, (std::vector<std::string>{"  0", "POLYLINE", "  8", "0", " 66", "1", " 70", "0"}));
}

TEST_F(ExportWriters, DxfHalfCircleBulgesAndACircleBetweenPolylines)
{
    for (bool cw : {false, true}) {
        const auto lines = walk(EXP_DXF, {{{half_circle(cw)}, 0}});
        // A bulge is the tangent of a quarter of the sweep: 180 / 4 = 45 degrees gives 1, negative
        // when clockwise. There is a single value because only the arc's segment carries one; the
        // middle point does not become a vertex.
        EXPECT_EQ(after(lines, " 42"), std::vector<std::string>{cw ? "-1" : "1"});
        EXPECT_EQ(after(lines, " 10"), (std::vector<std::string>{"10", "-10"}));
    }
    // A circle record starts on the rim, then gives the centre (40, 10) and the radius as (5, 0),
    // and returns to the start: 40 + 5 = 45.
    const Path circle_record{{PT_MOVE, 45, 10}, {PT_CIRCLE, 40, 10}, {PT_CIRCLE, 5, 0}, {PT_LINE, 45, 10}};
    const auto lines = walk(EXP_DXF, {{{rect(0, 0, 10, 10), circle_record, rect(60, 0, 70, 10)}, 0}});
    // The open polyline must get its SEQEND before the CIRCLE, and the rectangle after it must
    // start a new POLYLINE. The circle itself has no SEQEND.
    EXPECT_EQ(after(lines, "  0"), (std::vector<std::string>{"POLYLINE", "VERTEX", "VERTEX", "VERTEX", "VERTEX",
                                                             "VERTEX", "SEQEND", "CIRCLE", "POLYLINE", "VERTEX",
                                                             "VERTEX", "VERTEX", "VERTEX", "VERTEX", "SEQEND"}));
    EXPECT_EQ(after(lines, " 40"), std::vector<std::string>{"5"});
    const auto circle_at = std::find(lines.begin(), lines.end(), "CIRCLE");
    // Stops the test if there is no circle, since the range below steps on from this iterator.
    ASSERT_NE(circle_at, lines.end());
    EXPECT_EQ(std::vector<std::string>(circle_at + 1, circle_at + 7),
              (std::vector<std::string>{"  8", "0", " 10", "40", " 20", "10"}));
}

TEST_F(ExportWriters, HpglMovesDrawsAndArcs)
{
    // Plotter units are 0.025 mm, so millimetres times 40: 20.5 gives 820 and 7.25 gives 290. The
    // line to the point where the pen already stands is still written as a PD, unlike the
    // near-duplicate vertex in DXF.
    const auto lines = walk(EXP_HPGL_PLT, {{{Path{{PT_MOVE, 10, 5}, {PT_LINE, 10, 5}, {PT_LINE, 20.5, 7.25}}}, 0}});
    EXPECT_EQ(lines, (std::vector<std::string>{"PU 400.00,200.00;", "PD 400.00,200.00;", "PD 820.00,290.00;"}));

    // A quarter arc: "AA" with the centre in plotter units and the sweep in
    // degrees, clockwise negative; the plain type gets it as lines.
    for (bool cw : {false, true}) {
        // The point at 45 degrees on the circle of radius 10 around the origin, about (7.07,
        // 7.07), so the three points describe exactly a quarter turn.
        const double s = std::sqrt(0.5) * 10;
        const Path quarter{{PT_MOVE, 10, 0}, {PT_ARC_MID, s, cw ? -s : s}, {PT_LINE, 0, cw ? -10.0 : 10.0}};
        const auto arc = walk(EXP_HPGL_ARC_PLT, {{{quarter}, 0}});
        ASSERT_FALSE(arc.empty());
        EXPECT_EQ(arc.back(), cw ? "AA0.00,0.00,-90.00;" : "AA0.00,0.00,90.00;");
        EXPECT_EQ(arc.front(), "PU 400.00,0.00;");
        const auto lines_only = walk(EXP_HPGL_PLT, {{{quarter}, 0}});
        // Three lines would be the pen-up move plus straight strokes to the middle and end points;
        // more than three shows that the arc was really subdivided.
        EXPECT_GT(lines_only.size(), 3u);
        for (const std::string& l : lines_only) EXPECT_EQ(l.rfind("AA", 0), std::string::npos) << l;
    }
}

TEST_F(ExportWriters, EpsPathGroupsColoursAndClosing)
{
    const Path open{{PT_MOVE, 0, 0}, {PT_LINE, 10, 0}, {PT_LINE, 10, 10}};
    // An RGB red layer with two closed paths; a layer without points; a
    // layer with an open path followed by a closed one.
    const auto lines = walk(EXP_EPS, {{{rect(0, 0, 10, 10), rect(20, 0, 30, 10)}, 0xFF0000},
                                      {{}, 0x00FF00},
                                      {{open, rect(0, 0, 10, 10)}, 0x000000}});
    // Millimetres become points by 72 / 25.4, so 10, 20 and 30 give 28.35, 56.69 and 85.04. The
    // layer without points leaves no trace, not even an empty group. In the last group the closed
    // rectangle also ends with "S ", because it shares the group with an open path.
    const std::vector<std::string> want{"*u ",
                                        "0.00 1.00 1.00 0.00 k",
                                        "0.00 1.00 1.00 0.00 K",
                                        "0.00 0.00 m",
                                        "28.35 0.00 L",
                                        "28.35 28.35 L",
                                        "0.00 28.35 L",
                                        "0.00 0.00 L",
                                        "f ",
                                        "56.69 0.00 m",
                                        "85.04 0.00 L",
                                        "85.04 28.35 L",
                                        "56.69 28.35 L",
                                        "56.69 0.00 L",
                                        "f ",
                                        "*U ",
                                        "*u ",
                                        "0.00 0.00 0.00 1.00 k",
                                        "0.00 0.00 0.00 1.00 K",
                                        "0.00 0.00 m",
                                        "28.35 0.00 L",
                                        "28.35 28.35 L",
                                        "S ",
                                        "0.00 0.00 m",
                                        "28.35 0.00 L",
                                        "28.35 28.35 L",
                                        "0.00 28.35 L",
                                        "0.00 0.00 L",
                                        "S ",
                                        "*U "};
    EXPECT_EQ(lines, want);
}

TEST_F(ExportWriters, EpsCurveRunsAreBezierPiecesThroughTheKnots)
{
    const auto lines = walk(EXP_EPS, {{{blob(50, 50, 20)}, 0}});
    std::vector<std::string> curves;
    for (const std::string& l : lines)
        if (l.size() > 2 && l.compare(l.size() - 2, 2, " c") == 0) curves.push_back(l);
    // An assertion that stops the test, because the loop below indexes four curves.
    ASSERT_EQ(curves.size(), 4u) << "one piece per knot interval of the closed run";
    // Each piece ends on the next knot (in points).
    const double k = 72 / 25.4;
    // The run starts at (70, 50), the point of the opening move, so the list begins with the
    // second knot and closes with the first.
    const double knots[4][2] = {{50, 66}, {30, 50}, {50, 34}, {70, 50}};
    for (int i = 0; i < 4; ++i) {
        double v[6];
        ASSERT_EQ(
            std::sscanf(curves[size_t(i)].c_str(), "%lf %lf %lf %lf %lf %lf", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]),
            6);
        // Only the last pair, the end point, is checked; the control points are left open. Values
        // are written with two decimals, so rounding alone can shift them by 0.005.
        EXPECT_NEAR(v[4], knots[i][0] * k, 0.006) << curves[size_t(i)];
        EXPECT_NEAR(v[5], knots[i][1] * k, 0.006) << curves[size_t(i)];
    }
    EXPECT_EQ(lines[lines.size() - 2], "f ") << "the closed run ends where it began";
}

TEST_F(ExportWriters, HeadersAndTrailersStandAsGiven)
{
    add({{{rect(10, 10, 20, 20)}, 0}});
    const std::string dxf = run(EXP_DXF, "t.dxf");
    // Compared as raw text because the line ends differ: the fixed header ends its lines with a
    // bare LF, and from the SECTION line of the entities on they end with CR LF.
    const std::string dxf_head =
        " 0\nSECTION\n  2\nHEADER\n  0\nENDSEC\n  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nLAYER\n 70\n     1\n  0\n"
        "LAYER\n  2\n0\n 70\n     0\n 62\n     7\n  6\nCONTINUOUS\n  0\nENDTAB\n  0\nENDSEC\n  0\r\nSECTION\r\n  2\r\n"
        "ENTITIES\r\n  0\r\nPOLYLINE\r\n";
    EXPECT_EQ(dxf.substr(0, dxf_head.size()), dxf_head);
    const std::string dxf_tail = "SEQEND\r\n  0\r\nENDSEC\r\n  0\r\nEOF\r\n";
    ASSERT_GE(dxf.size(), dxf_tail.size());
    EXPECT_EQ(dxf.substr(dxf.size() - dxf_tail.size()), dxf_tail);

    for (int id : {EXP_HPGL_PGL, EXP_HPGL_ARC_PGL, EXP_HPGL_PLT, EXP_HPGL_ARC_PLT, EXP_HPGL_HPG, EXP_HPGL_ARC_HPG}) {
        const std::string hpgl = run(id, "t.plt");
        EXPECT_EQ(hpgl.substr(0, 12), "IN;PA;SP1;\r\n") << id;
        // The plot file ends as the plot job does: the pen up, put away.
        const std::string tail = "PD 400.00,400.00;\r\nPU;SP0;\r\n";
        ASSERT_GE(hpgl.size(), tail.size()) << id;
        // The rectangle closes on its first corner, 10 mm or 400 units in both directions, so the
        // last stroke before the trailer returns there.
        EXPECT_EQ(hpgl.substr(hpgl.size() - tail.size()), tail) << "type " << id;
    }

    const auto eps = lines_of(run(EXP_EPS, "t.eps"));
    // Guards the fixed indices below. The expected count is 53 header lines, 10 for the
    // rectangle's group and 2 of trailer, 65 in all.
    ASSERT_GT(eps.size(), 60u);
    EXPECT_EQ(eps[0], "%!PS-Adobe-2.0 EPSF-1.2");
    EXPECT_EQ(eps[1], "%%Creator: Adobe Illustrator compatible created by Mor.Vek(TM) 3.x");
    EXPECT_EQ(eps[2], "%%Title: schild.mor");
    // ctime's form: "Www Mmm dd hh:mm:ss yyyy".
    EXPECT_EQ(eps[3].size(), std::string("%%CreationDate: Mon Jan  5 09:30:00 2004").size()) << eps[3];
    EXPECT_EQ(eps[52], "2 M") << "the header ends before the @99 line";
    EXPECT_EQ(eps[53], "*u ");
    EXPECT_EQ(std::vector<std::string>(eps.end() - 3, eps.end()),
              (std::vector<std::string>{"*U ", "%%Trailer", "% end"}));
}

TEST_F(ExportWriters, TheBoxOfAnA4PageAndWhatASelectionLeaves)
{
    doc.page_width = 210;
    doc.page_height = 297;
    add({{{rect(10, 10, 20, 20)}, 0}});
    const auto eps = lines_of(run(EXP_EPS, "a4.eps"));
    ASSERT_GT(eps.size(), 7u);
    // The box is the page, not the drawn square: 210 mm is 595.28 points and 297 mm is 841.89,
    // rounded to the nearest. At scale 0.5 they become 297.64 and 420.94, hence 298 and 421.
    EXPECT_EQ(eps[6], "%%BoundingBox: 0 0 595 842");
    EXPECT_EQ(eps[7], "%%TemplateBox: 0 0 595 842");
    const auto half = lines_of(run(EXP_EPS, "a4half.eps", 0.5));
    EXPECT_EQ(half[6], "%%BoundingBox: 0 0 298 421");

    // Only selected objects, and none is: the header and the trailer.
    const auto sel = lines_of(run(EXP_EPS, "sel.eps", 1.0, EXPF_SELECTED));
    // The 53 header lines are followed directly by the trailer; no empty path group is written.
    ASSERT_EQ(sel.size(), 53u + 2u);
    EXPECT_EQ(sel[52], "2 M");
    EXPECT_EQ(sel[53], "%%Trailer");
}

// The objects drawn for an export, as the drawing announces them.
std::vector<DocObject*> g_drawn;

// Bitmap objects only with "Bitmaps einbeziehen"; with "Nur selektierte
// Felder" only the selected ones; group members only through their group.
TEST_F(ExportWriters, WhichObjectsAreExported)
{
    DocObject* plain = add({{{rect(10, 10, 20, 20)}, 0}});
    DocObject* picture = add({{{rect(30, 10, 40, 20)}, 0}});
    picture->type = OBJ_BITMAP;
    // Carries the member flag with no group object around it, so it must be missing from every
    // list below.
    DocObject* member = add({{{rect(50, 10, 60, 20)}, 0}});
    member->flags |= OBJF_MEMBER;
    // The callback captures nothing and therefore records into the namespace-level list.
    BusSubscriber* sub = bus_subscribe(
        [](uint32_t code, void* data, intptr_t) -> int {
            if (code == EV_PLOT_OBJECT_BEGIN) g_drawn.push_back(static_cast<DrawEventRecord*>(data)->obj);
            return 0;
        },
        0xFFFFFFFFu, 0, 0);
    auto drawn = [&](int flags) {
        // Cleared first, so that each result holds the objects of this run only.
        g_drawn.clear();
        run(EXP_EPS, "which.eps", 1.0, flags);
        return g_drawn;
    };
    EXPECT_EQ(drawn(0), std::vector<DocObject*>{plain});
    EXPECT_EQ(drawn(EXPF_BITMAPS), (std::vector<DocObject*>{plain, picture}));
    ASSERT_EQ(sel_is_selected(&doc, plain), 0);
    EXPECT_TRUE(drawn(EXPF_SELECTED).empty());
    DocObject* other = add({{{rect(70, 10, 80, 20)}, 0}});
    sel_add(&doc, other, 0, 0);
    // The older objects are unselected and drop out; without the flag, in the next check, the
    // selection makes no difference.
    EXPECT_EQ(drawn(EXPF_SELECTED), std::vector<DocObject*>{other});
    EXPECT_EQ(drawn(0), (std::vector<DocObject*>{plain, other}));
    sel_clear(&doc, 0);
    bus_unsubscribe(sub);
}

TEST_F(ExportWriters, AWriteErrorAbortsLeavesTheOldFileAndIsReported)
{
    add({{{rect(10, 10, 20, 20), rect(30, 10, 40, 20)}, 0}});
    const std::string target = dir + "old.eps";
    test_files::spit(target, "the old file");
    ASSERT_EQ(exp_file_create(target.c_str()), 1);
    // Copied now, because the name is needed after exp_file_finish to check that the file is gone.
    const std::string temp = exp_state.replace.temp;
    ASSERT_TRUE(os_file_exists(temp.c_str()));
    // The disk is full from now on.
    std::fclose(exp_state.file);
    // Every write to /dev/full fails with "no space left", which stands in for a full disk in the
    // middle of an export.
    exp_state.file = std::fopen("/dev/full", "wb");
    ASSERT_NE(exp_state.file, nullptr);
    // Without buffering the first line sent already fails. With a buffer the error could stay
    // hidden until the stream is flushed or closed.
    std::setvbuf(exp_state.file, nullptr, _IONBF, 0);
    EXPECT_EQ(exp_vector(&doc, EXP_EPS, 1.0, 0), 0);
    EXPECT_EQ(exp_state.aborted, 1);
    EXPECT_EQ(exp_state.file, nullptr) << "the sink closed the file";
    // Finishing is still required after an abort: it reports the failure with 0, and afterwards
    // the temporary file is gone and the target untouched.
    EXPECT_EQ(exp_file_finish(), 0);
    EXPECT_EQ(test_files::slurp(target), "the old file");
    EXPECT_FALSE(os_file_exists(temp.c_str())) << "the new file is removed";
    int shown = 0;
    for (const XvtShown& s : xvt_headless_shown())
        if (std::string(s.text).find("kann nicht gesichert werden") != std::string::npos &&
            std::string(s.text).find(target) != std::string::npos)
            ++shown;
    // Two rectangles mean many lines to send, yet the failure may be reported only once, not per
    // line.
    EXPECT_EQ(shown, 1) << "string 2004 with the path, once";

    // A file that cannot be made: no file, and the export writes nothing.
    EXPECT_EQ(exp_file_create((dir + "missing/x.eps").c_str()), 0);
    // With no file open the sink refuses the line with -1.
    EXPECT_EQ(exp_line_sink(nullptr, "x", 0), -1);
}

// The colour PostScript printing sets per object: named colours from their
// record, packed ones from the channels over 256; while printing a
// subscriber of EV_EXPORT_COLOR may change the colour and take the path
// group's colour lines over.
TEST_F(ExportWriters, TheObjectColourHookOfPrinting)
{
    DocObject* o = add({{{rect(0, 0, 10, 10)}, 0xFF0000}});
    // An empty name selects the packed colour o->color. The layer's red is not used; it would give
    // no cyan at all.
    o->color_spec.name[0] = 0;
    o->color = 0x8000FF;
    eps_object_colour(&doc, o);
    // c, m, y = 1 - 128/256, 1 - 0/256, 1 - 255/256; black 1/256 taken out.
    EXPECT_NEAR(eps_colour.c, 0.5 - 1 / 256.0, 1e-9);
    EXPECT_NEAR(eps_colour.m, 1 - 1 / 256.0, 1e-9);
    EXPECT_NEAR(eps_colour.y, 0.0, 1e-9);
    EXPECT_NEAR(eps_colour.k, 1 / 256.0, 1e-9);
    std::snprintf(o->color_spec.name, sizeof o->color_spec.name, "%s", "Gelb");
    o->color_spec.model = COLOR_MODEL_CMYK;
    o->color_spec.c = 0;
    o->color_spec.m = 10;
    o->color_spec.y = 100;
    o->color_spec.k = 5;
    // With a name set, the record's percentages count instead of the packed value: 10, 100 and 5
    // become 0.10, 1.00 and 0.05.
    eps_object_colour(&doc, o);
    EXPECT_NEAR(eps_colour.m, 0.10, 1e-9);
    EXPECT_NEAR(eps_colour.y, 1.00, 1e-9);
    EXPECT_NEAR(eps_colour.k, 0.05, 1e-9);
    // Without an object the colour falls back to full black.
    eps_object_colour(&doc, nullptr);
    EXPECT_EQ(eps_colour.k, 1.0);

    // Static, so that the callback can count without capturing anything.
    static int seen = 0;
    BusSubscriber* sub = bus_subscribe(
        [](uint32_t code, void* data, intptr_t) -> int {
            if (code != EV_EXPORT_COLOR) return 0;
            ++seen;
            auto* rec = static_cast<int32_t*>(data);
            EXPECT_EQ(rec[0], MSGREC_OUTPUT);
            // The record holds a pointer to the colour behind 8 bytes and two pointers, which is
            // offset 24 with 8-byte pointers. Writing through it changes the colour in place.
            ColorSpec* colour = *reinterpret_cast<ColorSpec**>(static_cast<char*>(data) + 8 + 2 * sizeof(void*));
            colour->c = 100;
            colour->m = colour->y = colour->k = 0;
            // A result of 1 tells the sender that the colour was taken over; other codes are
            // answered with 0 above.
            return 1;
        },
        0xFFFFFFFFu, 0, 0);
    eps_object_colour(&doc, o);
    EXPECT_EQ(seen, 0) << "exports do not broadcast";
    // The printing flag is shared state, so it is set for this one call only and cleared before
    // anything is checked.
    prn_job().active = 1;
    eps_object_colour(&doc, o);
    prn_job().active = 0;
    bus_unsubscribe(sub);
    EXPECT_EQ(seen, 1);
    EXPECT_NEAR(eps_colour.c, 1.0, 1e-9) << "the subscriber's colour is taken";
    // The next path group opens without its colour lines.
    eps_colour.group_pending = 1;
    const std::string path = dir + "hook";
    ASSERT_EQ(exp_file_create(path.c_str()), 1);
    ExportDriver d{};
    ExportUser user{};
    exp_driver_setup(&d, &user, EXP_EPS, 1.0);
    const DrvSendFn saved = plot_job().hooks.drv_send;
    plot_job().hooks.drv_send = exp_line_sink;
    const PathPoint p{PT_MOVE, 0, 0};
    // The writer's move is called directly, without a walk. No exp_writers_reset comes before it,
    // so it sees the state the colour hook left: the pending group opens, but the "k" and "K"
    // lines that otherwise follow "*u " are absent.
    d.move_to(&doc, &user, &p);
    plot_job().hooks.drv_send = saved;
    exp_file_finish();
    EXPECT_EQ(lines_of(test_files::slurp(path)), (std::vector<std::string>{"*u ", "0.00 0.00 m"}));
}

}  // namespace
