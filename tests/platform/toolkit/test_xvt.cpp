// The toolkit on its headless backend: resources, dialogs and controls,
// events, timers, drawing, message boxes, clipboard and files.
#include "platform/toolkit/headless.h"
#include "platform/toolkit/ctlgeom.h"
#include "tests/support/files.h"
#include "platform/toolkit/res.h"
#include "platform/toolkit/xvt.h"

#include <gtest/gtest.h>

#include <functional>

#include <cairo.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Recorded {
    WINDOW win;
    EVENT ev;
};
std::vector<Recorded> g_events;

long record(WINDOW win, EVENT* ev)
{
    g_events.push_back({win, *ev});
    return 0;
}

std::vector<EVENT_TYPE> kinds()
{
    std::vector<EVENT_TYPE> k;
    for (auto& r : g_events) k.push_back(r.ev.type);
    return k;
}

std::string title(WINDOW w)
{
    char buf[256] = "";
    xvt_vobj_get_title(w, buf, sizeof buf);
    return buf;
}

class Toolkit : public ::testing::Test {
  protected:
    void SetUp() override
    {
        g_events.clear();
        xvt_headless_open(1920, 1080);
    }
    void TearDown() override
    {
        EXPECT_TRUE(xvt_headless_faults().empty());
        xvt_headless_close();
    }
    WINDOW plain(short w = 200, short h = 100)
    {
        RCT r{10, 10, (short)(10 + h), (short)(10 + w)};
        return xvt_win_create(W_PLAIN, &r, "plain", 0, NULL_WIN, 0, EM_ALL, record, 0);
    }
    static uint32_t pixel(cairo_surface_t* s, int x, int y)
    {
        cairo_surface_flush(s);
        const unsigned char* row = cairo_image_surface_get_data(s) + (size_t)y * cairo_image_surface_get_stride(s);
        uint32_t px;
        memcpy(&px, row + 4 * x, 4);
        return px & 0xFFFFFF;
    }
};

// ------------------------------------------------------------ resources

TEST_F(Toolkit, ResourceTextsAreCheckedLineByLine)
{
    struct Case {
        const char* text;
        const char* error_part;
    } cases[] = {
        {"dialog 1 modal 0 0 10 10 \"t\"\nbutton 1 0 0 5 5 \"x\" bogus\nend\n", ":2: unknown control flag bogus"},
        {"string 5 \"unterminated\n", ":1: unterminated text"},
        {"dialog 1 sideways 0 0 10 10 \"t\"\nend\n", ":1: dialog kind"},
        {"dialog 1 modal 0 0 10 10 \"t\"\n", "block without end"},
        {"menu 7\n item 1 \"a\"\n", "block without end"},
        {"string x \"a\"\n", ":1: string ID"},
        {"string 99999999999 \"a\"\n", ":1: string ID"},
        {"dialog 1 modal 0 0 10 10 \"t\"\nbutton 1 9223372036854775807 0 5 5 \"x\"\nend\n", ":2: KIND ID"},
        {"dialog 1 modal 0 0 10 10 \"t\"\nbutton 1 5000 0 5 5 \"x\"\nend\n", ":2: control rectangle"},
        {"widget 3\n", ":1: unknown keyword widget"},
        {"string 6 \"\xe2\x82\xac ok\"\nstring 7 \"\xe4\xb8\xad\"\n", ":2: text with characters outside Windows-1252"},
    };
    for (const Case& c : cases) {
        std::string err;
        EXPECT_FALSE(res_parse(c.text, "t.res", err)) << c.text;
        EXPECT_NE(err.find(c.error_part), std::string::npos) << err;
    }
    // A faulty text leaves nothing of itself behind.
    char buf[16];
    EXPECT_EQ(xvt_res_get_str(6, buf, sizeof buf), nullptr);
}

TEST_F(Toolkit, StringsAreCutToTheBufferAndMissingOnesAreEmpty)
{
    std::string err;
    ASSERT_TRUE(res_parse("string 900 \"Gr\xc3\xb6\xc3\x9f"
                          "e\"  # comment\nstring 901 \"a \\\"b\\\"\"\n",
                          "t.res", err))
        << err;
    char buf[4];
    EXPECT_STREQ(xvt_res_get_str(900, buf, sizeof buf), "Gr\xf6");  // Windows-1252
    char big[32];
    EXPECT_STREQ(xvt_res_get_str(901, big, sizeof big), "a \"b\"");
    EXPECT_EQ(xvt_res_get_str(902, big, sizeof big), nullptr);
    EXPECT_STREQ(big, "");
}

TEST_F(Toolkit, LanguagePackReplacesTextsById)
{
    std::string path = test_files::temp_root() + "/morvek_langXXXXXX";
    int fd = mkstemp(path.data());
    ASSERT_GE(fd, 0);
    const char pack[] = "string 2106 \"Cancel\"\ntitle 142 \"Question\"\ntext 142 1 \"Yes\"\n";
    ASSERT_EQ(write(fd, pack, sizeof pack - 1), (ssize_t)(sizeof pack - 1));
    close(fd);
    xvt_vobj_set_attr(NULL_WIN, ATTR_RESOURCE_FILENAME, (long)path.c_str());
    char buf[32];
    EXPECT_STREQ(xvt_res_get_str(2106, buf, sizeof buf), "Cancel");
    WINDOW d = xvt_dlg_create_res(WD_MODELESS, 142, EM_ALL, record, 0);
    EXPECT_EQ(title(d), "Question");
    EXPECT_EQ(title(xvt_win_get_ctl(d, 1)), "Yes");
    EXPECT_EQ(title(xvt_win_get_ctl(d, 2)), "Nein");  // not in the pack: as built in
    xvt_vobj_destroy(d);
    xvt_vobj_set_attr(NULL_WIN, ATTR_RESOURCE_FILENAME, 0);
    EXPECT_STREQ(xvt_res_get_str(2106, buf, sizeof buf), "Abbrechen");
    EXPECT_FALSE(xvt_res_load_lang("/nonexistent/pack.res"));
    unlink(path.c_str());
}

// ------------------------------------------------------------ dialogs and controls

TEST_F(Toolkit, DialogIsBuiltFromItsResource)
{
    WINDOW d = xvt_dlg_create_res(WD_MODELESS, 143, EM_ALL, record, 42);
    ASSERT_NE(d, NULL_WIN);
    EXPECT_EQ(xvt_vobj_get_type(d), WD_MODELESS);
    EXPECT_EQ(title(d), "Punktdaten");
    EXPECT_EQ(xvt_vobj_get_data(d), 42);
    ASSERT_EQ(kinds(), std::vector<EVENT_TYPE>{E_CREATE});
    // Dialog units are 1.5 pixels; the dialog is centred on the screen.
    RCT r;
    xvt_vobj_get_outer_rect(d, &r);
    EXPECT_EQ(r.right - r.left, 405);
    EXPECT_EQ(r.bottom - r.top, 294);
    EXPECT_EQ(r.left, (1920 - 405) / 2);
    WINDOW height = xvt_win_get_ctl(d, 4);
    EXPECT_EQ(xvt_vobj_get_type(height), WC_EDIT);
    EXPECT_EQ(xvt_ctl_get_id(height), 4);
    xvt_vobj_get_outer_rect(height, &r);
    EXPECT_EQ(r.left, 138);
    EXPECT_EQ(r.top, 12);
    EXPECT_EQ(xvt_vobj_get_type(xvt_win_get_ctl(d, 30)), WC_CHECKBOX);
    EXPECT_EQ(title(xvt_win_get_ctl(d, 30)), "Vorschau erzeugen, wenn nicht vorhanden");
    EXPECT_EQ(xvt_win_get_ctl(d, 99), NULL_WIN);
    // The first edit field has the focus.
    EXPECT_EQ(xvt_scr_get_focus_vobj(), height);
    xvt_vobj_destroy(d);
    EXPECT_FALSE(xvt_vobj_is_valid(d));
    EXPECT_FALSE(xvt_vobj_is_valid(height));
    EXPECT_EQ(xvt_dlg_create_res(WD_MODELESS, 31999, EM_ALL, record, 0), NULL_WIN);
}

long take_focus_on_create(WINDOW win, EVENT* ev)
{
    if (ev->type == E_CREATE) xvt_scr_set_focus_vobj(win);
    return 0;
}

