// What the user's input may do while a job runs, played through the headless
// toolkit: the job holds its document from inside its waits (the headless
// input runs as events let in by xvt_app_process_pending_events, as a job's
// waits let them in), and the menus, keys, mouse, close box, closing and the
// program's end ask the one guard before they touch it.
#include "docwin_fixture.h"

#include "core/bus.h"
#include "core/msgcodes.h"
#include "core/progress.h"
#include "document/plugin.h"
#include "document/jobhold.h"
#include "platform/toolkit/backend.h"
#include "document/select.h"
#include "document/undo.h"
#include "ui/docopen.h"
#include "ui/jobguard.h"

#include <cstring>

using namespace docwin_test;

namespace {

constexpr int DLG_NOTE = 8999;

// The note beside the windows that tells why something waits: its text, or
// "" while none is shown.
std::string busy_note()
{
    WINDOW tops[64];
    const int n = std::min(xvt_win_list(NULL_WIN, tops, 64), 64);
    for (int i = 0; i < n; ++i) {
        if (xvt_win_resource_id(tops[i]) != DLG_NOTE || !xvt_vobj_is_visible(tops[i])) continue;
        char text[256] = "";
        if (WINDOW t = xvt_win_get_ctl(tops[i], 1)) xvt_vobj_get_title(t, text, sizeof text);
        return text;
    }
    return "";
}

// A job's stop question, answered as the case says, counted.
int g_asked = 0;
bool g_stop_answer = false;
bool counted_question(const JobHold&)
{
    ++g_asked;
    return g_stop_answer;
}

// The program's end asks the modules last: a veto keeps the test's program
// running, and the count says the end came round.
int g_end_asked = 0;
int veto_end(uint32_t code, void*, intptr_t)
{
    if (code != APP_MSG_QUERY_CLOSE) return 0;
    ++g_end_asked;
    return -1;
}

class JobGuard : public DocWinTest {
  protected:
    DocContext* d = nullptr;
    DocContext* other = nullptr;

    void SetUp() override
    {
        DocWinTest::SetUp();
        other = window_doc(600, 400);
        d = window_doc(900, 600);
        ASSERT_NE(d, nullptr);
        ASSERT_NE(other, nullptr);
        for (DocContext* doc : {d, other}) {
            doc->page_width = 297;
            doc->page_height = 210;
            set_view(doc, 0, 0, 1.0);
            add_object(doc, {box(20, 20, 80, 80)}, 0xFF0000);
            add_object(doc, {box(100, 20, 150, 80)}, 0x0000FF);
        }
        xvt_headless_focus(d->window);
        g_asked = 0;
        g_end_asked = 0;
    }

    static JobHold job_on(DocContext* doc, JobKind kind = JOB_EXPORT)
    {
        JobHold j;
        j.kind = kind;
        j.doc = doc;
        return j;
    }

