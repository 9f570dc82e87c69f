// Segment output: copies and their events, the objects a segment plots,
// the output and object filters, the cross-cut list, the frames and marks
// around a copy and the cut lines along the segment borders.
#include "core/arry.h"
#include "plot/plotwin.h"
#include "ui/plotwin/plotwin.h"
#include "ui/plotwin/preview.h"
#include "plot/tooltab.h"
#include "platform/toolkit/headless.h"
#include "plot/plotprev.h"
#include "plot/weed.h"
#include "plotjob_fixture.h"
#include "plot/print/print.h"
#include "ui/doccontext.h"

#include <algorithm>
#include <cmath>

namespace {

// Plots prepared jobs with the driver's output replaced by recorders, then compares events,
// painted objects, pen points and lists with worked-out values. A typical test adds objects or
// passes a job rectangle, calls prepare() and then bind(), and installs its own pen hooks after
// bind(). plot_segment then runs copies, filters, frames and cut lines together, while some tests
// call one such step alone. The recorders are plain functions writing to file-level lists, and
// plot_job() is shared too, so what one run leaves there has to be cleared before the next.
struct Drawn {
    char what;  // 'm' move, 'd' draw
    double x, y;
};
// One entry per pen call, in call order. A test that draws twice clears it in between, so that
// indices start at 0 again.
std::vector<Drawn> g_drawn;
// Stands in for the drv_move hook. The values are copied at once, because the caller hands over
// only a pointer to its point.
void rec_move(DocContext*, DPoint* p)
{
    g_drawn.push_back({'m', p->x, p->y});
}
void rec_draw(DocContext*, DPoint* p)
{
    g_drawn.push_back({'d', p->x, p->y});
}
// Counterpart for ctx.draw, whose callbacks hand over a PathPoint instead of a DPoint; the
// registration and corner marks are recorded through this pair.
void rec_move_to(DocContext*, const PathPoint* p)
{
    g_drawn.push_back({'m', p->x, p->y});
}
void rec_draw_to(DocContext*, const PathPoint* p)
{
    g_drawn.push_back({'d', p->x, p->y});
}

class PlotSeg : public PlotJobTest {
  protected:
    void SetUp() override
    {
        PlotJobTest::SetUp();
        // Zero offsets keep the media's corner at 0, 0, so the expected coordinates need no
        // correction.
        describe("CMDLANGUAGE=1\nRESOLUTION=40\nSTRPENUP=\"PU;\"\nSTRPENDOWN=\"PD;\"\nXOFFSET=0\nYOFFSET=0");
        g_drawn.clear();
    }
    void TearDown() override
    {
        plot_job().copydist_x = plot_job().copydist_y = 0;
        plot_job().segcut_x = plot_job().segcut_y = 0;
        plot_job().window_open = 0;
        // Some tests lend the window arrays from their own stack as filter list; blanking it drops
        // those pointers.
        plot_job().window = PlotWindow{};
        plotwin_state() = PlotWinState{};
        PlotJobTest::TearDown();
    }
    // Binds the plotter for the prepared job; drv_send is the capture.
    void bind()
    {
        plot_job().params.job_ctx = &ctx;
        drv_bind_plotter(&ctx);
        // Comes after drv_bind_plotter, so that the capture replaces whatever hook the binding
        // installed and not the other way round.
        plot_job().hooks.drv_send = capture;
        plot_job().output.clip_tolerance = 0.05;
        // Discards what has been captured so far, leaving only later output for the test's own
        // take().
        take();
    }
    // Keeps the order in which the events were seen, so index n is the n-th event of that kind.
    std::vector<SeenEvent> of(uint32_t code)
    {
        std::vector<SeenEvent> out;
        for (const SeenEvent& e : seen())
            if (e.code == code) out.push_back(e);
        return out;
    }
};

TEST_F(PlotSeg, CopiesAreBracketedXOutsideYInside)
{
    add(outline({rect(100, 100, 120, 110)}));
    // The pitch is size plus distance: 20 + 5 = 25 along x and 10 + 5 = 15 along y.
    plot_job().copydist_x = plot_job().copydist_y = 5;
    plot_job().output.copies_x = 2;
    plot_job().output.copies_y = 3;
    prepare();
    bind();
    plot_segment(&ctx, 0, 0);

    const std::vector<SeenEvent> params = of(EV_PLOT_SEGMENT_PARAMS);
    ASSERT_EQ(params.size(), 1u);
    EXPECT_EQ(params[0].params.tag, MSGREC_SEGMENT);
    EXPECT_EQ(params[0].params.size, int32_t(sizeof(SegmentParamsMsg)));
    EXPECT_EQ(params[0].params.doc, &ctx);
    EXPECT_EQ(params[0].params.copies_x, 2);
    EXPECT_EQ(params[0].params.copies_y, 3);
    EXPECT_EQ(params[0].params.pitch_x, 25);
    EXPECT_EQ(params[0].params.pitch_y, 15);
    const std::vector<uint32_t> order = codes();
    ASSERT_GE(order.size(), 2u);
    // A subscriber learns the copy counts and the pitch before the segment opens, and the end
    // event comes after the last copy.
    EXPECT_EQ(order.front(), EV_PLOT_SEGMENT_PARAMS);
    EXPECT_EQ(order[1], EV_PLOT_SEGMENT_BEGIN);
    EXPECT_EQ(order.back(), EV_PLOT_SEGMENT_END);

    // Six pairs; each copy's objects are placed with the job's origin
    // taken off the copy offset.
    const std::vector<SeenEvent> begins = of(EV_PLOT_OBJECTS_BEGIN);
    ASSERT_EQ(begins.size(), 6u);
    EXPECT_EQ(count(EV_PLOT_OBJECTS_END), 6u);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 3; ++j) {
            // Three y copies fall within each x copy, so pair (1, 2) is event 1 x 3 + 2 = 5, with
            // offsets 25 - 100 = -75 and 30 - 100 = -70.
            const SeenEvent& e = begins[size_t(i * 3 + j)];
            EXPECT_DOUBLE_EQ(e.copy_x, i * 25 - 100) << i << "," << j;
            EXPECT_DOUBLE_EQ(e.copy_y, j * 15 - 100) << i << "," << j;
        }
    EXPECT_EQ(painted().size(), 6u);
    EXPECT_NE(take(), "");
}

