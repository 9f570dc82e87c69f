// Message boxes, questions, information windows, dialog positions and
// the numbers in dialog fields.
#include "core/dlg.h"
#include "core/dlgstages.h"

#include "dlgfixture.h"
#include "platform/toolkit/res.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

// The dialog tests; for the modal and staged runs, a dialog of buttons
// side by side, run with the buttons clicked in turn.
class Dlg : public DialogTest {
  protected:
    struct Button {
        int id;
        const char* text;
        bool is_default = false;
    };
    // The ASSERT in here leaves only this function, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well.
    static void make_dialog(int rid, std::initializer_list<Button> buttons)
    {
        // Buttons are 40 wide and start every 52 units from 4. Three of them stand at 4, 56 and
        // 108 in a dialog 4 + 52 * 3 = 160 wide.
        std::string text = "dialog " + std::to_string(rid) + " modal center center " +
                           std::to_string(4 + 52 * buttons.size()) + " 40 \"Probe\"\n";
        int x = 4;
        for (const Button& b : buttons) {
            text += "  button " + std::to_string(b.id) + " " + std::to_string(x) + " 20 40 14 \"" + b.text + "\"" +
                    (b.is_default ? " default" : "") + "\n";
            x += 52;
        }
        std::string err;
        ASSERT_TRUE(res_parse(text + "end\n", "t.res", err)) << err;
    }
    // The answer of dialog rid run by handler with data, its buttons
    // clicked in turn.
    static int run_clicking(int rid, EVENT_HANDLER handler, long data, const std::vector<int>& clicks)
    {
        // The step has to be queued first: dlg_run_modal returns only when the dialog has ended,
        // and these clicks are what end it.
        xvt_headless_push_step([clicks](WINDOW dlg) {
            for (int id : clicks) xvt_headless_click_id(dlg, id);
        });
        return dlg_run_modal(rid, handler, data);
    }
    // Runs each case (its name, whether OK is refused, the buttons clicked,
    // the answer and the stages seen) on dialog rid through handler, a
    // fresh Run record as the dialog's data; with place_key, the dialog's
    // place must be kept under it.
    template <class Run, class Cases>
    void expect_staged_cases(int rid, EVENT_HANDLER handler, const Cases& cases, const char* place_key = nullptr)
    {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            // A new record for each case, or seen would still hold the stages of the case before.
            Run run;
            run.refuse_ok = c.refuse_ok;
            // The record's address travels as the long data of the dialog, which needs a long as
            // wide as a pointer. The record is local to this loop and outlives the modal run.
            EXPECT_EQ(run_clicking(rid, handler, reinterpret_cast<long>(&run), c.clicks), c.answer);
            EXPECT_EQ(run.seen, c.seen);
            if (place_key) {
                EXPECT_GT(stored(place_key), 0) << "the place is kept";
            }
        }
    }
};

// There must be at least one recorded box, since back() on an empty list is undefined.
const XvtShown& last_shown()
{
    return xvt_headless_shown().back();
}

// ------------------------------------------------------------ message boxes

TEST_F(Dlg, MessageBoxShowsTheFormattedText)
{
    // No step or answer is queued, yet both calls return: the headless toolkit ends such a box
    // itself and records what it showed.
    dlg_message("Datei %s nicht gefunden", "logo.mor");
    dlg_message("%d von %d Objekten", 3, 7);
    const auto& shown = xvt_headless_shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].kind, SHOWN_DIALOG);
    EXPECT_EQ(shown[0].rid, 9053);
    EXPECT_EQ(shown[0].text, "Datei logo.mor nicht gefunden");
    EXPECT_EQ(shown[0].buttons, std::vector<std::string>{"OK"});  // 2 and 4 are never seen
    EXPECT_EQ(shown[1].text, "3 von 7 Objekten");
}

TEST_F(Dlg, LongTextsAreCutNotOverflowed)
{
    std::string name(400, 'x');
    dlg_message("Datei %s nicht gefunden", name.c_str());
    // The whole text would have 6 + 400 + 15 = 421 characters; the first 255 are kept, so the cut
    // falls within the name.
    EXPECT_EQ(last_shown().text.size(), 255u);
    EXPECT_EQ(last_shown().text.substr(0, 6), "Datei ");
}

TEST_F(Dlg, StringMessagesAreShownAsTheyStand)
{
    std::string err;
    ASSERT_TRUE(res_parse("string 950 \"100 %d %s\"\n", "t.res", err)) << err;
    // A string resource is not used as a format, so its percent signs must come through without
    // arguments being looked for.
    dlg_message_res(950);
    EXPECT_EQ(last_shown().text, "100 %d %s");
    // A number without a string shows the number itself, so the box does not come up empty.
    dlg_message_res(4711);
    EXPECT_EQ(last_shown().text, "# 4711");
}

