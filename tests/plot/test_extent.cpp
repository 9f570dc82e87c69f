// The plotted-extent table: copies longer than the media plotted in
// strips. Objects that fit are plotted, the others wait and the media is
// fed to the leftmost waiting one; an object longer than the strip is
// plotted piecewise, each pass clipped to the next part; a text is decided
// character by character; objects are told apart by (id, embedding id).
#include "core/bus.h"
#include "document/object.h"
#include "plot/driver.h"
#include "plot/extent.h"
#include "ui/doccontext.h"
#include "plotout_fixture.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Takes the extent table through its life in a job: plot_extent_begin, plot_extent_add for the
// boxes, then rounds of pass_begin, check and feed until feed returns nonzero. plot_extent_check
// answers 0 for plot now, 1 for wait and -1 for already plotted, and the answers build on the
// passes before. The fixture sets a strip of 100 mm against a copy of 250 mm, and a hook in place
// of the driver's feed collects the distances. Table, job and hooks are shared state, so TearDown
// ends the table after each test.
const char* const HPGL = "CMDLANGUAGE=1\nRESOLUTION=40\nSTRPENUP=\"PU;\"\nSTRPENDOWN=\"PD;\"\n";

// The hook is a plain function pointer with no room for a test's own data, so the distances go
// into one static list, which SetUp clears before each test.
std::vector<double>& feeds()
{
    static std::vector<double> f;
    return f;
}

int32_t record_feed(DocContext*, int32_t, int32_t, double feed)
{
    feeds().push_back(feed);
    return 1;
}

class Extent : public PlotOutTest {
  protected:
    void SetUp() override
    {
        PlotOutTest::SetUp();
        ASSERT_EQ(message_initModule(), 0);
        plotter(HPGL, 100, 1000);
        plot_job().hooks.drv_segment_end = record_feed;
        feeds().clear();
        PlotParams& p = plot_job().params;
        p.no_segmentation = 1;
        p.flags |= PPF_NO_SEGMENTATION;
        p.copy_width = p.job_width = 250;
        p.seg_columns = p.seg_rows = 1;
        plot_job().output.copies_x = plot_job().output.copies_y = 1;
        plot_job().output.output_offset_x = 0;
        plot_job().settings.x_offset = 0;
        plot_job().output.job_rect = plot_job().output.segment_rect = DRect{1000, 0, 0, 250};
        ctx.first_object = nullptr;
    }
    // The table goes first, while the objects it was built from still exist. A text's string came
    // from strdup and needs free, the object itself came from new and needs delete.
    void TearDown() override
    {
        plot_extent_end();
        for (DocObject* o : objects_) {
            if (o->type == OBJ_TEXT) std::free(o->tail.text.text);
            delete o;
        }
        message_cleanupModule();
        PlotOutTest::TearDown();
    }
    DocObject* object(int32_t id, DocContext* in = nullptr)
    {
        auto* o = new DocObject{};
        o->id = id;
        o->type = OBJ_VECTOR;
        o->doc = in;
        objects_.push_back(o);
        return o;
    }
    // A box from left to right, 10 mm high.
    static void add(DocObject* o, double left, double right, int part = 0, int part2 = 0)
    {
        // The order is top, left, bottom, right, so left and right land in the second and fourth
        // places; strips are decided along this axis.
        const float box[4] = {20.0f, float(left), 10.0f, float(right)};
        plot_extent_add(nullptr, o, box, part, part2);
    }
    // Runs the passes of copy column 0: each pass's decisions.
    std::vector<std::vector<int>> passes(const std::vector<DocObject*>& objs)
    {
        std::vector<std::vector<int>> out;
        plot_job().output.last_copy_y = 1;
        bool done = false;
        // Twenty passes are the limit, so a table that does not finish gives a failed comparison
        // instead of an endless loop.
        for (bool first = true; !done && out.size() < 20; first = false) {
            plot_extent_pass_begin(&ctx, 0, 0, first ? 1 : 0);
            std::vector<int> d;
            for (DocObject* o : objs) d.push_back(plot_extent_check(&ctx, o, 0));
            out.push_back(d);
            done = plot_extent_feed(&ctx, 0, 0) != 0;
        }
        return out;
    }
    std::vector<DocObject*> objects_;
};