TEST_F(PlotSeg, OneCopyPerSegmentStillReportsTheCopies)
{
    // Describes the plotter anew with PDF_ONE_COPY: the objects go out once instead of 2 x 2 = 4
    // times, and the copy counts reach the subscriber only through the parameters message.
    describe("CMDLANGUAGE=1\nRESOLUTION=40\nXOFFSET=0\nYOFFSET=0\nFLAGS=" + std::to_string(PDF_ONE_COPY));
    add(outline({rect(0, 0, 20, 10)}));
    plot_job().output.copies_x = plot_job().output.copies_y = 2;
    prepare();
    bind();
    plot_segment(&ctx, 0, 0);
    const std::vector<SeenEvent> params = of(EV_PLOT_SEGMENT_PARAMS);
    ASSERT_EQ(params.size(), 1u);
    EXPECT_EQ(params[0].params.copies_x, 2);
    EXPECT_EQ(params[0].params.copies_y, 2);
    EXPECT_EQ(count(EV_PLOT_OBJECTS_BEGIN), 1u);
    EXPECT_EQ(painted().size(), 1u);
    EXPECT_EQ(plot_job().output.copies_x, 2) << "the copies come back after the segment";
    EXPECT_EQ(plot_job().output.copies_y, 2);
}

TEST_F(PlotSeg, ObjectsOutsideTheSegmentAreNotPaintedButCountAsDone)
{
    // Two objects 900 mm apart on a 600 mm media: one per column.
    DocObject* left = add(outline({rect(0, 0, 100, 50)}));
    DocObject* right = add(outline({rect(900, 0, 1000, 50)}));
    prepare();
    // The job reaches to 1000 mm, and 1000 / 600 is rounded up to two columns.
    ASSERT_EQ(plot_job().params.seg_columns, 2);
    bind();
    plot_count_segments();
    plot_progress_init(&ctx);
    ASSERT_EQ(plot_job().params.progress_total, 4);  // 2 units x 2 segments

    plot_segment(&ctx, 0, 0);
    ASSERT_EQ(painted().size(), 1u);
    EXPECT_EQ(painted()[0].obj, left);
    // A skipped object advances the count too; otherwise both segments together would end at 2 of
    // 4 and the progress would stay incomplete.
    EXPECT_EQ(plot_job().params.progress_done, 2) << "one painted, one skipped";
    painted().clear();
    plot_segment(&ctx, 1, 0);
    ASSERT_EQ(painted().size(), 1u);
    EXPECT_EQ(painted()[0].obj, right);
    EXPECT_EQ(plot_job().params.progress_done, 4);

    // Without the segment test (PlotParams flag 0x1) the next copy plots
    // everything; the flag is cleared after it.
    painted().clear();
    // Good for one run only: the second column's object is now painted with the first, and another
    // such run has to set the flag again.
    plot_job().params.flags |= PPF_NO_SEGMENT_TEST;
    plot_segment(&ctx, 0, 0);
    EXPECT_EQ(painted().size(), 2u);
    EXPECT_EQ(plot_job().params.flags & PPF_NO_SEGMENT_TEST, 0u);
}

