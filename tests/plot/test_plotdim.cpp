// Plot dimensioning: the room it keeps around a copy, the stacking of
// close values, the short form, the units' number formats, the part list's
// columns, the job without the font "PLOT", and a dimensioned job on an
// HPGL plotter whose stream hp2xx reads back with its arrows and extension
// lines. The font "PLOT" is the small one under tests/data/fonts, but for
// one job set with the font the program ships.
#include "core/appinfo.h"
#include "core/arry.h"
#include "core/ini.h"
#include "core/list.h"
#include "core/tempfile.h"
#include "fonts/fontmgr.h"
#include "plot/plotdim.h"
#include "plotjob_fixture.h"
#include "tcp_listener.h"
#include "text/text.h"
#include "../support/env_var.h"
#include "../support/files.h"
#include "../support/hp2xx.h"

#include <cmath>
#include <filesystem>
#include <memory>

namespace {

using hp2xx::Path;

constexpr double RES = 40;  // plotter units per millimetre
const char* const CUTTER = "CMDLANGUAGE=1\nRESOLUTION=40\nQUALFAKT=0.2\nSTRINIT=\"IN;\"\nSTREND=\"SP0;\"\n"
                           "STRABORT=\"AB;\"\nSTRPENUP=\"PU;\"\nSTRPENDOWN=\"PD;\"\nXOFFSET=0\nYOFFSET=0\n"
                           "TIMEOUT=50\nPORTTYPE=5\n";

// A dimension text as it was rendered: the text, its anchor (document mm)
// and rotation.
struct Shown {
    std::string text;
    double x, y, rotation;
};

class PlotDim : public PlotJobTest {
  protected:
    void SetUp() override
    {
        PlotJobTest::SetUp();
        for (const char* d : {"/data", "/config", "/cache", "/fonts"}) std::filesystem::create_directories(dir_ + d);
        env_.push_back(std::make_unique<EnvVar>("XDG_DATA_HOME", (dir_ + "/data").c_str()));
        env_.push_back(std::make_unique<EnvVar>("XDG_CONFIG_HOME", (dir_ + "/config").c_str()));
        env_.push_back(std::make_unique<EnvVar>("XDG_CACHE_HOME", (dir_ + "/cache").c_str()));
        ASSERT_EQ(arry_init_module(), 0);
        ASSERT_EQ(list_init_module(), 0);
        std::memset(app_dir_table, 0, sizeof app_dir_table);
        std::snprintf(app_dir_table[DIR_FONTS], 256, "%s", (dir_ + "/fonts").c_str());
        std::filesystem::copy_file(std::string(MORVEK_TEST_DATA) + "/fonts/PLOT.FNT", dir_ + "/fonts/PLOT.FNT");
        ASSERT_EQ(font_init(), 0);
        describe(CUTTER, 1200, 1000);
        doc.page_width = 400;
        doc.page_height = 300;
        doc.unit = 0;
        texts().clear();
        watcher_ = bus_subscribe(watch, MSG_CLASS_PLOT, 50, 0);
    }
    void TearDown() override
    {
        bus_unsubscribe(watcher_);
        plot_dim_end();
        plot_job().params.measure = 0;
        plot_job().params.margin_box = DRect{};
        plot_job().output.axis_swap = 0;
        plot_job().params.scale = 1;
        plot_job().params.flags &= ~uint32_t(PPF_SCALED);
        font_exit();
        list_cleanup_module();
        arry_cleanup_module();
        std::memset(app_dir_table, 0, sizeof app_dir_table);
        env_.clear();
        PlotJobTest::TearDown();
    }

    static std::vector<Shown>& texts()
    {
        static std::vector<Shown> t;
        return t;
    }
    // Every dimension text at its end.
    static int watch(uint32_t code, void*, intptr_t)
    {
        const PlotDimState* s = plot_dim_state();
        if (code == EV_PLOT_DIM_TEXT_END && s && s->text)
            texts().push_back({s->text->tail.text.text, s->text->x, s->text->y, s->text->rotation});
        return 0;
    }
    // n square objects 10 mm wide at x0, x0 + step, ...; with `placed`
    // their positions are the squares' corners (else the page's corner, as
    // the painter of the job tests draws them).
    void squares(int n, double x0, double step, bool placed = false)
    {
        for (int i = 0; i < n; ++i) {
            const double x = x0 + i * step, y = 20;
            DocObject* o = add(outline({rect(x, y, x + 10, y + 10)}));
            if (placed) o->x = x, o->y = y;
        }
    }
    void clear_objects()
    {
        for (DocObject* o = doc.first_object; o;) {
            DocObject* next = o->next;
            if (o->outline) cnta_free(o->outline);
            std::free(o);
            o = next;
        }
        doc.first_object = doc.last_object = nullptr;
        doc.object_count = 0;
    }
    // The context as the plot window makes it, dimensioning at the level.
    // The job is the page (dimensioning goes with objects not moved to
    // the origin), with the room the level needs.
    void start(int level, bool begin = true)
    {
        plot_job().params.measure = level;
        plot_dim_space(&plot_job().params.margin_box, &doc, level);
        const DRect page{doc.page_height, 0, 0, doc.page_width};
        prepare(&page);
        if (begin) {
            ASSERT_EQ(plot_dim_begin(&ctx), 0);
        }
    }