TEST_F(Extent, NoTableWhenTheCopiesFitOrTilingIsOn)
{
    plot_job().params.copy_width = 90;
    ASSERT_EQ(plot_extent_begin(&ctx), 0);
    EXPECT_EQ(plot_job().params.extent_table, nullptr) << "the copy fits the strip";
    plot_job().params.copy_width = 250;
    // Clearing the field is enough to prevent a table although SetUp also set the flag: the copy
    // is again 250 mm on a 100 mm strip, yet begin leaves the pointer null.
    plot_job().params.no_segmentation = 0;
    ASSERT_EQ(plot_extent_begin(&ctx), 0);
    EXPECT_EQ(plot_job().params.extent_table, nullptr) << "tiled at fixed borders";
    // Without a table everything is plotted, unclipped by strips.
    DocObject* o = object(1);
    EXPECT_EQ(plot_extent_check(&ctx, o, 0), 0);
    DRect r{};
    // A negative result means no clipping by strips: -10 without a table, -20 for a text asked for
    // as a whole, -30 for an object the table does not know. With 0 the rectangle has been filled.
    EXPECT_EQ(plot_extent_clip(&r, &ctx, o, 0), -10);
    EXPECT_EQ(plot_extent_feed(&ctx, 0, 0), 1);
}

TEST_F(Extent, ObjectsWaitForTheStripThatHoldsThem)
{
    ASSERT_EQ(plot_extent_begin(&ctx), 0);
    ASSERT_NE(plot_job().params.extent_table, nullptr);
    DocObject* a = object(1);
    DocObject* b = object(2);
    DocObject* c = object(3);
    DocObject* d = object(4);
    DocObject* e = object(5);
    add(a, 10, 40);
    add(b, 60, 90);
    add(c, 80, 150);
    add(d, 120, 170);
    add(e, 0, 230);  // longer than the strip
    const std::vector<std::vector<int>> want = {
        {0, 0, 1, 1, 0},     // strip 0..100: c and d wait, e's first part
        {-1, -1, 0, 0, 0},   // fed to c's left end (80): strip 80..180
        {-1, -1, -1, -1, 0}  // fed to the end of e's part (180): its last part
    };
    EXPECT_EQ(passes({a, b, c, d, e}), want);
    // Feeds are distances from the last position: 80 brings the strip to 80..180, another 100 to
    // 180..280, which covers e's end at 230. Three passes need two feeds, since the last call
    // finds nothing left and moves nothing.
    EXPECT_EQ(feeds(), (std::vector<double>{80, 100}));
}

TEST_F(Extent, ALongObjectIsClippedToTheNextPartInEachPass)
{
    ASSERT_EQ(plot_extent_begin(&ctx), 0);
    DocObject* e = object(5);
    add(e, 0, 230);
    plot_job().output.last_copy_y = 1;
    std::vector<std::pair<double, double>> clips;
    bool done = false;
    for (bool first = true; !done && clips.size() < 10; first = false) {
        plot_extent_pass_begin(&ctx, 0, 0, first ? 1 : 0);
        if (plot_extent_check(&ctx, e, 0) == 0) {
            DRect r{};
            EXPECT_EQ(plot_extent_clip(&r, &ctx, e, 0), 0);
            clips.push_back({r.left, r.right});
        }
        done = plot_extent_feed(&ctx, 0, 0) != 0;
    }
    // No other object waits here, so each feed is a full strip. The parts meet without gap or
    // overlap at 100 and 200, and the third runs on to 300 though the object ends at 230.
    ASSERT_EQ(clips.size(), 3u);
    EXPECT_LT(clips[0].first, -1e6) << "the first part from the start";
    EXPECT_DOUBLE_EQ(clips[0].second, 100);
    EXPECT_DOUBLE_EQ(clips[1].first, 100);
    EXPECT_DOUBLE_EQ(clips[1].second, 200);
    EXPECT_DOUBLE_EQ(clips[2].first, 200);
    EXPECT_DOUBLE_EQ(clips[2].second, 300);
}

