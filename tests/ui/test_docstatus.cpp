// The status line of the document windows: its buttons clicked through
// the headless toolkit run exactly their menu commands, the fill button
// sets the filled display, modules add items on WIN_MSG_PANEL_BUILT.
#include "docwin_fixture.h"

#include "core/bus.h"
#include "core/msgcodes.h"
#include "ui/docstatus.h"
#include "ui/menu.h"
#include "ui/panel.h"

using namespace docwin_test;

namespace {

std::vector<MENU_TAG>& commands()
{
    static std::vector<MENU_TAG> c;
    return c;
}
// Notes every menu command and keeps it from running.
int take_commands(uint32_t code, void* data, intptr_t)
{
    if (code != MENU_MSG_COMMAND) return 0;
    commands().push_back(static_cast<MsgRecMenu*>(data)->command);
    return 1;
}

class StatusLine : public DocWinTest {
  protected:
    DocContext* d = nullptr;
    void SetUp() override
    {
        DocWinTest::SetUp();
        ASSERT_EQ(panel_init(600), 0);
        d = window_doc(1500, 600);
        ASSERT_NE(d, nullptr);
        ASSERT_NE(docwin_of(d)->status_panel, nullptr);
        xvt_headless_focus(d->window);
        commands().clear();
    }
    void TearDown() override
    {
        DocWinTest::TearDown();
        panel_exit();
    }

