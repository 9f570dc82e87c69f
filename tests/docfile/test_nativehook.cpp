// The application's native message hook on the headless toolkit: the
// desktop's messages handed in as a backend hands them, the events that
// reach the windows recorded through the toolkit's event hook.
#include "docfile/nativehook.h"
#include "platform/toolkit/userev.h"
#include "tests/support/ui_session.h"

#include <gtest/gtest.h>

namespace {

// One event as the hook saw it. The event is copied flat, so a pointer in it may outlive its
// target. A drop's paths are therefore copied into dropped while the hook runs.
struct Seen {
    WINDOW win;
    EVENT ev;
    std::vector<std::string> dropped;  // a drop's paths, while its record lived
};
std::vector<Seen> seen;

// Returns 0 for user events, which ends their handling here, and 1 for other events, which then go
// on to the window's own handler.
long record(WINDOW win, EVENT* ep)
{
    Seen s{win, *ep, {}};
    if (ep->type == E_USER && ep->v.user.id == UEV_DROPPED_FILES && ep->v.user.ptr)
        s.dropped = static_cast<const XvtDropFiles*>(ep->v.user.ptr)->paths;
    seen.push_back(s);
    return ep->type == E_USER ? 0 : 1;  // user events stop here: the test has no documents to open
}

class NativeHook : public ui_test::UiSession {
  protected:
    void SetUp() override
    {
        UiSession::SetUp();
        ASSERT_EQ(app_native_hook_init(), 0);
        xvt_vobj_set_attr(NULL_WIN, ATTR_EVENT_HOOK, reinterpret_cast<long>(record));
        // Cleared last, so that events raised while the session starts do not count in a test.
        seen.clear();
    }
    void TearDown() override
    {
        // The hook comes off before the session closes, so events raised by closing windows no
        // longer reach the recorder.
        xvt_vobj_set_attr(NULL_WIN, ATTR_EVENT_HOOK, 0);
        UiSession::TearDown();
    }
    std::vector<Seen> of_type(int type)
    {
        std::vector<Seen> out;
        for (const Seen& s : seen)
            if (s.ev.type == type) out.push_back(s);
        return out;
    }
};

TEST_F(NativeHook, TheWheelScrollsTheFocusedDocumentWindow)
{
    DocContext* doc = new_doc();
    ASSERT_NE(doc, nullptr);
    xvt_scr_set_focus_vobj(doc->window);
    struct Row {
        long delta;
        unsigned mods;
        int type;
        SCROLL_CONTROL what;
        const char* says;
    } rows[] = {
        {NM_WHEEL_DELTA, XVT_MOD_CONTROL, E_HSCROLL, SC_LINE_UP, "away with Control: one line left"},
        {NM_WHEEL_DELTA, 0, E_VSCROLL, SC_LINE_UP, "away: one line up"},
        {-NM_WHEEL_DELTA, XVT_MOD_CONTROL, E_HSCROLL, SC_LINE_DOWN, "towards with Control: one line right"},
        {-NM_WHEEL_DELTA, XVT_MOD_SHIFT, E_VSCROLL, SC_LINE_DOWN, "towards: one line down (Shift changes nothing)"},
    };
    // The list is emptied for each row, so the size of 1 counts this row's message alone. The
    // check of the other direction catches a message that scrolls both ways.
    for (const Row& r : rows) {
        seen.clear();
        // A result of 0 means that the hook used the message up, 1 that it is left to the toolkit.
        EXPECT_EQ(xvt_win_native_message(doc->window, NM_MOUSEWHEEL, r.delta, r.mods), 0) << r.says;
        const std::vector<Seen> got = of_type(r.type);
        ASSERT_EQ(got.size(), 1u) << r.says;
        EXPECT_EQ(got[0].win, doc->window) << r.says;
        EXPECT_EQ(got[0].ev.v.scroll.what, r.what) << r.says;
        EXPECT_TRUE(of_type(r.type == E_HSCROLL ? E_VSCROLL : E_HSCROLL).empty()) << r.says;
    }
}

TEST_F(NativeHook, TheWheelOutsideADocumentWindowIsLeftToTheToolkit)
{
    xvt_scr_set_focus_vobj(task);
    // The same delta and modifier as the first row of the test above. With the focus on the task
    // window the answer changes to 1 and no scroll event follows.
    EXPECT_EQ(xvt_win_native_message(task, NM_MOUSEWHEEL, NM_WHEEL_DELTA, XVT_MOD_CONTROL), 1);
    EXPECT_TRUE(of_type(E_HSCROLL).empty());
    EXPECT_TRUE(of_type(E_VSCROLL).empty());
}

TEST_F(NativeHook, TwoDroppedFilesArriveAsOneUserEventOfTheTaskWindow)
{
    XvtDropFiles drop;
    // The names hold a space and a semicolon, so paths joined and split again at either character
    // would not compare equal below.
    drop.paths = {"/tmp/a b.mor", "/tmp/c;d.mor"};
    EXPECT_EQ(xvt_win_native_message(task, NM_DROPFILES, 0, reinterpret_cast<intptr_t>(&drop)), 0);
    const std::vector<Seen> got = of_type(E_USER);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].win, task);
    EXPECT_EQ(got[0].ev.v.user.id, UEV_DROPPED_FILES);
    EXPECT_EQ(got[0].dropped, drop.paths);
}

