// Segmenting: how many columns and rows a job needs on the media, the
// rectangle of every segment, and the selection kept across a new tiling.
#include "plotjob_fixture.h"

namespace {

// Checks how a job is cut into segments on a media of 600 x 1000 mm. job() sets size and position,
// and calc_segments derives columns and rows from them; with a second argument of 1 it also builds
// the table and fits the selection to it. The order is therefore job(), calc_segments, then the
// rectangles or the selection. The job data are global, so SetUp and TearDown clear the copy
// distances and overlaps that tests change.
class Segments : public PlotJobTest {
  protected:
    void SetUp() override
    {
        PlotJobTest::SetUp();
        describe("CMDLANGUAGE=1\nRESOLUTION=40");
        plot_job().settings.x_offset = plot_job().settings.y_offset = 0;
        plot_job().copydist_x = plot_job().copydist_y = 0;
        plot_job().segoverlap_x = plot_job().segoverlap_y = 0;
    }
    void TearDown() override
    {
        plot_job().copydist_x = plot_job().copydist_y = 0;
        plot_job().segoverlap_x = plot_job().segoverlap_y = 0;
        PlotJobTest::TearDown();
    }
    // A job of w x h mm at the position.
    static void job(double w, double h, double x = 0, double y = 0)
    {
        plot_job().params.job_width = w;
        plot_job().params.job_height = h;
        plot_job().output.job_pos_x = x;
        plot_job().output.job_pos_y = y;
    }
    // Lists the segments row by row with the columns running fastest, the same order as the
    // selection array.
    static std::vector<DRect> table()
    {
        std::vector<DRect> out;
        for (int r = 0; r < plot_job().params.seg_rows; ++r)
            for (int c = 0; c < plot_job().params.seg_columns; ++c) {
                DRect s{};
                out.push_back(*plot_seg_rect(&s, c, r));
            }
        return out;
    }
};

// The width needed is the position plus the copies and the gaps between them: 10 + 3 x 190 + 2 x
// 10 = 600 fits one column, 601 needs two. With an overlap of 50 each column after the first adds
// 550 mm, so two cover 1150: enough for 1000, too short for 1160.
TEST_F(Segments, ColumnsAndRowsOfTheJob)
{
    struct Case {
        const char* name;
        double w, h, x, y;
        int32_t flags;
        int16_t no_segmentation;
        int32_t copies_x;
        double copy_dist, overlap;
        int columns, rows;
    } cases[] = {
        {"fits the width with its position", 500, 100, 100, 0, 0, 0, 1, 0, 0, 1, 1},
        {"one millimetre more", 501, 100, 100, 0, 0, 0, 1, 0, 0, 2, 1},
        {"two media widths", 1200, 100, 0, 0, 0, 0, 1, 0, 0, 2, 1},
        {"one more millimetre than two", 1201, 100, 0, 0, 0, 0, 1, 0, 0, 3, 1},
        {"rows: one millimetre over the height", 100, 1001, 0, 0, 0, 0, 1, 0, 0, 1, 2},
        {"no tiling in X: one column however long", 5000, 1500, 0, 0, PDF_NO_TILING_X, 0, 1, 0, 0, 1, 2},
        {"no tiling in Y: one row however high", 5000, 1500, 0, 0, PDF_NO_TILING_Y, 0, 1, 0, 0, 9, 1},
        {"no segmentation: one column, the rows as always", 5000, 1500, 0, 0, 0, 1, 1, 0, 0, 1, 2},
        {"three copies 10 mm apart fit with their position", 190, 100, 10, 0, 0, 0, 3, 10, 0, 1, 1},
        {"three copies, 1 mm further", 190, 100, 11, 0, 0, 0, 3, 10, 0, 2, 1},
        {"an overlap that leaves the end uncovered adds a column", 1160, 100, 0, 0, 0, 0, 1, 0, 50, 3, 1},
        {"an overlap that covers the end adds none", 1000, 100, 0, 0, 0, 0, 1, 0, 50, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plot_job().desc.flags = c.flags;
        plot_job().params.no_segmentation = c.no_segmentation;
        plot_job().output.copies_x = c.copies_x;
        plot_job().copydist_x = c.copy_dist;
        plot_job().segoverlap_x = c.overlap;
        job(c.w, c.h, c.x, c.y);
        EXPECT_EQ(calc_segments(&ctx, 1), 1);
        EXPECT_EQ(plot_job().params.seg_columns, c.columns);
        EXPECT_EQ(plot_job().params.seg_rows, c.rows);
        EXPECT_EQ(plot_job().params.seg_count, c.columns * c.rows);
        // This stays the width of a single copy, and usable_width that of the media, whatever the
        // copies and the position.
        EXPECT_EQ(plot_job().params.copy_width, c.w);
        EXPECT_EQ(plot_job().params.usable_width, 600);
    }
}

TEST_F(Segments, RectanglesStartAtThePositionAndEndAtTheJob)
{
    // Media 600 x 1000 with an offset of 10 x 5, the job 1500 x 800 at
    // (20, 30): the pitch is 600, the first column loses position and
    // offset.
    plot_job().settings.x_offset = 10;
    plot_job().settings.y_offset = 5;
    job(1500, 800, 20, 30);
    ASSERT_EQ(calc_segments(&ctx, 1), 1);
    ASSERT_EQ(plot_job().params.seg_columns, 3);
    ASSERT_EQ(plot_job().params.seg_rows, 1);
    // A DRect lists top, left, bottom and right, with top the larger value. The first column ends
    // at 600 - 20 - 10 = 570, the second 600 further at 1170, and the third is cut at the job's
    // end, 1500.
    std::vector<DRect> want = {{800, 0, 0, 570}, {800, 570, 0, 1170}, {800, 1170, 0, 1500}};
    std::vector<DRect> got = table();
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].top, want[i].top) << i;
        EXPECT_EQ(got[i].left, want[i].left) << i;
        EXPECT_EQ(got[i].bottom, want[i].bottom) << i;
        EXPECT_EQ(got[i].right, want[i].right) << i;
    }
    // An overlap moves every later column back by it per column.
    plot_job().segoverlap_x = 15;
    ASSERT_EQ(calc_segments(&ctx, 1), 1);
    got = table();
    // 555 is 570 - 15 and 1140 is 1170 - 2 x 15. A full third column would reach 1740, so it is
    // still cut at 1500.
    EXPECT_EQ(got[1].left, 555);
    EXPECT_EQ(got[1].right, 1155);
    EXPECT_EQ(got[2].left, 1140);
    EXPECT_EQ(got[2].right, 1500);
    // The swap tiles the job's height along the media.
    plot_job().segoverlap_x = 0;
    plot_job().output.axis_swap = 1;
    job(800, 1500, 20, 30);
    ASSERT_EQ(calc_segments(&ctx, 1), 1);
    EXPECT_EQ(plot_job().params.copy_width, 1500);
    EXPECT_EQ(plot_job().params.seg_columns, 3);
    // Put back here because the TearDown of this class does not clear it.
    plot_job().output.axis_swap = 0;
}