// A modeless dialog that takes the focus when it is made (the about box):
// the desktop is asked to give it the keyboard, although the dialog holds
// the program's focus from its creation on. Once the desktop gave it the
// keyboard, moving the focus within it asks nothing more; a modal dialog
// is the desktop's own business.
TEST_F(Toolkit, ModelessDialogTakingTheFocusGetsTheKeyboard)
{
    RCT r{0, 0, 100, 100};
    WINDOW doc = xvt_win_create(W_DOC, &r, "doc", 0, NULL_WIN, 0, EM_ALL, record, 0);
    xvt_headless_focus(doc);
    WINDOW d = xvt_dlg_create_res(WD_MODELESS, 143, EM_ALL, take_focus_on_create, 0);
    ASSERT_NE(d, NULL_WIN);
    EXPECT_EQ(xvt_scr_get_focus_vobj(), d);
    EXPECT_EQ(xvt_headless_activated(), std::vector<WINDOW>{d});
    xvt_headless_focus(d);
    xvt_scr_set_focus_vobj(xvt_win_get_ctl(d, 4));
    EXPECT_EQ(xvt_headless_activated(), std::vector<WINDOW>{d});
    // The desktop gave the keyboard back to the document: the dialog asks again.
    xvt_headless_focus(doc);
    xvt_scr_set_focus_vobj(d);
    EXPECT_EQ(xvt_headless_activated(), (std::vector<WINDOW>{d, d}));
    xvt_vobj_destroy(d);
    xvt_vobj_destroy(doc);
}

// A closed window that had the keyboard hands it back to the window that
// had it before, else to the window in front (without a window manager
// nobody else would: the keys of the next command would go to whatever
// lies under the pointer); a closed window without it leaves the keyboard
// where it is.
TEST_F(Toolkit, ClosedWindowHandsTheKeyboardToTheWindowInFront)
{
    RCT r{0, 0, 100, 100};
    WINDOW back = xvt_win_create(W_DOC, &r, "back", 0, NULL_WIN, 0, EM_ALL, record, 0);
    WINDOW front = xvt_win_create(W_DOC, &r, "front", 0, NULL_WIN, 0, EM_ALL, record, 0);
    WINDOW other = xvt_win_create(W_DOC, &r, "other", 0, NULL_WIN, 0, EM_ALL, record, 0);
    xvt_vobj_raise(front);
    xvt_headless_focus(other);
    size_t before = xvt_headless_activated().size();
    xvt_vobj_destroy(other);
    ASSERT_EQ(xvt_headless_activated().size(), before + 1);
    EXPECT_EQ(xvt_headless_activated().back(), front) << "no window had it before: the one in front";
    // The keyboard went from back to a dialog: closing the dialog gives it
    // back to back, although front lies in front.
    xvt_headless_focus(back);
    WINDOW dialog = xvt_win_create(W_DOC, &r, "dialog", 0, NULL_WIN, 0, EM_ALL, record, 0);
    xvt_headless_focus(dialog);
    before = xvt_headless_activated().size();
    xvt_vobj_destroy(dialog);
    ASSERT_EQ(xvt_headless_activated().size(), before + 1);
    EXPECT_EQ(xvt_headless_activated().back(), back);
    xvt_headless_focus(back);
    before = xvt_headless_activated().size();
    xvt_vobj_destroy(front);
    EXPECT_EQ(xvt_headless_activated().size(), before) << "the keyboard stays in the window that has it";
    xvt_vobj_destroy(back);
}

long close_on_button(WINDOW win, EVENT* ev)
{
    if (ev->type == E_CONTROL) xvt_vobj_destroy(win);
    return 0;
}

// A window that comes to the front when it becomes active, as a document
// window does.
long raise_when_active(WINDOW win, EVENT* ev)
{
    g_events.push_back({win, *ev});
    if (ev->type == E_FOCUS && ev->v.active) xvt_vobj_raise(win);
    return 0;
}

// A document window opened on the answer of a modal dialog (the spacing
// editor once its font was chosen) takes the keyboard and stays in front
// of the window the dialog came from: that window's activation, still
// waiting when the new window opens, does not bring it back in front. The
// editor opened behind the document window. A window opened invisible
// takes nothing until it is shown, nor one opened while a modal dialog
// runs.
TEST_F(Toolkit, AWindowOpenedOnADialogsAnswerStaysInFront)
{
    RCT r{0, 0, 100, 100};
    WINDOW doc = xvt_win_create(W_DOC, &r, "doc", 0, NULL_WIN, 0, EM_ALL, raise_when_active, 0);
    xvt_headless_focus(doc);
    xvt_dlg_create_res(WD_MODAL, 142, EM_ALL, close_on_button, 0);  // answered with Return
    ASSERT_EQ(xvt_scr_get_focus_vobj(), doc);
    WINDOW hidden = xvt_win_create(W_DOC, &r, "hidden", 0, NULL_WIN, WSF_INVISIBLE, EM_ALL, raise_when_active, 0);
    EXPECT_EQ(xvt_scr_get_focus_vobj(), doc);
    WINDOW editor = xvt_win_create(W_DOC, &r, "editor", 0, NULL_WIN, 0, EM_ALL, raise_when_active, 0);
    g_events.clear();
    xvt_app_process_pending_events();
    EXPECT_EQ(xvt_scr_get_focus_vobj(), editor);
    WINDOW tops[8];
    const int n = xvt_win_list(NULL_WIN, tops, 8);
    ASSERT_GT(n, 0);
    EXPECT_EQ(title(tops[n - 1]), "editor") << "the window in front";
    for (const Recorded& e : g_events)
        EXPECT_FALSE(e.win == doc && e.ev.type == E_FOCUS && e.ev.v.active) << "the document was activated again";
    // A window opened while a modal dialog runs leaves it the keyboard.
    WINDOW during = NULL_WIN;
    xvt_headless_push_step([&](WINDOW dlg) {
        during = xvt_win_create(W_DOC, &r, "during", 0, NULL_WIN, 0, EM_ALL, raise_when_active, 0);
        const WINDOW f = xvt_scr_get_focus_vobj();
        EXPECT_TRUE(f == dlg || xvt_vobj_get_parent(f) == dlg) << "the dialog keeps the keyboard";
        xvt_headless_key(dlg, K_ENTER);
    });
    xvt_dlg_create_res(WD_MODAL, 142, EM_ALL, close_on_button, 0);
    EXPECT_EQ(xvt_headless_steps_left(), 0);
    for (WINDOW w : {during, editor, hidden, doc}) xvt_vobj_destroy(w);
}

// A field of a document window that goes while it has the keyboard (a
// status field closed by Return) leaves the keyboard to its window, which
// still has the display's keyboard; a press in the window's own area takes
// the keyboard from a field that stays, and the field hears that it lost
// it. The keyboard was nowhere after such a field, and the window ignored
// its pointer until the user clicked it.
TEST_F(Toolkit, AFieldOfAWindowLeavesTheKeyboardToTheWindow)
{
    RCT r{0, 0, 300, 200};
    WINDOW doc = xvt_win_create(W_DOC, &r, "doc", 0, NULL_WIN, 0, EM_ALL, record, 0);
    RCT fr{10, 10, 30, 100};
    WINDOW field = xvt_ctl_create(WC_EDIT, &fr, "", doc, 0, 0, 77);
    xvt_headless_focus(doc);
    xvt_scr_set_focus_vobj(field);
    ASSERT_EQ(xvt_scr_get_focus_vobj(), field);
    xvt_vobj_destroy(field);
    EXPECT_EQ(xvt_scr_get_focus_vobj(), doc);

    field = xvt_ctl_create(WC_EDIT, &fr, "", doc, 0, 0, 77);
    xvt_scr_set_focus_vobj(field);
    xvt_app_process_pending_events();
    g_events.clear();
    xvt_headless_mouse(doc, E_MOUSE_DOWN, 150, 120);
    EXPECT_EQ(xvt_scr_get_focus_vobj(), doc);
    bool lost = false;
    for (const Recorded& e : g_events)
        lost = lost || (e.ev.type == E_CONTROL && e.ev.v.ctl.ci.win == field && e.ev.v.ctl.ci.v.edit.focus_change &&
                        !e.ev.v.ctl.ci.v.edit.active);
    EXPECT_TRUE(lost) << "the field hears it lost the keyboard";
    xvt_headless_mouse(doc, E_MOUSE_UP, 150, 120);

    // A dialog's field keeps the keyboard on a press beside it.
    WINDOW dlg = xvt_dlg_create_res(WD_MODELESS, 143, EM_ALL, record, 0);
    WINDOW dlg_field = NULL_WIN;
    for (int i = 0; i < xvt_win_count_ctls(dlg) && !dlg_field; ++i)
        if (xvt_vobj_get_type(xvt_win_get_ctl_at(dlg, i)) == WC_EDIT) dlg_field = xvt_win_get_ctl_at(dlg, i);
    ASSERT_NE(dlg_field, NULL_WIN);
    xvt_scr_set_focus_vobj(dlg_field);
    xvt_headless_mouse(dlg, E_MOUSE_DOWN, 2, 2);
    EXPECT_EQ(xvt_scr_get_focus_vobj(), dlg_field);
    xvt_headless_mouse(dlg, E_MOUSE_UP, 2, 2);
    xvt_vobj_destroy(dlg);

    // The window goes with its field: nothing has the keyboard then.
    xvt_scr_set_focus_vobj(field);
    xvt_vobj_destroy(doc);
    EXPECT_EQ(xvt_scr_get_focus_vobj(), NULL_WIN);
}

