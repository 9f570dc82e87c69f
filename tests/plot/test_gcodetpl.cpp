// The template-driven G-code writer (languages 44 and 52): the numbering
// recipe, the variable table and its expansion (longest reference first,
// self-references and runaway expansions bounded), the number form never
// used as a format, coordinates and centre letters, dialog 188, and a
// whole job read back by the test's reader and printrun.
#include "plot/drivers/gcodetpl.h"
#include "cnc_fixture.h"
#include "gcode_reader.h"

#include <memory>

namespace {

class Template : public CncTest {
  protected:
    // The template text is set before the open phase, because the record's tables are filled by
    // the time that phase returns. The take drops what opening sent.
    Drv44Record* tpl(const std::string& ini, const std::string& keys = "")
    {
        cnc(44, keys);
        if (!ini.empty()) initfile(ini);
        EXPECT_EQ(phase(DRV_PHASE_OPEN), 1);
        take();
        return drv_record_get<Drv44Record>();
    }
    // Output left from earlier calls is dropped first, so the result is what this one text
    // produced.
    static std::string sent_by(const char* text)
    {
        take();
        drv44_send(&plot_job().settings.port, text, 0);
        return take();
    }
};

TEST_F(Template, NumberingRecipes)
{
    // A recipe gives the first number, the step, the limit and an optional form. With 1000, 10 and
    // 1005 the next number would be 1010, past the limit, so the count starts again at 1000; a
    // limit of 0 sets none. Lines marked %% go out without a number and use none up: B after two
    // of them still gets 100.
    struct {
        const char* name;
        const char* recipe;
        const char* lines;
        const char* want;
    } cases[] = {
        {"100, 10, 0", "$N\n100\n10\n0\n", "A\r\nB\r\n", "N100 A\r\nN110 B\r\n"},
        {"restart past 1005", "$N\n1000\n10\n1005\n", "A\nB\nC\n", "N1000 A\r\nN1000 B\r\nN1000 C\r\n"},
        {"prefix lines", "$N\n100\n10\n0\n", "%%M30\r\n%%\r\nB", "M30\r\n\r\nN100 B\r\n"},
        {"a short recipe: no numbers", "$N\n1\n", "A\r\nB", "A\r\nB"},
        {"a width", "$N\n7\n1\n0\nN%04d\n", "A", "N0007 A\r\n"},
        {"a form with a string falls back", "$N\n7\n1\n0\n%s%s%n\n", "A", "N7 A\r\n"},
        {"two conversions fall back", "$N\n7\n1\n0\nN%d%d\n", "A", "N7 A\r\n"},
        {"a literal percent", "$N\n7\n1\n0\n(%%)N%3i\n", "A", "(%)N  7 A\r\n"},
        {"a huge width falls back", "$N\n7\n1\n0\nN%999999d\n", "A", "N7 A\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tpl(c.recipe);
        EXPECT_EQ(sent_by(c.lines), c.want);
        phase(DRV_PHASE_CLOSE);
    }
}

TEST_F(Template, VariablesExpandLongestFirstAndBounded)
{
    // A row holds the reference, the name, the value and the ask flag. The arrays count from 0, so
    // @2 is found at index 1.
    Drv44Record* r = tpl("$V\n@1,One,1,0\n@2,Two,@1@1,1\n@3,Three,value\n@12,Twelve,XII,0\n@4,Self,<@4>,0\n"
                         "@5,A,@6,0\n@6,B,@5,0\n@20,Last,L,1\n@21,Out,x,0\n");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->variables_on, 1);
    EXPECT_STREQ(r->name[2], "Three");
    EXPECT_STREQ(r->value[2], "") << "no comma after the value";
    EXPECT_EQ(r->ask[1], 1);
    EXPECT_EQ(r->ask[0], 0);
    // @12 is matched before @1, so it gives XII and not 12. @2 becomes @1@1 and then 11. @5 leads
    // to @6 and back to @5, where the expansion stops and leaves the reference standing.
    struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"@1 @12 @2 @20", "1 XII 11 L"}, {"@120", "XII0"},   {"@4", "<@4>"},
        {"@5", "@5"},                    {"@0 @ @x", "@0 @ @x"}, {"@3;", ";"},
    };
    for (const auto& c : cases) {
        char text[TPL_WORK_SIZE];
        std::snprintf(text, sizeof text, "%s", c.in);
        drv44_substitute(r, text, int(sizeof text));
        EXPECT_STREQ(text, c.out) << c.in;
    }
    // Every variable doubling the next: the result is cut, the work bounded.
    for (int v = 0; v < TPL_VARS - 1; ++v) std::snprintf(r->value[v], TPL_VALUE_SIZE, "@%d@%d", v + 2, v + 2);
    // Unbounded, @1 would grow to 2 to the power TPL_VARS - 1 copies of these ten digits. The
    // returned length stops one short of the buffer, which leaves room for the closing zero.
    std::snprintf(r->value[TPL_VARS - 1], TPL_VALUE_SIZE, "%s", "0123456789");
    auto text = std::make_unique<char[]>(TPL_WORK_SIZE);
    std::snprintf(text.get(), TPL_WORK_SIZE, "%s", "@1");
    EXPECT_EQ(drv44_substitute(r, text.get(), TPL_WORK_SIZE), TPL_WORK_SIZE - 1);
}