TEST_F(PlotSeg, OutputFlagsLeaveObjectsOut)
{
    DocObject* o = add(outline({rect(0, 0, 10, 10)}));
    struct {
        const char* name;
        // OPM_NOPLOT counts only while plotting, 0x10000 only while printing without PostScript
        // and 0x20000 only while printing with it. The last case sets both printer bits and still
        // plots.
        uint32_t opmask;
        int16_t printing, postscript;
        int16_t passes;
    } cases[] = {
        {"plotted", 0, 0, 0, 1},
        {"not plotted", OPM_NOPLOT, 0, 0, 0},
        {"not plotted, but printed", OPM_NOPLOT, 1, 0, 1},
        {"not printed on a GDI printer", 0x10000, 1, 0, 0},
        {"but in PostScript", 0x10000, 1, 1, 1},
        {"not printed in PostScript", 0x20000, 1, 1, 0},
        {"plotted whatever the printers say", 0x30000, 0, 0, 1},
    };
    PrintRecord record{};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        o->opmask = c.opmask;
        prn_job().active = c.printing;
        record.postscript = c.postscript;
        // Without printing there is no record, so the filter also has to work with a null pointer
        // here.
        prn_job().record = c.printing ? &record : nullptr;
        EXPECT_EQ(plot_output_filter(o), c.passes);
        // The walk over the document must agree with the filter: either the single object comes
        // back, or null because the list ends.
        EXPECT_EQ(plot_next_object(&doc, nullptr, 0), c.passes ? o : nullptr);
    }
    // The record is local to this test, so the shared print job drops its pointer before it goes
    // out of scope.
    prn_job().active = 0;
    prn_job().record = nullptr;
}

TEST_F(PlotSeg, TheObjectFilterPassesColoursOrTheSelection)
{
    DocObject* red = add(outline({rect(0, 0, 10, 10)}), 0xFF0000);
    DocObject* blue = add(outline({rect(20, 0, 30, 10)}), 0x0000FF);
    DocObject* named = add(outline({rect(40, 0, 50, 10)}), 0x00FF00);
    std::snprintf(named->color_spec.name, sizeof named->color_spec.name, "%s", "Folie 7");
    // The filter list: all, selected, red, "Folie 7".
    ToolListItem items[4] = {};
    // Runs parallel to items: entry i has its colour in items[i] and its name, if any, in
    // colours[i].
    ColorSpec colours[4] = {};
    items[2].colour = 0xFF0000;
    // No object has this colour, so whatever passes entry 3 can only have matched by name; the
    // object found is 0x00FF00.
    items[3].colour = 0x123456;
    std::snprintf(colours[3].name, sizeof colours[3].name, "%s", "Folie 7");
    plot_job().window.filter_entries = items;
    plot_job().window.colour_records = colours;
    plot_job().window.total_entries = 4;
    plot_job().output.tool_mode = 1;

    auto passing = [&](DocContext* d) {
        std::vector<DocObject*> out;
        // Null starts at the front, and passing the last object found continues behind it until
        // null comes back.
        for (DocObject* o = plot_next_object(d, nullptr, 0); o; o = plot_next_object(d, o, 0)) out.push_back(o);
        return out;
    };
    plot_job().window.filter = 2;  // without a current object entry 2 is a colour
    EXPECT_EQ(passing(&doc), (std::vector<DocObject*>{red}));
    plot_job().window.filter = 3;
    EXPECT_EQ(passing(&doc), (std::vector<DocObject*>{named})) << "a named entry compares names only";
    // With a current object, entry 1 is the selection and colours start at 2.
    doc.current_object = blue;
    plot_job().window.filter = 1;
    EXPECT_EQ(passing(&doc), (std::vector<DocObject*>{blue}));
    plot_job().window.filter = 2;
    EXPECT_EQ(passing(&doc), (std::vector<DocObject*>{red}));
    doc.current_object = nullptr;

    // A text on a path that passes marks its path; a fitted object that
    // does not is taken through its partner's colour.
    DocObject path_obj{};
    path_obj.flags = OBJF_PATH;
    // The path has the colour being filtered for, so its refusal below comes from OBJF_PATH and
    // not from a mismatch.
    path_obj.color = 0xFF0000;
    red->flags |= OBJF_ONPATH;
    red->partner = &path_obj;
    plot_job().window.filter = 2;
    EXPECT_EQ(plot_tool_filter(&doc, &path_obj), 0) << "a path is never cut on its own";
    EXPECT_EQ(plot_tool_filter(&doc, red), 1);
    // The filter writes as well as tests: letting the text through leaves a mark on the path,
    // which is refused when asked about by itself.
    EXPECT_NE(path_obj.flags & OBJF_PLOT_MARK, 0u);
    blue->flags |= OBJF_FITTED;
    blue->partner = &path_obj;
    // Its own 0x0000FF would fail entry 2, but the partner's red carries it; this time the mark
    // lands on the object itself.
    EXPECT_EQ(plot_tool_filter(&doc, blue), 1);
    EXPECT_NE(blue->flags & OBJF_PLOT_MARK, 0u);
    // path_obj lives on the stack, so the document's objects must not keep pointing at it.
    red->partner = blue->partner = nullptr;
    red->flags &= ~OBJF_ONPATH;
    blue->flags &= ~(OBJF_FITTED | OBJF_PLOT_MARK);

    // A passing member marks its group, which then passes.
    DocObject group{};
    group.type = OBJ_GROUP;
    group.id = 500;
    blue->flags |= OBJF_MEMBER;
    blue->group_id = 500;
    blue->color = 0xFF0000;
    // Hung behind the last object without moving last_object, so one assignment undoes it. Being
    // in the list lets the filter reach the group from a member's group_id of 500.
    doc.last_object->next = &group;
    group.prev = doc.last_object;
    EXPECT_EQ(plot_tool_filter(&doc, &group), 0);
    // The order matters: the group is refused until a member has passed and set OBJF2_PLOT_GROUP
    // on it, so members have to be filtered before their group.
    EXPECT_EQ(plot_tool_filter(&doc, blue), 1);
    EXPECT_NE(group.flags2 & OBJF2_PLOT_GROUP, 0u);
    EXPECT_EQ(plot_tool_filter(&doc, &group), 1);
    doc.last_object->next = nullptr;
    blue->flags &= ~OBJF_MEMBER;
    plot_job().output.tool_mode = 0;
}

