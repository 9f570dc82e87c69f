// The colour match: the document's distinct colours, the nearest table
// colours, assignment, and recolouring as one undo step.
#include "colour/colmatch.h"
#include "colour/ctab.h"
#include "core/mru.h"
#include "document/object.h"
#include "document/select.h"
#include "document/undo.h"
#include "../support/files.h"
#include "../support/ui_session.h"

#include <cstring>
#include <string>

namespace {

// Checks how two colours are compared and measured, then drives the colour match dialog through
// scripted steps. A test fills a document with coloured frames and queues a step. col_match_dialog
// then runs the step, which picks a table in list 10 and a document colour in list 5, clicks
// buttons and closes with 1 to accept or 2 to cancel. Outcomes are read from the objects'
// color_spec, the undo count and the modified flag, so a step has to be queued before the dialog
// is opened.
ColorSpec cmyk(const char* name, int c, int m, int y, int k)
{
    ColorSpec s{};
    std::strcpy(s.name, name);
    s.model = COLOR_MODEL_CMYK;
    s.c = c, s.m = m, s.y = y, s.k = k;
    return s;
}

TEST(ColourMatchMeasure, SamenessAndDistance)
{
    EXPECT_TRUE(col_match_same(cmyk("Rot", 0, 100, 100, 0), cmyk("Rot", 0, 100, 100, 0)));
    EXPECT_FALSE(col_match_same(cmyk("Rot", 0, 100, 100, 0), cmyk("Signal", 0, 100, 100, 0)))
        << "same components, other names: two colours";
    ColorSpec other_model = cmyk("Rot", 0, 100, 100, 0);
    other_model.model = 0;
    other_model.value = 7;
    EXPECT_TRUE(col_match_same(cmyk("Rot", 0, 100, 100, 0), other_model)) << "model and value are not compared";

    // An RGB record keeps red, green and blue in c, m and y, so 255 three times is white here,
    // while the CMYK white beside it has no ink at all.
    ColorSpec white_rgb = cmyk("w", 255, 255, 255, 0);
    white_rgb.model = COLOR_MODEL_RGB;
    EXPECT_EQ(col_match_distance(cmyk("w", 0, 0, 0, 0), white_rgb), 0u) << "254 against 255: 0.75 truncated";
    // black against white: 3 x 254^2 / 4
    EXPECT_EQ(col_match_distance(cmyk("k", 0, 0, 0, 100), cmyk("w", 0, 0, 0, 0)), 48387u);
    // Black of 250 percent would push each channel below zero. Both colours end at 0 in all
    // channels, so they measure as equal although their components differ.
    EXPECT_EQ(col_match_distance(cmyk("a", 0, 0, 0, 250), cmyk("b", 0, 0, 0, 100)), 0u) << "below 0 counts as 0";
}

class ColourMatch : public ui_test::UiSession {
  protected:
    void before_menus() override
    {
        // List, table and match modules start in this order, and TearDown ends them in the reverse
        // order after the session itself is down.
        ASSERT_EQ(list_mru_init(), 0);
        ASSERT_EQ(ctab_init(), 0);
        ASSERT_EQ(col_match_init(), 0);
    }
    void SetUp() override
    {
        UiSession::SetUp();
        dir = root + "/tabellen";
        mkdir(dir.c_str(), 0700);
        // The file gives the table's name, the number of colours and then one colour per line.
        // List 12 shows them in this order before a search, so Dunkel is 0, Hellrot 1 and Rot 2.
        test_files::spit(dir + "/drei.ctb", "Drei\r\n3\r\nDunkel,0,0,0,90\r\nHellrot,0,60,60,0\r\nRot,0,100,100,0\r\n");
        FILE_SPEC fs{};
        xvt_fsys_convert_str_to_fspec((dir + "/drei.ctb").c_str(), &fs);
        ctab_recent_add(&fs);
    }
    void TearDown() override
    {
        UiSession::TearDown();
        col_match_exit();
        ctab_exit();
        list_mru_exit();
    }
    // Makes a frame whose record and packed colour agree, because an object carries both. With
    // select set it also joins the selection.
    DocObject* object(DocContext* d, const ColorSpec& s, bool select)
    {
        DocObject* o = obj_create(d, OBJ_FRAME);
        EXPECT_NE(o, nullptr);
        o->color_spec = s;
        int32_t packed = 0;
        col_spec_to_rgb(&s, &packed);
        o->color = uint32_t(packed);
        if (select) sel_add(d, o, 1, 0);
        return o;
    }
    static std::vector<std::string> entries(WINDOW dlg, int id)
    {
        std::vector<std::string> v;
        WINDOW list = xvt_win_get_ctl(dlg, id);
        for (int i = 0; i < xvt_list_count_all(list); ++i) {
            // Emptied in each round, so an entry that could not be read shows up as an empty
            // string and not as the one before it.
            char buf[64] = "";
            xvt_list_get_elt(list, i, buf, sizeof buf);
            v.push_back(buf);
        }
        return v;
    }
    static std::string text_of(WINDOW dlg, int id)
    {
        char buf[300] = "";
        xvt_vobj_get_title(xvt_win_get_ctl(dlg, id), buf, sizeof buf);
        return buf;
    }
    // A document may have no undo record yet, which counts as zero steps.
    static int steps(DocContext* d) { return d->undo ? d->undo->count : 0; }
    std::string dir;
};

TEST_F(ColourMatch, TheMenuItemNeedsObjects)
{
    const MENU_TAG id = col_match_menu_id();
    ASSERT_GT(id, 0);
    DocContext* d = new_doc();
    char title[32] = "";
    ASSERT_NE(xvt_menu_get_item_title(d->window, id, title, sizeof title), nullptr);
    EXPECT_STREQ(title, "Colormatch");
    menu_update_state(d);
    EXPECT_FALSE(xvt_menu_is_item_enabled(d->window, id));
    object(d, cmyk("Rot", 0, 100, 100, 0), false);
    // The item's state is refreshed by this call, so it is repeated after the object is added and
    // before the item is looked at again.
    menu_update_state(d);
    EXPECT_TRUE(xvt_menu_is_item_enabled(d->window, id));
}

TEST_F(ColourMatch, SearchFindsTheNearestAndOkRecolours)
{
    DocContext* d = new_doc();
    DocObject* a = object(d, cmyk("Mein Rot", 0, 95, 90, 0), false);
    DocObject* b = object(d, cmyk("Rot2", 0, 95, 90, 0), false);
    DocObject* refusing = object(d, cmyk("Mein Rot", 0, 95, 90, 0), false);
    // This object has the same name and components as the first one, so only the mask bit can
    // explain why it keeps its colour.
    refusing->opmask |= OPM_COLOR;
    std::vector<std::string> doc_colours, found;
    xvt_headless_push_step([&](WINDOW dlg) {
        xvt_headless_select(xvt_win_get_ctl(dlg, 10), 0);
        doc_colours = entries(dlg, 5);
        xvt_headless_select(xvt_win_get_ctl(dlg, 5), 0);
        // Button 4 assigns the nearest table colour, and 15 then lists the candidates in 12.
        // Against 0/95/90/0, Rot is off by 5 magenta and 10 yellow, Hellrot by 35 and 30, and
        // Dunkel has neither ink, which gives the expected order.
        xvt_headless_click_id(dlg, 4);
        xvt_headless_click_id(dlg, 15);
        found = entries(dlg, 12);
        xvt_headless_click_id(dlg, 1);
    });
    // Taken after the objects are made, so that only what the dialog adds is counted.
    const int before = steps(d);
    EXPECT_NE(col_match_dialog(d), 0);
    EXPECT_EQ(doc_colours, (std::vector<std::string>{"Mein Rot", "Rot2"})) << "other names: two colours";
    EXPECT_EQ(found, (std::vector<std::string>{"Rot", "Hellrot", "Dunkel"})) << "three candidates, nearest first";
    EXPECT_STREQ(a->color_spec.name, "Rot");
    EXPECT_STREQ(b->color_spec.name, "Rot2") << "only the searched colour was assigned";
    EXPECT_STREQ(refusing->color_spec.name, "Mein Rot");
    EXPECT_EQ(steps(d), before + 1);
    EXPECT_NE(d->doc_flags & DOC_MODIFIED, 0u);
    undo_undo(d);
    EXPECT_STREQ(a->color_spec.name, "Mein Rot");
}

TEST_F(ColourMatch, PickingATableColourAndForgettingIt)
{
    DocContext* d = new_doc();
    DocObject* a = object(d, cmyk("Mein Rot", 0, 95, 90, 0), false);
    DocObject* b = object(d, cmyk("Blau", 100, 100, 0, 0), false);
    xvt_headless_push_step([&](WINDOW dlg) {
        xvt_headless_select(xvt_win_get_ctl(dlg, 10), 0);
        xvt_headless_select(xvt_win_get_ctl(dlg, 5), 1);         // Blau
        xvt_headless_select(xvt_win_get_ctl(dlg, 12), 0, true);  // Dunkel, by a double click
        // Going back to Blau and on to another colour must not disturb the assignment made by the
        // double click.
        xvt_headless_select(xvt_win_get_ctl(dlg, 5), 1);
        xvt_headless_select(xvt_win_get_ctl(dlg, 5), 0);  // Mein Rot
        xvt_headless_click_id(dlg, 4);
        xvt_headless_click_id(dlg, 6);  // forgotten again
        xvt_headless_click_id(dlg, 1);
    });
    EXPECT_NE(col_match_dialog(d), 0);
    EXPECT_STREQ(b->color_spec.name, "Dunkel");
    EXPECT_STREQ(a->color_spec.name, "Mein Rot");
}

TEST_F(ColourMatch, NothingToRecolourChangesNothing)
{
    DocContext* d = new_doc();
    DocObject* a = object(d, cmyk("Mein Rot", 0, 95, 90, 0), false);
    // Cleared after the object is created, so a flag found set later can only come from the
    // dialog.
    docwin_set_modified(d, 0);
    const int before = steps(d);
    std::vector<std::string> listed;
    // Radio 8 without a selected object: the list is empty and OK changes
    // nothing, though a colour was assigned first.
    xvt_headless_push_step([&](WINDOW dlg) {
        xvt_headless_select(xvt_win_get_ctl(dlg, 10), 0);
        xvt_headless_select(xvt_win_get_ctl(dlg, 5), 0);
        xvt_headless_click_id(dlg, 4);
        xvt_headless_click_id(dlg, 8);
        listed = entries(dlg, 5);
        xvt_headless_click_id(dlg, 1);
    });
    EXPECT_NE(col_match_dialog(d), 0);
    EXPECT_TRUE(listed.empty());
    EXPECT_STREQ(a->color_spec.name, "Mein Rot");
    EXPECT_EQ(steps(d), before) << "no undo step";
    EXPECT_EQ(d->doc_flags & DOC_MODIFIED, 0u) << "the modified mark stays";
    // Without an assignment: the same.
    xvt_headless_push_step([](WINDOW dlg) { xvt_headless_click_id(dlg, 1); });
    EXPECT_NE(col_match_dialog(d), 0);
    EXPECT_EQ(steps(d), before);
    EXPECT_EQ(d->doc_flags & DOC_MODIFIED, 0u);
}

TEST_F(ColourMatch, TheTableIsRememberedAndAnotherClearsTheCandidates)
{
    DocContext* d = new_doc();
    object(d, cmyk("Mein Rot", 0, 95, 90, 0), false);
    test_files::spit(dir + "/eins.ctb", "Eins\r\n1\r\nGelb,0,0,100,0\r\n");
    FILE_SPEC eins{};
    xvt_fsys_convert_str_to_fspec((dir + "/eins.ctb").c_str(), &eins);
    // The newest file goes to the front, which leaves eins.ctb at 0 and drei.ctb at 1. Choosing
    // drei.ctb then moves it to the front in turn, so index 1 means eins.ctb the second time.
    ctab_recent_add(&eins);
    std::string name, name_again;
    std::vector<std::string> found_after;
    xvt_headless_push_step([&](WINDOW dlg) {
        xvt_headless_select(xvt_win_get_ctl(dlg, 10), 1);  // drei.ctb
        name = text_of(dlg, 9);
        xvt_headless_select(xvt_win_get_ctl(dlg, 5), 0);
        xvt_headless_click_id(dlg, 4);
        xvt_headless_click_id(dlg, 15);
        xvt_headless_select(xvt_win_get_ctl(dlg, 10), 1);  // eins.ctb, now second
        found_after = entries(dlg, 12);
        xvt_headless_click_id(dlg, 2);
    });
    EXPECT_EQ(col_match_dialog(d), 0);
    EXPECT_EQ(name, "Drei");
    EXPECT_TRUE(found_after.empty()) << "another table forgets the candidates";
    xvt_headless_push_step([&](WINDOW dlg) {
        // Read before anything is chosen, so the name comes from the table loaded on opening. The
        // first dialog was cancelled, which shows that the table is remembered without OK.
        name_again = text_of(dlg, 9);
        xvt_headless_click_id(dlg, 2);
    });
    col_match_dialog(d);
    EXPECT_EQ(name_again, "Eins") << "the last table is loaded at the start";
}

}  // namespace
