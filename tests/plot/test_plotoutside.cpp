// What a job would cut other than it is seen: the objects reaching beyond
// the page (the plot area, which the job never leaves) are found, named in
// one question before anything is sent, and the user may cancel.
#include "core/dlg.h"
#include "core/settings.h"
#include "plot/plotoutside.h"
#include "plot/plotwin.h"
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
        plot_job().output.quickplot_job = 0;
        plot_job().output.axis_swap = 0;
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

// A QuickPlot job's page is its object's own box, from 0, 0 to the box's
// right and top: a text reaching below its baseline is judged against the
// plotter's area (here 600 x 1000 mm), laid from the job's lower left
// corner at the job's scale and turn, and that area is named.
TEST_F(PlotOutside, AQuickPlotJobIsJudgedAgainstThePlottersArea)
{
    describe("CMDLANGUAGE=1\n", 600, 1000);
    plot_job().settings.x_offset = plot_job().settings.y_offset = 0;
    plot_job().media_x = 600;
    plot_job().media_y = 1000;
    plot_job().params.scale = 1;
    doc.page_width = 268;
    doc.page_height = 51;
    add(outline({rect(0, -12, 268, 51)}));
    plot_job().output.quickplot_job = 1;
    EXPECT_TRUE(plot_outside_objects(&doc).empty());
    EXPECT_TRUE(plot_outside_confirm(&doc));
    EXPECT_TRUE(xvt_headless_shown().empty()) << "no question";

    DocObject* longer = add(outline({rect(300, 0, 700, 40)}));
    struct Case {
        const char* what;
        double media_x, scale;
        int16_t turned;
        bool beyond;
    } cases[] = {
        {"700 mm on 600 mm", 600, 1, 0, true},
        {"endless media", PLOT_MEDIA_ENDLESS, 1, 0, false},
        {"plotted at half the size", 600, 2, 0, false},
        {"turned: along the 1000 mm", 600, 1, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        plot_job().media_x = c.media_x;
        plot_job().params.scale = c.scale;
        plot_job().output.axis_swap = c.turned;
        const std::vector<PlotOutsideObject> found = plot_outside_objects(&doc);
        ASSERT_EQ(found.size(), c.beyond ? 1u : 0u);
        if (c.beyond) {
            EXPECT_EQ(found[0].obj, longer);
            EXPECT_FALSE(found[0].wholly);
        }
    }
    plot_job().media_x = 600;
    plot_job().params.scale = 1;
    plot_job().output.axis_swap = 0;
    xvt_headless_push_answer(2);
    EXPECT_FALSE(plot_outside_confirm(&doc));
    ASSERT_EQ(xvt_headless_shown().size(), 1u);
    EXPECT_NE(xvt_headless_shown()[0].text.find("(600 x 1000 mm)"), std::string::npos) << xvt_headless_shown()[0].text;

    // Any other job is judged against its page.
    plot_job().output.quickplot_job = 0;
    EXPECT_EQ(plot_outside_objects(&doc).size(), 2u);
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

namespace {

// However many objects lie beyond the page and however long their names,
// the question shows whole lines: the head, the objects named as far as
// they fit, the count of the others, and its question last.
TEST_F(PlotOutside, ManyObjectsBeyondThePageLeaveTheQuestionWhole)
{
    const std::string head =
        "Diese Objekte liegen ganz oder teilweise au\xdf" "erhalb der Plotfl\xe4" "che (400 x 300 mm) und werden "
        "nicht so geschnitten, wie sie zu sehen sind:\n";
    const std::string ask = "\n\nTrotzdem plotten?";
    // The texts' names: none, short, as long as a name gets.
    const char* const texts[] = {"", "A", "Schilder Meyer", "B\x84" "ckerei und Konditorei M\x81ller & S\x94hne"};
    unsigned seed = 1;
    for (size_t count : {1u, 2u, 3u, 8u, 9u, 24u, 64u})
        for (int kinds = 0; kinds < 3; ++kinds) {
            SCOPED_TRACE(std::to_string(count) + " objects, kinds " + std::to_string(kinds));
            free_objects();
            for (size_t i = 0; i < count; ++i) {
                seed = seed * 1103515245u + 12345u;
                // Partly (over the right edge) or wholly (right of the page).
                const double x = (seed >> 8) % 2 ? 380 : 420;
                DocObject* o = add(outline({rect(x, 10.0 + double(i), x + 40, 20.0 + double(i))}));
                if (kinds == 1 || (kinds == 2 && (seed >> 12) % 2)) {
                    o->type = OBJ_TEXT;
                    o->tail.text.text = const_cast<char*>(texts[(seed >> 16) % std::size(texts)]);
                }
            }
            xvt_headless_clear_shown();
            xvt_headless_push_answer(2);
            EXPECT_FALSE(plot_outside_confirm(&doc));
            ASSERT_EQ(xvt_headless_shown().size(), 1u);
            const std::string text = xvt_headless_shown()[0].text;
            for (DocObject* o = doc.first_object; o; o = o->next) o->type = OBJ_VECTOR;
            EXPECT_LE(text.size(), DLG_ASK_TEXT_MAX);
            ASSERT_EQ(text.compare(0, head.size(), head), 0) << text;
            ASSERT_GE(text.size(), head.size() + ask.size());
            ASSERT_EQ(text.substr(text.size() - ask.size()), ask) << text;
            // The lines between: whole lines of objects, then the others'
            // count, which makes up the number.
            std::string lines = text.substr(head.size(), text.size() - head.size() - ask.size());
            size_t named = 0, others = 0;
            for (size_t at = 0; at < lines.size();) {
                ASSERT_EQ(lines[at], '\n') << lines;
                const size_t end = std::min(lines.find('\n', at + 1), lines.size());
                const std::string line = lines.substr(at + 1, end - at - 1);
                at = end;
                if (line.rfind("... und ", 0) == 0) {
                    EXPECT_EQ(others, 0u) << "one count";
                    others = std::stoul(line.substr(8));
                    EXPECT_EQ(line, "... und " + std::to_string(others) + " weitere");
                    continue;
                }
                EXPECT_EQ(others, 0u) << "the count comes last";
                auto ends = [&line](const std::string& tail) {
                    return line.size() > tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0;
                };
                const bool whole = ends(": ganz au\xdf" "erhalb") || ends(": teilweise au\xdf" "erhalb");
                EXPECT_TRUE(whole) << "a line cut: " << line;
                ++named;
            }
            EXPECT_GE(named, 1u) << "at least one object is named";
            EXPECT_EQ(named + others, count);
        }
}

}  // namespace