    // Runs the prepared job on a network plotter (a listener on loopback)
    // and reads its stream back with hp2xx.
    std::vector<Path> plot_on_listener()
    {
        Listener plotter;
        PortChannel& p = plot_job().settings.port;
        p.kind = PORT_KIND_TCP;
        p.ip_address = int32_t(0x7f000001);
        p.ip_port = plotter.port;
        plot_job_run(&ctx);
        EXPECT_TRUE(plotter.wait_ended(0));
        return hp2xx::read_back(plotter.data(0));
    }

    std::vector<std::unique_ptr<EnvVar>> env_;
    BusSubscriber* watcher_ = nullptr;
};

TEST_F(PlotDim, TheRoomAroundACopy)
{
    struct Row {
        const char* says;
        int level;
        int objects;    // squares 10 mm apart (level 2: their positions stack)
        double page_w;  // 400 unless smaller
        bool rotated;
        DRect want;  // top, left, bottom, right
    } rows[] = {
        {"page edges only", 1, 3, 400, false, {12.5, 0, 0, 17}},
        {"object positions 10 mm apart stack three deep at the bottom", 2, 3, 400, false, {12.5, 17, 4 * 6 + 4, 17}},
        {"fifteen objects: two columns of eight lines", 3, 15, 400, false, {12.5, 0, 9 * 3.75 + 12, 17}},
        {"a narrow page widens the right side for the second column",
         3,
         15,
         50,
         false,
         {12.5, 0, 9 * 3.75 + 12, 200 - 50}},
        {"a rotated job turns the room", 1, 3, 400, true, {0, 0, 17, 12.5}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.says);
        clear_objects();
        squares(r.objects, 20, 10, true);
        doc.page_width = r.page_w;
        ctx = doc;
        plot_job().output.axis_swap = r.rotated;
        DRect got{};
        plot_dim_space(&got, &ctx, r.level);
        EXPECT_DOUBLE_EQ(got.top, r.want.top);
        EXPECT_DOUBLE_EQ(got.left, r.want.left);
        EXPECT_DOUBLE_EQ(got.bottom, r.want.bottom);
        EXPECT_DOUBLE_EQ(got.right, r.want.right);
        plot_job().output.axis_swap = 0;
    }
}

TEST_F(PlotDim, CloseValuesStackSixMillimetresFurtherOut)
{
    start(1);
    const double h = doc.page_height;
    struct Step {
        double value;
        uint32_t flags;
        int stack;
    } steps[] = {{50, PDIM_FIRST | PDIM_CENTRED | PDIM_TOP, 0},
                 {60, PDIM_TOP, 1},
                 {70, PDIM_TOP, 2},
                 {90, PDIM_TOP, 0}};  // 20 mm on: the first row again
    for (const Step& s : steps) {
        plot_dim_value(&ctx, s.value, s.flags);
        EXPECT_EQ(plot_dim_state()->stack, s.stack) << s.value;
        ASSERT_FALSE(texts().empty());
        EXPECT_NEAR(texts().back().y, h + 8 + s.stack * 6, 1e-9) << s.value;
    }
    EXPECT_EQ(plot_dim_depth(&ctx, std::vector<double>{50, 60, 70, 90}.data(), 4), 3);
}

TEST_F(PlotDim, NumbersInEachUnit)
{
    start(1);
    struct Row {
        int unit;
        uint32_t extra;
        const char* want;
    } rows[] = {{0, 0, "123"}, {1, 0, "4.860"}, {2, 0, "350.0"}, {1, PDIM_MM, "123"}};
    for (const Row& r : rows) {
        ctx.unit = r.unit;
        plot_dim_value(&ctx, -123.456, PDIM_FIRST | PDIM_TOP | r.extra);
        EXPECT_EQ(texts().back().text, r.want) << r.unit;
    }
}

// A value below 12.25 mm: its text before the origin, a line from -7 to 0
// and one from the value on for 7 mm, each with its arrow and a short
// extension line across.
TEST_F(PlotDim, SmallValuesTakeTheShortForm)
{
    start(1);
    std::vector<std::vector<PathPoint>> lines;
    static std::vector<std::vector<PathPoint>>* sink;
    sink = &lines;
    ctx.draw.move_to = [](DocContext*, const PathPoint* p) { sink->push_back({*p}); };
    ctx.draw.draw_to = [](DocContext*, const PathPoint* p) {
        if (!sink->empty()) sink->back().push_back(*p);
    };
    ctx.draw.path_out = nullptr;
    plot_job().params.margin_box.left = 20;
    plot_dim_value(&ctx, 40, PDIM_FIRST | PDIM_TOP);
    lines.clear();
    plot_dim_value(&ctx, 5, PDIM_TOP);
    ASSERT_FALSE(texts().empty());
    const PlotDimState* s = plot_dim_state();
    const std::string text = texts().back().text;
    EXPECT_EQ(text, "5");
    const double a = s->text->width;
    EXPECT_NEAR(texts().back().x, -a - 3.5, 1e-9) << "before the origin";
    const double at = doc.page_height + 8 + 1 * 6 - 1;  // stacked once, 1 mm below the text
    auto has_line = [&](double x1, double y1, double x2, double y2) {
        for (const auto& l : lines)
            if (l.size() == 2 && std::fabs(l[0].x - x1) < 1e-9 && std::fabs(l[0].y - y1) < 1e-9 &&
                std::fabs(l[1].x - x2) < 1e-9 && std::fabs(l[1].y - y2) < 1e-9)
                return true;
        return false;
    };
    EXPECT_TRUE(has_line(-7, at, 0, at));
    EXPECT_TRUE(has_line(5, at, 12, at));
    EXPECT_TRUE(has_line(0, at - 2, 0, at + 2)) << "the extension at the first line's arrow";
    EXPECT_TRUE(has_line(5, at - 2, 5, at + 2)) << "the extension at the second line's arrow";
    EXPECT_FALSE(has_line(12, at - 2, 12, at + 2));
    // The text never goes beyond the room kept on the left.
    plot_job().params.margin_box.left = 2;
    plot_dim_value(&ctx, 6, PDIM_TOP);
    EXPECT_NEAR(texts().back().x, -2, 1e-9);
}

TEST_F(PlotDim, FifteenObjectsMakeTwoColumnsOfEightLines)
{
    squares(15, 20, 20, true);
    start(3);
    texts().clear();
    plot_dimension(&ctx);
    std::vector<Shown> list;
    for (const Shown& t : texts())
        if (t.rotation == 0 && t.text.size() > 40) list.push_back(t);
    ASSERT_EQ(list.size(), 2u + 15u) << "two headings and a line per object";
    int first = 0, second = 0;
    for (const Shown& t : list) (t.x < 50 ? first : second) += 1;
    EXPECT_EQ(first, 1 + 8);
    EXPECT_EQ(second, 1 + 7);
    EXPECT_NEAR(list[1].y - list[2].y, 3.75, 1e-9) << "lines 3.75 mm apart";
    EXPECT_EQ(list[1].text.substr(0, 20), std::string("Punkte") + std::string(14, ' '));
    EXPECT_NE(list[0].text.find("Höhe:"), std::string::npos);
    EXPECT_EQ(list[1].text.substr(30), "      10      10") << "height and width of a 10 mm square";
}

TEST_F(PlotDim, WithoutTheFontTheJobHasNoDimensions)
{
    font_exit();
    std::filesystem::remove(dir_ + "/fonts/PLOT.FNT");
    ASSERT_EQ(font_init(), 0);
    squares(2, 20, 30);
    start(4, false);
    EXPECT_EQ(plot_dim_begin(&ctx), 254);
    EXPECT_EQ(plot_job().params.measure, 0);
    EXPECT_EQ(plot_dim_state(), nullptr);
    bool told = false;
    for (const XvtShown& s : xvt_headless_shown())
        told |= s.text == "Schrift \"PLOT\" nicht gefunden, Vermaßung wird nicht ausgeführt !";
    EXPECT_TRUE(told);
    plot_dimension(&ctx);  // nothing without a state
    EXPECT_TRUE(texts().empty());
}

// A job with dimensioning level 1 on a network plotter: the top chain's
// line over the page's width and the right chain's line over its height,
// each with its two arrows, and the extension line at the far end of each,
// as hp2xx reads them back.
TEST_F(PlotDim, ADimensionedJobReadsBackWithArrowsAndExtensionLines)
{
    ASSERT_TRUE(hp2xx::available()) << "hp2xx (Debian package hp2xx) reads the HPGL back";
    squares(2, 20, 30);
    start(1, false);
    const std::vector<Path> got = plot_on_listener();
    ASSERT_FALSE(texts().empty()) << "no dimension was drawn";
    const double W = doc.page_width * RES, H = doc.page_height * RES;
    auto two_point = [&](double dx, double dy) {
        std::vector<Path> out;
        for (const Path& q : got)
            if (q.size() == 2 && std::fabs(std::fabs(q[1].x - q[0].x) - dx) <= 1 &&
                std::fabs(std::fabs(q[1].y - q[0].y) - dy) <= 1)
                out.push_back(q);
        return out;
    };
    const std::vector<Path> top = two_point(W, 0), right = two_point(0, H);
    ASSERT_EQ(top.size(), 1u) << hp2xx::text(got);
    ASSERT_EQ(right.size(), 1u) << hp2xx::text(got);
    const double top_y = top[0][0].y, top_end = std::max(top[0][0].x, top[0][1].x);
    const double right_x = right[0][0].x, right_end = std::max(right[0][0].y, right[0][1].y);
    EXPECT_NEAR(right_x - top_end, 10 * RES, 1) << "the right chain's line 10 mm beside the page";
    EXPECT_NEAR(top_y - right_end, 7 * RES, 1) << "the top chain's line 7 mm above the page";
    // The extension lines through the far arrows' tips: from 6 mm above the
    // page to 2 mm beyond the line, and from 8 mm beside it.
    bool top_extension = false, right_extension = false;
    for (const Path& q : two_point(0, 3 * RES))
        top_extension |=
            std::fabs(q[0].x - top_end) <= 1 && std::fabs(std::max(q[0].y, q[1].y) - (top_y + 2 * RES)) <= 1;
    for (const Path& q : two_point(4 * RES, 0))
        right_extension |=
            std::fabs(q[0].y - right_end) <= 1 && std::fabs(std::max(q[0].x, q[1].x) - (right_x + 2 * RES)) <= 1;
    EXPECT_TRUE(top_extension) << hp2xx::text(got);
    EXPECT_TRUE(right_extension) << hp2xx::text(got);
    // Four closed arrow heads 3.5 mm long.
    int arrows = 0;
    const double side = 3.5 / std::cos(0.1308996938925) * RES;
    for (const Path& q : got)
        if (q.size() == 4 && std::fabs(q[0].x - q[3].x) <= 1 && std::fabs(q[0].y - q[3].y) <= 1 &&
            std::fabs(std::hypot(q[1].x - q[0].x, q[1].y - q[0].y) - side) <= 2)
            ++arrows;
    EXPECT_EQ(arrows, 4);
    EXPECT_EQ(plot_job().params.measure, 1) << "the job's setting stays";
    EXPECT_EQ(plot_dim_state(), nullptr) << "freed at the job's end";
}

// The font "PLOT" the program ships, as the build made it, brought into
// the user's font directory by a first start, sets the numbers: a level-1
// job's two numbers come out as the font's outlines, closed curved paths
// that hp2xx reads back beside the lines and arrows.
TEST_F(PlotDim, TheShippedFontSetsTheNumbers)
{
    ASSERT_TRUE(hp2xx::available()) << "hp2xx (Debian package hp2xx) reads the HPGL back";
    font_exit();
    std::filesystem::remove(dir_ + "/fonts/PLOT.FNT");
    ini_write_int(app_get_ini_section(), "FONTPATH_CNT", 0);  // as before a first start
    use_dir(MORVEK_DATA_BUILD_DIR);
    ASSERT_EQ(font_init(), 0);
    ASSERT_TRUE(test_files::exists(dir_ + "/fonts/PLOT.FNT")) << "the first start brought no PLOT.FNT";
    squares(2, 20, 30);
    start(1, false);
    const std::vector<Path> got = plot_on_listener();
    EXPECT_EQ(plot_job().params.measure, 1) << "the font was found";
    std::vector<std::string> shown;
    for (const Shown& t : texts()) shown.push_back(t.text);
    EXPECT_EQ(shown, std::vector<std::string>({"400", "300"}));
    // "4", "0", "0", "3", "0", "0": at least one curved contour each.
    int contours = 0;
    for (const Path& q : got)
        if (q.size() > 8 && std::fabs(q.front().x - q.back().x) <= 1 && std::fabs(q.front().y - q.back().y) <= 1)
            ++contours;
    EXPECT_GE(contours, 6);
}

}  // namespace