TEST_F(PlotSeg, ALayeredObjectKeepsOnlyTheFiltersColour)
{
    OutlineContainer* c = outline({rect(0, 0, 10, 10)});
    ColorSpec a{}, b{};
    std::snprintf(a.name, sizeof a.name, "%s", "Gold");
    std::snprintf(b.name, sizeof b.name, "%s", "Silber");
    cnta_add_colour(c, &a);
    cnta_add_colour(c, &b);
    DocObject* o = add(c);
    ToolListItem items[3] = {};
    ColorSpec colours[3] = {};
    std::snprintf(colours[2].name, sizeof colours[2].name, "%s", "Silber");
    plot_job().window.filter_entries = items;
    plot_job().window.colour_records = colours;
    plot_job().window.total_entries = 3;
    plot_job().window.filter = 2;
    // The call changes the container: "Gold" is taken out because the filter asks for "Silber", so
    // a later filter for "Gold" would no longer find it in this object.
    EXPECT_EQ(plot_tool_filter(&doc, o), 1);
    ArryHeader* left = nullptr;
    cnta_query(c, CNTAQ_COLOURS, &left);
    ASSERT_EQ(arry_count(left), 1);
    ColorSpec kept{};
    arry_get(left, 0, &kept);
    EXPECT_STREQ(kept.name, "Silber");
    std::snprintf(colours[2].name, sizeof colours[2].name, "%s", "Kupfer");
    EXPECT_EQ(plot_tool_filter(&doc, o), 0);
}

TEST_F(PlotSeg, TheCutListTakesPositionsOnTheMedia)
{
    add(outline({rect(0, 0, 100, 50)}));
    plot_job().settings.options = PLOPT_CUT_OFF;
    plot_job().settings.stripe_dist = 20;
    plot_job().copydist_x = 10;
    plot_job().output.copies_x = 3;
    prepare();
    bind();
    plot_cutlist_init(&ctx);
    ASSERT_NE(plot_job().params.cut_list, nullptr);
    plot_segment(&ctx, 0, 0);
    // After each copy: its right end plus half the copy distance, after the
    // last half the stripe distance.
    ASSERT_EQ(plot_job().params.cut_count, 3);
    // Copies of 100 mm at a pitch of 110 end at 100, 210 and 320. Half the copy distance, 5, gives
    // 105 and 215; half the stripe distance, 10, gives 330 for the last.
    EXPECT_EQ(plot_job().params.cut_list[0], 105);
    EXPECT_EQ(plot_job().params.cut_list[1], 215);
    EXPECT_EQ(plot_job().params.cut_list[2], 330);
    // Beyond the media: dropped.
    plot_job().output.copy_offset_x = 550;
    // The copy's right end is already 550 + 100 = 650, past the 600 mm of the media.
    plot_cutlist_add(0);
    EXPECT_EQ(plot_job().params.cut_count, 3);
    // The 101st position: dropped.
    plot_job().output.copy_offset_x = 0;
    // One place is left: the first call takes it, the second finds the list full and leaves the
    // count at the maximum.
    plot_job().params.cut_count = PLOT_CUT_LIST_MAX - 1;
    plot_cutlist_add(0);
    plot_cutlist_add(0);
    EXPECT_EQ(plot_job().params.cut_count, PLOT_CUT_LIST_MAX);
    // Pointer and count are cleared together, so no count is left standing for a list that is
    // gone.
    plot_cutlist_free(&ctx);
    EXPECT_EQ(plot_job().params.cut_list, nullptr);
    EXPECT_EQ(plot_job().params.cut_count, 0);
}