TEST_F(Toolkit, UserInputBecomesControlEvents)
{
    WINDOW d = xvt_dlg_create_res(WD_MODELESS, 143, EM_ALL, record, 0);
    WINDOW r11 = xvt_win_get_ctl(d, 11), r12 = xvt_win_get_ctl(d, 12), r13 = xvt_win_get_ctl(d, 13);
    g_events.clear();
    // Radio buttons of one group: one checked at a time.
    xvt_headless_click(r12);
    xvt_headless_click(r13);
    EXPECT_FALSE(xvt_ctl_is_checked(r11));
    EXPECT_FALSE(xvt_ctl_is_checked(r12));
    EXPECT_TRUE(xvt_ctl_is_checked(r13));
    // Check boxes toggle.
    WINDOW check = xvt_win_get_ctl(d, 30);
    xvt_headless_click(check);
    EXPECT_TRUE(xvt_ctl_is_checked(check));
    xvt_headless_click(check);
    EXPECT_FALSE(xvt_ctl_is_checked(check));
    // Disabled and hidden controls take no clicks.
    xvt_vobj_set_enabled(r11, false);
    xvt_headless_click(r11);
    EXPECT_FALSE(xvt_ctl_is_checked(r11));
    std::vector<int> ids;
    for (auto& e : g_events)
        if (e.ev.type == E_CONTROL && e.ev.v.ctl.ci.type != WC_EDIT) ids.push_back(e.ev.v.ctl.id);
    EXPECT_EQ(ids, (std::vector<int>{12, 13, 30, 30}));
    xvt_vobj_destroy(d);
}

TEST_F(Toolkit, EditFieldsReportTypingAndLeaving)
{
    WINDOW d = xvt_dlg_create_res(WD_MODELESS, 143, EM_ALL, record, 0);
    g_events.clear();
    xvt_headless_type_id(d, 4, "12,5");
    xvt_headless_focus(xvt_win_get_ctl(d, 5));
    ASSERT_EQ(g_events.size(), 3u);
    const auto& typed = g_events[0].ev.v.ctl;
    EXPECT_EQ(typed.id, 4);
    EXPECT_FALSE(typed.ci.v.edit.focus_change);
    const auto& left = g_events[1].ev.v.ctl;
    EXPECT_EQ(left.id, 4);
    EXPECT_TRUE(left.ci.v.edit.focus_change);
    EXPECT_FALSE(left.ci.v.edit.active);
    const auto& entered = g_events[2].ev.v.ctl;
    EXPECT_EQ(entered.id, 5);
    EXPECT_TRUE(entered.ci.v.edit.active);
    EXPECT_EQ(title(xvt_win_get_ctl(d, 4)), "12,5");
    xvt_vobj_destroy(d);
}

TEST_F(Toolkit, EnterPressesTheDefaultButtonAndEscapeCancels)
{
    WINDOW d = xvt_dlg_create_res(WD_MODELESS, 142, EM_ALL, record, 0);
    g_events.clear();
    xvt_headless_key(xvt_win_get_ctl(d, 4), K_ENTER);
    xvt_headless_key(d, K_ESC);
    xvt_headless_key(d, 'x');
    ASSERT_EQ(g_events.size(), 3u);
    EXPECT_EQ(g_events[0].ev.v.ctl.id, 1);
    EXPECT_EQ(g_events[1].ev.v.ctl.id, 2);
    EXPECT_EQ(g_events[2].ev.type, E_CHAR);
    EXPECT_EQ(g_events[2].ev.v.chr.ch, 'x');
    xvt_vobj_destroy(d);
}

// A dialog's close box is its cancel button, as Escape is; a dialog whose
// cancel button is hidden (the message box) or that has none gets the
// close event itself.
TEST_F(Toolkit, TheCloseBoxOfADialogIsItsCancelButton)
{
    const struct {
        int rid;
        int event;  // what the handler sees
    } cases[] = {{142, E_CONTROL}, {9053, E_CLOSE}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rid);
        WINDOW d = xvt_dlg_create_res(WD_MODELESS, c.rid, EM_ALL, record, 0);
        g_events.clear();
        xvt_headless_close_box(d);
        ASSERT_EQ(g_events.size(), 1u);
        EXPECT_EQ(g_events[0].ev.type, c.event);
        if (c.event == E_CONTROL) EXPECT_EQ(g_events[0].ev.v.ctl.id, 2);
        xvt_vobj_destroy(d);
    }
}

// A dialog may name another button as the one that changes nothing:
// Escape and the close box press that one; without one Escape is the
// close box.
TEST_F(Toolkit, EscapeAndTheCloseBoxPressTheButtonTheDialogNames)
{
    const struct {
        int cancel;
        int event;  // what the handler sees of Escape and of the close box
        int id;
    } cases[] = {{1, E_CONTROL, 1}, {2, E_CONTROL, 2}, {0, E_CLOSE, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cancel);
        WINDOW d = xvt_dlg_create_res(WD_MODELESS, 142, EM_ALL, record, 0);
        xvt_dlg_set_cancel_button(d, c.cancel);
        g_events.clear();
        xvt_headless_key(d, K_ESC);
        xvt_headless_close_box(d);
        ASSERT_EQ(g_events.size(), 2u);
        for (const auto& e : g_events) {
            EXPECT_EQ(e.ev.type, c.event);
            if (c.event == E_CONTROL) {
                EXPECT_EQ(e.ev.v.ctl.id, c.id);
            }
        }
        xvt_vobj_destroy(d);
    }
}

// The control with the focus takes its keys, as on the desktop: a list
// moves its selection with the arrows, Home and End; Space presses a check
// box; the arrows check the next radio button of the group (around its
// end); Escape in a dialog without a cancel button is its close box.
TEST_F(Toolkit, TheKeyboardReachesListsCheckBoxesAndRadioButtons)
{
    RCT place{100, 100, 300, 400};
    WINDOW d = xvt_win_create(WD_MODELESS, &place, "Tasten", 0, NULL_WIN, 0, EM_ALL, record, 0);
    RCT r{4, 4, 60, 100};
    WINDOW list = xvt_ctl_create(WC_LBOX, &r, "", d, 0, 0, 5);
    for (const char* t : {"eins", "zwei", "drei"}) xvt_list_add(list, -1, t);
    WINDOW radio[3];
    for (int i = 0; i < 3; ++i) {
        RCT b{short(70 + 14 * i), 4, short(82 + 14 * i), 100};
        radio[i] = xvt_ctl_create(WC_RADIOBUTTON, &b, "r", d, i == 0 ? CTL_FLAG_GROUP : 0, 0, 6 + i);
    }
    RCT c{120, 4, 132, 100};
    WINDOW check = xvt_ctl_create(WC_CHECKBOX, &c, "k", d, 0, 0, 9);
    const auto controls = [] {
        std::vector<int> ids;
        for (auto& e : g_events)
            if (e.ev.type == E_CONTROL) ids.push_back(e.ev.v.ctl.id);
        return ids;
    };
    xvt_headless_focus(list);
    g_events.clear();
    for (int key : {K_DOWN, K_DOWN, K_END, K_DOWN, K_HOME}) xvt_headless_key(list, key);
    EXPECT_EQ(xvt_list_get_sel_index(list), 0);
    EXPECT_EQ(controls(), (std::vector<int>{5, 5, 5, 5})) << "the last entry and Down: no change";
    g_events.clear();
    xvt_headless_click(radio[2]);
    for (int key : {K_DOWN, K_RIGHT, K_UP, K_UP}) xvt_headless_key(xvt_scr_get_focus_vobj(), key);
    EXPECT_TRUE(xvt_ctl_is_checked(radio[2]));
    EXPECT_FALSE(xvt_ctl_is_checked(radio[0]) || xvt_ctl_is_checked(radio[1]));
    EXPECT_EQ(xvt_scr_get_focus_vobj(), radio[2]);
    EXPECT_EQ(controls(), (std::vector<int>{8, 6, 7, 6, 8}));
    xvt_headless_focus(check);
    xvt_headless_key(check, ' ');
    EXPECT_TRUE(xvt_ctl_is_checked(check));
    g_events.clear();
    xvt_headless_key(check, K_ESC);
    ASSERT_FALSE(g_events.empty());
    EXPECT_EQ(g_events.back().ev.type, E_CLOSE);
    xvt_vobj_destroy(d);
}