    // Clicks the middle of the status line's item.
    void click_item(int32_t id)
    {
        RCT r{};
        ASSERT_EQ(panel_get_item_rect(docwin_of(d)->status_panel, id, &r), 1) << id;
        ASSERT_FALSE(panel_get_item_flags(docwin_of(d)->status_panel, id) & PITEM_UNPLACED) << id;
        const short h = short((r.left + r.right) / 2), v = short((r.top + r.bottom) / 2);
        xvt_headless_mouse(d->window, E_MOUSE_DOWN, h, v);
        xvt_headless_mouse(d->window, E_MOUSE_UP, h, v);
    }
};

// Each button issues its command once, the same one its menu item issues.
TEST_F(StatusLine, EveryButtonRunsItsMenuCommand)
{
    const std::pair<int32_t, MENU_TAG> buttons[] = {
        {1000, 257}, {1001, 258},  {1002, 260},  {1003, 513},  {1004, 514},  {11, 270},    {12, 264},
        {13, 789},   {14, 790},    {15, 786},    {16, 787},    {17, 783},    {18, 784},    {19, 541},
        {20, 542},   {1008, 1027}, {1009, 1025}, {1010, 1026}, {1005, 1033}, {1006, 1034}, {1011, 539},
    };
    BusSubscriber* sub = bus_subscribe(take_commands, MSG_CLASS_MENU, 1000, 0);
    for (auto [item, command] : buttons) {
        SCOPED_TRACE(item);
        commands().clear();
        // The menu state disables what the empty document cannot do.
        panel_enable_item(docwin_of(d)->status_panel, item, 1);
        click_item(item);
        ASSERT_EQ(commands().size(), 1u);
        EXPECT_EQ(commands()[0], command);
        commands().clear();
        xvt_headless_menu(d->window, command);
        ASSERT_EQ(commands().size(), 1u);
        EXPECT_EQ(commands()[0], command);
    }
    // The fields and pictures run nothing.
    commands().clear();
    for (int32_t id : {2, 5, 8}) click_item(id);
    EXPECT_TRUE(commands().empty());
    bus_unsubscribe(sub);
}

// The undo button goes the menu's whole way: the same handler, then the
// menu state.
std::vector<std::string>& handlers()
{
    static std::vector<std::string> h;
    return h;
}
void observe(MENU_TAG tag, const char* handler)
{
    handlers().push_back(std::to_string(tag) + " " + handler);
}

int menu_updates = 0;
int count_updates(uint32_t code, void*, intptr_t)
{
    if (code == MENU_MSG_UPDATE) ++menu_updates;
    return 0;
}

TEST_F(StatusLine, UndoButtonRunsWhatTheMenuRuns)
{
    BusSubscriber* sub = bus_subscribe(count_updates, MSG_CLASS_MENU, 10, 0);
    menu_set_command_observer(observe);
    handlers().clear();
    menu_updates = 0;
    xvt_headless_menu(d->window, 513);
    const std::vector<std::string> by_menu = handlers();
    const int updates_by_menu = menu_updates;
    handlers().clear();
    menu_updates = 0;
    // Nothing to undo in the empty document: the menu state disabled it.
    panel_enable_item(docwin_of(d)->status_panel, 1003, 1);
    click_item(1003);
    menu_set_command_observer(nullptr);
    bus_unsubscribe(sub);
    ASSERT_FALSE(by_menu.empty());
    EXPECT_EQ(handlers(), by_menu);
    EXPECT_GE(updates_by_menu, 1);
    EXPECT_EQ(menu_updates, updates_by_menu);
}

// The fill button sets the filled display to its own new state.
TEST_F(StatusLine, FillButtonSetsRatherThanToggles)
{
    d->draw_mode = DRAW_FILLED;
    panel_check_item(docwin_of(d)->status_panel, 1007, 0);
    click_item(1007);
    EXPECT_TRUE(panel_get_item_flags(docwin_of(d)->status_panel, 1007) & PITEM_PRESSED);
    EXPECT_EQ(d->draw_mode, DRAW_FILLED);
    click_item(1007);
    EXPECT_EQ(d->draw_mode, DRAW_OUTLINE);
    click_item(1007);
    EXPECT_EQ(d->draw_mode, DRAW_FILLED);
}

// A module's item appended on WIN_MSG_PANEL_BUILT is in every new window's
// status line.
int g_built = 0;
int add_module_item(uint32_t code, void* data, intptr_t)
{
    if (code != WIN_MSG_PANEL_BUILT) return 0;
    auto* rec = static_cast<MsgWindowRec*>(data);
    EXPECT_EQ(rec->tag, MSGREC_WINDOW);
    EXPECT_NE(rec->data, nullptr);
    PropPanelItem it{};
    it.type = PANEL_ICON_BUTTON;
    it.flags = 0x110;
    it.value.i = 5;
    it.drawn_type = -1;
    EXPECT_GE(panel_append_item(rec->panel, &it), 0);
    ++g_built;
    return 0;
}

TEST_F(StatusLine, ModuleItemsAppearInEveryNewWindow)
{
    EXPECT_EQ(docwin_of(d)->status_panel->count, STATUS_ITEM_COUNT);
    BusSubscriber* sub = bus_subscribe(add_module_item, MSG_CLASS_WINDOW, 0, 0);
    g_built = 0;
    DocContext* a = new_doc();
    DocContext* b = new_doc();
    bus_unsubscribe(sub);
    EXPECT_EQ(g_built, 2);
    for (DocContext* w : {a, b}) {
        ASSERT_NE(docwin_of(w)->status_panel, nullptr);
        ASSERT_EQ(docwin_of(w)->status_panel->count, STATUS_ITEM_COUNT + 1);
        const int32_t i = panel_find_item(docwin_of(w)->status_panel, STATUS_ITEM_COUNT);
        ASSERT_GE(i, 0);
        EXPECT_EQ(docwin_of(w)->status_panel->items[i].type, PANEL_ICON_BUTTON);
        EXPECT_EQ(docwin_of(w)->status_panel->items[i].value.i, 5);
    }
}

TEST_F(StatusLine, FreeingReportsWhatIsMissing)
{
    EXPECT_EQ(docwin_free_status_bar(nullptr), -10);
    EXPECT_EQ(docwin_free_status_bar(d), 0);
    EXPECT_EQ(docwin_of(d)->status_panel, nullptr);
    EXPECT_EQ(docwin_free_status_bar(d), -20);
    EXPECT_EQ(docwin_free_colour_bar(nullptr), -10);
    EXPECT_EQ(docwin_free_colour_bar(d), -20);  // the colour bar is not built yet
}

}  // namespace
