// Sign frames in the exports: the EPS of a framed sign read by ghostscript
// (its marks are the frame's box), the DXF audited by ezdxf with the
// frame's outlines found in it. Without the tools these tests skip, and
// fail under CI=true.
#include "export_env.h"

#include "../support/ghostscript.h"
#include "../support/need_tool.h"
#include "../support/run_tool.h"
#include "tools/frame.h"
#include "render/vcache.h"
#include "document/select.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

using namespace export_test;

namespace {

class FrameExport : public ExportEnv {
  protected:
    // A blue ring of 4 mm with rounded corners, 80 x 50 at (10, 20).
    DocObject* add_frame()
    {
        DocObject* o = obj_alloc(&doc);
        o->type = OBJ_FRAME;
        o->doc = &doc;
        o->width_factor = 1.0;
        o->x = 10;
        o->y = 20;
        o->width = 80;
        o->height = 50;
        ObjFrameTail& f = o->tail.frame;
        f.frame_style = FRAME_ROUND;
        f.frame_param = 2;
        f.frame_values[0] = 4;
        f.frame_extra_a = 8;
        o->color = 0x1E4B8C;
        col_rgb_to_spec(0x1E4B8C, &o->color_spec);
        obj_calc_frame(o);
        return o;
    }
};

TEST_F(FrameExport, GhostscriptReadsTheEpsAndItsMarksAreTheFramesBox)
{
    NEED_TOOL(ghostscript::available(), "ghostscript (gs)");
    add_frame();
    const std::string eps = run(EXP_EPS, "rahmen.eps");
    ASSERT_FALSE(eps.empty());
    ghostscript::Box box;
    ASSERT_TRUE(ghostscript::bbox(dir + "rahmen.eps", &box)) << "ghostscript reads the EPS without error";
    const double k = 72 / 25.4;
    EXPECT_NEAR(box.x0, 10 * k, 1.0);
    EXPECT_NEAR(box.y0, 20 * k, 1.0);
    EXPECT_NEAR(box.x1, 90 * k, 1.0);
    EXPECT_NEAR(box.y1, 70 * k, 1.0);
}

TEST_F(FrameExport, EzdxfAuditsTheDxfAndFindsBothOutlinesOfTheRing)
{
    NEED_TOOL(std::system("/usr/bin/python3 -c 'import ezdxf' >/dev/null 2>&1") == 0, "python3-ezdxf");
    add_frame();
    const std::string path = dir + "rahmen.dxf";
    ASSERT_FALSE(run(EXP_DXF, "rahmen.dxf").empty());
    int status = 0;
    const std::string text = run_tool::run_output(
        "/usr/bin/python3 " + run_tool::shell_quoted(std::string(MORVEK_SOURCE_DIR) + "/tests/exchange/dxf_oracle.py") +
            " check " + run_tool::shell_quoted(path),
        &status);
    ASSERT_EQ(status, 0) << text;
    std::istringstream in(text);
    std::string row;
    int errors = -1;
    struct Extent {
        double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    };
    std::vector<Extent> paths;
    while (std::getline(in, row)) {
        std::istringstream values(row.substr(std::min<size_t>(2, row.size())));
        if (row[0] == 'A') values >> errors;
        if (row[0] == 'X') ADD_FAILURE() << row;
        if (row[0] != 'P') continue;
        Extent e;
        double x, y;
        while (values >> x >> y) {
            e.x0 = std::min(e.x0, x), e.x1 = std::max(e.x1, x);
            e.y0 = std::min(e.y0, y), e.y1 = std::max(e.y1, y);
        }
        paths.push_back(e);
    }
    EXPECT_EQ(errors, 0) << "the audit's errors";
    // The outer outline and the inner one, 4 mm in.
    ASSERT_EQ(paths.size(), 2u) << text;
    std::sort(paths.begin(), paths.end(), [](const Extent& a, const Extent& b) { return a.x0 < b.x0; });
    EXPECT_NEAR(paths[0].x0, 10, 0.05);
    EXPECT_NEAR(paths[0].y0, 20, 0.05);
    EXPECT_NEAR(paths[0].x1, 90, 0.05);
    EXPECT_NEAR(paths[0].y1, 70, 0.05);
    EXPECT_NEAR(paths[1].x0, 14, 0.05);
    EXPECT_NEAR(paths[1].y0, 24, 0.05);
    EXPECT_NEAR(paths[1].x1, 86, 0.05);
    EXPECT_NEAR(paths[1].y1, 66, 0.05);
}

}  // namespace

// The sign plate belongs to the whole document: an export of the selected
// objects alone leaves it out, an export of everything has it.
TEST_F(FrameExport, OnlySelectedObjectsLeaveTheSignPlateOut)
{
    NEED_TOOL(ghostscript::available(), "ghostscript (gs)");
    obj_create_page(&doc, 300, 200);
    ASSERT_NE(doc.sheet_object, nullptr);
    doc.sheet_in_use = 1;
    DocObject* frame = add_frame();
    sel_add(&doc, frame, 1, 0);
    const double k = 72 / 25.4;
    struct Case {
        int flags;
        double x1, y1;  // the marks' upper right corner in mm
    } cases[] = {{EXPF_SELECTED, 90, 70}, {0, 300, 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        ASSERT_FALSE(run(EXP_EPS, "teil.eps", 1.0, c.flags).empty());
        ghostscript::Box box;
        ASSERT_TRUE(ghostscript::bbox(dir + "teil.eps", &box));
        EXPECT_NEAR(box.x1, c.x1 * k, 1.5);
        EXPECT_NEAR(box.y1, c.y1 * k, 1.5);
    }
    sel_clear(&doc, 0);
    vcache_detach(&doc, doc.sheet_object);
    std::free(doc.sheet_object);
    doc.sheet_object = nullptr;
}
