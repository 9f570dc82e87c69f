// Colour choice: the colour dialog on the colour table, the import of
// colours, the mixer with Ctrl, and colouring the selection with undo.
#include "colour/colchoice.h"
#include "colour/colcmyk.h"
#include "colour/ctab.h"
#include "core/bus.h"
#include "core/mru.h"
#include "core/msgcodes.h"
#include "document/object.h"
#include "document/select.h"
#include "document/undo.h"
#include "document/textrec.h"
#include "geometry/pool.h"
#include "geometry/layer.h"
#include "geometry/container.h"
#include "../support/files.h"
#include "../support/ui_session.h"

#include <cstring>
#include <string>

namespace {

// The tables kept with the tests are read from here and copied before use, so a dialog that saves
// writes to the copy.
const std::string kData = std::string(MORVEK_TEST_DATA) + "/colour/";

// Each test gets two colour tables copied below the session's root, a recent list it fills itself
// through recent(), and a bus subscriber counting the colour table messages. The dialogs are
// modal: a test first queues steps, answers or file names with the headless toolkit, then makes
// the call that opens the dialog. What a step reads from the controls goes into local variables,
// and the checks follow after the dialog has closed.
class ColChoice : public ui_test::UiSession {
  protected:
    void SetUp() override
    {
        UiSession::SetUp();
        // The base session comes first because root is needed for the folder below, and TearDown
        // undoes the rest in reverse: subscriber, tables, recent list, session. A failed ASSERT
        // here leaves SetUp, so the later parts are then not set up.
        ASSERT_EQ(list_mru_init(), 0);
        ASSERT_EQ(ctab_init(), 0);
        dir = root + "/tabellen";
        mkdir(dir.c_str(), 0700);
        for (const char* f : {"vinyl.ctb", "paints.pal"}) test_files::spit(dir + "/" + f, test_files::slurp(kData + f));
        sub = bus_subscribe(count_tables, 0x00020000, 100, 0);
        // The counter is a static that outlives the fixture, so it is put back to 0 for each test.
        tables_messages() = 0;
    }
    void TearDown() override
    {
        bus_unsubscribe(sub);
        ctab_exit();
        list_mru_exit();
        UiSession::TearDown();
    }
    // The bus calls a plain function that gets no pointer to the fixture, so the count lives in a
    // function static reached through this accessor instead of in a member.
    static int& tables_messages()
    {
        static int n = 0;
        return n;
    }
    static int count_tables(uint32_t code, void*, intptr_t)
    {
        if (code == VIEW_MSG_COLOR_TABLES) ++tables_messages();
        return 0;
    }
    // Only the path is converted and the file need not exist: "fehlt.ctb" goes through here too,
    // to name a table that is not there.
    FILE_SPEC spec(const std::string& name)
    {
        FILE_SPEC fs{};
        xvt_fsys_convert_str_to_fspec((dir + "/" + name).c_str(), &fs);
        return fs;
    }
    // The table added last comes first, so the order of the calls decides which one the dialog
    // opens. ASSERT_EQ in a helper leaves only the helper; the test itself goes on.
    void recent(const std::string& name)
    {
        FILE_SPEC fs = spec(name);
        ASSERT_EQ(ctab_recent_add(&fs), 0);
    }
    static std::string text(WINDOW dlg, int id)
    {
        char buf[300] = "";
        xvt_vobj_get_title(xvt_win_get_ctl(dlg, id), buf, sizeof buf);
        return buf;
    }
    static bool enabled(WINDOW dlg, int id) { return xvt_vobj_is_enabled(xvt_win_get_ctl(dlg, id)); }
    // Control 4 is the list of colours; the index counts from 0, so the fourth and last colour of
    // vinyl.ctb is 3.
    static int selected(WINDOW dlg) { return xvt_list_get_sel_index(xvt_win_get_ctl(dlg, 4)); }
    // A CMYK record with all inks at 0 and no source. The dialog looks for the name in its table,
    // so the name alone decides which row is selected at the start. The copy is not checked for
    // length: the name has to fit the field.
    static ColorSpec named(const char* name)
    {
        ColorSpec s{};
        std::strcpy(s.name, name);
        s.model = COLOR_MODEL_CMYK;
        return s;
    }
    std::string dir;
    BusSubscriber* sub = nullptr;
};

TEST_F(ColChoice, ControlOpensTheMixerAndOtherwiseTheColourDialog)
{
    recent("vinyl.ctb");
    DocContext* d = new_doc();
    // Both turns cancel with button 2 and expect 0 and an unchanged packed value. What differs is
    // the window opened last and the message count: Ctrl goes straight to the mixer and sends
    // nothing, while the colour dialog sends one message.
    for (bool control : {true, false}) {
        SCOPED_TRACE(control ? "Ctrl" : "no Ctrl");
        xvt_headless_clear_shown();
        tables_messages() = 0;
        xvt_headless_modifiers(false, control);
        xvt_headless_push_step([](WINDOW dlg) { xvt_headless_click_id(dlg, 2); });
        ColorSpec s = named("Signalrot");
        int32_t packed = 0xFF0000;
        EXPECT_EQ(col_choose(d, &packed, &s), 0);
        ASSERT_FALSE(xvt_headless_shown().empty());
        EXPECT_EQ(xvt_headless_shown().back().rid, control ? DLG_COLOR_MIXER : DLG_COLOR);
        EXPECT_EQ(tables_messages(), control ? 0 : 1) << "the colour bar hears of the dialog, also after cancel";
        EXPECT_EQ(packed, 0xFF0000);
    }
    xvt_headless_modifiers(false, false);
    // The mixer's colour gets a name of its numbers.
    xvt_headless_modifiers(false, true);
    // Field 1005 is cyan and button 1 is OK. With 20 percent cyan and no other ink, red falls to
    // 80 percent of 255, which is 204 or 0xCC, and green and blue stay at 0xFF: hence 0xCCFFFF.
    // The name "Signalrot" no longer fits and is replaced by the numbers.
    xvt_headless_push_step([](WINDOW dlg) {
        xvt_headless_type_id(dlg, 1005, "20");
        xvt_headless_click_id(dlg, 1);
    });
    ColorSpec s = named("Signalrot");
    int32_t packed = 0;
    // A confirmed choice returns 1 here, a cancelled one 0. col_dialog counts differently: it
    // returns 0 after OK.
    EXPECT_EQ(col_choose(d, &packed, &s), 1);
    EXPECT_STREQ(s.name, "(20/0/0/0)");
    EXPECT_EQ(packed, 0xCCFFFF);
    xvt_headless_modifiers(false, false);
}

TEST_F(ColChoice, TheDialogWorksOnTheMostRecentTable)
{
    recent("vinyl.ctb");
    // One snapshot of the dialog's controls. The selection starts at -2, which is no row, so a
    // step that never ran cannot pass for a selected colour.
    struct Seen {
        std::string name, count, new_name, label;
        int sel = -2;
        bool up = false, down = false, change = false, del = false;
    };
    Seen start, after_pick, after_edit, after_repick;
    // The control numbers used in these tests: 10 is the table's name, 21 its count of colours, 8
    // the new colour's name and 23 the label beside it. Buttons 19 and 20 move a colour up and
    // down, 15 inserts, 16 changes, 17 deletes, 18 imports and 13 saves under another name.
    auto look = [](WINDOW dlg, Seen& s) {
        s.name = text(dlg, 10), s.count = text(dlg, 21), s.new_name = text(dlg, 8), s.label = text(dlg, 23);
        s.sel = selected(dlg);
        s.up = enabled(dlg, 19), s.down = enabled(dlg, 20), s.change = enabled(dlg, 16), s.del = enabled(dlg, 17);
    };
    xvt_headless_push_step([&](WINDOW dlg) {
        look(dlg, start);
        xvt_headless_select(xvt_win_get_ctl(dlg, 4), 3);
        look(dlg, after_pick);
        xvt_headless_type_id(dlg, 8, "Mein Schwarz");
        look(dlg, after_edit);
        // The same row is selected a second time on purpose: picking counts even when the row does
        // not change, and it puts the table's name back over "Mein Schwarz".
        xvt_headless_select(xvt_win_get_ctl(dlg, 4), 3);
        look(dlg, after_repick);
        xvt_headless_click_id(dlg, 1);
    });
    ColorSpec s = named("enzianblau");
    int32_t packed = 0;
    ASSERT_EQ(col_dialog(&packed, &s), 0);
    // The name shown is the table's own and not that of the file. For paints.pal in the import
    // test the file name appears instead.
    EXPECT_EQ(start.name, "Folien Serie 7");
    EXPECT_EQ(start.count, "4");
    EXPECT_EQ(start.sel, 1) << "the colour of the same name, case ignored";
    EXPECT_TRUE(start.up && start.down && start.del);
    EXPECT_FALSE(start.change);
    EXPECT_EQ(start.new_name, "Enzianblau");
    EXPECT_EQ(after_pick.new_name, "Schwarz_matt");
    EXPECT_FALSE(after_pick.down) << "nothing below the last colour";
    EXPECT_TRUE(after_pick.up);
    EXPECT_TRUE(after_edit.change);
    EXPECT_EQ(after_edit.label, "* neue Farbe:");
    EXPECT_EQ(after_repick.new_name, "Schwarz_matt") << "picking a table colour discards the edit";
    EXPECT_EQ(after_repick.label, "neue Farbe:");
    EXPECT_STREQ(s.name, "Schwarz_matt");
    // The unary plus hands the macro a plain value instead of a reference to the record's field.
    EXPECT_EQ(+s.k, 100);
    EXPECT_EQ(packed, 0);
    // Typing a name and discarding it does not touch the table: a colour enters it only through
    // the insert, change or import buttons.
    EXPECT_EQ(ctab_count(ctab_current()), 4);
}

TEST_F(ColChoice, ChangingTheTableAsksOnClose)
{
    // The file's bytes are kept from before the dialog, so that the check at the end can tell a
    // table changed in memory from one written to disk.
    recent("vinyl.ctb");
    const std::string before = test_files::slurp(dir + "/vinyl.ctb");
    std::string group_mark, moved;
    // Insert a colour after the first, move it up, then OK: "Verwerfen"
    // closes with the colour confirmed and the table kept in memory.
    xvt_headless_push_step([&](WINDOW dlg) {
        xvt_headless_select(xvt_win_get_ctl(dlg, 4), 0);
        xvt_headless_type_id(dlg, 8, "Neu");
        xvt_headless_click_id(dlg, 15);
        group_mark = text(dlg, 22);
        xvt_headless_click_id(dlg, 19);
        char first[40] = "";
        xvt_list_get_elt(xvt_win_get_ctl(dlg, 4), 0, first, sizeof first);
        moved = std::to_string(selected(dlg));
        // The answer is queued before the click, since the click on OK opens the question and does
        // not return until it is answered. After answer 3 the dialog is still open and takes the
        // second OK.
        xvt_headless_push_answer(3);  // Abbrechen: the dialog stays
        xvt_headless_click_id(dlg, 1);
        xvt_headless_push_answer(2);  // Verwerfen
        xvt_headless_click_id(dlg, 1);
    });
    ColorSpec s = named("Signalrot");
    int32_t packed = 0;
    ASSERT_EQ(col_dialog(&packed, &s), 0);
    EXPECT_EQ(group_mark, "* Farbtabelle");
    // "Neu" went in behind row 0, so at row 1; moving it up puts it at row 0, and the selection
    // follows the colour.
    EXPECT_EQ(moved, "0");
    EXPECT_STREQ(s.name, "Neu");
    ColorTable* t = ctab_current();
    ASSERT_EQ(ctab_count(t), 5);
    ColorSpec first{};
    ctab_get_color(t, 0, &first, nullptr, nullptr);
    EXPECT_STREQ(first.name, "Neu");
    EXPECT_EQ(test_files::slurp(dir + "/vinyl.ctb"), before) << "nothing was written";
    // Each of the two clicks on OK asked once. A cancelled question does not count as an answer
    // for the next attempt.
    int asks = 0;
    for (const auto& sh : xvt_headless_shown()) asks += sh.kind == SHOWN_ASK;
    EXPECT_EQ(asks, 2);
}

TEST_F(ColChoice, SaveAsWritesTheTableAndPutsItFirst)
{
    recent("vinyl.ctb");
    const std::string target = dir + "/kopie.pal";
    xvt_headless_push_step([&](WINDOW dlg) {
        xvt_headless_select(xvt_win_get_ctl(dlg, 4), 2);
        xvt_headless_click_id(dlg, 17);  // delete "Weiss RGB"
        // The file name is queued for the file dialog that button 13 opens. Saving clears the
        // changed state left by the deletion, so OK in the next line closes without a question and
        // no answer is queued.
        xvt_headless_push_file(target.c_str());
        xvt_headless_click_id(dlg, 13);
        xvt_headless_click_id(dlg, 1);
    });
    ColorSpec s = named("Signalrot");
    int32_t packed = 0;
    ASSERT_EQ(col_dialog(&packed, &s), 0);
    std::string pal = test_files::slurp(target);
    // The .pal file takes 52 bytes for each colour and nothing besides: four colours less the
    // deleted one make 3 x 52 = 156 bytes.
    EXPECT_EQ(pal.size(), 3u * 52);
    EXPECT_EQ(pal.find("Weiss"), std::string::npos);
    FILE_SPEC first{};
    ASSERT_GE(ctab_recent_get(&first, 1), 1);
    // The saved copy now heads the recent list, ahead of vinyl.ctb, and so is the table the dialog
    // would open next.
    EXPECT_STREQ(first.name, "kopie.pal");
    int asks = 0;
    for (const auto& sh : xvt_headless_shown()) asks += sh.kind == SHOWN_ASK;
    EXPECT_EQ(asks, 0) << "a saved table closes without a question";
}

TEST_F(ColChoice, AnUnreadableTableBeepsAndLeavesAnEmptyList)
{
    recent("fehlt.ctb");
    std::string count;
    // The dialog opens in spite of the missing file, showing 0 colours, and has to be closed with
    // button 2 like any other.
    xvt_headless_push_step([&](WINDOW dlg) {
        count = text(dlg, 21);
        xvt_headless_click_id(dlg, 2);
    });
    ColorSpec s = named("x");
    int32_t packed = 0;
    EXPECT_EQ(col_dialog(&packed, &s), -1);
    EXPECT_EQ(count, "0");
    EXPECT_EQ(ctab_count(ctab_current()), 0);
}

TEST_F(ColChoice, ImportInsertsTheChosenColoursInTableOrder)
{
    recent("paints.pal");
    recent("vinyl.ctb");
    std::string selection, name;
    // The steps are used in the order the dialogs open: this one belongs to the colour dialog, the
    // next to the import dialog. Button 18 opens the import dialog inside the click, so the click
    // on OK below runs only after the import has closed.
    xvt_headless_push_step([&](WINDOW dlg) {
        xvt_headless_select(xvt_win_get_ctl(dlg, 4), 0);
        xvt_headless_click_id(dlg, 18);
        xvt_headless_click_id(dlg, 1);
    });
    xvt_headless_push_step([&](WINDOW dlg) {
        // The list of tables follows the recent list: vinyl.ctb, added last, is row 0 and
        // paints.pal row 1.
        xvt_headless_select(xvt_win_get_ctl(dlg, 14), 1);  // paints.pal
        name = text(dlg, 10);
        WINDOW list = xvt_win_get_ctl(dlg, 4);
        // Selections add up in this list, and the rows are picked backwards, 2 before 0. The
        // colours still arrive in the order of paints.pal, Zitronengelb before Tiefschwarz.
        xvt_headless_select(list, 2);
        xvt_headless_select(list, 0);
        selection = text(dlg, 24);
        xvt_headless_click_id(dlg, 1);
    });
    xvt_headless_push_answer(2);  // the changed table is not saved
    ColorSpec s = named("Signalrot");
    int32_t packed = 0;
    ASSERT_EQ(col_dialog(&packed, &s), 0);
    EXPECT_EQ(name, "paints.pal");
    EXPECT_EQ(selection, "2");
    ColorTable* t = ctab_current();
    ASSERT_EQ(ctab_count(t), 6);
    // The import goes in behind the selected row 0: Signalrot stays first, the two new colours
    // take rows 1 and 2, and Enzianblau moves from row 1 to row 3. Four colours and two make the 6
    // above.
    const char* want[] = {"Signalrot", "Zitronengelb", "Tiefschwarz", "Enzianblau"};
    for (int i = 0; i < 4; ++i) {
        ColorSpec c{};
        ctab_get_color(t, i, &c, nullptr, nullptr);
        EXPECT_STREQ(c.name, want[i]);
    }
    ColorTable empty{};
    EXPECT_EQ(col_import_dialog(&empty, 0), -10);
}

class ColourSelection : public ColChoice {
  protected:
    // Each new frame joins the selection without dropping the earlier ones and becomes its head,
    // so the frame created last is the first object the colouring looks at. The check is an EXPECT
    // because an ASSERT cannot be used in a function that returns a value.
    DocObject* frame(DocContext* d)
    {
        DocObject* o = obj_create(d, OBJ_FRAME);
        EXPECT_NE(o, nullptr);
        sel_add(d, o, 1, 0);
        return o;
    }
};

TEST_F(ColourSelection, GivenColourGoesToUnlockedObjectsWithOneUndoStep)
{
    DocContext* d = new_doc();
    DocObject* a = frame(d);
    DocObject* b = frame(d);
    DocObject* locked = frame(d);
    // Locked after it was selected, the object stays in the selection, even at its head. It is
    // passed over without stopping the others, unlike the refusing object in the next test.
    locked->flags |= OBJF_LOCKED;
    const uint32_t old = locked->color;
    ColorSpec red = named("Signalrot");
    red.m = red.y = 100;
    int32_t packed = 0xFF0000;
    docwin_set_modified(d, 0);
    // With the fourth argument 1 the colour passed in is used and no dialog opens; with 0 and null
    // pointers, as in the later tests, the user is asked.
    EXPECT_EQ(col_set_selection_color(d, nullptr, 1, 1, &red, &packed), 0);
    EXPECT_EQ(a->color, 0xFF0000u);
    EXPECT_STREQ(b->color_spec.name, "Signalrot");
    EXPECT_EQ(locked->color, old);
    EXPECT_NE(d->doc_flags & DOC_MODIFIED, 0u);
    ASSERT_NE(d->undo, nullptr);
    ASSERT_GT(d->undo->count, 0);
    EXPECT_EQ(d->undo->entries[d->undo->count - 1].action, COL_ACT_COLOR) << "named \"Farbe ändern\"";
    // A single undo has to restore both frames, which shows that the colour of the whole selection
    // was recorded as one step.
    undo_undo(d);
    EXPECT_NE(a->color, 0xFF0000u) << "undo brings the old colour back";
    EXPECT_STRNE(b->color_spec.name, "Signalrot");
}

TEST_F(ColourSelection, ARefusingFirstObjectStopsEverything)
{
    DocContext* d = new_doc();
    DocObject* a = frame(d);
    DocObject* b = frame(d);
    // The test rests on this order: the refusal has to sit on the object at the head, so the test
    // stops here if another one is there.
    ASSERT_EQ(d->current_object, b) << "the last selected heads the chain";
    b->opmask |= OPM_COLOR;
    const int beeps = xvt_headless_beeps();
    ColorSpec red = named("Signalrot");
    int32_t packed = 0xFF0000;
    // A refusal returns 0 like a success and shows itself only by the beep and the unchanged
    // colour. The value 1 is kept for a selection with nothing in it.
    EXPECT_EQ(col_set_selection_color(d, nullptr, 1, 1, &red, &packed), 0);
    EXPECT_EQ(xvt_headless_beeps(), beeps + 1);
    EXPECT_NE(a->color, 0xFF0000u);
    DocContext* e = new_doc();
    EXPECT_EQ(col_set_selection_color(e, nullptr, 1, 1, &red, &packed), 1) << "nothing to colour";
}

TEST_F(ColourSelection, TheDialogAsksWithTheFirstObjectsColour)
{
    recent("vinyl.ctb");
    DocContext* d = new_doc();
    DocObject* a = frame(d);
    std::strcpy(a->color_spec.name, "Alt");
    std::string old_name;
    xvt_headless_push_step([&](WINDOW dlg) {
        // Field 9 shows the old colour's name, taken from the object at the head of the selection.
        old_name = text(dlg, 9);
        xvt_headless_select(xvt_win_get_ctl(dlg, 4), 1);
        xvt_headless_click_id(dlg, 1);
    });
    EXPECT_EQ(col_set_selection_color(d, nullptr, 1, 0, nullptr, nullptr), 0);
    EXPECT_EQ(old_name, "Alt");
    EXPECT_STREQ(a->color_spec.name, "Enzianblau");
    // cancelled: nothing changes
    xvt_headless_push_step([](WINDOW dlg) { xvt_headless_click_id(dlg, 2); });
    // Cancelling returns 0 just as OK does, so only the object's colour tells the two apart.
    EXPECT_EQ(col_set_selection_color(d, nullptr, 1, 0, nullptr, nullptr), 0);
    EXPECT_STREQ(a->color_spec.name, "Enzianblau");
}

// The sample's blue as its table gave it: CMYK numbers made from its packed
// value, named and from a table.
ColorSpec table_blue(int32_t packed)
{
    ColorSpec s{};
    col_rgb_to_cmyk(&packed, &s);
    s.model = COLOR_MODEL_CMYK;
    std::strcpy(s.name, "RAL 5005");
    std::strcpy(s.source, "TABName:RAL.CTB");
    s.value = 12;
    return s;
}

// OK in the mixer on a colour the user did not touch, through "Farbe..."
// with Ctrl and through the colour dialog's "Farbmischer" with OK twice:
// the object keeps its colour exactly (packed value, numbers, name,
// table), no step is recorded and the document is not marked. The mixer
// shows the red, green and blue the object is drawn with.
TEST_F(ColourSelection, OkInTheMixerOnAnUntouchedColourKeepsItExactly)
{
    struct Case {
        const char* what;
        ColorSpec colour;
        int32_t packed;
        const char* shown;  // R/G/B as the mixer shows them
    } const cases[] = {
        {"a table's CMYK colour", table_blue(0x1E4B8C), 0x1E4B8C, "30/75/140"},
        {"an RGB colour",
         [] {
             ColorSpec s{};
             col_rgb_to_spec(0x1E4B8C, &s);
             return s;
         }(),
         0x1E4B8C, "30/75/140"},
        {"a CMYK colour of its own numbers",
         [] {
             ColorSpec s{};
             // Here the packed value comes from the inks. Magenta 25 and black 45 leave 30 percent
             // for green, 76.5 of 255: the packed value holds 77 (0x4D), while the mixer's own
             // rounding shows 76.
             s.model = COLOR_MODEL_CMYK, s.c = 43, s.m = 25, s.k = 45;
             std::strcpy(s.name, "Eigenblau");
             return s;
         }(),
         0x1F4D8D, "31/76/140"},
    };
    for (const bool control : {true, false})
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(k.what) + (control ? ", Ctrl" : ", Farbmischer"));
            DocContext* d = new_doc();
            DocObject* o = frame(d);
            o->color = uint32_t(k.packed);
            o->color_spec = k.colour;
            docwin_set_modified(d, 0);
            const int steps = d->undo->count;
            // Being static, the string can be used in the step without a capture, but it keeps its
            // text between the turns and so is cleared each time.
            static std::string shown;
            shown.clear();
            // Without Ctrl two dialogs open, so two steps are queued, the colour dialog's first.
            // Its button 7 returns only when the mixer has closed; the click on 1 then confirms
            // the colour dialog as well.
            if (!control)
                xvt_headless_push_step([](WINDOW dlg) {
                    xvt_headless_click_id(dlg, 7);
                    xvt_headless_click_id(dlg, 1);
                });
            xvt_headless_push_step([](WINDOW dlg) {
                shown = text(dlg, 1002) + "/" + text(dlg, 1003) + "/" + text(dlg, 1004);
                xvt_headless_click_id(dlg, 1);
            });
            xvt_headless_modifiers(false, control);
            EXPECT_EQ(col_set_selection_color(d, nullptr, 1, 0, nullptr, nullptr), 0);
            xvt_headless_modifiers(false, false);
            // No step left over means that each expected dialog really opened; otherwise the
            // checks below would pass on an object nobody asked about.
            EXPECT_EQ(xvt_headless_steps_left(), 0);
            EXPECT_EQ(shown, k.shown);
            EXPECT_EQ(o->color, uint32_t(k.packed));
            // The whole record is compared byte by byte, including the space behind the names.
            // That works because the records start out zeroed.
            EXPECT_EQ(std::memcmp(&o->color_spec, &k.colour, sizeof k.colour), 0)
                << "now " << o->color_spec.name << " " << +o->color_spec.c << "/" << +o->color_spec.m << "/"
                << +o->color_spec.y << "/" << +o->color_spec.k;
            EXPECT_EQ(d->undo->count, steps);
            EXPECT_EQ(d->doc_flags & DOC_MODIFIED, 0u);
        }
}