TEST_F(PlotSeg, RegistrationAndCornerMarksSurroundTheJobUnscaled)
{
    const DRect job{50, 0, 0, 100};
    prepare(&job);
    bind();
    ctx.draw.move_to = rec_move_to;
    ctx.draw.draw_to = rec_draw_to;
    // Scaling is on with a factor of 2, yet the positions expected below are plain millimetres:
    // the marks keep their place and size, and flag and factor must be as before afterwards.
    plot_job().params.flags |= PPF_SCALED;
    plot_job().params.scale = 2;
    plot_job().quality = 5;
    plot_job().desc.quality_factor = 0.5;
    plot_reg_marks(&ctx);
    EXPECT_NE(plot_job().params.flags & PPF_SCALED, 0u) << "scaling is back";
    EXPECT_EQ(plot_job().params.scale, 2);
    // Eight marks: a cross of two moves and draws, then a circle.
    const double at[8][2] = {{7, -7}, {-7, 7}, {-7, 43}, {7, 57}, {93, 57}, {107, 43}, {107, 7}, {93, -7}};
    // Runs on through all marks and must end at the list's size, so nothing else may have been
    // drawn. Each corner has two marks, 7 mm along one edge and 7 mm outside the other: (7, -7)
    // and (-7, 7) at 0, 0.
    size_t i = 0;
    for (const auto& a : at) {
        // Covers the five entries read next: four of the cross and the move that starts the
        // circle.
        ASSERT_LT(i + 4, g_drawn.size());
        const Drawn cross[4] = {
            {'m', a[0] - 3.5, a[1]}, {'d', a[0] + 3.5, a[1]}, {'m', a[0], a[1] - 3.5}, {'d', a[0], a[1] + 3.5}};
        for (const Drawn& w : cross) {
            EXPECT_EQ(g_drawn[i].what, w.what);
            EXPECT_DOUBLE_EQ(g_drawn[i].x, w.x);
            EXPECT_DOUBLE_EQ(g_drawn[i].y, w.y);
            ++i;
        }
        ASSERT_EQ(g_drawn[i].what, 'm');
        EXPECT_NEAR(g_drawn[i].x, a[0] - 2.5, 1e-9);
        size_t points = 0;
        // The circle's own move is let in by points == 0; after that only draws continue it, so
        // the loop stops at the next mark's first move.
        for (; i < g_drawn.size() && (points == 0 || g_drawn[i].what == 'd'); ++i, ++points)
            EXPECT_NEAR(std::hypot(g_drawn[i].x - a[0], g_drawn[i].y - a[1]), 2.5, 1e-6);
        EXPECT_GE(points, 8u) << "the circle is flattened";
    }
    EXPECT_EQ(i, g_drawn.size());

    g_drawn.clear();
    plot_corner_marks(&ctx);
    // Four corners, two strokes each, two entries per stroke. A stroke is 7 mm long and centred 7
    // mm from its corner, so it runs from -7 - 3.5 = -10.5 to -7 + 3.5 = -3.5.
    ASSERT_EQ(g_drawn.size(), 16u);
    EXPECT_DOUBLE_EQ(g_drawn[0].x, 0);  // (0, -7) vertical
    EXPECT_DOUBLE_EQ(g_drawn[0].y, -10.5);
    EXPECT_DOUBLE_EQ(g_drawn[1].y, -3.5);
    EXPECT_DOUBLE_EQ(g_drawn[2].x, -10.5);  // (-7, 0) horizontal
    EXPECT_DOUBLE_EQ(g_drawn[3].x, -3.5);
    EXPECT_DOUBLE_EQ(g_drawn[14].x, 103.5);  // (107, 0) horizontal
    EXPECT_DOUBLE_EQ(g_drawn[15].x, 110.5);
    EXPECT_DOUBLE_EQ(g_drawn[15].y, 0);
}

TEST_F(PlotSeg, TheWeedFrameFollowsTheCopy)
{
    const DRect job{200, 0, 0, 300};
    prepare(&job);
    bind();
    // The frame is drawn here without plot_segment, so the test sets both rectangles itself;
    // covering the whole job, they clip nothing.
    plot_job().output.segment_rect = plot_job().output.clip_rect = job;
    plot_job().hooks.drv_move = rec_move;
    plot_job().hooks.drv_draw = rec_draw;
    plot_job().params.weed_frame_dist = 3;
    plot_job().output.copy_offset_x = 110;
    plot_job().output.copy_offset_y = 10;
    // 100 and 50 are the frame's full size and the distance only shifts its corner: 110 - 3 = 107
    // and 10 - 3 = 7, then 107 + 100 = 207 and 7 + 50 = 57.
    plot_weed_frame(&ctx, 100, 50);
    const Drawn want[5] = {{'m', 107, 7}, {'d', 107, 57}, {'d', 207, 57}, {'d', 207, 7}, {'d', 107, 7}};
    ASSERT_EQ(g_drawn.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(g_drawn[i].what, want[i].what) << i;
        EXPECT_NEAR(g_drawn[i].x, want[i].x, 1e-9) << i;
        EXPECT_NEAR(g_drawn[i].y, want[i].y, 1e-9) << i;
    }
}