TEST_F(Toolkit, ListsKeepOrderAndSelection)
{
    WINDOW w = plain();
    RCT r{0, 0, 80, 100};
    WINDOW sorted = xvt_ctl_create(WC_LBOX, &r, "", w, CTL_FLAG_SORTED, 0, 7);
    WINDOW multi = xvt_ctl_create(WC_LBOX, &r, "", w, CTL_FLAG_MULTIPLE, 0, 8);
    for (const char* t : {"courier", "Arial", "helvetica", "arial"}) {
        xvt_list_add(sorted, -1, t);
        xvt_list_add(multi, -1, t);
    }
    char buf[16];
    std::vector<std::string> order;
    for (int i = 0; i < xvt_list_count_all(sorted); ++i) order.push_back(xvt_list_get_elt(sorted, i, buf, sizeof buf));
    EXPECT_EQ(order, (std::vector<std::string>{"Arial", "arial", "courier", "helvetica"}));
    xvt_list_set_sel(sorted, 1, true);
    xvt_list_set_sel(sorted, 2, true);
    EXPECT_EQ(xvt_list_count_sel(sorted), 1);
    EXPECT_EQ(xvt_list_get_sel_index(sorted), 2);
    xvt_headless_select(multi, 0);
    xvt_headless_select(multi, 3);
    EXPECT_EQ(xvt_list_count_sel(multi), 2);
    xvt_headless_select(multi, 0);  // a second click takes the entry out
    EXPECT_EQ(xvt_list_get_sel_index(multi), 3);
    EXPECT_EQ(xvt_list_get_elt(multi, 4, buf, sizeof buf), nullptr);
    EXPECT_FALSE(xvt_list_rem(multi, 9));
    xvt_vobj_destroy(w);
}

// ------------------------------------------------------------ events

long task_handler(WINDOW win, EVENT* ev)
{
    g_events.push_back({win, *ev});
    if (ev->type == E_CREATE) {
        // The start-up runs inside the task window's create event.
        bool print = true;
        EXPECT_EQ(xvt_app_get_files_count(&print), 2);
        EXPECT_FALSE(print);
        FILE_SPEC fs;
        EXPECT_TRUE(xvt_app_get_file(1, &fs));
        EXPECT_STREQ(fs.dir.path, "/daten");
        EXPECT_STREQ(fs.name, "b.mor");
        EXPECT_FALSE(xvt_app_get_file(2, &fs));
    }
    if (ev->type == E_COMMAND) xvt_app_destroy();
    return 0;
}

TEST_F(Toolkit, ApplicationRunsInItsTaskWindow)
{
    const char* args[] = {"morvek7", "a.mor", "/daten/b.mor"};
    XVT_CONFIG config{0, 0, "Morvek7", "Morvek7", "Morvek7 - Schilder"};
    WINDOW task = reinterpret_cast<WINDOW>(xvt_vobj_get_attr(NULL_WIN, ATTR_TASK_WINDOW));
    EVENT cmd{};
    cmd.type = E_COMMAND;
    xvt_win_post_event(task, &cmd);  // ends the loop
    xvt_app_create(3, const_cast<char**>(args), 0, task_handler, &config);
    EXPECT_EQ(kinds(), (std::vector<EVENT_TYPE>{E_CREATE, E_COMMAND, E_DESTROY}));
    EXPECT_EQ(g_events[0].win, task);
    EXPECT_FALSE(xvt_vobj_is_valid(task));
}

long destroy_on_close(WINDOW win, EVENT* ev)
{
    g_events.push_back({win, *ev});
    if (ev->type == E_CLOSE) xvt_vobj_destroy(win);
    if (ev->type == E_DESTROY) {
        // Controls are still there while the window hears of its end.
        EXPECT_NE(xvt_win_get_ctl(win, 3), NULL_WIN);
    }
    return 0;
}

TEST_F(Toolkit, WindowDestroyedInItsOwnHandler)
{
    RCT r{0, 0, 50, 50};
    WINDOW w = xvt_win_create(W_DOC, &r, "doc", 0, NULL_WIN, 0, EM_ALL, destroy_on_close, 0);
    RCT b{0, 0, 10, 10};
    xvt_ctl_create(WC_PUSHBUTTON, &b, "b", w, 0, 0, 3);
    long timer = xvt_timer_create(w, 100);
    ASSERT_NE(timer, XVT_TIMER_ERROR);
    xvt_headless_close_box(w);
    EXPECT_FALSE(xvt_vobj_is_valid(w));
    // (Opened, it took the keyboard.)
    EXPECT_EQ(kinds(), (std::vector<EVENT_TYPE>{E_CREATE, E_UPDATE, E_FOCUS, E_CLOSE, E_DESTROY}));
    // Its timer went with it; events to it are dropped.
    xvt_headless_advance(1000);
    EXPECT_EQ(g_events.size(), 5u);
}

// An event still queued for a window that was closed reaches no window
// made later, also one that the memory allocator puts where the closed
// one was (seen as a plot job's stop, queued for the test's hand of one
// job, taken by the hand of the next).
TEST_F(Toolkit, EventsQueuedForAClosedWindowReachNoWindowMadeInItsPlace)
{
    bool reused = false;
    for (int attempt = 0; attempt < 50 && !reused; ++attempt) {
        const WINDOW closed = plain();
        EVENT ev{};
        ev.type = E_USER;
        ev.v.user.id = 7;
        xvt_win_post_event(closed, &ev);
        xvt_vobj_destroy(closed);
        g_events.clear();
        const WINDOW made = plain();
        reused = made == closed;
        xvt_app_process_pending_events();
        for (const Recorded& r : g_events)
            EXPECT_FALSE(r.win == made && r.ev.type == E_USER) << "the closed window's event reached the new one";
        xvt_vobj_destroy(made);
        xvt_app_process_pending_events();
    }
#if defined(__SANITIZE_ADDRESS__)
    // The address sanitizer holds freed memory back, so no window takes a
    // closed one's place: the case runs again in a process without that
    // quarantine.
    if (!reused && !std::getenv("MORVEK_NO_QUARANTINE")) {
        const std::string self = std::filesystem::read_symlink("/proc/self/exe");
        const std::string filter = std::string("--gtest_filter=") +
                                   ::testing::UnitTest::GetInstance()->current_test_suite()->name() + "." +
                                   ::testing::UnitTest::GetInstance()->current_test_info()->name();
        const char* asan = std::getenv("ASAN_OPTIONS");
        const std::string options = std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") +
                                    "quarantine_size_mb=0:thread_local_quarantine_size_kb=0";
        std::vector<std::string> env{options, "MORVEK_NO_QUARANTINE=1"};
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "ASAN_OPTIONS=", 13) != 0) env.emplace_back(*e);
        std::vector<char*> envp, argv{const_cast<char*>(self.c_str()), const_cast<char*>(filter.c_str()), nullptr};
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv.data(), envp.data()), 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the case without the quarantine failed";
        return;
    }
#endif
    EXPECT_TRUE(reused) << "no window was made where a closed one was: the case did not arise";
}

TEST_F(Toolkit, InvalidAreasCollectIntoOneUpdate)
{
    WINDOW w = plain();
    xvt_app_process_pending_events();
    g_events.clear();
    RCT a{10, 10, 20, 20}, b{30, 40, 35, 60};
    xvt_dwin_invalidate_rect(w, &a);
    xvt_dwin_invalidate_rect(w, &b);
    RCT elsewhere{80, 150, 90, 160};
    EXPECT_TRUE(xvt_dwin_is_update_needed(w, &a));
    EXPECT_FALSE(xvt_dwin_is_update_needed(w, &elsewhere));
    xvt_app_process_pending_events();
    ASSERT_EQ(g_events.size(), 1u);
    const RCT& u = g_events[0].ev.v.update.rct;
    EXPECT_EQ(u.top, 10);
    EXPECT_EQ(u.left, 10);
    EXPECT_EQ(u.bottom, 35);
    EXPECT_EQ(u.right, 60);
    EXPECT_FALSE(xvt_dwin_is_update_needed(w, nullptr));
    xvt_vobj_destroy(w);
}

// While the update runs its area is what needs updating: the handler asks
// for its parts by rectangle.
struct UpdateAnswers {
    bool inside = false, outside = true, any = false;
    int runs = 0;
};
UpdateAnswers g_answers;
long answer_in_update(WINDOW win, EVENT* ev)
{
    if (ev->type != E_UPDATE) return 0;
    RCT inside{12, 12, 14, 14}, outside{80, 150, 90, 160};
    g_answers.inside = xvt_dwin_is_update_needed(win, &inside);
    g_answers.outside = xvt_dwin_is_update_needed(win, &outside);
    g_answers.any = xvt_dwin_is_update_needed(win, nullptr);
    ++g_answers.runs;
    return 0;
}

TEST_F(Toolkit, UpdateAreaNeedsUpdatingWhileTheUpdateRuns)
{
    RCT r{10, 10, 110, 210};
    WINDOW w = xvt_win_create(W_DOC, &r, "doc", 0, NULL_WIN, 0, EM_ALL, answer_in_update, 0);
    xvt_app_process_pending_events();
    RCT a{10, 10, 20, 20};
    xvt_dwin_invalidate_rect(w, &a);
    g_answers = UpdateAnswers{};
    xvt_app_process_pending_events();
    EXPECT_EQ(g_answers.runs, 1);
    EXPECT_TRUE(g_answers.inside);
    EXPECT_FALSE(g_answers.outside);
    EXPECT_TRUE(g_answers.any);
    // Afterwards nothing is waiting.
    EXPECT_FALSE(xvt_dwin_is_update_needed(w, &a));
    xvt_vobj_destroy(w);
}