TEST_F(Extent, ATextIsDecidedCharacterByCharacter)
{
    ASSERT_EQ(plot_extent_begin(&ctx), 0);
    DocObject* t = object(7);
    t->type = OBJ_TEXT;
    t->tail.text.text = strdup("AB");
    add(t, 10, 120, 0, 0);  // the first character creates the entry
    add(t, 10, 20, 0, 0);
    add(t, 95, 110, 1, 0);
    plot_extent_add(nullptr, t, nullptr, -1, 0);  // changes nothing
    plot_job().output.last_copy_y = 1;
    plot_extent_pass_begin(&ctx, 0, 0, 1);
    EXPECT_EQ(plot_extent_check(&ctx, t, 0), 0);
    // Character 1 ends at 110, past the strip's 100, and waits though it begins inside at 95.
    // Character 0 ends at 20 and is plotted, so one text can be spread over two passes.
    EXPECT_EQ(plot_extent_check(&ctx, t, 1), 1);
    EXPECT_EQ(plot_extent_check(&ctx, t, 2), 0) << "beyond the text: unknown";
    EXPECT_EQ(plot_extent_check(&ctx, t, -1), 0);
    DRect r{};
    EXPECT_EQ(plot_extent_clip(&r, &ctx, t, -1), -20);
    EXPECT_EQ(plot_extent_feed(&ctx, 0, 0), 0);
    EXPECT_EQ(feeds(), std::vector<double>{95});
    plot_extent_pass_begin(&ctx, 0, 0, 0);
    EXPECT_EQ(plot_extent_check(&ctx, t, 0), -1);
    EXPECT_EQ(plot_extent_check(&ctx, t, 1), 0);
}

// Keys of an object inside a placed document: (2, placed by 3) and the
// top-level object 6 are different objects, though 2 x 3 = 6.
TEST_F(Extent, ObjectsOfPlacedDocumentsHaveTheirOwnEntries)
{
    DocRecord placed{};
    DocObject* ref = object(3);
    ref->type = OBJ_DOCREF;
    ref->tail.docref.placed = &placed;
    ctx.first_object = ref;
    ASSERT_EQ(plot_extent_begin(&ctx), 0);
    DocObject* inner = object(2, &placed);
    DocObject* outer = object(6);
    add(inner, 150, 160);
    add(outer, 10, 20);
    ASSERT_EQ(plot_job().params.extent_table->entries.size(), 2u);
    const int i = plot_extent_find(ExtentKey{2, 3});
    const int j = plot_extent_find(ExtentKey{6, 0});
    EXPECT_GE(i, 0);
    EXPECT_GE(j, 0);
    EXPECT_NE(i, j);
    EXPECT_EQ(plot_extent_find(ExtentKey{2, 3}), i) << "a lookup changes nothing";
    EXPECT_EQ(plot_extent_find(ExtentKey{6, 1}), -1);
    plot_job().output.last_copy_y = 1;
    plot_extent_pass_begin(&ctx, 0, 0, 1);
    EXPECT_EQ(plot_extent_check(&ctx, outer, 0), 0);
    EXPECT_EQ(plot_extent_check(&ctx, inner, 0), 1);
    DocObject* unknown = object(9);
    EXPECT_EQ(plot_extent_check(&ctx, unknown, 0), 0);
    DRect r{};
    EXPECT_EQ(plot_extent_clip(&r, &ctx, unknown, 0), -30);
    ctx.first_object = nullptr;
}

TEST_F(Extent, AnAbortingFeedStopsTheJob)
{
    plot_job().hooks.drv_segment_end = [](DocContext*, int32_t, int32_t, double) -> int32_t { return 3; };
    ASSERT_EQ(plot_extent_begin(&ctx), 0);
    DocObject* c = object(3);
    add(c, 80, 150);
    plot_job().output.last_copy_y = 1;
    plot_extent_pass_begin(&ctx, 0, 0, 1);
    EXPECT_EQ(plot_extent_check(&ctx, c, 0), 1);
    // An abort also returns 0, the same as a request for another pass, so a loop on this result
    // has to look at plot_abort too.
    EXPECT_EQ(plot_extent_feed(&ctx, 0, 0), 0);
    EXPECT_EQ(plot_job().output.plot_abort, 1);
    plot_job().output.plot_abort = 0;
}

}  // namespace