// What the job drew, in the job's coordinates (from the left and bottom
// edge of the first copy's margins): the writer's points taken back
// through the segment they were drawn in.
struct JobLine {
    double x0, y0, x1, y1;
};
std::vector<JobLine> g_job_lines;
// The last pen position, in job coordinates: the start of the next line.
DPoint g_job_pen{};
DPoint job_point(const DPoint* p)
{
    const PlotOutputState& o = plot_job().output;
    // The braces take y first. In a segment starting at x = 200 with no output offset, a pen at x
    // = 5 becomes 205, so the pieces of a side drawn in different segments line up.
    return DPoint{p->y + o.segment_rect.bottom - o.output_offset_y, p->x + o.segment_rect.left - o.output_offset_x};
}
void job_move(DocContext*, DPoint* p)
{
    g_job_pen = job_point(p);
}
// Only the lines along an axis are kept: the frames' sides and the marks'
// arms (not the marks' circles).
void job_draw(DocContext*, DPoint* p)
{
    const DPoint q = job_point(p);
    if (std::fabs(q.x - g_job_pen.x) < 1e-6 || std::fabs(q.y - g_job_pen.y) < 1e-6)
        g_job_lines.push_back({g_job_pen.x, g_job_pen.y, q.x, q.y});
    // Advances for lines that are not kept too, or the next kept one would start from a stale
    // point.
    g_job_pen = q;
}

// Whether the point lies on a drawn line (within a hundredth of a mm).
bool on_a_line(double x, double y)
{
    for (const JobLine& l : g_job_lines) {
        const double dx = l.x1 - l.x0, dy = l.y1 - l.y0, len2 = dx * dx + dy * dy;
        // The nearest place on the line, held between its ends: for a line from 0 to 10 and a
        // point at 12, 1.2 becomes 1 and the distance is 2. A line of no length takes 0, which
        // avoids a division by zero.
        const double t = len2 > 0 ? std::clamp(((x - l.x0) * dx + (y - l.y0) * dy) / len2, 0.0, 1.0) : 0.0;
        if (std::hypot(l.x0 + t * dx - x, l.y0 + t * dy - y) <= 0.01) return true;
    }
    return false;
}

