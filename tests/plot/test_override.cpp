// A module's take-over of the output port for a plug-in's plot job: what
// the module chooses holds while it runs, and its end gives the job back
// its plotter, parameters and output switches.
#include "core/bus.h"
#include "core/msgcodes.h"
#include "document/plugin.h"
#include "plot/override.h"
#include "plotout_fixture.h"

namespace {

constexpr int32_t MODULE_ID = 0x12340077;

// The module: it takes the port and answers the set-up with its media and
// flags; every message it gets is counted by code.
struct TakeOver {
    bool takes = true;  // answers the call for a taker
    PortSetupMsg setup{};
    std::vector<uint32_t> got;
};
TakeOver g_module;

int module_cb(uint32_t code, void* data, intptr_t)
{
    g_module.got.push_back(code);
    switch (code) {
    case PORT_MSG_OVERRIDE:
        if (!g_module.takes) return 0;
        static_cast<intptr_t*>(data)[0] = MODULE_ID;
        return 1;
    case PORT_MSG_SETUP: {
        auto* m = static_cast<PortSetupMsg*>(data);
        m->flags = g_module.setup.flags;
        m->media_width = g_module.setup.media_width;
        m->media_height = g_module.setup.media_height;
        return 0;
    }
    case PORT_MSG_QUERY_HOOKS:
        static_cast<PortHooksMsg*>(data)->operations = PORT_OVR_WRITE;
        return 0;
    default:
        return 0;
    }
}

class Override : public PlotOutTest {
  protected:
    void SetUp() override
    {
        PlotOutTest::SetUp();
        ASSERT_EQ(message_initModule(), 0);
        ASSERT_EQ(plugin_init(0), 0);
        g_module = TakeOver{};
        sub_ = bus_subscribe(module_cb, MSG_CLASS_PORT, 100, 0);
        ASSERT_NE(sub_, nullptr);
        ASSERT_EQ(plugin_register_builtin(sub_, MODULE_ID, 1), 0);
    }
    void TearDown() override
    {
        plot_override_end();
        plugin_exit();  // ends the module's subscription too
        message_cleanupModule();
        PlotOutTest::TearDown();
    }
    BusSubscriber* sub_ = nullptr;
};

using Switch = int16_t PlotOutputState::*;
const Switch kSwitches[] = {&PlotOutputState::spool_mode, &PlotOutputState::hatch_on, &PlotOutputState::axis_swap,
                            &PlotOutputState::mirror, &PlotOutputState::weed_frame_on};

TEST_F(Override, TheModulesChoiceHoldsWhileItRunsAndItsEndGivesTheJobBack)
{
    plot_job().settings.width = 600;
    plot_job().settings.height = 1000;
    plot_job().settings.speed = 2;
    plot_job().desc.flags = PDF_PLOTTER_WINDOW;
    plot_job().params.flags = 0;
    plot_job().output.job_pos_x = 15;
    // Each switch its own value, so that one put back into another shows.
    for (size_t i = 0; i < std::size(kSwitches); ++i) plot_job().output.*kSwitches[i] = int16_t(i + 1);
    g_module.setup.media_width = 300;
    g_module.setup.media_height = 450;
    g_module.setup.flags = PORT_SETUP_NO_TILING_X | PORT_SETUP_ROWS_FROM_TOP | PORT_SETUP_NO_PLOTTER_WINDOW;

    plot_override_begin();
    ASSERT_NE(plot_job().port_override, nullptr);
    EXPECT_EQ(plot_job().port_override->module, sub_);
    EXPECT_EQ(plot_job().port_override->operations, PORT_OVR_WRITE);
    EXPECT_DOUBLE_EQ(plot_job().settings.width, 300);
    EXPECT_DOUBLE_EQ(plot_job().settings.height, 450);
    EXPECT_EQ(plot_job().desc.flags, PDF_NO_TILING_X);
    EXPECT_NE(plot_job().params.flags & PPF_ROWS_FROM_TOP, 0u);
    EXPECT_DOUBLE_EQ(plot_job().output.job_pos_x, 15) << "the job keeps its placement";

    // The plug-in's job changes what it likes.
    plot_job().settings.speed = 0;
    for (Switch s : kSwitches) plot_job().output.*s = 0;

    plot_override_end();
    EXPECT_EQ(plot_job().port_override, nullptr);
    EXPECT_EQ(g_module.got.back(), PORT_MSG_DONE);
    EXPECT_DOUBLE_EQ(plot_job().settings.width, 600);
    EXPECT_DOUBLE_EQ(plot_job().settings.height, 1000);
    EXPECT_EQ(plot_job().settings.speed, 2);
    EXPECT_EQ(plot_job().desc.flags, PDF_PLOTTER_WINDOW);
    EXPECT_EQ(plot_job().params.flags & PPF_ROWS_FROM_TOP, 0u);
    for (size_t i = 0; i < std::size(kSwitches); ++i)
        EXPECT_EQ(plot_job().output.*kSwitches[i], int16_t(i + 1)) << "switch " << i;
}

TEST_F(Override, WithoutATakerNothingChanges)
{
    g_module.takes = false;
    plot_job().settings.width = 600;
    plot_job().output.mirror = 1;
    plot_override_begin();
    ASSERT_NE(plot_job().port_override, nullptr);
    EXPECT_EQ(plot_job().port_override->module, nullptr);
    plot_job().output.mirror = 0;
    plot_override_end();
    EXPECT_DOUBLE_EQ(plot_job().settings.width, 600);
    EXPECT_EQ(plot_job().output.mirror, 0) << "no module: nothing was kept to put back";
    for (uint32_t code : g_module.got) EXPECT_EQ(code, PORT_MSG_OVERRIDE) << "only asked";
}

}  // namespace
