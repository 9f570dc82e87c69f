// What a job would cut other than it is seen: the objects reaching beyond
// the page (the plot area, which the job never leaves) are found, named in
// one question before anything is sent, and the user may cancel.
#include "core/settings.h"
#include "plot/plotoutside.h"
#include "plotjob_fixture.h"

#include <cstring>

namespace {

class PlotOutside : public PlotJobTest {
  protected:
    void SetUp() override
    {
        PlotJobTest::SetUp();
        ASSERT_EQ(settings_init(), 0);
        xvt_headless_clear_shown();
    }
    void TearDown() override
    {
        settings_exit();
        PlotJobTest::TearDown();
    }
};

// On the 400 x 300 mm page of the fixture.
TEST_F(PlotOutside, ObjectsPartlyOrWhollyBeyondThePageAreFound)
{
    enum Where { INSIDE, PARTLY, WHOLLY };
    struct Case {
        const char* name;
        double x0, y0, x1, y1;
        Where where;
    } cases[] = {
        {"inside", 10, 10, 110, 60, INSIDE},
        {"on the page's edges", 0, 0, 400, 300, INSIDE},
        {"beyond by less than the clip tolerance", 350, 250, 400.03, 300.03, INSIDE},
        {"over the right edge", 350, 100, 450, 150, PARTLY},
        {"below the page", 10, -40, 60, 20, PARTLY},
        {"right of the page", 500, 10, 550, 60, WHOLLY},
        {"above the page", 10, 310, 60, 340, WHOLLY},
    };
    std::vector<DocObject*> objs;
    for (const Case& c : cases) objs.push_back(add(outline({rect(c.x0, c.y0, c.x1, c.y1)})));
    const std::vector<PlotOutsideObject> found = plot_outside_objects(&doc);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const PlotOutsideObject* f = nullptr;
        for (const PlotOutsideObject& o : found)
            if (o.obj == objs[i]) f = &o;
        if (cases[i].where == INSIDE) {
            EXPECT_EQ(f, nullptr);
        } else {
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f->wholly, cases[i].where == WHOLLY);
        }
    }
}

TEST_F(PlotOutside, TheQuestionNamesTheObjectsAndCancelStops)
{
    add(outline({rect(10, 10, 110, 60)}));
    EXPECT_TRUE(plot_outside_confirm(&doc)) << "nothing beyond the page: no question";
    EXPECT_TRUE(xvt_headless_shown().empty());

    add(outline({rect(350, 100, 450, 150)}));
    add(outline({rect(500, 10, 550, 60)}));
    xvt_headless_push_answer(2);  // "Abbrechen"
    EXPECT_FALSE(plot_outside_confirm(&doc));
    ASSERT_EQ(xvt_headless_shown().size(), 1u);
    const XvtShown& q = xvt_headless_shown()[0];
    EXPECT_EQ(q.kind, SHOWN_ASK);
    EXPECT_NE(q.text.find("(400 x 300 mm)"), std::string::npos) << q.text;
    EXPECT_NE(q.text.find("Punktdaten: teilweise au\xdf" "erhalb"), std::string::npos) << q.text;
    EXPECT_NE(q.text.find("Punktdaten: ganz au\xdf" "erhalb"), std::string::npos) << q.text;
    ASSERT_GE(q.buttons.size(), 2u);
    EXPECT_EQ(q.buttons[0], "Plotten");
    EXPECT_EQ(q.buttons[1], "Abbrechen");

    xvt_headless_push_answer(1);
    EXPECT_TRUE(plot_outside_confirm(&doc));
}

// A text is named by its kind and its first line, in the program's
// characters (its stored text is in the OEM code page).
TEST_F(PlotOutside, ATextIsNamedByItsFirstLine)
{
    DocObject text{};
    text.type = OBJ_TEXT;
    char stored[] = "B\x84" "ckerei M\x81ller\r\nTel. 12 34";
    text.tail.text.text = stored;
    EXPECT_EQ(plot_object_name(&text), "Text \"B\xe4" "ckerei M\xfcller\"");
    DocObject frame{};
    frame.type = OBJ_FRAME;
    EXPECT_EQ(plot_object_name(&frame), "Rahmen");
}

}  // namespace