// The weeding frame round every copy is a closed rectangle at its distance
// from the copy, whatever else widens the margins (registration or corner
// marks, whose margin is 14 mm), with copies along x and y and a copy
// distance, and when the job is cut into segments: every point of the four
// sides of each copy's frame is drawn, and every long line drawn (the
// marks' arms are 7 mm) lies on one of those sides.
TEST_F(PlotSeg, TheWeedFrameIsClosedAtItsDistanceRoundEveryCopy)
{
    struct Case {
        const char* what;
        // The frame's distance: 5 and 10 lie within the marks' 14 mm margin and 20 beyond it, so
        // either of the two gets to set the margin.
        double d;
        uint32_t marks;
        int copies_x, copies_y;
        double copydist;
        double media_w, media_h;  // the plot area
    };
    const Case cases[] = {
        {"the frame alone", 10, 0, 1, 1, 0, 600, 1000},
        {"registration marks, 2 x 1 copies", 10, PPF_REG_MARKS, 2, 1, 0, 600, 1000},
        {"registration marks, 1 x 2 copies", 10, PPF_REG_MARKS, 1, 2, 0, 600, 1000},
        {"corner marks, 2 x 2 copies 5 mm apart", 10, PPF_CORNER_MARKS, 2, 2, 5, 600, 1000},
        {"both marks, a frame beyond their margin", 20, PPF_REG_MARKS | PPF_CORNER_MARKS, 2, 1, 0, 600, 1000},
        {"registration marks round a frame at 5 mm", 5, PPF_REG_MARKS, 2, 1, 0, 600, 1000},
        {"registration marks, 3 x 2 copies in 2 x 2 segments", 10, PPF_REG_MARKS, 3, 2, 0, 200, 100},
    };
    const double W = 100, H = 50;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        describe("CMDLANGUAGE=1\nRESOLUTION=40\nSTRPENUP=\"PU;\"\nSTRPENDOWN=\"PD;\"\nXOFFSET=0\nYOFFSET=0", c.media_w,
                 c.media_h);
        plot_job().output.weed_frame_on = 1;
        plot_job().window.weed_type = WEED_TYPE_BORDER;
        plot_job().params.weed_frame_dist = c.d;
        weed_block_set({WEED_TYPE_BORDER, WEED_FLAG_BETWEEN_LINES, 50, 2});
        // Both mark bits are cleared first, since the parameters outlive a case and the marks of
        // the one before would stay on.
        plot_job().params.flags = (plot_job().params.flags & ~uint32_t(PPF_REG_MARKS | PPF_CORNER_MARKS)) | c.marks;
        plot_job().output.copies_x = c.copies_x;
        plot_job().output.copies_y = c.copies_y;
        plot_job().copydist_x = plot_job().copydist_y = c.copydist;
        const DRect job{H, 0, 0, W};
        prepare(&job);
        // The margins must be known before calc_segments divides the job. In the last case a copy
        // takes 128 x 78 with them, so 3 x 2 copies need 384 x 156, and a 200 x 100 area gives 2 x
        // 2 segments.
        plotwin_job_margins(&doc);
        const DRect m = plot_job().params.margin_box;
        ASSERT_EQ(calc_segments(&ctx, 1), 1);
        bind();
        plot_job().hooks.drv_move = job_move;
        plot_job().hooks.drv_draw = job_draw;
        g_job_lines.clear();
        // All segments feed one list, so a side cut at a segment border is judged by its pieces
        // together.
        for (int col = 0; col < plot_job().params.seg_columns; ++col)
            for (int row = 0; row < plot_job().params.seg_rows; ++row) plot_segment(&ctx, col, row);
        // With corner marks and copies 5 mm apart this is 100 + 14 + 14 + 5 = 133 along x and 50 +
        // 14 + 14 + 5 = 83 along y.
        const double pitch_x = W + m.left + m.right + c.copydist, pitch_y = H + m.bottom + m.top + c.copydist;
        std::vector<DRect> frames;
        for (int i = 0; i < c.copies_x; ++i)
            for (int j = 0; j < c.copies_y; ++j) {
                const double x = m.left + i * pitch_x, y = m.bottom + j * pitch_y;
                // Measured from the copy and not from the margin: with a margin of 14 and a
                // distance of 10, the first copy spans 14 to 114 and its frame 4 to 124.
                frames.push_back(DRect{y + H + c.d, x - c.d, y - c.d, x + W + c.d});
            }
        for (size_t k = 0; k < frames.size(); ++k) {
            const DRect& f = frames[k];
            int open = 0;
            // 1 / 256 is exact in binary, so t reaches 1.0 and both corners are tested: 257 points
            // a side, less than half a millimetre apart on 120 mm.
            for (double t = 0; t <= 1.0; t += 1.0 / 256) {
                const double x = f.left + t * (f.right - f.left), y = f.bottom + t * (f.top - f.bottom);
                open += !on_a_line(x, f.bottom) + !on_a_line(x, f.top) + !on_a_line(f.left, y) + !on_a_line(f.right, y);
            }
            EXPECT_EQ(open, 0) << "copy " << k << ": points of its frame " << f.left << ".." << f.right << " x "
                               << f.bottom << ".." << f.top << " not drawn";
        }
        for (const JobLine& l : g_job_lines) {
            // The opposite check: no long line may lie elsewhere. The extra 0.01 keeps a 7 mm arm
            // from counting as long through rounding.
            if (std::hypot(l.x1 - l.x0, l.y1 - l.y0) <= 7.01) continue;  // a mark
            const bool on_frame = std::any_of(frames.begin(), frames.end(), [&](const DRect& f) {
                const bool vertical = std::fabs(l.x0 - l.x1) < 1e-6, horizontal = std::fabs(l.y0 - l.y1) < 1e-6;
                // A segment border may cut a side into pieces, so a line's ends need only lie
                // between the corners, not on them.
                return (vertical && (std::fabs(l.x0 - f.left) < 1e-6 || std::fabs(l.x0 - f.right) < 1e-6) &&
                        std::min(l.y0, l.y1) >= f.bottom - 1e-6 && std::max(l.y0, l.y1) <= f.top + 1e-6) ||
                       (horizontal && (std::fabs(l.y0 - f.bottom) < 1e-6 || std::fabs(l.y0 - f.top) < 1e-6) &&
                        std::min(l.x0, l.x1) >= f.left - 1e-6 && std::max(l.x0, l.x1) <= f.right + 1e-6);
            });
            EXPECT_TRUE(on_frame) << "a line from " << l.x0 << "," << l.y0 << " to " << l.x1 << "," << l.y1
                                  << " beside every frame";
        }
    }
    // PlotSeg::TearDown does not reset these itself, so the test puts them back.
    plot_job().output.weed_frame_on = 0;
    plot_job().params.weed_frame_dist = 0;
    plot_job().params.flags &= ~uint32_t(PPF_REG_MARKS | PPF_CORNER_MARKS);
    plot_job().output.copies_x = plot_job().output.copies_y = 1;
    weed_block_set({});
}