TEST_F(Template, CoordinatesAndCentreLetters)
{
    // Without decimals 10.9 is cut to 10, not rounded to 11. The arc starts at angle -90 about
    // (10, 10), which is (10, 0), so the relative centre is 10 - 10 = 0 and 10 - 0 = 10.
    struct {
        const char* name;
        const char* keys;
        const char* move;
        const char* arc;
    } cases[] = {
        {"integers", "", "G00 X10 Y0\r\n", "G03 X20 Y10 I10 J10\r\n"},
        {"two decimals", "FLAGS=134217728\n", "G00 X10.90 Y0.00\r\n", "G03 X20.00 Y10.00 I10.00 J10.00\r\n"},
        {"relative centre", "FLAGS=1073741824\n", "G00 X10 Y0\r\n", "G03 X20 Y10 I0 J10\r\n"},
        {"special letters", "CNTSPECIAL=2\nSTRSPECIAL[1]=\"U\"\nSTRSPECIAL[2]=\"V\"\n", "G00 X10 Y0\r\n",
         "G03 X20 Y10 U10 V10\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tpl("", c.keys);
        move(10.9, 0);
        EXPECT_EQ(take(), c.move);
        plot_job().output.position = DPoint{0, 20};
        DPoint s{0, 20};
        plot_job().hooks.drv_move(&ctx, &s);
        take();
        arc(10, 10, 10, -90, 0);
        EXPECT_EQ(take(), std::string("\0", 0) + c.arc);
        phase(DRV_PHASE_CLOSE);
    }
}

TEST_F(Template, AJobReadBackByTwoReaders)
{
    tpl("$I\nG90\n%%(PROGRAM)\n$E\nM30\n$U\nG00 Z@1\n$D\nG01 Z-@2 F@3\n$N\n10\n10\n0\n"
        "$V\n@1,Up,5,0\n@2,Depth,1.5,1\n@3,Feed,300,0\n");
    plot_job().hooks.drv_job_init(&ctx);
    plot_job().output.pen_down = 0;
    move(10, 10);
    draw(20, 10);
    plot_job().output.position = DPoint{10, 20};
    arc(20, 20, 10, -90, 0);
    plot_job().hooks.drv_job_end(&ctx);
    const std::string stream = take();
    const gcode::Reading got = gcode::read(stream, false);
    EXPECT_TRUE(got.faults.empty()) << stream;
    EXPECT_EQ(got.numbers.front(), 10);
    // G90 takes number 10 and the move 20, so the tool goes down on 30; the line marked %% uses no
    // number.
    EXPECT_NE(stream.find("N30 G01 Z-1.5 F300\r\n"), std::string::npos) << stream;
    std::vector<std::string> theirs;
    std::string why;
    // Where the second reader cannot run, the comparison is left out; that counts as a failure
    // only when CI is set to true.
    if (gcode::printrun_lines(stream, dir_, theirs, why))
        EXPECT_EQ(theirs, got.lines) << stream;
    else if (const char* ci = std::getenv("CI"); ci && std::string(ci) == "true")
        ADD_FAILURE() << why;
}

TEST_F(Template, Dialog188ShowsTheFirstTenAskedVariables)
{
    std::string table = "$V\n";
    for (int v = 1; v <= 12; ++v) table += "@" + std::to_string(v) + ",Var" + std::to_string(v) + ",v,1\n";
    Drv44Record* r = tpl(table);
    ASSERT_NE(r, nullptr);
    // The step is queued before the phase runs, since the dialog is answered while it is open.
    xvt_headless_push_step([](WINDOW dlg) {
        char t[64] = "";
        xvt_vobj_get_title(xvt_win_get_ctl(dlg, 19), t, sizeof t);
        EXPECT_STREQ(t, "Var10");
        xvt_headless_type_id(dlg, 20, "neu");
        xvt_headless_click_id(dlg, 1);
    });
    EXPECT_EQ(phase(DRV_PHASE_JOB_START), 1);
    EXPECT_STREQ(r->value[0], "neu");
    // The eleventh variable is asked for as well but has no row in the dialog, so its value stays.
    EXPECT_STREQ(r->value[10], "v");
    xvt_headless_push_step([](WINDOW dlg) { xvt_headless_click_id(dlg, 2); });
    EXPECT_EQ(phase(DRV_PHASE_JOB_START), 0);
}

}  // namespace