TEST_F(Toolkit, TimersRunOnTheTestClock)
{
    WINDOW w = plain();
    long fast = xvt_timer_create(w, 200), slow = xvt_timer_create(w, 500);
    xvt_app_process_pending_events();
    g_events.clear();
    xvt_headless_advance(199);
    EXPECT_TRUE(g_events.empty());
    xvt_headless_advance(801);
    std::vector<long> fired;
    for (auto& e : g_events) fired.push_back(e.ev.v.timer.id);
    EXPECT_EQ(fired, (std::vector<long>{fast, fast, slow, fast, fast, fast, slow}));
    EXPECT_EQ(xvt_headless_now(), 1000);
    xvt_timer_destroy(fast);
    g_events.clear();
    xvt_headless_advance(500);
    EXPECT_EQ(g_events.size(), 1u);
    EXPECT_EQ(xvt_timer_create(NULL_WIN, 100), XVT_TIMER_ERROR);
    EXPECT_EQ(xvt_timer_create(w, 0), XVT_TIMER_ERROR);
    xvt_vobj_destroy(w);
}

TEST_F(Toolkit, TrappedPointerReportsToItsWindow)
{
    WINDOW a = plain(), b = plain();
    RCT moved{100, 300, 200, 500};
    xvt_vobj_move(b, &moved);
    xvt_app_process_pending_events();
    g_events.clear();
    xvt_win_trap_pointer(a);
    xvt_headless_mouse(b, E_MOUSE_MOVE, 5, 6);
    xvt_win_release_pointer();
    xvt_headless_mouse(b, E_MOUSE_UP, 5, 6);
    ASSERT_EQ(g_events.size(), 2u);
    EXPECT_EQ(g_events[0].win, a);
    // b's point (5, 6) lies at 305, 106 on the screen; a starts at 10, 10.
    EXPECT_EQ(g_events[0].ev.v.mouse.where.h, 295);
    EXPECT_EQ(g_events[0].ev.v.mouse.where.v, 96);
    EXPECT_EQ(g_events[1].win, b);
}

std::vector<EVENT_TYPE> g_hooked;
long help_hook(WINDOW, EVENT* ev)
{
    g_hooked.push_back(ev->type);
    return ev->type == E_HELP ? 0 : 1;
}

TEST_F(Toolkit, EventHookSeesEveryEventFirst)
{
    g_hooked.clear();
    xvt_vobj_set_attr(NULL_WIN, ATTR_EVENT_HOOK, (long)help_hook);
    WINDOW w = plain();
    EVENT help{};
    help.type = E_HELP;
    xvt_win_dispatch_event(w, &help);
    xvt_headless_menu(w, 7);
    xvt_vobj_set_attr(NULL_WIN, ATTR_EVENT_HOOK, 0);
    EXPECT_EQ(g_hooked, (std::vector<EVENT_TYPE>{E_CREATE, E_HELP, E_UPDATE, E_COMMAND}));
    EXPECT_EQ(kinds(), (std::vector<EVENT_TYPE>{E_CREATE, E_UPDATE, E_COMMAND}));  // the hook kept the help
    xvt_vobj_destroy(w);
}

// ------------------------------------------------------------ drawing

TEST_F(Toolkit, RectanglesCoverExactlyTheirPixels)
{
    WINDOW w = plain();
    CPEN pen{1, PAT_SOLID, P_SOLID, COLOR_RED};
    CBRUSH brush{PAT_SOLID, COLOR_BLUE};
    xvt_dwin_set_cpen(w, &pen);
    xvt_dwin_set_cbrush(w, &brush);
    RCT r{10, 20, 30, 60};
    xvt_dwin_draw_rect(w, &r);
    cairo_surface_t* s = xvt_headless_snapshot(w);
    EXPECT_EQ(pixel(s, 20, 10), 0xFF0000u);  // outline
    EXPECT_EQ(pixel(s, 59, 29), 0xFF0000u);
    EXPECT_EQ(pixel(s, 21, 11), 0x0000FFu);  // inside
    EXPECT_EQ(pixel(s, 60, 29), 0xFFFFFFu);  // right of it
    EXPECT_EQ(pixel(s, 59, 30), 0xFFFFFFu);  // below it
    cairo_surface_destroy(s);
    xvt_vobj_destroy(w);
}

TEST_F(Toolkit, InvertedDrawingTwiceGivesThePixelsBack)
{
    WINDOW w = plain();
    CBRUSH brush{PAT_SOLID, XVT_MAKE_COLOR(30, 200, 90)};
    CPEN none{0, PAT_HOLLOW, P_SOLID, COLOR_BLACK};
    xvt_dwin_set_cpen(w, &none);
    xvt_dwin_set_cbrush(w, &brush);
    RCT all{0, 0, 100, 200};
    xvt_dwin_draw_rect(w, &all);
    cairo_surface_t* before = xvt_headless_snapshot(w);
    CPEN pen{1, PAT_SOLID, P_SOLID, COLOR_BLACK};
    CBRUSH hollow{PAT_HOLLOW, COLOR_BLACK};
    xvt_dwin_set_cpen(w, &pen);
    xvt_dwin_set_cbrush(w, &hollow);
    xvt_dwin_set_draw_mode(w, M_XOR);
    RCT r{10, 10, 50, 80};
    xvt_dwin_draw_rect(w, &r);
    cairo_surface_t* once = xvt_headless_snapshot(w);
    EXPECT_EQ(pixel(once, 10, 10), 0xE137A5u);  // 255 - each channel
    xvt_dwin_draw_rect(w, &r);
    cairo_surface_t* twice = xvt_headless_snapshot(w);
    for (int y = 0; y < 100; y += 3)
        for (int x = 0; x < 200; x += 3) ASSERT_EQ(pixel(twice, x, y), pixel(before, x, y)) << x << "," << y;
    cairo_surface_destroy(before);
    cairo_surface_destroy(once);
    cairo_surface_destroy(twice);
    xvt_vobj_destroy(w);
}