TEST_F(PlotSeg, CutLinesRunAlongTheBordersFacingOtherSegments)
{
    // 3 x 3 segments of a 1500 x 2500 job; the middle one has four
    // neighbours, a corner one two.
    const DRect job{2500, 0, 0, 1500};
    prepare(&job);
    // 1500 / 600 and 2500 / 1000 are both 2.5, rounded up to 3.
    ASSERT_EQ(plot_job().params.seg_columns, 3);
    ASSERT_EQ(plot_job().params.seg_rows, 3);
    bind();
    plot_job().hooks.drv_move = rec_move;
    plot_job().hooks.drv_draw = rec_draw;
    plot_job().segcut_x = plot_job().segcut_y = 1;
    // No objects were added, so the pen draws nothing but cut lines: left, top, right and bottom,
    // each as a move and a draw.
    plot_segment(&ctx, 1, 1);
    // The segment is 600 x 1000 from the media's corner.
    const Drawn want[8] = {{'m', 0, 0},      {'d', 0, 1000}, {'m', 600, 1000}, {'d', 0, 1000},
                           {'m', 600, 1000}, {'d', 600, 0},  {'m', 0, 0},      {'d', 600, 0}};
    ASSERT_EQ(g_drawn.size(), 8u);
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(g_drawn[i].what, want[i].what) << i;
        EXPECT_NEAR(g_drawn[i].x, want[i].x, 1e-9) << i;
        EXPECT_NEAR(g_drawn[i].y, want[i].y, 1e-9) << i;
    }
    g_drawn.clear();
    plot_segment(&ctx, 0, 0);
    // Left and bottom are the job's own edges with no segment beyond them, so two lines of two
    // entries remain.
    EXPECT_EQ(g_drawn.size(), 4u) << "a corner segment: above and right";
}

TEST_F(PlotSeg, APlacedDocumentIsDrawnByItsPainterUnderItsPlacement)
{
    // The placed document's own object lies elsewhere than the placement:
    // plotted directly it would land at its own coordinates.
    DocRecord placed{};
    // Zeroed memory, so each field not set below is 0 or null; the test owns it and frees it at
    // the end.
    auto* inner = static_cast<DocObject*>(std::calloc(1, sizeof(DocObject)));
    inner->type = OBJ_VECTOR;
    inner->doc = &placed;
    inner->bbox = DRect{5, 0, 0, 5};
    placed.first_object = placed.last_object = inner;
    placed.object_count = 1;
    DocObject* ref = add(outline({rect(0, 0, 10, 10)}));
    ref->type = OBJ_DOCREF;
    // The object was built as an outline, so its docref tail starts from zero before the placed
    // document is entered.
    ref->tail.docref = ObjDocrefTail{};
    ref->tail.docref.placed = &placed;
    prepare();
    bind();
    plot_segment(&ctx, 0, 0);
    ASSERT_EQ(painted().size(), 1u);
    EXPECT_EQ(painted()[0].obj, ref) << "the placed document goes to the painters as one object";
    std::free(inner);
}

TEST_F(PlotSeg, AContextWithoutAWindowLeavesThePlotWindowAlone)
{
    add(outline({rect(0, 0, 10, 10)}));
    prepare();
    bind();
    // The plot window's preview: the segment being plotted is shown
    // inverted while it runs, and back to normal after it.
    xvt_headless_open(800, 600);
    RCT r{0, 0, 200, 200};
    WINDOW win = xvt_win_create(W_DOC, &r, "plot", 0, NULL_WIN, WSF_NONE, EM_ALL, nullptr, 0);
    plotwin_state().win = win;
    plotwin_state().preview_area = RCT{0, 0, 200, 200};
    plotwin_state().preview_scale = 1;
    plot_job().window_open = 1;
    RCT seg{};
    plotwin_segment_rect(&seg, 0, 0);
    // Wide enough that the middle pixel read below is clear of the segment's edges.
    ASSERT_GT(seg.right - seg.left, 4);
    struct Probe {
        // user carries the address of the seen array: slot 0 takes the colour, slots 1 and 2 hold
        // h and v. It reads at the end event because the inversion is still on the screen then.
        static int at_end(uint32_t code, void*, intptr_t user)
        {
            if (code != EV_PLOT_SEGMENT_END) return 0;
            auto* seen = reinterpret_cast<COLOR*>(user);
            *seen = xvt_headless_pixel(plotwin_state().win, seen[1], seen[2]) & 0xFFFFFF;
            return 0;
        }
    };
    struct {
        // With WINKIND_NO_WINDOW the pixel stays white during the segment; without it the
        // inversion turns it black.
        uint32_t kind;
        COLOR during;
    } cases[] = {{WINKIND_PLOT | WINKIND_NO_WINDOW, 0xFFFFFF}, {WINKIND_PLOT, 0}};
    for (const auto& c : cases) {
        // 0x123456 is neither of the expected colours, so a probe that is not called fails the
        // check.
        COLOR seen[3] = {0x123456, COLOR((seg.left + seg.right) / 2), COLOR((seg.top + seg.bottom) / 2)};
        BusSubscriber* probe = bus_subscribe(Probe::at_end, MSG_CLASS_PLOT, 10, reinterpret_cast<intptr_t>(seen));
        ctx.kind = c.kind;
        plot_segment(&ctx, 0, 0);
        // Done before seen goes out of scope, since the probe writes through its address.
        bus_unsubscribe(probe);
        EXPECT_EQ(seen[0], c.during) << c.kind;
        EXPECT_EQ(xvt_headless_pixel(win, int(seen[1]), int(seen[2])) & 0xFFFFFF, 0xFFFFFFu) << c.kind;
    }
    plotwin_state().win = NULL_WIN;
    plot_job().window_open = 0;
    xvt_vobj_destroy(win);
    xvt_headless_close();
}

}  // namespace
