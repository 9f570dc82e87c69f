// A module's panel items through the host entry point: appended, pressed,
// read back, hidden and collapsed; records of the wrong kind and unknown
// items are refused.
#include <gtest/gtest.h>

#include "document/plugin.h"
#include "panel_fixture.h"

using panel_test::PanelWindow;

namespace {

// Each test gets one empty panel and talks to it through the host entry, while flags() reads the
// panel directly and so checks the host's answers independently.
class PanelHost : public PanelWindow {
  protected:
    PluginHostFn host = plugin_host_entry();
    PropPanel* panel = nullptr;
    void SetUp() override
    {
        PanelWindow::SetUp();
        panel = panel_new(win, 0, PANEL_DOCK_TOP, callback);
        ASSERT_NE(panel, nullptr);
    }
    HostPanelRec rec(int32_t item, int16_t value = 0)
    {
        // The record carries its own kind and size, which the host compares before it acts; a
        // changed size is enough for a refusal.
        return HostPanelRec{HOSTREC_PANEL, sizeof(HostPanelRec), panel, item, "Modul", 1, value};
    }
    uint32_t flags(int32_t item) { return panel_get_item_flags(panel, item); }
};

TEST_F(PanelHost, ItemsAreHiddenCollapsedAndReadBack)
{
    HostPanelRec add = rec(0);
    const int32_t id = host(0x401, &add, nullptr);
    ASSERT_GE(id, 0);
    struct Step {
        int32_t request;
        int16_t value;
        uint32_t flag;
        bool set;
    };
    // Each request takes the new state from the record's value. Pressing comes last because the
    // read that follows expects the item still pressed.
    for (const Step& s : std::vector<Step>{{0x403, 1, PITEM_HIDDEN, true},
                                           {0x403, 0, PITEM_HIDDEN, false},
                                           {0x404, 1, PITEM_COLLAPSED, true},
                                           {0x404, 0, PITEM_COLLAPSED, false},
                                           {0x405, 1, PITEM_PRESSED, true}}) {
        HostPanelRec r = rec(id, s.value);
        EXPECT_EQ(host(s.request, &r, &r), 0) << std::hex << s.request << " " << s.value;
        EXPECT_EQ((flags(id) & s.flag) != 0, s.set) << std::hex << s.request << " " << s.value;
    }
    // The value starts at -5, which is no button state, so the 1 afterwards must have been written
    // by the host. The state is returned as the result too.
    HostPanelRec read = rec(id, -5);
    EXPECT_EQ(host(0x407, &read, nullptr), 1);
    EXPECT_EQ(read.value, 1);
    HostPanelRec clear = rec(id, 0);
    host(0x405, &clear, nullptr);
    EXPECT_EQ(host(0x407, &read, nullptr), 0);
    EXPECT_EQ(read.value, 0);
    // An item the panel does not have, a wrong record, no record.
    HostPanelRec missing = rec(id + 40);
    EXPECT_EQ(host(0x407, &missing, nullptr), -1);
    HostPanelRec wrong = rec(id, 1);
    wrong.size = 8;
    EXPECT_EQ(host(0x403, &wrong, nullptr), -1);
    // The refused request asked for hiding, so the flag still being clear shows that the record
    // was rejected before anything changed.
    EXPECT_FALSE(flags(id) & PITEM_HIDDEN);
    EXPECT_EQ(host(0x404, nullptr, nullptr), -1);
    EXPECT_EQ(host(0x408, &read, nullptr), -1);
}

}  // namespace