// A value typed as the new colour's name ("neue Farbe") is read as the
// colour: three numbers as RGB, four as CMYK, named as the program names
// them, with one undo step that marks the document. Numbers beyond their
// range are refused with a message at OK, the dialog staying; cancelled
// then, nothing changes and nothing is marked. A plain name stays a name.
TEST_F(ColourSelection, AValueTypedAsTheNewColoursNameIsTheColour)
{
    ColorSpec cmyk{};
    cmyk.model = COLOR_MODEL_CMYK, cmyk.c = 10, cmyk.m = 20, cmyk.y = 30, cmyk.k = 40;
    int32_t cmyk_packed = 0;
    col_spec_to_rgb(&cmyk, &cmyk_packed);
    struct Case {
        const char* typed;
        bool taken;
        // An RGB record keeps red, green and blue in c, m and y and leaves k at 0, so
        // "(200/30/40)" is expected as 200, 30, 40, 0 with the packed value 0xC81E28.
        int32_t model, c, m, y, k;
        int32_t packed;
        const char* name;
        const char* message;
    } const cases[] = {
        {"(200/30/40)", true, COLOR_MODEL_RGB, 200, 30, 40, 0, 0xC81E28, "(200/30/40)", ""},
        {" ( 10 / 20 / 30 / 40 )", true, COLOR_MODEL_CMYK, 10, 20, 30, 40, cmyk_packed, "(10/20/30/40)", ""},
        {"(300/30/40)", false, 0, 0, 0, 0, 0, 0, "", "Bitte einen Wert von 0 bis 255 eingeben."},
        {"(10/20/30/140)", false, 0, 0, 0, 0, 0, 0, "", "Bitte einen Wert von 0 bis 100 eingeben."},
        {"Eingang", true, COLOR_MODEL_CMYK, 43, 25, 0, 45, 0x1E4B8C, "Eingang", ""},
    };
    // The accepted values lose their blanks in the name. For the plain name "Eingang" the blue's
    // inks and its packed value 0x1E4B8C stay as they were: only the name is new, yet it counts as
    // one step.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.typed);
        DocContext* d = new_doc();
        DocObject* o = frame(d);
        const ColorSpec blue = table_blue(0x1E4B8C);
        o->color = 0x1E4B8C;
        o->color_spec = blue;
        docwin_set_modified(d, 0);
        const int steps = d->undo->count;
        // The windows shown are collected across dialogs, so they are cleared here; otherwise a
        // message from an earlier case would be found again below.
        xvt_headless_clear_shown();
        static std::string typed;
        typed = k.typed;
        xvt_headless_push_step([](WINDOW dlg) {
            xvt_headless_type_id(dlg, 8, typed.c_str());
            xvt_headless_click_id(dlg, 1);
            // A refused OK leaves the dialog open: Abbrechen closes it.
            if (xvt_vobj_is_valid(dlg)) xvt_headless_click_id(dlg, 2);
        });
        EXPECT_EQ(col_set_selection_color(d, nullptr, 1, 0, nullptr, nullptr), 0);
        std::string message;
        for (const XvtShown& m : xvt_headless_shown())
            if (m.rid != DLG_COLOR) message = m.text;
        EXPECT_EQ(message, k.message);
        if (!k.taken) {
            EXPECT_EQ(o->color, 0x1E4B8Cu);
            EXPECT_EQ(std::memcmp(&o->color_spec, &blue, sizeof blue), 0) << o->color_spec.name;
            EXPECT_EQ(d->undo->count, steps);
            EXPECT_EQ(d->doc_flags & DOC_MODIFIED, 0u) << "marked without a step";
            continue;
        }
        EXPECT_EQ(+o->color_spec.model, k.model);
        EXPECT_EQ(+o->color_spec.c, k.c);
        EXPECT_EQ(+o->color_spec.m, k.m);
        EXPECT_EQ(+o->color_spec.y, k.y);
        EXPECT_EQ(+o->color_spec.k, k.k);
        EXPECT_EQ(o->color, uint32_t(k.packed));
        EXPECT_STREQ(o->color_spec.name, k.name);
        EXPECT_EQ(d->undo->count, steps + 1);
        EXPECT_NE(d->doc_flags & DOC_MODIFIED, 0u);
    }
}