namespace {

// A job of two copies with dimensioning level 4 on the network plotter:
// every copy gets its dimensions and its part list, hp2xx reads the stream,
// and afterwards the job's settings are as they were.
TEST_F(PlotDim, EveryCopyOfALevelFourJobIsDimensioned)
{
    ASSERT_TRUE(hp2xx::available()) << "hp2xx (Debian package hp2xx) reads the HPGL back";
    squares(3, 20, 40, true);
    plot_job().output.copies_x = 2;
    plot_job().copydist_x = 20;
    start(4, false);
    const uint32_t flags_before = plot_job().params.flags;
    const DRect room = plot_job().params.margin_box;
    const std::vector<Path> got = plot_on_listener();
    plot_job().copydist_x = 0;
    EXPECT_EQ(count(EV_PLOT_DIMENSION_BEGIN), 2u);
    EXPECT_EQ(count(EV_PLOT_DIMENSION_END), 2u);
    int list_lines = 0, object_values = 0;
    for (const Shown& t : texts()) {
        list_lines += t.rotation == 0 && t.text.size() > 40;
        object_values += t.rotation == 90 && t.x < 0;  // the left chain
    }
    EXPECT_EQ(list_lines, 2 * (1 + 3)) << "a heading and three lines per copy";
    EXPECT_EQ(object_values, 2) << "the squares' one y position per copy";
    EXPECT_GT(got.size(), 20u);
    EXPECT_EQ(plot_job().params.measure, 4);
    EXPECT_EQ(plot_job().params.flags & (PPF_DIMENSIONING | PPF_SCALED), flags_before & (PPF_DIMENSIONING | PPF_SCALED));
    EXPECT_EQ(plot_job().output.hatch_on, 0);
    EXPECT_DOUBLE_EQ(plot_job().params.margin_box.left, room.left);
    EXPECT_DOUBLE_EQ(plot_job().params.margin_box.bottom, room.bottom);
}

}  // namespace