// The exclusive-or that shows its colour (guide lines): on white paper the
// pen's own colour, on a dark ground something still visible, and drawing
// the same line again gives every pixel back.
TEST_F(Toolkit, ColouredExclusiveOrShowsThePenColourAndUndoesItself)
{
    struct Case {
        const char* what;
        COLOR ground, pen;
        unsigned once;
    };
    const Case cases[] = {
        {"cyan on white", COLOR_WHITE, XVT_MAKE_COLOR(0, 255, 255), 0x00FFFFu},
        {"magenta on white", COLOR_WHITE, XVT_MAKE_COLOR(255, 0, 255), 0xFF00FFu},
        {"grey on white", COLOR_WHITE, XVT_MAKE_COLOR(128, 128, 128), 0x000000u},
        {"cyan on black", COLOR_BLACK, XVT_MAKE_COLOR(0, 255, 255), 0xFF0000u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WINDOW w = plain();
        CPEN none{0, PAT_HOLLOW, P_SOLID, COLOR_BLACK};
        CBRUSH ground{PAT_SOLID, c.ground};
        xvt_dwin_set_cpen(w, &none);
        xvt_dwin_set_cbrush(w, &ground);
        RCT all{0, 0, 100, 200};
        xvt_dwin_draw_rect(w, &all);
        CPEN pen{1, PAT_SOLID, P_SOLID, c.pen};
        xvt_dwin_set_cpen(w, &pen);
        xvt_dwin_set_draw_mode(w, M_NOT_XOR);
        PNT from{50, 10}, to{50, 150};
        xvt_dwin_draw_set_pos(w, from);
        xvt_dwin_draw_line(w, to);
        cairo_surface_t* once = xvt_headless_snapshot(w);
        EXPECT_EQ(pixel(once, 80, 50), c.once);
        xvt_dwin_draw_set_pos(w, from);
        xvt_dwin_draw_line(w, to);
        cairo_surface_t* twice = xvt_headless_snapshot(w);
        for (int x = 5; x < 200; x += 5) ASSERT_EQ(pixel(twice, x, 50), c.ground & 0xFFFFFFu) << x;
        cairo_surface_destroy(once);
        cairo_surface_destroy(twice);
        xvt_vobj_destroy(w);
    }
}

// Every figure drawn twice in either exclusive-or mode gives every pixel
// back, over a ground of many colours: filled and hollow ovals (a guide's
// handles, a point's ring), text, lines and a polygon. A smoothed edge
// would leave a ring where the second draw did not take back what the
// first put on a pixel partly covered.
TEST_F(Toolkit, EveryFigureDrawnTwiceInExclusiveOrGivesThePixelsBack)
{
    struct Figure {
        const char* what;
        std::function<void(WINDOW)> draw;
    };
    XVT_FNTID font = xvt_font_create_family("helvetica", 18, XVT_FS_BOLD);
    const Figure figures[] = {
        {"filled oval",
         [](WINDOW w) {
             RCT r{20, 30, 27, 37};
             xvt_dwin_draw_oval(w, &r);
         }},
        {"large oval",
         [](WINDOW w) {
             RCT r{5, 60, 70, 151};
             xvt_dwin_draw_oval(w, &r);
         }},
        {"text",
         [font](WINDOW w) {
             xvt_dwin_set_font(w, font);
             xvt_dwin_draw_text(w, 12, 60, "Loop 12 Äg", -1);
         }},
        {"slanted line",
         [](WINDOW w) {
             xvt_dwin_draw_set_pos(w, PNT{3, 7});
             xvt_dwin_draw_line(w, PNT{91, 187});
         }},
        {"polygon",
         [](WINDOW w) {
             const PNT pts[] = {{10, 10}, {80, 40}, {30, 170}, {10, 10}};
             xvt_dwin_draw_polygon(w, pts, 4);
         }},
    };
    for (const DRAW_MODE mode : {M_XOR, M_NOT_XOR}) {
        for (const bool filled : {true, false}) {
            for (const Figure& f : figures) {
                SCOPED_TRACE(std::string(f.what) + (mode == M_XOR ? " xor" : " not-xor") + (filled ? " filled" : ""));
                WINDOW w = plain();
                CPEN none{0, PAT_HOLLOW, P_SOLID, COLOR_BLACK};
                xvt_dwin_set_cpen(w, &none);
                for (short y = 0; y < 100; y += 4)
                    for (short x = 0; x < 200; x += 5) {
                        CBRUSH b{PAT_SOLID, XVT_MAKE_COLOR((x * 7 + y) % 256, (y * 5) % 256, (x * y) % 256)};
                        xvt_dwin_set_cbrush(w, &b);
                        RCT cell{y, x, short(y + 4), short(x + 5)};
                        xvt_dwin_draw_rect(w, &cell);
                    }
                cairo_surface_t* before = xvt_headless_snapshot(w);
                CPEN pen{2, PAT_SOLID, P_SOLID, XVT_MAKE_COLOR(255, 0, 255)};
                CBRUSH brush{filled ? PAT_SOLID : PAT_HOLLOW, XVT_MAKE_COLOR(255, 0, 255)};
                xvt_dwin_set_cpen(w, &pen);
                xvt_dwin_set_cbrush(w, &brush);
                xvt_dwin_set_fore_color(w, XVT_MAKE_COLOR(0, 0, 255));
                xvt_dwin_set_draw_mode(w, mode);
                f.draw(w);
                cairo_surface_t* once = xvt_headless_snapshot(w);
                f.draw(w);
                cairo_surface_t* twice = xvt_headless_snapshot(w);
                int changed = 0, left = 0;
                for (int y = 0; y < 100; ++y)
                    for (int x = 0; x < 200; ++x) {
                        changed += pixel(once, x, y) != pixel(before, x, y);
                        left += pixel(twice, x, y) != pixel(before, x, y);
                    }
                EXPECT_GT(changed, 10) << "the figure shows";
                // Drawn inside a clip (a partial paint's area), the figure
                // takes inside it exactly the pixels it takes unclipped, and
                // none outside.
                for (const RCT clip : {RCT{11, 23, 47, 71}, RCT{0, 0, 33, 101}, RCT{30, 95, 100, 200}}) {
                    xvt_dwin_set_clip(w, &clip);
                    f.draw(w);
                    xvt_dwin_set_clip(w, nullptr);
                    cairo_surface_t* clipped = xvt_headless_snapshot(w);
                    int wrong = 0;
                    for (int y = 0; y < 100; ++y)
                        for (int x = 0; x < 200; ++x) {
                            const bool in = x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
                            wrong += pixel(clipped, x, y) != pixel(in ? once : twice, x, y);
                        }
                    EXPECT_EQ(wrong, 0) << "clipped to " << clip.left << "," << clip.top << " " << clip.right << ","
                                        << clip.bottom;
                    xvt_dwin_set_clip(w, &clip);
                    f.draw(w);
                    xvt_dwin_set_clip(w, nullptr);
                    cairo_surface_destroy(clipped);
                }
                // A filled oval shows filled, its middle as its edge (the
                // brush and the pen each invert a pixel once, never both).
                if (filled && std::string(f.what) == "filled oval") {
                    EXPECT_NE(pixel(once, 33, 23), pixel(before, 33, 23)) << "middle";
                    EXPECT_NE(pixel(once, 30, 23), pixel(before, 30, 23)) << "edge";
                    EXPECT_NE(pixel(once, 32, 22), pixel(before, 32, 22)) << "between";
                }
                EXPECT_EQ(left, 0) << "pixels not given back";
                cairo_surface_destroy(before);
                cairo_surface_destroy(once);
                cairo_surface_destroy(twice);
                xvt_vobj_destroy(w);
            }
        }
    }
    xvt_font_destroy(font);
}

TEST_F(Toolkit, ClippingAndTextStayInside)
{
    WINDOW w = plain();
    RCT clip{0, 0, 100, 50};
    xvt_dwin_set_clip(w, &clip);
    XVT_FNTID f = xvt_font_create_family("helvetica", 20, XVT_FS_BOLD);
    xvt_dwin_set_font(w, f);
    int ascent = 0, descent = 0;
    xvt_dwin_get_font_metrics(w, nullptr, &ascent, &descent);
    EXPECT_GT(ascent, 15);
    EXPECT_GT(xvt_dwin_get_text_width(w, "MMMM", -1), xvt_dwin_get_text_width(w, "iiii", -1));
    XVT_FNTID mono = xvt_font_create_family("courier", 20, XVT_FS_NONE);
    xvt_dwin_set_font(w, mono);
    EXPECT_EQ(xvt_dwin_get_text_width(w, "MMMM", -1), xvt_dwin_get_text_width(w, "iiii", -1));
    xvt_font_destroy(mono);
    xvt_dwin_set_font(w, f);
    xvt_dwin_draw_text(w, 10, 40, "MMMMMMMMMM", -1);
    cairo_surface_t* s = xvt_headless_snapshot(w);
    int inked_inside = 0, inked_outside = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            if (pixel(s, x, y) != 0xFFFFFFu) (x < 50 ? inked_inside : inked_outside)++;
    EXPECT_GT(inked_inside, 50);
    EXPECT_EQ(inked_outside, 0);
    cairo_surface_destroy(s);
    xvt_font_destroy(f);
    xvt_vobj_destroy(w);
}

TEST_F(Toolkit, PicturesFromBitmapBlocks)
{
    // 2 x 2 pixels, 24 bits: rows of 6 bytes padded to 8.
    std::vector<uint8_t> block(24 + 16, 0);
    uint32_t header[6] = {0, 2, 2, 8, 1 | (24u << 16), 24};
    for (int i = 0; i < 6; ++i)
        for (int b = 0; b < 4; ++b) block[4 * i + b] = (uint8_t)(header[i] >> (8 * b));
    const uint8_t px[2][6] = {{0, 0, 255, 0, 255, 0}, {255, 0, 0, 255, 255, 255}};  // blue, green, red order
    memcpy(&block[24], px[0], 6);
    memcpy(&block[32], px[1], 6);
    PICTURE p = xvt_pict_create((const char*)block.data(), (long)block.size());
    ASSERT_NE(p, nullptr);
    WINDOW w = plain();
    RCT dest{0, 0, 20, 20};
    xvt_dwin_draw_pict(w, p, &dest, nullptr);
    cairo_surface_t* s = xvt_headless_snapshot(w);
    EXPECT_EQ(pixel(s, 2, 2), 0xFF0000u);
    EXPECT_EQ(pixel(s, 15, 2), 0x00FF00u);
    EXPECT_EQ(pixel(s, 2, 15), 0x0000FFu);
    EXPECT_EQ(pixel(s, 15, 15), 0xFFFFFFu);
    cairo_surface_destroy(s);
    xvt_pict_destroy(p);
    // A header that promises more rows than the block holds is refused.
    header[2] = 1000;
    for (int b = 0; b < 4; ++b) block[8 + b] = (uint8_t)(header[2] >> (8 * b));
    EXPECT_EQ(xvt_pict_create((const char*)block.data(), (long)block.size()), nullptr);
    EXPECT_EQ(xvt_pict_create((const char*)block.data(), 20), nullptr);
    xvt_vobj_destroy(w);
}

TEST_F(Toolkit, ScrolledPixelsMoveAndTheStripIsInvalid)
{
    WINDOW w = plain();
    CBRUSH red{PAT_SOLID, COLOR_RED};
    CPEN none{0, PAT_HOLLOW, P_SOLID, COLOR_BLACK};
    xvt_dwin_set_cpen(w, &none);
    xvt_dwin_set_cbrush(w, &red);
    RCT r{0, 0, 10, 10};
    xvt_dwin_draw_rect(w, &r);
    xvt_app_process_pending_events();
    xvt_dwin_scroll_rect(w, nullptr, 30, 0);
    cairo_surface_t* s = xvt_headless_snapshot(w);
    EXPECT_EQ(pixel(s, 35, 5), 0xFF0000u);
    cairo_surface_destroy(s);
    RCT strip{0, 0, 100, 30}, rest{0, 31, 100, 200};
    EXPECT_TRUE(xvt_dwin_is_update_needed(w, &strip));
    EXPECT_FALSE(xvt_dwin_is_update_needed(w, &rest));
    xvt_vobj_destroy(w);
}

// A window's own scroll bars: only the bars its flags ask for take the
// user's input, each as its own event with the thumb held to the range;
// they lie outside the client area, below it and right of it.
TEST_F(Toolkit, WindowScrollBarsReportTheirUseAndLieBesideTheClient)
{
    RCT r{10, 10, 110, 210};
    WINDOW both = xvt_win_create(W_DOC, &r, "both", 0, NULL_WIN, WSF_HSCROLL | WSF_VSCROLL, EM_ALL, record, 0);
    WINDOW none = xvt_win_create(W_DOC, &r, "none", 0, NULL_WIN, 0, EM_ALL, record, 0);
    xvt_sbar_set_range(both, WC_HSCROLL, 0, 500);
    xvt_sbar_set_range(both, WC_VSCROLL, 0, 80);
    xvt_app_process_pending_events();
    g_events.clear();
    xvt_headless_scroll(both, WC_HSCROLL, SC_PAGE_DOWN);
    xvt_headless_scroll(both, WC_VSCROLL, SC_THUMB, 300);  // beyond the range
    xvt_headless_scroll(none, WC_VSCROLL, SC_LINE_UP);
    std::vector<std::pair<EVENT_TYPE, SCROLL_CONTROL>> got;
    for (const Recorded& e : g_events)
        if (e.ev.type == E_HSCROLL || e.ev.type == E_VSCROLL) {
            EXPECT_EQ(e.win, both);
            got.push_back({e.ev.type, e.ev.v.scroll.what});
            if (e.ev.type == E_VSCROLL) {
                EXPECT_EQ(e.ev.v.scroll.pos, 80);
            }
        }
    EXPECT_EQ(got, (std::vector<std::pair<EVENT_TYPE, SCROLL_CONTROL>>{{E_HSCROLL, SC_PAGE_DOWN},
                                                                         {E_VSCROLL, SC_THUMB}}));
    RCT h{}, v{};
    ASSERT_TRUE(xvt_sbar_get_shown_rect(both, WC_HSCROLL, &h));
    ASSERT_TRUE(xvt_sbar_get_shown_rect(both, WC_VSCROLL, &v));
    EXPECT_EQ(h.top, 100);
    EXPECT_EQ(h.right, 200);
    EXPECT_EQ(v.left, 200);
    EXPECT_EQ(v.bottom, 100);
    EXPECT_FALSE(xvt_sbar_get_shown_rect(none, WC_HSCROLL, &h));
    xvt_vobj_destroy(both);
    xvt_vobj_destroy(none);
}

// ------------------------------------------------------------ message boxes, clipboard, menus

TEST_F(Toolkit, QuestionsTakeQueuedAnswers)
{
    xvt_headless_push_answer(2);
    xvt_headless_push_answer(3);  // the third button is missing: the first is taken
    EXPECT_EQ(xvt_dm_post_ask("Ja", "Nein", "Abbrechen", "Datei %s sichern?", "a.mor"), RESP_2);
    EXPECT_EQ(xvt_dm_post_ask("OK", nullptr, nullptr, "%d", 5), RESP_DEFAULT);
    EXPECT_EQ(xvt_dm_post_ask("A", "B", "C", "x"), RESP_DEFAULT);  // no answer left
    xvt_dm_post_error("disk %d full", 3);
    char text[16] = "100";
    xvt_headless_push_text("250");
    xvt_headless_push_text(nullptr);
    EXPECT_STREQ(xvt_dm_post_string_prompt("Geschwindigkeit:", text, sizeof text), "250");
    EXPECT_EQ(xvt_dm_post_string_prompt("Geschwindigkeit:", text, sizeof text), nullptr);
    EXPECT_STREQ(text, "250");
    const auto& shown = xvt_headless_shown();
    ASSERT_EQ(shown.size(), 6u);
    EXPECT_EQ(shown[0].text, "Datei a.mor sichern?");
    EXPECT_EQ(shown[0].buttons, (std::vector<std::string>{"Ja", "Nein", "Abbrechen"}));
    EXPECT_EQ(shown[3].kind, SHOWN_ERROR);
    EXPECT_EQ(shown[3].text, "disk 3 full");
    EXPECT_EQ(shown[4].buttons[0], "100");
    EXPECT_EQ(shown[5].answer, 0);
}

// Escape and the close box of a question choose the last button given,
// or the one the question names (the last given when that one is left
// out); Return chooses the first.
TEST_F(Toolkit, EscapeAndTheCloseBoxOfAQuestionChangeNothing)
{
    const struct {
        ASK_RESPONSE cancel;  // RESP_DEFAULT with named false: xvt_dm_post_ask
        bool named;
        const char *b2, *b3;
        int answer;  // of Escape and of the close box
    } cases[] = {
        {RESP_DEFAULT, false, "Nein", "Abbrechen", 3}, {RESP_DEFAULT, false, "Nein", nullptr, 2},
        {RESP_DEFAULT, false, nullptr, nullptr, 1},    {RESP_DEFAULT, true, "Unterbrechen", nullptr, 1},
        {RESP_2, true, "Nein", "Abbrechen", 2},        {RESP_3, true, "Nein", nullptr, 2},
    };
    auto ask = [](const auto& c) {
        return c.named ? xvt_dm_post_ask_cancel(c.cancel, "Weiter", c.b2, c.b3, "%s", "?")
                       : xvt_dm_post_ask("Weiter", c.b2, c.b3, "%s", "?");
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.cancel) + (c.named ? " named" : "") + (c.b2 ? c.b2 : "-"));
        for (int way : {XVT_ANSWER_ESCAPE, XVT_ANSWER_CLOSE_BOX}) {
            xvt_headless_push_answer(way);
            EXPECT_EQ(ask(c), c.answer);
            EXPECT_EQ(xvt_headless_shown().back().chosen, c.answer == 1 ? "Weiter" : c.answer == 2 ? c.b2 : c.b3);
        }
        EXPECT_EQ(ask(c), RESP_DEFAULT) << "Return";
    }
}

