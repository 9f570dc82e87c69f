// The path recorder: counts, path boxes, stored points and the closure
// check that printing reads after each object.
#include <gtest/gtest.h>

#include "core/arry.h"
#include "geometry/container.h"
#include "geometry/layer.h"
#include "geometry/pool.h"
#include "plot/pathrec.h"
#include "plot/plot.h"
#include "plot/plotdef.h"

#include <vector>

namespace {

// One call to the recorder. The coordinates are written x first, and a step with code 0 has its x
// and y ignored.
struct Step {
    int32_t code;  // 0: end of path (null point)
    double x, y;
};

// The recorder hangs off the global plot job, so the fixture saves the job's description, gives
// every test a known resolution and puts the old one back afterwards.
class PathRecorderTest : public ::testing::Test {
  protected:
    PlotterDesc saved{};
    void SetUp() override
    {
        ASSERT_EQ(layr_init(), 0);
        saved = plot_job().desc;
        plot_job().desc.resolution = 1.0;
    }
    void TearDown() override
    {
        // A test may leave its recorder running, so it is ended here before the layer module shuts
        // down. With no recorder the call only returns -1, which is why the result is not checked.
        plot_pathrec_end(nullptr);
        plot_job().desc = saved;
        EXPECT_EQ(layr_exit(), 0);
    }
    static void feed(const std::vector<Step>& steps, int store)
    {
        for (const Step& s : steps) {
            // DPoint takes y first, hence the swap.
            const DPoint p{s.y, s.x};
            plot_pathrec_add(nullptr, s.code, s.code ? &p : nullptr, store);
        }
    }
    static std::vector<PathRecBox> boxes()
    {
        // Needs a recorder begun with PATHREC_BOXES, since without that flag the array pointer is
        // null.
        std::vector<PathRecBox> v(size_t(arry_count(plot_job().pathrec->boxes)));
        for (size_t i = 0; i < v.size(); ++i) arry_get(plot_job().pathrec->boxes, int32_t(i), &v[i]);
        return v;
    }
};

TEST_F(PathRecorderTest, TwoPathsGiveTwoBoxEntriesAndAnOverallBoxCoveringBoth)
{
    ASSERT_EQ(plot_pathrec_begin(nullptr, 0, PATHREC_BOXES), 0);
    // Set after the recorder has begun, yet the boxes below are scaled by it: the resolution
    // counts when a point is added.
    plot_job().desc.resolution = 40;  // plotter units per millimetre
    // The second PT_MOVE ends the first path and the code 0 step ends the second, giving 3 and 2
    // points.
    feed({{PT_MOVE, 0, 0}, {PT_LINE, 10, 0}, {PT_LINE, 10, 5}, {PT_MOVE, -2, 20}, {PT_LINE, 3, 30}, {0, 0, 0}}, 0);
    const std::vector<PathRecBox> b = boxes();
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[0].points, 3);
    EXPECT_EQ(b[1].points, 2);
    EXPECT_DOUBLE_EQ(b[0].box.right, 400);
    EXPECT_DOUBLE_EQ(b[0].box.top, 200);
    EXPECT_DOUBLE_EQ(b[1].box.left, -80);
    EXPECT_EQ(plot_job().pathrec->path_count, 2);
    EXPECT_EQ(plot_job().pathrec->point_count, 5);
    // In plotter units: left is -2 * 40 and top 30 * 40, both from the second path, while right
    // and bottom come from the first.
    const DRect& all = plot_job().pathrec->box;
    EXPECT_DOUBLE_EQ(all.left, -80);
    EXPECT_DOUBLE_EQ(all.right, 400);
    EXPECT_DOUBLE_EQ(all.bottom, 0);
    EXPECT_DOUBLE_EQ(all.top, 1200);
    // A second end of path adds nothing.
    plot_pathrec_add(nullptr, 0, nullptr, 0);
    EXPECT_EQ(boxes().size(), 2u);
}

TEST_F(PathRecorderTest, WithoutBoxesOnlyPointsAreCountedAndUnstoredPointsLeaveTheContainerEmpty)
{
    ASSERT_EQ(plot_pathrec_begin(nullptr, 0, 0), 0);
    feed({{PT_MOVE, 0, 0}, {PT_LINE, 1, 0}, {PT_MOVE, 5, 5}, {PT_LINE, 6, 6}, {0, 0, 0}}, 0);
    EXPECT_EQ(plot_job().pathrec->path_count, 0);
    EXPECT_EQ(plot_job().pathrec->point_count, 4);
    EXPECT_EQ(plot_job().pathrec->boxes, nullptr);
    EXPECT_EQ(layr_pool_count(plot_job().pathrec->layer), 0);
}

