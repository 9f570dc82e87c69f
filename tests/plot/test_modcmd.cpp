// A plug-in module's requests of the plot window: tools, speeds,
// qualities, lists, side-panel items, preview scale and media.
#include "plot/override.h"
#include "plotwin_fixture.h"

#include <string>

namespace {

// Sends numbered commands to a plot window that is already open on a 100 by 50 rectangle.
// Arguments travel through untyped pointers, so the type of each variable passed has to match what
// its command expects.
class ModuleCommands : public PlotWindowTest {
  protected:
    void SetUp() override
    {
        PlotWindowTest::SetUp();
        add(outline({rect(0, 0, 100, 50)}));
        ASSERT_EQ(plotpara_start(&doc), 1);
        paint();
    }
    static int32_t get(int32_t code)
    {
        // The start value is one that no test expects, so a command that reports success without
        // writing an answer still shows up.
        int32_t v = -99;
        EXPECT_EQ(plot_module_command(code, &v, nullptr), 0) << code;
        return v;
    }
    static void set(int32_t code, int32_t v) { EXPECT_EQ(plot_module_command(code, &v, nullptr), 0) << code; }
};

// With tools by colour the job stores the module's number plus one: 2 is kept as 3 and read back
// as 2. Without the flag the number is stored as given, so 1 stays 1.
TEST_F(ModuleCommands, ToolsByColourCountFromOne)
{
    plot_job().desc.flags |= PDF_TOOL_BY_COLOUR;
    set(0x1006, 2);
    EXPECT_EQ(plot_job().window.tool, 3);
    EXPECT_EQ(get(0x1005), 2);
    plot_job().desc.flags &= ~PDF_TOOL_BY_COLOUR;
    set(0x1006, 1);
    EXPECT_EQ(plot_job().window.tool, 1);
    EXPECT_EQ(get(0x1005), 1);
}

// List positions run against the stored levels. Speed and acceleration are kept as 3 minus the
// position, so position 1 becomes level 2. Quality is 9 minus the position, held between 1 and 9:
// 4 gives 5, and 12 would give -3 and becomes 1.
TEST_F(ModuleCommands, LevelsAreListPositionsAndQualityIsClamped)
{
    struct Case {
        int32_t set_code, get_code, given;
        int* level;
        int want;
    } cases[] = {
        {0x1008, 0x1007, 0, &plot_job().settings.speed, 3},  {0x1008, 0x1007, 3, &plot_job().settings.speed, 0},
        {0x100A, 0x1009, 1, &plot_job().settings.accel, 2},  {0x100C, 0x100B, 0, &plot_job().quality, 9},
        {0x100C, 0x100B, 12, &plot_job().quality, 1},        {0x100C, 0x100B, 4, &plot_job().quality, 5},
    };
    for (const Case& c : cases) {
        set(c.set_code, c.given);
        EXPECT_EQ(*c.level, c.want) << std::hex << c.set_code << " " << c.given;
        // A clamped quality cannot return the number that was given, so reading back is checked
        // for quality at position 4 only.
        if (c.set_code != 0x100C || c.given == 4) {
            EXPECT_EQ(get(c.get_code), c.given);
        }
    }
    // The last table row leaves quality at 5, which is the divisor here. Moving that row or adding
    // one after it changes the expected tolerance.
    EXPECT_DOUBLE_EQ(plot_job().output.curve_tolerance, plot_job().desc.quality_factor / 5);
}

TEST_F(ModuleCommands, UnknownCodesChangeNothing)
{
    // Tool, speed and quality are noted first, since a rejected code must return -1 and also leave
    // all three as they were, even though both pointers are valid.
    const int tool = plot_job().window.tool, speed = plot_job().settings.speed, quality = plot_job().quality;
    for (int32_t code : {0x1000, 0x1018, 0x1fff, 5, -1}) {
        int32_t v = 1;
        EXPECT_EQ(plot_module_command(code, &v, &v), -1) << code;
    }
    EXPECT_EQ(plot_job().window.tool, tool);
    EXPECT_EQ(plot_job().settings.speed, speed);
    EXPECT_EQ(plot_job().quality, quality);
}

TEST_F(ModuleCommands, ListsAreReadAndReplaced)
{
    char buf[512];
    // The third argument carries the buffer size in. The return value is the number of entries,
    // and the first entry stands at the start of the buffer as a terminated string.
    int32_t size = sizeof buf;
    const int n = plot_module_command(0x1002, buf, &size);
    ASSERT_EQ(n, plotwin_list_count(PSP_SPEED));
    ASSERT_GT(n, 0);
    EXPECT_STREQ(buf, plotwin_list_entry(PSP_SPEED, 0));
    // Four bytes are too few for the list, and the command answers -1 instead of a count.
    int32_t small = 4;
    EXPECT_EQ(plot_module_command(0x1002, buf, &small), -1);

    // The separator character is itself the third argument, cast to a pointer, and is not the
    // address of one. Splitting at '|' gives three entries, with "grob" at index 2.
    EXPECT_GE(plot_module_command(0x1012, const_cast<char*>("fein|mittel|grob"), reinterpret_cast<void*>('|')), 0);
    EXPECT_EQ(plotwin_list_count(PSP_QUALITY), 3);
    EXPECT_STREQ(plotwin_list_entry(PSP_QUALITY, 2), "grob");
    EXPECT_TRUE(plotwin_state().list_flags & PLOTWIN_LIST_MODULE_QUALITY);
}

TEST_F(ModuleCommands, ItemsHiddenScaleAndMedia)
{
    int32_t item = PSP_MEASURE;
    // Hiding an item sets both the hidden and the disabled flag, and a zero here clears both
    // again.
    int16_t hide = 1;
    EXPECT_EQ(plot_module_command(0x1014, &item, &hide), 0);
    const uint32_t hidden = panel_get_item_flags(plotwin_state().sidepanel, PSP_MEASURE);
    EXPECT_TRUE(hidden & PITEM_HIDDEN);
    EXPECT_TRUE(hidden & PITEM_DISABLED);
    hide = 0;
    plot_module_command(0x1014, &item, &hide);
    EXPECT_FALSE(panel_get_item_flags(plotwin_state().sidepanel, PSP_MEASURE) & (PITEM_HIDDEN | PITEM_DISABLED));

    double scale = 0;
    EXPECT_EQ(plot_module_command(0x1015, &scale, nullptr), 0);
    EXPECT_DOUBLE_EQ(scale, plotwin_state().preview_scale);
    EXPECT_GT(scale, 0);
    RCT media{};
    EXPECT_EQ(plot_module_command(0x1016, &media, nullptr), 0);
    EXPECT_EQ(media.right, plotwin_state().media_rect.right);
    EXPECT_EQ(media.top, plotwin_state().media_rect.top);

    // This command closes the window, so it has to come after the requests that read the preview
    // scale and the media rectangle.
    EXPECT_EQ(plot_module_command(0x100E, &doc, nullptr), 0);
    EXPECT_EQ(plotwin_state().win, NULL_WIN);
}

TEST_F(ModuleCommands, AJobRequestPlotsTheModulesDocumentAndPutsTheWindowBack)
{
    // The callback is a lambda without captures, so the counter must be static. It is set to zero
    // separately because a static is initialised only once and would keep its count if the test
    // ran again.
    static int requests = 0;
    requests = 0;
    BusSubscriber* sub = bus_subscribe(
        [](uint32_t code, void* data, intptr_t) {
            // Only requests carrying this test's own value 77 are counted.
            if (code == EV_PLOT_JOB_REQUEST && static_cast<PlotJobRequestMsg*>(data)->value16 == 77) ++requests;
            return 0;
        },
        MSG_CLASS_PLOT, 10, 0);
    // Width, scale and tool are noted before the job so that the values found afterwards can be
    // compared with them.
    const double width = plot_job().settings.width, scale = plot_job().params.scale;
    const int tool = plot_job().window.tool;
    PlotJobRequest r{};
    r.header = {MSGREC_MODULE, 96};
    r.value16 = 77;
    // The document to plot is the window's own plot copy, so the output must contain the
    // rectangle's pen-down moves.
    r.doc = plot_job().window.plot_copy;
    EXPECT_EQ(plot_module_command(0x1017, &r, nullptr), 0);
    bus_unsubscribe(sub);
    EXPECT_EQ(requests, 1);
    const std::string bytes = test_files::slurp(out_);
    EXPECT_EQ(bytes.rfind("IN;", 0), 0u) << bytes;
    EXPECT_NE(bytes.find("PD"), std::string::npos) << bytes;
    // Once the command returns, neither the running flag nor the command-job flag may remain set,
    // and the window must still be there.
    EXPECT_EQ(plot_job().output.running, 0);
    EXPECT_EQ(plot_job().output.command_job, 0);
    EXPECT_EQ(plot_job().settings.width, width);
    EXPECT_EQ(plot_job().params.scale, scale);
    EXPECT_EQ(plot_job().window.tool, tool);
    EXPECT_NE(plotwin_state().win, NULL_WIN);
}

}  // namespace