// A message box on the desktop carries words in its title bar: a question
// the title of the toolkit's question box (dialog 9051, "Frage"), a note,
// warning or error the application's name; before the application runs,
// the task window's title.
long ask_and_tell(WINDOW win, EVENT* ev)
{
    if (ev->type == E_CREATE) {
        xvt_dm_post_ask("Sichern", "Verwerfen", "Abbrechen", "%s", "Sichern?");
        xvt_dm_post_warning("%s", "Außerhalb");
        xvt_dm_post_note("%s", "Fertig");
    }
    if (ev->type == E_COMMAND) xvt_app_destroy();
    (void)win;
    return 0;
}

TEST_F(Toolkit, MessageBoxesCarryTheirKindOrTheProgramsName)
{
    WINDOW task = reinterpret_cast<WINDOW>(xvt_vobj_get_attr(NULL_WIN, ATTR_TASK_WINDOW));
    xvt_vobj_set_title(task, "Morvek7 - Schilder");
    xvt_dm_post_error("%s", "vorher");
    XVT_CONFIG config{0, 0, "Morvek7", "Morvek7", "Morvek7 - Schilder"};
    EVENT cmd{};
    cmd.type = E_COMMAND;
    xvt_win_post_event(task, &cmd);
    const char* args[] = {"morvek7"};
    xvt_app_create(1, const_cast<char**>(args), 0, ask_and_tell, &config);
    std::vector<std::pair<XvtShownKind, std::string>> titles;
    for (const XvtShown& s : xvt_headless_shown()) titles.push_back({s.kind, s.title});
    EXPECT_EQ(titles, (std::vector<std::pair<XvtShownKind, std::string>>{{SHOWN_ERROR, "Morvek7 - Schilder"},
                                                                         {SHOWN_ASK, "Frage"},
                                                                         {SHOWN_WARNING, "Morvek7"},
                                                                         {SHOWN_NOTE, "Morvek7"}}));
}