TEST_F(Dlg, MessageBoxClosesOnlyWithOkAndMarksTheApplication)
{
    bool modal_mark = false, still_open = false;
    xvt_headless_push_step([&](WINDOW dlg) {
        // The mark has to be read inside the step, while the box is up; after dlg_message returns
        // it is 0 again.
        modal_mark = xvt_vobj_get_attr(NULL_WIN, ATTR_APP_MODAL_BOX) == 1;
        xvt_headless_close_box(dlg);
        xvt_headless_key(dlg, K_ESC);
        // The close box and Escape were both tried by now, and the box must still stand; the click
        // on button 1 then ends it.
        still_open = xvt_vobj_is_valid(dlg);
        xvt_headless_click_id(dlg, 1);
    });
    dlg_message("Hallo");
    EXPECT_TRUE(modal_mark);
    EXPECT_TRUE(still_open);
    EXPECT_EQ(xvt_vobj_get_attr(NULL_WIN, ATTR_APP_MODAL_BOX), 0);
    // A step left over would mean that the lambda did not run.
    EXPECT_EQ(xvt_headless_steps_left(), 0);
}

TEST_F(Dlg, MessageBoxReopensWhereTheUserLeftIt)
{
    RCT first{};
    xvt_headless_push_step([&](WINDOW dlg) {
        first = outer(dlg);
        RCT moved = first;
        // The offset is the way from the old corner to 300/200, so the size of the box stays the
        // same.
        xvt_rect_offset(&moved, (short)(300 - first.left), (short)(200 - first.top));
        xvt_vobj_move(dlg, &moved);
        xvt_headless_click_id(dlg, 1);
    });
    dlg_message("eins");
    EXPECT_EQ(stored("9053_x"), 300);
    EXPECT_EQ(stored("9053_y"), 200);
    // In the settings file itself.
    FILE* f = fopen(settings_.c_str(), "r");
    ASSERT_NE(f, nullptr);
    char buf[512] = "";
    size_t n = fread(buf, 1, sizeof buf - 1, f);
    fclose(f);
    std::string file(buf, n);
    EXPECT_NE(file.find("[DialogPos]"), std::string::npos) << file;
    EXPECT_NE(file.find("9053_x=300"), std::string::npos) << file;
    EXPECT_NE(file.find("9053_y=200"), std::string::npos) << file;
    RCT second{};
    xvt_headless_push_step([&](WINDOW dlg) {
        second = outer(dlg);
        xvt_headless_click_id(dlg, 1);
    });
    dlg_message("zwei");
    // The second box opens at the place kept when the first one closed, not where its resource
    // puts it.
    EXPECT_EQ(second.left, 300);
    EXPECT_EQ(second.top, 200);
    // A stored 0 on one axis leaves the box where its resource puts it.
    ini_write_int("DialogPos", "9053_y", 0);
    // Only y was set to 0 and 9053_x is still 300, yet the box must appear at the first place on
    // both axes: one zero discards the whole stored position.
    RCT third{};
    xvt_headless_push_step([&](WINDOW dlg) {
        third = outer(dlg);
        xvt_headless_click_id(dlg, 1);
    });
    dlg_message("drei");
    EXPECT_EQ(third.left, first.left);
    EXPECT_EQ(third.top, first.top);
}

// Return gives the default; Escape and the close box "Nein" whatever the
// default.
TEST_F(Dlg, YesNoBoxAnswersByTheDefault)
{
    enum Action { ENTER, FIRST, SECOND, ESCAPE, CLOSE_BOX };
    struct Case {
        // The default answer is the first button: 1 gives "Ja" first, 0 gives "Nein" first. The
        // result follows the meaning and not the place, so with default 0 the second button
        // answers 1.
        int16_t yes_default;
        Action action;
        int result;
        const char* first_button;
    } cases[] = {
        {1, ENTER, 1, "Ja"},      {0, ENTER, 0, "Nein"},     {1, SECOND, 0, "Ja"},     {0, SECOND, 1, "Nein"},
        {0, FIRST, 0, "Nein"},    {1, ESCAPE, 0, "Ja"},      {0, ESCAPE, 0, "Nein"},   {1, CLOSE_BOX, 0, "Ja"},
        {0, CLOSE_BOX, 0, "Nein"},
    };
    for (const Case& c : cases) {
        std::string first;
        xvt_headless_push_step([&](WINDOW dlg) {
            // The label is read before the action, because the dialog is gone once it has been
            // answered.
            first = ctl_text(dlg, 1);
            if (c.action == ENTER || c.action == ESCAPE)
                xvt_headless_key(dlg, c.action == ENTER ? K_ENTER : K_ESC);
            else if (c.action == CLOSE_BOX)
                xvt_headless_close_box(dlg);
            else
                xvt_headless_click_id(dlg, c.action == FIRST ? 1 : 2);
        });
        EXPECT_EQ(dlg_yes_no(c.yes_default, "Symbol '%s' überschreiben ?", "Pfeil"), c.result)
            << c.yes_default << c.action;
        EXPECT_EQ(first, c.first_button);
        EXPECT_EQ(last_shown().rid, 142);
        EXPECT_EQ(last_shown().chosen, c.result ? "Ja" : "Nein");
        // The text arrives with one byte for the umlaut. The literal is split after \xfc because
        // the "be" that follows are hex digits and would be read as part of the escape.
        EXPECT_EQ(last_shown().text, "Symbol 'Pfeil' \xfc"
                                     "berschreiben ?");
    }
}