namespace {

// A text's line in the part list: its first characters with the line
// breaks as blanks, its font in the second column, its character height.
TEST_F(PlotDim, ATextsPartListLine)
{
    auto* o = static_cast<DocObject*>(std::calloc(1, sizeof(DocObject)));
    o->type = OBJ_TEXT;
    o->doc = &doc;
    o->height = 5;
    o->width_factor = 1;
    o->bbox = DRect{60, 20, 50, 62};
    std::snprintf(o->name, sizeof o->name, "PLOT");
    const char text[] = "Hallo\r\nWelt und noch mehr";
    o->tail.text.text = static_cast<char*>(std::calloc(sizeof text, 1));
    std::memcpy(o->tail.text.text, text, sizeof text);
    o->prev = doc.last_object;
    doc.first_object = doc.last_object = o;
    doc.object_count = 1;
    start(3);
    texts().clear();
    plot_dimension(&ctx);
    doc.first_object = doc.last_object = nullptr;
    doc.object_count = 0;
    std::free(o->tail.text.text);
    std::free(o);
    std::vector<std::string> list;
    for (const Shown& t : texts())
        if (t.rotation == 0 && t.text.size() > 40) list.push_back(t.text);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1], "Hallo  Welt und nochPLOT             5      42");
}

}  // namespace