TEST_F(PathRecorderTest, StoredPointsFormOnePoolPerPathAndAFirstDrawStartsOne)
{
    ASSERT_EQ(plot_pathrec_begin(nullptr, 0, PATHREC_BOXES), 0);
    // No end step follows, so the second pool is read while its path is still being recorded.
    feed({{PT_LINE, 1, 1}, {PT_LINE, 2, 1}, {PT_MOVE, 5, 5}, {PT_LINE, 6, 6}, {PT_LINE, 7, 6}}, 1);
    PathLayer* layer = plot_job().pathrec->layer;
    ASSERT_EQ(layr_pool_count(layer), 2);
    EXPECT_EQ(pool_point_count(layr_pool(layer, 0)), 2);
    EXPECT_EQ(pool_point_count(layr_pool(layer, 1)), 3);
    EXPECT_EQ(pool_points(layr_pool(layer, 1))[0].code, PT_MOVE);
    // A reset forgets everything, the container included.
    ASSERT_EQ(plot_pathrec_reset(), 0);
    EXPECT_EQ(plot_job().pathrec->point_count, 0);
    EXPECT_EQ(arry_count(plot_job().pathrec->boxes), 0);
    EXPECT_EQ(layr_pool_count(plot_job().pathrec->layer), 0);
    // An empty box is inverted, left greater than right; all zeros would pass for a point at the
    // origin.
    EXPECT_GT(plot_job().pathrec->box.left, plot_job().pathrec->box.right) << "the overall box is empty";
}

TEST_F(PathRecorderTest, TheClosureCheckComparesEachPathsFirstAndLastPoint)
{
    // With the limit of 1.0 set below, ends need not meet exactly: the square stops about 0.71
    // from its start and the last case's second path 0.9, and both count as closed. A gap of 10 is
    // open.
    const struct {
        const char* name;
        std::vector<Step> steps;
        bool open;
    } cases[] = {
        {"closed square",
         {{PT_MOVE, 0, 0}, {PT_LINE, 10, 0}, {PT_LINE, 10, 10}, {PT_LINE, 0.5, 0.5}, {0, 0, 0}},
         false},
        {"open polyline", {{PT_MOVE, 0, 0}, {PT_LINE, 10, 0}, {PT_LINE, 10, 10}, {0, 0, 0}}, true},
        {"closed then open, ended by the next move",
         {{PT_MOVE, 0, 0}, {PT_LINE, 5, 0}, {PT_LINE, 0, 0}, {PT_MOVE, 20, 0}, {PT_LINE, 30, 0}, {PT_MOVE, 0, 0}},
         true},
        {"open first, a closed second path does not clear the mark",
         {{PT_MOVE, 0, 0}, {PT_LINE, 9, 0}, {PT_MOVE, 20, 0}, {PT_LINE, 25, 5}, {PT_LINE, 20, 0}, {0, 0, 0}},
         true},
        {"two closed paths",
         {{PT_MOVE, 0, 0}, {PT_LINE, 5, 5}, {PT_LINE, 0, 0}, {PT_MOVE, 9, 9}, {PT_LINE, 9, 9.9}, {0, 0, 0}},
         false},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(plot_pathrec_begin(nullptr, 0, PATHREC_BOXES | PATHREC_CHECK_CLOSED), 0);
        // The limit is a field of the recorder, so it can only be set once begin has created one,
        // and before the first point is fed.
        plot_job().pathrec->closure_limit = 1.0;
        feed(c.steps, 0);
        EXPECT_EQ((plot_job().pathrec->flags & PATHREC_OPEN_FOUND) != 0, c.open) << c.name;
        plot_pathrec_reset();
        EXPECT_EQ(plot_job().pathrec->flags & PATHREC_OPEN_FOUND, 0) << c.name;
        plot_pathrec_end(nullptr);
    }
    // The loop ended its last recorder, so both calls find none and report -1.
    EXPECT_EQ(plot_pathrec_end(nullptr), -1) << "no recorder";
    EXPECT_EQ(plot_pathrec_reset(), -1);
}

}  // namespace