TEST_F(Dlg, QuestionLeavesOutEmptyButtons)
{
    xvt_headless_push_answer(2);  // there is no second button
    // The queued answer names a button that is not there, and the question then gives 0, the same
    // as its first button. Both an empty and a null text leave a button out.
    EXPECT_EQ(dlg_ask("OK", "", nullptr, "Weiter mit %d ?", 3), 0);
    EXPECT_EQ(last_shown().buttons, (std::vector<std::string>{"OK", "", ""}));
    EXPECT_EQ(last_shown().text, "Weiter mit 3 ?");
    // Queued answers count the buttons from 1, while dlg_ask counts from 0: answer 3 is result 2.
    xvt_headless_push_answer(3);
    EXPECT_EQ(dlg_ask("Sichern", "Verwerfen", "Abbrechen", "%s", "Dokument"), 2);
    // Escape: the last button given, or the one the question names.
    const struct {
        // With dlg_ask, Escape gives the last button present: 2 with three buttons, 1 with two.
        // dlg_ask_cancel names the button instead; where it names 2 and there is no third button,
        // the answer falls back to 1.
        int cancel;  // -1: dlg_ask
        const char* b3;
        int answer;
    } escapes[] = {{-1, "Abbrechen", 2}, {-1, "", 1}, {0, nullptr, 0}, {1, "Abbrechen", 1}, {2, nullptr, 1}};
    for (const auto& e : escapes) {
        xvt_headless_push_answer(XVT_ANSWER_ESCAPE);
        EXPECT_EQ(e.cancel < 0 ? dlg_ask("Ja", "Nein", e.b3, "%s", "?") : dlg_ask_cancel(e.cancel, "Ja", "Nein", e.b3, "%s", "?"),
                  e.answer)
            << e.cancel;
    }
}

TEST_F(Dlg, FailedTransferAsksToInterrupt)
{
    // Button 2 is "Unterbrechen", so the result 1 means to stop and 0 to go on.
    xvt_headless_push_answer(2);
    EXPECT_EQ(dlg_ask_interrupt_transfer(), 1);
    EXPECT_EQ(last_shown().buttons, (std::vector<std::string>{"Weitermachen", "Unterbrechen", ""}));
    EXPECT_EQ(last_shown().text.substr(0, 13), "Datentransfer");
    EXPECT_EQ(dlg_ask_interrupt_transfer(), 0);  // Enter: "Weitermachen"
    // Escape and the close box carry on too.
    for (int way : {XVT_ANSWER_ESCAPE, XVT_ANSWER_CLOSE_BOX}) {
        // A plain dlg_ask would take Escape as its last button, which here would interrupt the
        // transfer; this question has to take it as the first.
        xvt_headless_push_answer(way);
        EXPECT_EQ(dlg_ask_interrupt_transfer(), 0) << way;
        EXPECT_EQ(last_shown().chosen, "Weitermachen");
    }
}

TEST_F(Dlg, InformationWindowShowsTextOrString)
{
    // All four windows are opened while the array is filled and stand open together, as a modeless
    // window does not hold up its caller. The null text marks the row whose length is checked
    // separately.
    struct Case {
        WINDOW win;
        const char* text;
    } cases[] = {
        {dlg_info_open(0), ""},
        {dlg_info_open("Lese Datei ..."), "Lese Datei ..."},
        {dlg_info_open(2106), "Abbrechen"},
        {dlg_info_open(std::string(300, 'z').c_str()), nullptr},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.win, NULL_WIN);
        EXPECT_EQ(xvt_vobj_get_type(c.win), WD_MODELESS);
        if (c.text) {
            EXPECT_EQ(ctl_text(c.win, 1), c.text);
        }
    }
    // Of the 300 characters 127 are kept. The string passed in is gone by now, so the window must
    // hold its own text.
    EXPECT_EQ(ctl_text(cases[3].win, 1).size(), 127u);
    for (const Case& c : cases) {
        dlg_info_close(c.win);
        EXPECT_FALSE(xvt_vobj_is_valid(c.win));
    }
    // Closing the null window has to be accepted without effect.
    dlg_info_close(NULL_WIN);
}