namespace {

// A job scaled to half its size: values are placed and stacked where they
// are plotted (v / scale), in numbers of the document's millimetres, set
// 2.5 mm high on the media.
TEST_F(PlotDim, AScaledJobPlacesAndStacksValuesAsPlotted)
{
    plot_job().params.scale = 2;
    plot_job().params.flags |= PPF_SCALED;
    start(1);
    const double plotted_h = doc.page_height / 2;
    plot_dim_value(&ctx, 50, PDIM_FIRST | PDIM_CENTRED | PDIM_TOP);
    plot_dim_value(&ctx, 80, PDIM_TOP);  // 15 mm on as plotted: stacked
    EXPECT_EQ(plot_dim_state()->stack, 1);
    ASSERT_EQ(texts().size(), 2u);
    EXPECT_EQ(texts()[1].text, "80");
    EXPECT_NEAR(texts()[1].y, (plotted_h + 8 + 6) * 2, 1e-9) << "document millimetres of the plotted place";
    EXPECT_NEAR(plot_dim_state()->text->height, 2.5 * 2, 1e-9);
    EXPECT_EQ(plot_dim_depth(&ctx, std::vector<double>{50, 80, 120}.data(), 3), 2) << "80 to 120 is 20 mm as plotted";
}

}  // namespace