// "Farbe..." confirmed as the dialog opened gives no colour: a star whose
// outline is drawn in its own RGB colour (the object itself named after
// the table's colour, which the dialog shows and selects) and a text whose
// runs have two colours stay exactly as they were, with no step and no
// mark. Once the outline took the table's colour, undo-recorded but
// unmarked. A colour chosen in the list, even the one the object names,
// colours the whole object (its outline, its runs) as one step that marks
// the document, and undo brings every colour back.
TEST_F(ColourSelection, OkUntouchedGivesNoColourAndAChoiceColoursTheWholeObject)
{
    recent("vinyl.ctb");
    DocContext* d = new_doc();
    ColorSpec signal = named("Signalrot");
    signal.m = signal.y = 100;
    std::strcpy(signal.source, "TABName:vinyl.ctb");
    signal.value = 1;
    int32_t signal_packed = 0;
    col_spec_to_rgb(&signal, &signal_packed);
    ColorSpec own_red{}, own_blue{};
    col_rgb_to_spec(0xC80000, &own_red);
    col_rgb_to_spec(0x1E4B8C, &own_blue);

    DocObject* star = obj_create(d, OBJ_VECTOR);
    ASSERT_NE(star, nullptr);
    // The outline is a triangle in one layer whose own colour, 0xC80000, differs from the colour
    // the object names. This difference shows whether a choice reached the outline or only the
    // object.
    OutlineContainer* c = cnta_new(1);
    PathLayer* layer = layr_new(1);
    PointPool* pool = pool_new(4);
    for (const PathPoint& p : {PathPoint{PT_MOVE, 0, 0}, PathPoint{PT_LINE, 10, 0}, PathPoint{PT_LINE, 0, 10}})
        pool_append_point(pool, &p);
    layr_append_pool(layer, &pool);
    layr_set_colour(layer, &own_red);
    cnta_append_layer(c, &layer);
    star->outline = c;
    star->flags |= OBJF_OUTLINE;
    star->color = uint32_t(signal_packed);
    star->color_spec = signal;

    DocObject* text = obj_create(d, OBJ_TEXT);
    ASSERT_NE(text, nullptr);
    ObjTextTail& t = text->tail.text;
    // Text and runs come from the C heap and are handed to the object; the test does not free
    // them. The zeroed array leaves the first run starting at 0, and the second starts at 1, so
    // "A" is in the table's red and "B" in the blue.
    t.text = strdup("AB");
    t.runs = static_cast<TextAttr*>(std::calloc(2, sizeof(TextAttr)));
    t.run_count = t.run_capacity = 2;
    t.runs[0].colour = signal;
    t.runs[0].colour_value = uint32_t(signal_packed);
    t.runs[1].colour = own_blue;
    t.runs[1].colour_value = 0x1E4B8C;
    t.runs[1].start = 1;
    text->color = uint32_t(signal_packed);
    text->color_spec = signal;

    // Both helpers read through the object at each call and keep no pointer of their own, so they
    // also see an outline or run array that colouring or undo has replaced.
    auto layer_colour = [&] {
        ColorSpec got{};
        layr_get_colour(cnta_layer(star->outline, 0), &got);
        return std::string(got.name);
    };
    auto runs = [&] { return std::string(t.runs[0].colour.name) + "|" + t.runs[1].colour.name; };
    for (DocObject* o : {star, text}) {
        SCOPED_TRACE(o == star ? "the star" : "the text");
        sel_clear(d, 0);
        sel_add(d, o, 1, 0);
        docwin_set_modified(d, 0);
        const int steps = d->undo->count;
        // Both objects are noted in each turn, so the checks also catch a change to the one that
        // is not selected.
        const std::string layer_before = layer_colour(), runs_before = runs();
        int shown_selected = -2;
        xvt_headless_push_step([&](WINDOW dlg) {
            shown_selected = selected(dlg);
            xvt_headless_click_id(dlg, 1);
        });
        EXPECT_EQ(col_set_selection_color(d, nullptr, 1, 0, nullptr, nullptr), 0);
        EXPECT_EQ(shown_selected, 0) << "the dialog shows the object's table colour";
        EXPECT_EQ(layer_colour(), layer_before);
        EXPECT_EQ(runs(), runs_before);
        EXPECT_EQ(d->undo->count, steps) << "no step";
        EXPECT_EQ(d->doc_flags & DOC_MODIFIED, 0u) << "no mark";

        // The same colour chosen in the list: the whole object takes it.
        xvt_headless_push_step([](WINDOW dlg) {
            xvt_headless_select(xvt_win_get_ctl(dlg, 4), 0);
            xvt_headless_click_id(dlg, 1);
        });
        EXPECT_EQ(col_set_selection_color(d, nullptr, 1, 0, nullptr, nullptr), 0);
        if (o == star) EXPECT_EQ(layer_colour(), "Signalrot");
        if (o == text) EXPECT_EQ(runs(), "Signalrot|Signalrot");
        EXPECT_EQ(d->undo->count, steps + 1) << "one step";
        EXPECT_NE(d->doc_flags & DOC_MODIFIED, 0u) << "the document marked";
        // The undo also prepares the next turn, which starts with the star back in its own red.
        undo_undo(d);
        EXPECT_EQ(layer_colour(), layer_before) << "undo brings the outline's colour back";
        EXPECT_EQ(runs(), runs_before) << "undo brings the runs' colours back";
    }
}

}  // namespace