TEST_F(NativeHook, AHandOverBecomesTheTaskWindowsUserEvent)
{
    // Just the address matters: the test expects this pointer back in the event, and record reads
    // behind a user event's pointer for drops alone.
    int record_of_handover = 0;
    EXPECT_EQ(xvt_win_native_message(task, NM_COPYDATA, 0, reinterpret_cast<intptr_t>(&record_of_handover)), 0);
    const std::vector<Seen> got = of_type(E_USER);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].win, task);
    EXPECT_EQ(got[0].ev.v.user.id, UEV_INSTANCE_ARGS);
    EXPECT_EQ(got[0].ev.v.user.ptr, &record_of_handover);
}

TEST_F(NativeHook, TheHelpMenusCommandsReachTheTaskWindow)
{
    // 32452 must arrive as 32453, while 32451 arrives unchanged.
    struct Row {
        long native, sent;
    } rows[] = {{32452, 32453}, {32451, 32451}};
    for (const Row& r : rows) {
        seen.clear();
        // The command's handler opens a box; its answer is queued.
        xvt_headless_push_answer(1);
        EXPECT_EQ(xvt_win_native_message(task, NM_COMMAND, r.native, 0), 0) << r.native;
        const std::vector<Seen> got = of_type(E_COMMAND);
        ASSERT_EQ(got.size(), 1u) << r.native;
        EXPECT_EQ(got[0].win, task);
        EXPECT_EQ(got[0].ev.v.cmd.tag, r.sent);
    }
    // Any other command is the toolkit's.
    EXPECT_EQ(xvt_win_native_message(task, NM_COMMAND, 257, 0), 1);
}

TEST_F(NativeHook, TheMenusOpenUntilTheyAreClosed)
{
    // The flag is a global that outlives a test, so it starts from a known 0.
    app_menu_open = 0;
    EXPECT_EQ(xvt_win_native_message(task, NM_INITMENU, 0, 0), 1);
    EXPECT_EQ(app_menu_open, 1);
    EXPECT_EQ(xvt_win_native_message(task, NM_MENUSELECT, 257, 0), 1);
    EXPECT_EQ(app_menu_open, 1) << "an item under the pointer leaves the menus open";
    // The same message as the one before, told apart by its parameter: 257 leaves the flag at 1,
    // NM_MENUS_CLOSED sets it to 0. Both still go on to the toolkit.
    EXPECT_EQ(xvt_win_native_message(task, NM_MENUSELECT, NM_MENUS_CLOSED, 0), 1);
    EXPECT_EQ(app_menu_open, 0);
}

}  // namespace