    // What a document holds that a command could change: its objects, its
    // selection and its undo steps.
    static std::string state(DocContext* doc)
    {
        std::string s = std::to_string(doc->object_count) + " " + std::to_string(doc->selected_count) + " " +
                        std::to_string(doc->undo ? doc->undo->count : -1);
        for (DocObject* o = doc->first_object; o; o = o->next)
            s += " " + std::to_string(o->x) + "," + std::to_string(o->y);
        return s;
    }
};

// While an export holds the document, no command of its menus changes it,
// and the user is told why; commands that only show run, and another
// document takes every command. Once the export is over, the same commands
// act.
TEST_F(JobGuard, CommandsLeaveTheHeldDocumentAlone)
{
    sel_all(d);
    const std::string before = state(d);
    const MENU_TAG changing[] = {524, 521, 525, 516, 517, 518, 789, 783, 787, 530, 1030};
    {
        const JobHoldScope hold(job_on(d));
        ASSERT_TRUE(hold.held());
        for (MENU_TAG tag : changing) {
            SCOPED_TRACE(tag);
            xvt_headless_menu(d->window, tag);
            EXPECT_EQ(state(d), before);
            EXPECT_TRUE(xvt_vobj_is_valid(d->window));
        }
        EXPECT_EQ(busy_note(), "Bitte warten: Export l\xe4uft.");
        // Showing runs.
        const uint32_t margins = d->view_flags & VIEW_MARGINS;
        xvt_headless_menu(d->window, 1038);
        EXPECT_NE(d->view_flags & VIEW_MARGINS, margins);
        // Another document is not held.
        sel_all(other);
        xvt_headless_focus(other->window);
        xvt_headless_menu(other->window, 524);
        EXPECT_EQ(other->object_count, 0);
        xvt_headless_focus(d->window);
    }
    EXPECT_EQ(busy_note(), "") << "the note goes with the job";
    xvt_headless_menu(d->window, 524);
    EXPECT_EQ(d->object_count, 0);
    xvt_headless_menu(d->window, 513);
    EXPECT_EQ(state(d), before);
}

// Keys, clicks, the status line's values and the close box of the held
// document's window change nothing and close nothing; painting, scrolling
// and the focus go on. Closing the document from a command is refused as
// well; after the job it closes.
TEST_F(JobGuard, InputToTheHeldWindowWaits)
{
    sel_all(d);
    const std::string before = state(d);
    {
        const JobHoldScope hold(job_on(d, JOB_PLOT));
        for (int ch : {int(K_DEL), int(K_RIGHT), int(K_UP), int(K_TAB), int('x')}) {
            SCOPED_TRACE(ch);
            xvt_headless_key(d->window, ch);
            EXPECT_EQ(state(d), before);
        }
        xvt_headless_mouse(d->window, E_MOUSE_DOWN, at(d, 50, 50).h, at(d, 50, 50).v);
        xvt_headless_mouse(d->window, E_MOUSE_UP, at(d, 50, 50).h, at(d, 50, 50).v);
        EXPECT_EQ(state(d), before);
        xvt_headless_close_box(d->window);
        xvt_headless_menu(d->window, 261);
        ASSERT_TRUE(xvt_vobj_is_valid(d->window));
        EXPECT_EQ(busy_note(), "Bitte warten: Plotten l\xe4uft.");
        painted().clear();
        repaint(d);
        EXPECT_FALSE(painted().empty());
    }
    d->doc_flags &= ~uint32_t(DOC_MODIFIED);
    EXPECT_EQ(docwin_close(d), 1);
}

// A module's work holds the current document for as long as its progress
// window is open (the events come in through the window's updates): the
// document's commands, keys and close box wait and the user is told; once
// the window is closed they act.
TEST_F(JobGuard, AModulesProgressWindowHoldsTheDocument)
{
    const PluginHostFn host = plugin_host_entry();
    sel_all(d);
    const std::string before = state(d);
    ProgressWindow progress{};
    std::snprintf(progress.title, sizeof progress.title, "%s", "Modul");
    ASSERT_EQ(host(0x609, &progress, nullptr), 0);
    xvt_headless_menu(d->window, 524);
    xvt_headless_key(d->window, K_DEL);
    xvt_headless_key(d->window, K_RIGHT);
    xvt_headless_close_box(d->window);
    EXPECT_EQ(state(d), before);
    ASSERT_TRUE(xvt_vobj_is_valid(d->window));
    EXPECT_EQ(busy_note(), "Bitte warten: Modul-Auftrag l\xe4uft.");
    ASSERT_EQ(host(0x60A, &progress, nullptr), 0);
    EXPECT_EQ(busy_note(), "");
    xvt_headless_menu(d->window, 524);
    EXPECT_EQ(d->object_count, 0);
}

// The close box of a running job's progress window (a window manager's
// close, or Alt+F4 while that window has the keyboard): the window stays
// and its work goes on, and the user is told which job runs, whether the
// window is the program's own or a module's; without a job it beeps. The
// window is named as its first line.
TEST_F(JobGuard, AProgressWindowsCloseBoxTellsTheJobRuns)
{
    struct Case {
        JobKind kind;
        const char* word;
    };
    for (const Case& c :
         {Case{JOB_EXPORT, "Bitte warten: Export l\xe4uft."}, Case{JOB_IMPORT, "Bitte warten: Import l\xe4uft."},
          Case{JOB_READ, "Bitte warten: Einlesen l\xe4uft."}}) {
        SCOPED_TRACE(c.word);
        ProgressWindow progress{};
        std::snprintf(progress.title, sizeof progress.title, "%s", "Fortschritt");
        const JobHoldScope hold(job_hold_of(c.kind, d, &progress));
        ASSERT_TRUE(hold.held());
        ASSERT_EQ(dlg_progress_open(&progress, 1), 0);
        ASSERT_NE(progress.window, NULL_WIN);
        char title[64] = "";
        xvt_vobj_get_title(progress.window, title, sizeof title);
        EXPECT_STREQ(title, "Fortschritt");
        xvt_headless_close_box(progress.window);
        EXPECT_TRUE(xvt_vobj_is_valid(progress.window));
        EXPECT_EQ(busy_note(), c.word);
        EXPECT_EQ(dlg_progress_update(&progress), 1) << "the work goes on";
        dlg_progress_close(&progress);
    }
    // A module's own progress window, opened through the host.
    const PluginHostFn host = plugin_host_entry();
    ProgressWindow progress{};
    std::memset(progress.title, 'M', sizeof progress.title);  // a title without its end
    ASSERT_EQ(host(0x609, &progress, reinterpret_cast<void*>(1)), 0);
    ASSERT_NE(progress.window, NULL_WIN);
    xvt_headless_close_box(progress.window);
    EXPECT_TRUE(xvt_vobj_is_valid(progress.window));
    EXPECT_EQ(busy_note(), "Bitte warten: Modul-Auftrag l\xe4uft.");
    EXPECT_EQ(host(0x60B, &progress, nullptr), 1);
    ASSERT_EQ(host(0x60A, &progress, nullptr), 0);
    // Without a job the window stays and says nothing beside it.
    ProgressWindow alone{};
    ASSERT_EQ(dlg_progress_open(&alone, 0), 0);
    xvt_headless_close_box(alone.window);
    EXPECT_TRUE(xvt_vobj_is_valid(alone.window));
    EXPECT_EQ(busy_note(), "");
    dlg_progress_close(&alone);
}

// A job does not start inside the waits of another (it would bind the
// plotter or the output anew under the running one): the user is told.
// The running job's own work may start one (a module's work that plots);
// "Datei senden..." between events keeps the plotter, not the documents.
TEST_F(JobGuard, ASecondJobWaits)
{
    const JobHoldScope plot(job_on(d, JOB_PLOT));
    JobHold own = job_on(other, JOB_EXPORT);
    {
        const JobHoldScope nested(own);
        EXPECT_TRUE(nested.held()) << "the job's own work";
    }
    static bool started = false;
    started = true;
    // An export started from input that came through the plot's waits.
    static JobHold from_input;
    from_input = own;
    EVENT ev{};
    ev.type = E_USER;
    RCT r{10, 10, 40, 40};
    const WINDOW w = xvt_win_create(W_PLAIN, &r, "", 0, task, 0, EM_ALL,
                                    [](WINDOW, EVENT* e) -> long {
                                        if (e->type == E_USER) started = job_hold_begin(from_input) != 0;
                                        return 0;
                                    },
                                    0);
    ASSERT_NE(w, NULL_WIN);
    xvt_win_post_event(w, &ev);
    xvt_app_process_pending_events();
    EXPECT_FALSE(started);
    EXPECT_EQ(busy_note(), "Bitte warten: Plotten l\xe4uft.");
    xvt_vobj_destroy(w);
}

TEST_F(JobGuard, SendingAFileKeepsThePlotterOnly)
{
    JobHold send;
    send.kind = JOB_SEND_FILE;
    send.plotter = true;
    send.between_events = true;
    const JobHoldScope sending(send);
    ASSERT_TRUE(sending.held());
    JobHold plot = job_on(d, JOB_PLOT);
    plot.plotter = true;
    EXPECT_FALSE(job_hold_may_begin(plot));
    EXPECT_EQ(busy_note(), "Bitte warten: Datei senden l\xe4uft.");
    EXPECT_TRUE(job_hold_may_begin(job_on(d, JOB_EXPORT)));
    EXPECT_EQ(job_holding(d), nullptr);
    // The plotter's settings, the plot window, QuickPlot wait; editing goes on.
    for (MENU_TAG tag : {264, 266, 268, 270}) EXPECT_FALSE(jobguard_command(d, tag)) << tag;
    EXPECT_TRUE(jobguard_command(d, 524));
}

// "Beenden" while a job runs asks the job's own question: going on leaves
// the program running; stopping it lets the job end, and the program's end
// then comes round by itself once the program is back in its loop (asked
// once, not again by a second "Beenden" meanwhile).
TEST_F(JobGuard, TheEndFollowsAStoppedJob)
{
    BusSubscriber* sub = bus_subscribe(veto_end, 0xFFFFFFFF, 0, 0);
    // Nothing to save: the documents close without a question.
    for (DocContext* doc : {d, other}) doc->doc_flags &= ~uint32_t(DOC_MODIFIED);
    for (bool stop : {false, true}) {
        SCOPED_TRACE(stop);
        g_asked = g_end_asked = 0;
        g_stop_answer = stop;
        {
            JobHold j = job_on(d, JOB_PLOT);
            j.ask_stop = counted_question;
            const JobHoldScope hold(j);
            xvt_headless_menu(task, 278);
            EXPECT_EQ(g_asked, 1);
            xvt_headless_menu(task, 278);
            EXPECT_EQ(g_asked, stop ? 1 : 2);
            EXPECT_EQ(g_end_asked, 0) << "nothing closes under the job";
            EXPECT_TRUE(xvt_vobj_is_valid(d->window));
        }
        xvt_app_process_pending_events();
        EXPECT_EQ(g_end_asked, 0) << "not inside the job's caller";
        xvt_app_run_at_rest();
        EXPECT_EQ(g_end_asked, stop ? 1 : 0);
    }
    bus_unsubscribe(sub);
}

}  // namespace