TEST_F(Toolkit, FileChoosersTakeQueuedFiles)
{
    FILE_SPEC start{};
    strcpy(start.dir.path, "/home/anna/Schilder");
    strcpy(start.name, "Tafel.mor");
    strcpy(start.type, "MOR");
    const std::string long_name = "/tmp/" + std::string(SZ_FNAME + 10, 'n');
    struct Case {
        bool save;
        const char* answer;  // null: cancel
        bool queued;         // false: no answer queued at all
        FL_STATUS status;
        const char* dir;  // of the result (fs unchanged otherwise)
        const char* name;
    };
    const Case cases[] = {
        {false, "/srv/Aufträge/Schild 1.MOR", true, FL_OK, "/srv/Aufträge", "Schild 1.MOR"},
        {true, "/Neu.mor", true, FL_OK, "/", "Neu.mor"},
        {false, nullptr, true, FL_CANCEL, nullptr, nullptr},
        {true, nullptr, false, FL_CANCEL, nullptr, nullptr},
        {false, "relativ.mor", true, FL_BAD, nullptr, nullptr},
        {true, long_name.c_str(), true, FL_BAD, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer ? c.answer : "(cancel)");
        xvt_headless_clear_shown();
        if (c.queued) xvt_headless_push_file(c.answer);
        FILE_SPEC fs = start;
        FL_STATUS st = c.save ? xvt_dm_post_file_save(&fs, "Sichern als") : xvt_dm_post_file_open(&fs, "Öffnen");
        EXPECT_EQ(st, c.status);
        EXPECT_STREQ(fs.dir.path, c.dir ? c.dir : start.dir.path);
        EXPECT_STREQ(fs.name, c.name ? c.name : start.name);
        EXPECT_STREQ(fs.type, "MOR");  // the type stays with the file specification
        ASSERT_EQ(xvt_headless_shown().size(), 1u);
        const XvtShown& shown = xvt_headless_shown()[0];
        EXPECT_EQ(shown.kind, c.save ? SHOWN_FILE_SAVE : SHOWN_FILE_OPEN);
        EXPECT_EQ(shown.text, c.save ? "Sichern als" : "Öffnen");
        EXPECT_EQ(shown.start, "/home/anna/Schilder/Tafel.mor|MOR");
        EXPECT_EQ(shown.answer, c.answer ? 1 : 0);
    }

    // Without a directory the chooser starts in the current one.
    char cwd[1024];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    xvt_headless_clear_shown();
    FILE_SPEC bare{};
    strcpy(bare.name, "x.plt");
    EXPECT_EQ(xvt_dm_post_file_open(&bare, ""), FL_CANCEL);
    EXPECT_EQ(xvt_headless_shown()[0].start, std::string(cwd) + "/x.plt");
    EXPECT_EQ(xvt_dm_post_file_open(nullptr, ""), FL_BAD);
}

TEST_F(Toolkit, ColourChooserTakesQueuedColours)
{
    COLOR c = XVT_MAKE_COLOR(0x12, 0x34, 0x56);
    xvt_headless_push_color(0x02FF8000);  // a tagged value comes back as a toolkit colour
    xvt_headless_push_color(COLOR_INVALID);
    EXPECT_TRUE(xvt_dm_post_color_sel(NULL_WIN, &c));
    EXPECT_EQ(c, XVT_MAKE_COLOR(0xFF, 0x80, 0x00));
    EXPECT_FALSE(xvt_dm_post_color_sel(NULL_WIN, &c));  // cancelled
    EXPECT_FALSE(xvt_dm_post_color_sel(NULL_WIN, &c));  // no answer: cancelled
    EXPECT_EQ(c, XVT_MAKE_COLOR(0xFF, 0x80, 0x00));
    EXPECT_FALSE(xvt_dm_post_color_sel(NULL_WIN, nullptr));
    const auto& shown = xvt_headless_shown();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].kind, SHOWN_COLOR);
    EXPECT_EQ(shown[0].start, "#123456");
    EXPECT_EQ(shown[0].answer, 1);
    EXPECT_EQ(shown[1].start, "#ff8000");
    EXPECT_EQ(shown[1].answer, 0);
}

TEST_F(Toolkit, ClipboardKeepsTheProgramsFormats)
{
    EXPECT_EQ(xvt_cb_alloc(4), nullptr);  // not open
    ASSERT_TRUE(xvt_cb_open(true));
    char* buf = xvt_cb_alloc(6);
    ASSERT_NE(buf, nullptr);
    memcpy(buf, "ab\0cd", 6);
    EXPECT_TRUE(xvt_cb_put_data(CB_APPL, "MOR1", 5, nullptr));
    EXPECT_FALSE(xvt_cb_put_data(CB_APPL, "MOR2", 7, nullptr));  // more than allocated
    EXPECT_TRUE(xvt_cb_close());
    ASSERT_TRUE(xvt_cb_open(false));
    EXPECT_TRUE(xvt_cb_has_format(CB_APPL, "MOR1"));
    EXPECT_FALSE(xvt_cb_has_format(CB_APPL, "MOR2"));
    EXPECT_FALSE(xvt_cb_has_format(CB_TEXT, nullptr));
    long size = 0;
    char* got = xvt_cb_get_data(CB_APPL, "MOR1", &size);
    ASSERT_EQ(size, 5);
    EXPECT_EQ(std::string(got, 5), std::string("ab\0cd", 5));
    xvt_cb_free_data();
    xvt_cb_close();
}

TEST_F(Toolkit, MenusChangeAndAcceleratorsCommand)
{
    std::string err;
    ASSERT_TRUE(res_parse("menu 9900\n popup 100 \"~Datei\"\n  item 101 \"~Neu\"\n  separator\n"
                          "  item 102 \"Raster\" checkable\n end\nend\naccel N 101 control\n",
                          "m.res", err))
        << err;
    RCT r{0, 0, 100, 100};
    WINDOW task = reinterpret_cast<WINDOW>(xvt_vobj_get_attr(NULL_WIN, ATTR_TASK_WINDOW));
    WINDOW w = xvt_win_create(W_DOC, &r, "doc", 9900, task, 0, EM_ALL, record, 0);
    EXPECT_EQ(xvt_vobj_get_parent(w), task);
    xvt_app_process_pending_events();
    xvt_menu_set_item_title(w, 101, "~Neu...");
    xvt_menu_set_item_checked(w, 102, true);
    MENU_ITEM* tree = xvt_menu_get_tree(w);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree[0].tag, 100);
    ASSERT_NE(tree[0].child, nullptr);
    EXPECT_STREQ(tree[0].child[0].text, "~Neu...");
    EXPECT_TRUE(tree[0].child[1].separator);
    EXPECT_TRUE(tree[0].child[2].checked);
    EXPECT_EQ(tree[1].tag, 0);
    xvt_res_free_menu_tree(tree);
    g_events.clear();
    xvt_headless_key(w, 'n', false, true);
    xvt_menu_set_item_enabled(w, 101, false);
    xvt_headless_key(w, 'n', false, true);  // disabled: nothing
    ASSERT_EQ(g_events.size(), 1u);
    EXPECT_EQ(g_events[0].ev.type, E_COMMAND);
    EXPECT_EQ(g_events[0].ev.v.cmd.tag, 101);
    xvt_vobj_destroy(w);
}

// ------------------------------------------------------------ files

TEST_F(Toolkit, FileSpecificationsAndListings)
{
    FILE_SPEC fs;
    ASSERT_TRUE(xvt_fsys_convert_str_to_fspec("/home/user/Schilder/logo.mor", &fs));
    EXPECT_STREQ(fs.dir.path, "/home/user/Schilder");
    EXPECT_STREQ(fs.name, "logo.mor");
    char buf[64];
    ASSERT_TRUE(xvt_fsys_convert_fspec_to_str(&fs, buf, sizeof buf));
    EXPECT_STREQ(buf, "/home/user/Schilder/logo.mor");
    EXPECT_FALSE(xvt_fsys_convert_fspec_to_str(&fs, buf, 10));  // does not fit
    DIRECTORY root;
    ASSERT_TRUE(xvt_fsys_convert_str_to_dir("/", &root));
    EXPECT_STREQ(root.path, "/");
    std::string huge(2000, 'a');
    EXPECT_FALSE(xvt_fsys_convert_str_to_dir(huge.c_str(), &root));

    std::string tmpl = test_files::temp_root() + "/morvek_fsysXXXXXX";
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    DIRECTORY old, tmp;
    xvt_fsys_get_dir(&old);
    ASSERT_TRUE(xvt_fsys_convert_str_to_dir(tmpl.c_str(), &tmp));
    ASSERT_TRUE(xvt_fsys_set_dir(&tmp));
    for (const char* n : {"b.DLL", "a.dll", "c.txt"}) fclose(fopen(n, "w"));
    SLIST l = xvt_fsys_list_files("", "*.dll", false);
    std::vector<std::string> names;
    for (SLIST_ELT e = xvt_slist_get_first(l); e; e = xvt_slist_get_next(l, e))
        names.push_back(xvt_slist_get(l, e, nullptr));
    EXPECT_EQ(names, (std::vector<std::string>{"a.dll", "b.DLL"}));
    xvt_slist_destroy(l);
    for (const char* n : {"b.DLL", "a.dll", "c.txt"}) unlink(n);
    xvt_fsys_set_dir(&old);
    rmdir(tmpl.c_str());
}

}  // namespace