TEST_F(Dlg, ErrorBoxAndStrings)
{
    dlg_error("Datei %s ist beschädigt", "a.mor");
    EXPECT_EQ(last_shown().kind, SHOWN_ERROR);
    // The literal is split after \xe4, since the "d" that follows is a hex digit and would be read
    // into the escape.
    EXPECT_EQ(last_shown().text, "Datei a.mor ist besch\xe4"
                                 "digt");
    char buf[8] = "old";
    // Eight bytes take seven characters and the terminator, so "Unterbrechen" is cut to "Unterbr".
    EXPECT_EQ(sys_load_string_n(2117, buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "Unterbr");
    // A number without a string still answers 1 and empties the buffer, so old text does not stay
    // in it. This form takes no size; the caller has to provide enough room.
    EXPECT_EQ(sys_load_string(31000, buf), 1);
    EXPECT_STREQ(buf, "");
}

// ------------------------------------------------------------ modal runs

// A dialog with OK (1), cancel (2) and a button (3) that runs the same
// dialog again from inside; the inner run's answer is kept.
int g_inner_answer = -1;

long ok_cancel_cb(WINDOW dlg, EVENT* ev)
{
    // Only control events are of interest here, and ev->v.ctl may be read only for them.
    if (ev->type != E_CONTROL) return 0;
    if (ev->v.ctl.id == 1) dlg_end_ok(dlg);
    if (ev->v.ctl.id == 2) dlg_end_cancel(dlg);
    // The inner run takes place inside the outer dialog's event, so both dialogs are open at once
    // and each must keep its own answer.
    if (ev->v.ctl.id == 3) g_inner_answer = dlg_run_modal(960, ok_cancel_cb, 0);
    return 0;
}

TEST_F(Dlg, ModalRunAnswersItsOwnOkOrCancelWhenRunsNest)
{
    ASSERT_NO_FATAL_FAILURE(make_dialog(960, {{1, "OK", true}, {2, "Abbrechen"}, {3, "Noch einer"}}));
    const struct {
        const char* name;
        int outer_button, inner_button;  // inner 0: no inner run
        int outer, inner;
    } cases[] = {
        {"OK", 1, 0, 1, -1},
        {"cancel", 2, 0, 0, -1},
        {"an inner OK is not the outer answer", 2, 1, 0, 1},
        {"an inner cancel does not spoil the outer OK", 1, 2, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows without an inner run expect -1, so the answer of the row before must not remain.
        g_inner_answer = -1;
        xvt_headless_push_step([&](WINDOW dlg) {
            if (c.inner_button) {
                // The inner step is queued just before the click on button 3, because that click
                // opens the inner dialog and returns only when it has ended. The outer button is
                // clicked after that.
                xvt_headless_push_step([&](WINDOW inner) { xvt_headless_click_id(inner, c.inner_button); });
                xvt_headless_click_id(dlg, 3);
            }
            xvt_headless_click_id(dlg, c.outer_button);
        });
        EXPECT_EQ(dlg_run_modal(960, ok_cancel_cb, 0), c.outer);
        EXPECT_EQ(g_inner_answer, c.inner);
    }
    // No resource 4711 exists, so no dialog opens and no step is needed.
    EXPECT_EQ(dlg_run_modal(4711, ok_cancel_cb, 0), 0) << "a dialog that cannot be made answers cancel";
}

// A dialog written as a table of stages: what each stage saw, in order.
struct StagedRun {
    // When set, confirm answers false and the dialog stays open, so that a later click can still
    // cancel it.
    bool refuse_ok = false;
    std::vector<std::string> seen;

    static void create(WINDOW, StagedRun& r) { r.seen.push_back("create"); }
    static void control(WINDOW, StagedRun& r, EVENT* ev)
    {
        r.seen.push_back("control " + std::to_string(ev->v.ctl.id));
    }
    static bool confirm(WINDOW, StagedRun& r)
    {
        r.seen.push_back("confirm");
        // True ends the dialog with answer 1; false keeps it running.
        return !r.refuse_ok;
    }
    static void cancel(WINDOW, StagedRun& r) { r.seen.push_back("cancel"); }
    static void destroy(WINDOW, StagedRun& r) { r.seen.push_back("destroy"); }
};

// A staged case: whether OK is refused, the buttons clicked, the answer
// and what the stages saw.
struct StagedCase {
    const char* name;
    bool refuse_ok;
    std::vector<int> clicks;
    int answer;
    std::vector<std::string> seen;
};

// The entries go by position, so an unused stage needs its nullptr to keep destroy in its place.
// The entries after destroy are left at their defaults, with which buttons 1 and 2 are OK and
// cancel.
const DlgStages<StagedRun> STAGED{
    960,
    StagedRun::create,
    StagedRun::control,
    StagedRun::confirm,
    StagedRun::cancel,
    nullptr,
    StagedRun::destroy,
};

long staged_cb(WINDOW dlg, EVENT* ev)
{
    // No record is passed here, so the stages work on the one whose address run_clicking gave as
    // the dialog's data.
    return dlg_stages_event(dlg, ev, STAGED);
}

TEST_F(Dlg, StagedDialogRoutesItsButtonsAndKeepsItsPlace)
{
    ASSERT_NO_FATAL_FAILURE(make_dialog(960, {{1, "OK", true}, {2, "Abbrechen"}, {3, "Mehr"}}));
    // Button 3 is neither OK nor cancel and goes to the control stage, while 1 and 2 do not show
    // up there. After a confirmed OK the cancel stage is not run; destroy comes last either way.
    const StagedCase cases[] = {
        {"OK confirmed", false, {3, 1}, 1, {"create", "control 3", "confirm", "destroy"}},
        {"OK refused, then cancel", true, {1, 2}, 0, {"create", "confirm", "cancel", "destroy"}},
    };
    expect_staged_cases<StagedRun>(960, staged_cb, cases, "960_x");
}

// A dialog whose data is a record its caller keeps (not the window's app
// data), closed by its close box, with a timer.
StagedRun* g_staged = nullptr;

// There are no control and confirm stages here: OK then ends the dialog without asking. The timer
// stage follows destroy and the flag.
const DlgStages<StagedRun> STAGED_KEPT{
    961,
    [](WINDOW dlg, StagedRun& r) {
        r.seen.push_back("create");
        // The test advances the clock by 150, which is past the first tick at 100 and short of the
        // second at 200, so "timer" is seen once.
        xvt_timer_create(dlg, 100);
    },
    nullptr,
    nullptr,
    StagedRun::cancel,
    nullptr,
    StagedRun::destroy,
    true,
    [](WINDOW, StagedRun& r) { r.seen.push_back("timer"); },
};

long staged_kept_cb(WINDOW dlg, EVENT* ev)
{
    // The record comes from g_staged, and the data of the modal run is 0, so g_staged must be set
    // before the dialog is created.
    return dlg_stages_event(dlg, ev, STAGED_KEPT, g_staged);
}

TEST_F(Dlg, StagedDialogOnAKeptRecordTicksAndClosesByItsBox)
{
    ASSERT_NO_FATAL_FAILURE(make_dialog(961, {{1, "OK", true}, {2, "Abbrechen"}}));
    const struct {
        const char* name;
        bool close_box;
        int answer;
        std::vector<std::string> seen;
    } cases[] = {
        {"the close box cancels", true, 0, {"create", "timer", "cancel", "destroy"}},
        {"OK without a confirm stage", false, 1, {"create", "timer", "destroy"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StagedRun run;
        // This comes before the run because the create stage already writes into the record.
        g_staged = &run;
        xvt_headless_push_step([&](WINDOW dlg) {
            // The clock moves before the dialog is ended, or the timer stage would have no chance
            // to run.
            xvt_headless_advance(150);
            if (c.close_box)
                xvt_headless_close_box(dlg);
            else
                xvt_headless_click_id(dlg, 1);
        });
        EXPECT_EQ(dlg_run_modal(961, staged_kept_cb, 0), c.answer);
        // run ends with this turn of the loop; the pointer is cleared so that it does not outlast
        // its record.
        g_staged = nullptr;
        EXPECT_EQ(run.seen, c.seen);
        EXPECT_GT(stored("961_x"), 0) << "the place is kept";
    }
}

// A dialog whose OK and cancel are buttons 7 and 8: buttons 1 and 2 are
// controls like any other.
const DlgStages<StagedRun> STAGED_OWN_BUTTONS{
    962,
    StagedRun::create,
    StagedRun::control,
    StagedRun::confirm,
    StagedRun::cancel,
    nullptr,
    StagedRun::destroy,
    false,
    nullptr,
    7,
    8,
};

long staged_own_buttons_cb(WINDOW dlg, EVENT* ev)
{
    // The table's last two entries are the numbers of OK and cancel. With 7 and 8 there, clicks on
    // 1 and 2 must reach the control stage and leave the dialog open.
    return dlg_stages_event(dlg, ev, STAGED_OWN_BUTTONS);
}

TEST_F(Dlg, StagedDialogEndsOnlyByTheButtonsItNames)
{
    ASSERT_NO_FATAL_FAILURE(make_dialog(962, {{1, "Eins"}, {2, "Zwei"}, {7, "OK", true}, {8, "Abbrechen"}}));
    // In the first row 1 and 2 are recorded as controls and only 7 ends the run. In the second the
    // refused 7 leaves the dialog open, and 8 then cancels it.
    const StagedCase cases[] = {
        {"1 and 2 are controls, 7 confirms", false, {1, 2, 7}, 1,
         {"create", "control 1", "control 2", "confirm", "destroy"}},
        {"7 refused, then 8 cancels", true, {7, 8}, 0, {"create", "confirm", "cancel", "destroy"}},
    };
    // No key is given, so this test says nothing about the dialog's place.
    expect_staged_cases<StagedRun>(962, staged_own_buttons_cb, cases);
}

// A dialog whose working record is made when the dialog is made: what
// each stage found in it, and how many records live.
struct WorkRecord {
    // Constructor and destructor keep this count: 1 during a run and 0 after it, which shows both
    // a leaked and a doubled record.
    static inline int alive = 0;
    // The list is static because the record is already destroyed when the test reads what its
    // stages saw.
    static inline std::vector<std::string> seen;
    // Each record starts at 0, so "create 0" in the second case shows that the clicks of the first
    // run were not carried over.
    int clicks = 0;
    WorkRecord() { ++alive; }
    ~WorkRecord() { --alive; }
    // A copy would not pass through the counting constructor, yet its destructor would lower
    // alive, so copies are ruled out.
    WorkRecord(const WorkRecord&) = delete;
    WorkRecord& operator=(const WorkRecord&) = delete;
};
// Null while no dialog runs. The test only reads it; dlg_work_event sets it when the dialog is
// made and clears it when the dialog goes.
WorkRecord* g_work = nullptr;

// The cancel stage is null: button 2 still ends the dialog with answer 0, and only create and
// destroy are recorded.
const DlgStages<WorkRecord> STAGED_WORK{
    963,
    [](WINDOW, WorkRecord& w) { WorkRecord::seen.push_back("create " + std::to_string(w.clicks)); },
    [](WINDOW, WorkRecord& w, EVENT*) { ++w.clicks; },
    [](WINDOW, WorkRecord& w) {
        WorkRecord::seen.push_back("confirm " + std::to_string(w.clicks));
        return true;
    },
    nullptr,
    nullptr,
    [](WINDOW, WorkRecord& w) {
        // "held" means that g_work still points to this record during destroy, so the stage can
        // use it; the pointer may be cleared and the record deleted only afterwards.
        WorkRecord::seen.push_back("destroy " + std::to_string(w.clicks) + (&w == g_work ? " held" : " lost"));
    },
};

long staged_work_cb(WINDOW dlg, EVENT* ev)
{
    // Unlike dlg_stages_event, this gets the pointer itself to fill in, so the record does not
    // have to exist before the run.
    return dlg_work_event(dlg, ev, STAGED_WORK, g_work);
}

TEST_F(Dlg, StagedDialogMakesItsWorkingRecordAndLetsItGo)
{
    ASSERT_NO_FATAL_FAILURE(make_dialog(963, {{1, "OK", true}, {2, "Abbrechen"}, {3, "Mehr"}}));
    const struct {
        const char* name;
        std::vector<int> clicks;
        int answer;
        std::vector<std::string> seen;
    } cases[] = {
        {"two clicks, then OK", {3, 3, 1}, 1, {"create 0", "confirm 2", "destroy 2 held"}},
        {"a new run starts afresh and cancels", {3, 2}, 0, {"create 0", "destroy 1 held"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The list is shared by all runs, so it is emptied before each case.
        WorkRecord::seen.clear();
        xvt_headless_push_step([&](WINDOW dlg) {
            // This can only be checked from inside the run, since g_work is null before and after
            // it.
            EXPECT_NE(g_work, nullptr) << "the record lives while the dialog runs";
            EXPECT_EQ(WorkRecord::alive, 1);
            for (int id : c.clicks) xvt_headless_click_id(dlg, id);
        });
        EXPECT_EQ(dlg_run_modal(963, staged_work_cb, 0), c.answer);
        EXPECT_EQ(WorkRecord::seen, c.seen);
        EXPECT_EQ(g_work, nullptr) << "the record goes with the dialog";
        EXPECT_EQ(WorkRecord::alive, 0);
        EXPECT_GT(stored("963_x"), 0) << "the place is kept";
    }
}

// ------------------------------------------------------------ positions and windows

TEST_F(Dlg, RestoredPositionStaysOnTheScreen)
{
    // 2000/1500 is pulled back until the window of 400 x 300 just fits: 1520 + 400 = 1920 and 780
    // + 300 = 1080. A zero or negative value on one axis makes the window keep both its old
    // coordinates, left 10 and top 20.
    struct Case {
        int x, y;
        short left, top;
    } cases[] = {
        {2000, 1500, 1520, 780}, {300, 200, 300, 200}, {0, 50, 10, 20}, {-100, 50, 10, 20}, {50, 0, 10, 20},
    };
    for (const Case& c : cases) {
        // RCT lists top, left, bottom, right, so this window starts at left 10 and top 20.
        RCT r{20, 10, 320, 410};  // 400 x 300
        WINDOW w = xvt_win_create(W_PLAIN, &r, "", 0, NULL_WIN, 0, EM_ALL, nullptr, 0);
        ini_write_int("DialogPos", "177_x", c.x);
        ini_write_int("DialogPos", "177_y", c.y);
        dlg_restore_pos(w, 177);
        RCT now = outer(w);
        EXPECT_EQ(now.left, c.left) << c.x << "," << c.y;
        EXPECT_EQ(now.top, c.top) << c.x << "," << c.y;
        // Only the corner moves; restoring a position must not change the size.
        EXPECT_EQ(now.right - now.left, 400);
        EXPECT_EQ(now.bottom - now.top, 300);
        xvt_vobj_destroy(w);
    }
}

TEST_F(Dlg, WindowsArePlacedInsideAnother)
{
    RCT big{100, 100, 700, 900};  // 800 x 600
    WINDOW other = xvt_win_create(W_DOC, &big, "doc", 0, NULL_WIN, 0, EM_ALL, nullptr, 0);
    struct Case {
        // The window is 200 x 100, so centring it across the 800 of the other gives 300 from its
        // left edge. Mode 1 puts it 5 below the top, mode 5 puts it 5 above the bottom, and mode 8
        // in the middle: (600 - 100) / 2 = 250.
        int mode;
        short left, top;  // on the screen
    } cases[] = {{1, 100 + 300, 100 + 5}, {5, 100 + 300, 100 + 600 - 5 - 100}, {8, 100 + 300, 100 + 250}};
    for (const Case& c : cases) {
        RCT r{0, 0, 100, 200};
        WINDOW w = xvt_win_create(W_PLAIN, &r, "", 0, NULL_WIN, 0, EM_ALL, nullptr, 0);
        dlg_place_window(w, other, c.mode);
        EXPECT_EQ(outer(w).left, c.left) << c.mode;
        EXPECT_EQ(outer(w).top, c.top) << c.mode;
        xvt_vobj_destroy(w);
    }
    RCT r{40, 30, 140, 230};
    WINDOW w = xvt_win_create(W_PLAIN, &r, "", 0, NULL_WIN, 0, EM_ALL, nullptr, 0);
    // A mode that is not supported shows a message and leaves the window where it was.
    dlg_place_window(w, other, 3);
    EXPECT_EQ(last_shown().text, "pw-mode not supported");
    EXPECT_EQ(outer(w).left, 30);  // not centred
    EXPECT_EQ(outer(w).top, 40);
}

TEST_F(Dlg, TopWindowAndActivation)
{
    WINDOW d = xvt_dlg_create_res(WD_MODELESS, 142, EM_ALL, nullptr, 0);
    // A control stands in for a window inside the dialog: the top window is looked up from it, and
    // a top window gives itself.
    WINDOW button = xvt_win_get_ctl(d, 1);
    EXPECT_EQ(sys_top_window(button), d);
    EXPECT_EQ(sys_top_window(d), d);
    EXPECT_EQ(sys_top_window(NULL_WIN), NULL_WIN);
    EXPECT_EQ(sys_activate_window(NULL_WIN), -1);
    RCT r{0, 0, 100, 100};
    WINDOW doc = xvt_win_create(W_DOC, &r, "doc", 0, NULL_WIN, 0, EM_ALL, nullptr, 0);
    // Activating a control brings its dialog forward, so the focus is on d and not on the button.
    EXPECT_EQ(sys_activate_window(button), 0);
    EXPECT_EQ(xvt_scr_get_focus_vobj(), d);
    EXPECT_EQ(sys_activate_window(doc), 0);
    EXPECT_EQ(xvt_scr_get_focus_vobj(), doc);

    // The slot hears of the top window, not of the control; an invalid
    // window brings nothing forward and tells nobody.
    static std::vector<WINDOW> heard;
    // A static list survives when the test is repeated in the same process, so it is emptied
    // first.
    heard.clear();
    sys_set_window_activated([](WINDOW w) {
        heard.push_back(w);
        return 0;
    });
    EXPECT_EQ(sys_activate_window(button), 0);
    EXPECT_EQ(sys_activate_window(NULL_WIN), -1);
    // The slot is taken out before doc is activated; the list must then hold d once and nothing
    // for doc or the null window.
    sys_set_window_activated(nullptr);
    EXPECT_EQ(sys_activate_window(doc), 0);
    EXPECT_EQ(heard, std::vector<WINDOW>{d});
    xvt_vobj_destroy(d);
}

// ------------------------------------------------------------ numbers in fields

class DlgFields : public DialogTest {
  protected:
    void SetUp() override
    {
        // The base is set up first and torn down last, so the dialog exists only within the span
        // the base prepares.
        DialogTest::SetUp();
        dlg = xvt_dlg_create_res(WD_MODELESS, 177, EM_ALL, nullptr, 0);
    }
    void TearDown() override
    {
        xvt_vobj_destroy(dlg);
        DialogTest::TearDown();
    }
    // The text goes straight into field 4, past the dlg_set functions, so the readers can be given
    // texts those would not write.
    void put(const char* text) { xvt_vobj_set_title(xvt_win_get_ctl(dlg, 4), text); }
    WINDOW dlg = NULL_WIN;
};

TEST_F(DlgFields, IntegersNeedTheirDigitsAtAWordStart)
{
    // The number must begin with a digit after any blanks: a minus sign or a letter in front gives
    // 0, while text after the digits is ignored. A number too large for an int stops at INT32_MAX.
    struct Case {
        const char* text;
        int value;
    } cases[] = {{"12", 12}, {" 12 mm", 12}, {"-5", 0},  {"abc", 0},
                 {"", 0},    {"ab 12", 0},   {"x12", 0}, {"99999999999", INT32_MAX}};
    for (const Case& c : cases) {
        put(c.text);
        EXPECT_EQ(dlg_get_int(dlg, 4), c.value) << c.text;
    }
}

TEST_F(DlgFields, DoublesTakeADecimalComma)
{
    // The three readers must agree on each text. A sign is accepted here, unlike with dlg_get_int;
    // "nan" and "1e400", which overflows a double, give 0 and not a value that would spoil later
    // sums.
    struct Case {
        const char* text;
        double value;
    } cases[] = {{"12,5", 12.5}, {" 3.25 mm", 3.25}, {"", 0.0},     {"abc", 0.0},
                 {"-0,5", -0.5}, {"nan", 0.0},       {"1e400", 0.0}};
    for (const Case& c : cases) {
        put(c.text);
        EXPECT_DOUBLE_EQ(dlg_get_double(dlg, 4), c.value) << c.text;
        EXPECT_DOUBLE_EQ(dlg_get_ctl_double(xvt_win_get_ctl(dlg, 4)), c.value) << c.text;
        EXPECT_DOUBLE_EQ(dlg_get_item_double(dlg, 4), c.value) << c.text;
    }
}

TEST_F(DlgFields, NumbersAreWrittenInFixedForms)
{
    dlg_set_int(dlg, 4, 42);
    // Padded on the left to five places; the double below gets seven, three of them decimals.
    EXPECT_EQ(ctl_text(dlg, 4), "   42");
    dlg_set_double(dlg, 4, 2.5);
    EXPECT_EQ(ctl_text(dlg, 4), "  2.500");
    // The item form has three decimals and no padding. -0.0004 rounds to zero at that precision
    // and is written "0." with neither sign nor decimals.
    struct Case {
        double value;
        const char* text;
    } cases[] = {{-0.0004, "0."},  {1000, "1000.000"}, {0.05, "0.050"},
                 {12.5, "12.500"}, {-0.05, "-0.050"},  {-3.2, "-3.200"}};
    for (const Case& c : cases) {
        dlg_set_item_double(dlg, 4, c.value);
        EXPECT_EQ(ctl_text(dlg, 4), c.text) << c.value;
    }
    // -70000 does not fit into 16 bits, so a reader that narrowed the value would show here. These
    // item readers accept a sign, and reading stops at the first character that is no digit, so "
    // 17abc" gives 17.
    dlg_set_item_long(dlg, 4, -70000);
    EXPECT_EQ(dlg_get_item_long(dlg, 4), -70000);
    EXPECT_EQ(dlg_get_item_int(dlg, 4), -70000);
    put("  17abc");
    EXPECT_EQ(dlg_get_item_int(dlg, 4), 17);
}

TEST_F(DlgFields, EditDoneOnCreateAndOnLeavingTheField)
{
    EVENT create{};
    create.type = E_CREATE;
    // Creation counts as an edit done whatever the field, so a handler can run the same code for
    // the first fill.
    EXPECT_EQ(dlg_edit_done_event(&create, 4), 1);
    EVENT ev{};
    ev.type = E_CONTROL;
    ev.v.ctl.id = 4;
    ev.v.ctl.ci.type = WC_EDIT;
    // Leaving a field is a focus change with active false; a focus change with active true is
    // entering it and answers 0.
    ev.v.ctl.ci.v.edit.focus_change = true;
    ev.v.ctl.ci.v.edit.active = false;
    EXPECT_EQ(dlg_edit_done_event(&ev, 4), 1);
    // The same event asked about another field does not count.
    EXPECT_EQ(dlg_edit_done_event(&ev, 5), 0);
    ev.v.ctl.ci.v.edit.active = true;
    EXPECT_EQ(dlg_edit_done_event(&ev, 4), 0);
    // Without a focus change the event is only typing within the field, and active alone must not
    // count.
    ev.v.ctl.ci.v.edit.focus_change = false;
    ev.v.ctl.ci.v.edit.active = false;
    EXPECT_EQ(dlg_edit_done_event(&ev, 4), 0);
    ev.v.ctl.ci.type = WC_PUSHBUTTON;
    EXPECT_EQ(dlg_edit_done_event(&ev, 4), 0);
}

TEST_F(DlgFields, ListEntryIsFoundByItsText)
{
    RCT r{0, 0, 60, 100};
    // The list sorts its entries: "Arial" becomes 0 and "Courier" 1, although they are added the
    // other way round.
    WINDOW list = xvt_ctl_create(WC_LBOX, &r, "", dlg, CTL_FLAG_SORTED, 0, 50);
    // The buffer is input and output: it brings the text to look for and takes the text of the
    // entry found.
    char text[60] = "ari";
    EXPECT_EQ(dlg_list_select_text(list, text, sizeof text, 0), -1);  // empty list
    xvt_list_add(list, -1, "Courier");
    xvt_list_add(list, -1, "Arial");
    // "Courier" is selected beforehand, so that a search without a match can be seen to leave the
    // selection alone.
    xvt_list_set_sel(list, 1, true);
    // With 1 the entry must equal the text apart from case, so "ari" finds nothing, while
    // "COURIER" further down finds its entry.
    EXPECT_EQ(dlg_list_select_text(list, text, sizeof text, 1), -1);
    EXPECT_STREQ(text, "ari");
    EXPECT_EQ(xvt_list_get_sel_index(list), 1);  // nothing changed
    // With 0 the first entry that does not sort before the text is taken: "ari" leads to "Arial",
    // "b" to "Courier", and "zz" lies behind them all and gives -1.
    EXPECT_EQ(dlg_list_select_text(list, text, sizeof text, 0), 0);
    EXPECT_STREQ(text, "Arial");
    // The old selection of "Courier" must be gone, or two entries would now be selected.
    EXPECT_EQ(xvt_list_count_sel(list), 1);
    EXPECT_TRUE(xvt_list_is_sel(list, 0));
    char small[4] = "b";
    EXPECT_EQ(dlg_list_select_text(list, small, sizeof small, 0), 1);
    EXPECT_STREQ(small, "Cou");  // cut to the caller's buffer
    char courier[60] = "COURIER";
    EXPECT_EQ(dlg_list_select_text(list, courier, sizeof courier, 1), 1);
    char none[60] = "zz";
    EXPECT_EQ(dlg_list_select_text(list, none, sizeof none, 0), -1);
}

}  // namespace