TEST_F(Segments, A51stColumnRemovesTheTableAndTheSelection)
{
    job(1000, 100);
    ASSERT_EQ(calc_segments(&ctx, 1), 1);
    ASSERT_NE(plot_job().output.seg_select, nullptr);
    // 50 widths of 600 and a millimetre.
    job(30001, 100);
    // After this call seg_columns says 51 while the table from the earlier call is still in place,
    // so the two belong together again only after a call with 1.
    EXPECT_EQ(calc_segments(&ctx, 0), 1) << "counting alone always succeeds";
    EXPECT_EQ(plot_job().params.seg_columns, 51);
    EXPECT_NE(plot_job().params.seg_table, nullptr) << "counting alone keeps the table";
    EXPECT_EQ(calc_segments(&ctx, 1), 0);
    EXPECT_EQ(plot_job().params.seg_table, nullptr);
    EXPECT_EQ(plot_job().output.seg_select, nullptr);
    // Exactly 50 columns are still a tiling.
    job(30000, 100);
    EXPECT_EQ(calc_segments(&ctx, 1), 1);
    EXPECT_EQ(plot_job().params.seg_columns, 50);
    // A media without width never tiles.
    plot_job().output.plot_area = DRect{1000, 0, 0, 0};
    job(10, 10);
    EXPECT_EQ(calc_segments(&ctx, 1), 0);
}

// An entry sits at row x columns + column, so it moves within the array when the number of columns
// changes. Segments that are new start unselected. The pointer is known to stay the same for an
// unchanged tiling, so read it again from output after a different one.
TEST_F(Segments, TheSelectionFollowsTheTiling)
{
    job(1000, 100);  // 2 x 1
    ASSERT_EQ(calc_segments(&ctx, 1), 1);
    ASSERT_EQ(plot_job().params.seg_columns, 2);
    plot_job().output.seg_select[0] = 1;
    plot_job().output.seg_select[1] = 1;
    const int16_t* before = plot_job().output.seg_select;
    ASSERT_EQ(calc_segments(&ctx, 1), 1);
    EXPECT_EQ(plot_job().output.seg_select, before) << "the same tiling keeps its array";
    job(1500, 100);  // 3 x 1
    ASSERT_EQ(calc_segments(&ctx, 1), 1);
    ASSERT_EQ(plot_job().params.seg_columns, 3);
    EXPECT_EQ(plot_job().output.seg_select[0], 1);
    EXPECT_EQ(plot_job().output.seg_select[1], 1);
    EXPECT_EQ(plot_job().output.seg_select[2], 0);
    // 3 x 2: the entries stay with their column and row.
    plot_job().output.seg_select[1] = 0;
    plot_job().output.seg_select[2] = 1;
    job(1500, 1500);
    ASSERT_EQ(calc_segments(&ctx, 1), 1);
    ASSERT_EQ(plot_job().params.seg_rows, 2);
    const std::vector<int16_t> want = {1, 0, 1, 0, 0, 0};
    EXPECT_EQ(std::vector<int16_t>(plot_job().output.seg_select, plot_job().output.seg_select + 6), want);
    // Back to 2 x 1: column 2 and row 1 are gone.
    job(1000, 100);
    ASSERT_EQ(calc_segments(&ctx, 1), 1);
    EXPECT_EQ(std::vector<int16_t>(plot_job().output.seg_select, plot_job().output.seg_select + 2),
              (std::vector<int16_t>{1, 0}));
}

}  // namespace
