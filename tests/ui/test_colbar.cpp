// The colour bar: its swatches and buttons for the most recent table,
// paging, swatch clicks in document windows and elsewhere, the menu item
// that shows and hides it and the setting that keeps that choice.
#include "ui/colbar.h"
#include "colour/colchoice.h"
#include "colour/ctab.h"
#include "core/bus.h"
#include "core/ini.h"
#include "core/mru.h"
#include "core/msgcodes.h"
#include "core/settings.h"
#include "document/object.h"
#include "document/select.h"
#include "ui/panel.h"
#include "../support/files.h"
#include "../support/ui_session.h"

#include <cstring>
#include <string>

namespace {

// Each test writes small colour tables with table(), opens a window and works its bar through
// click(), which calls the item callback directly. The results are read from the panel items, from
// the bar's count and start, and from a bus subscriber that counts announced colours.
class ColourBar : public ui_test::UiSession {
  protected:
    // The settings come first, since app_options is used right after them. The bar is switched on
    // here, before it is initialised, so the tests start with it visible.
    void before_menus() override
    {
        ASSERT_EQ(settings_init(), 0);
        app_options->colorbar_visible = 1;
        ASSERT_EQ(list_mru_init(), 0);
        ASSERT_EQ(ctab_init(), 0);
        ASSERT_EQ(col_bar_init(), 0);
    }
    void SetUp() override
    {
        // The base comes first, as the paths below are built from its root folder.
        UiSession::SetUp();
        dir = root + "/tabellen";
        mkdir(dir.c_str(), 0700);
        ini_set_file((root + "/morvek.ini").c_str());
        sub = bus_subscribe(picked_cb, 0x00020000, 100, 0);
        // The counter is static and outlives a test, so it has to start again at 0.
        picked() = 0;
    }
    void TearDown() override
    {
        // The subscriber goes first and the base session next, while the modules are still up.
        // These then end in the reverse order of before_menus, the settings last.
        bus_unsubscribe(sub);
        UiSession::TearDown();
        col_bar_exit();
        ctab_exit();
        list_mru_exit();
        ini_free_file();
        settings_exit();
    }
    // Static, because the bus calls a plain function that gets no pointer to the fixture.
    static int& picked()
    {
        static int n = 0;
        return n;
    }
    static int picked_cb(uint32_t code, void* data, intptr_t)
    {
        // The record is read only after the code matches and the pointer is not null, and its
        // colour only after the tag matches. Only the colour F1 counts, so a message about another
        // swatch would leave the counter alone.
        auto* r = static_cast<MsgColorRecord*>(data);
        if (code == VIEW_MSG_COLOR_PICKED && r && r->tag == MSGREC_COLOR && r->colour &&
            std::strcmp(r->colour->name, "F1") == 0)
            ++picked();
        return 0;
    }
    // A table of n colours F0, F1, ... as the most recent table.
    void table(int n)
    {
        // A table is a title, the number of colours and a line per colour, such as "F5,5,0,0,0".
        // The first component is i % 100 and so stays within 0 to 99: F100 has 0 again. The same n
        // writes the same file name again.
        std::string text = "Folien\r\n" + std::to_string(n) + "\r\n";
        for (int i = 0; i < n; ++i) text += "F" + std::to_string(i) + "," + std::to_string(i % 100) + ",0,0,0\r\n";
        const std::string path = dir + "/t" + std::to_string(n) + ".ctb";
        test_files::spit(path, text);
        FILE_SPEC fs{};
        xvt_fsys_convert_str_to_fspec(path.c_str(), &fs);
        ASSERT_EQ(ctab_recent_add(&fs), 0);
    }
    static bool enabled(DocContext* d, int32_t id)
    {
        return !(panel_get_item_flags(docwin_of(d)->colour_bar, id) & PITEM_DISABLED);
    }
    // Counts the swatches without the hidden flag. It does not ask whether they have a place in
    // the panel.
    static int swatches_shown(DocContext* d)
    {
        int n = 0;
        for (int i = 0; i < COLBAR_SWATCHES; ++i)
            n += !(panel_get_item_flags(docwin_of(d)->colour_bar, COLBAR_FIRST_SWATCH + i) & PITEM_HIDDEN);
        return n;
    }
    // No mouse position is involved, so a swatch can be clicked even where the bar does not show
    // it.
    void click(DocContext* d, int32_t id, bool control = false)
    {
        col_bar_item_cb(docwin_of(d)->colour_bar, id, PANEL_REASON_CLICK, 0, control ? PANEL_MOD_CONTROL : 0);
    }
    std::string dir;
    BusSubscriber* sub = nullptr;
};

TEST_F(ColourBar, WithoutATableNothingShowsAndTheButtonsAreOff)
{
    DocContext* d = new_doc();
    ASSERT_NE(docwin_of(d)->colour_bar, nullptr);
    EXPECT_EQ(swatches_shown(d), 0);
    // The loop relies on the button ids from COLBAR_FORWARD_PAGE to COLBAR_WHOLE_TABLE following
    // one another.
    for (int32_t id = COLBAR_FORWARD_PAGE; id <= COLBAR_WHOLE_TABLE; ++id) EXPECT_FALSE(enabled(d, id)) << id;
}

// What the user sees: the swatches of a table in their colours; a swatch
// without a colour is an empty field, never a black one.
TEST_F(ColourBar, SwatchesShowTheirColoursAndEmptyOnesNoBlack)
{
    // The case without a table has to run first, since a table once added stays in the recent
    // list.
    for (int colours : {0, 3}) {
        SCOPED_TRACE(colours);
        if (colours) table(colours);
        DocContext* d = new_doc();
        panel_redraw(docwin_of(d)->colour_bar, 0);
        panel_redraw(docwin_of(d)->colour_bar, 1);
        int black = 0, coloured = 0, fields = 0;
        for (int i = 0; i < COLBAR_SWATCHES; ++i) {
            const int32_t index = panel_find_item(docwin_of(d)->colour_bar, COLBAR_FIRST_SWATCH + i);
            ASSERT_GE(index, 0);
            const PropPanelItem& it = docwin_of(d)->colour_bar->items[index];
            // Fields without a place, or too narrow for a meaningful pixel in the middle, are left
            // out. The check on fields below makes sure that enough remain.
            if ((it.flags & PITEM_UNPLACED) || it.rect.left <= 0 || it.rect.right - it.rect.left < 8) continue;
            ++fields;
            const COLOR c =
                xvt_headless_pixel(d->window, (it.rect.left + it.rect.right) / 2, (it.rect.top + it.rect.bottom) / 2);
            if (XVT_COLOR_GET_RED(c) < 40 && XVT_COLOR_GET_GREEN(c) < 40 && XVT_COLOR_GET_BLUE(c) < 40) ++black;
            // F0 to F2 have components of at most 2, so they are nearly white and pass the limit
            // of 200 for red and green.
            if (i < colours && XVT_COLOR_GET_RED(c) > 200 && XVT_COLOR_GET_GREEN(c) > 200) ++coloured;
        }
        EXPECT_GT(fields, 3) << "the bar shows its swatch fields";
        EXPECT_EQ(black, 0) << "swatches drawn black";
        EXPECT_EQ(coloured, colours);
        close(d);
    }
}

TEST_F(ColourBar, AShortTableFitsAndCannotScroll)
{
    table(12);
    DocContext* d = new_doc();
    EXPECT_EQ(col_bar_count(), 12);
    EXPECT_EQ(swatches_shown(d), 12);
    for (int32_t id : {COLBAR_FORWARD_PAGE, COLBAR_FORWARD_ONE, COLBAR_BACK_PAGE, COLBAR_BACK_ONE})
        EXPECT_FALSE(enabled(d, id)) << id;
    EXPECT_TRUE(enabled(d, COLBAR_WHOLE_TABLE));
    int32_t packed = 0;
    // The table's line for F5 is "F5,5,0,0,0": 5 in the first component, the rest zero as
    // initialised. The item must hold the same packed value as this conversion gives.
    ColorSpec f5{};
    f5.model = COLOR_MODEL_CMYK;
    f5.c = 5;
    col_spec_to_rgb(&f5, &packed);
    int32_t index = panel_find_item(docwin_of(d)->colour_bar, COLBAR_FIRST_SWATCH + 5);
    ASSERT_GE(index, 0);
    EXPECT_EQ(docwin_of(d)->colour_bar->items[index].value.i, packed);
    EXPECT_STREQ(docwin_of(d)->colour_bar->items[index].tooltip_text, "F5:CMYK");
}

TEST_F(ColourBar, ALongTablePages)
{
    table(300);
    DocContext* d = new_doc();
    ASSERT_EQ(col_bar_count(), 300);
    EXPECT_TRUE(enabled(d, COLBAR_FORWARD_PAGE));
    EXPECT_TRUE(enabled(d, COLBAR_FORWARD_ONE));
    EXPECT_FALSE(enabled(d, COLBAR_BACK_PAGE));
    // The placed items less six give the number of swatches in a page. With 46 items placed that
    // is 40, and the last page of 300 colours starts at 260.
    const int page = panel_count_placed(docwin_of(d)->colour_bar, 0) - 6;
    ASSERT_GT(page, 0);
    // A page as long as the table would leave nothing to scroll.
    ASSERT_LT(page, 300);

    click(d, COLBAR_FORWARD_PAGE, true);
    EXPECT_EQ(col_bar_start(), 300 - page) << "Ctrl runs to the last page";
    EXPECT_TRUE(enabled(d, COLBAR_BACK_PAGE));
    click(d, COLBAR_FORWARD_ONE);
    EXPECT_EQ(col_bar_start(), 300 - page) << "no further than the last page";

    click(d, COLBAR_BACK_PAGE, true);
    EXPECT_EQ(col_bar_start(), 0);
    for (int i = 0; i < 5; ++i) click(d, COLBAR_FORWARD_ONE);
    EXPECT_EQ(col_bar_start(), 5);
    // A page is taken back from 5, which would end below zero, so the start stops at 0. This needs
    // a page of at least 5 swatches.
    click(d, COLBAR_BACK_PAGE);
    EXPECT_EQ(col_bar_start(), 0) << "page back from 5";
    EXPECT_FALSE(enabled(d, COLBAR_BACK_ONE));
}

TEST_F(ColourBar, ASwatchColoursTheSelectionOrTellsTheOtherWindows)
{
    table(12);
    DocContext* d = new_doc();
    DocObject* o = obj_create(d, OBJ_FRAME);
    ASSERT_NE(o, nullptr);
    sel_add(d, o, 1, 0);
    // The bar starts at 0, so the swatch at offset 1 is F1. The selected object takes the colour,
    // and no message goes out.
    click(d, COLBAR_FIRST_SWATCH + 1);
    EXPECT_STREQ(o->color_spec.name, "F1");
    EXPECT_EQ(picked(), 0);

    // Another name is put in, so that a second colouring with F1 could be noticed.
    std::strcpy(o->color_spec.name, "Alt");
    // Only the kind is changed, no point editor is opened: the callback goes by this field. It is
    // set back at the end, before the window is closed.
    d->kind = WINKIND_POINT_EDIT;
    click(d, COLBAR_FIRST_SWATCH + 1);
    EXPECT_STREQ(o->color_spec.name, "Alt") << "no object is coloured in the point editor";
    EXPECT_EQ(picked(), 1);
    click(d, COLBAR_FIRST_SWATCH + 40);
    EXPECT_EQ(picked(), 1) << "a swatch beyond the table does nothing";
    d->kind = WINKIND_DOCUMENT;
}

TEST_F(ColourBar, TheDropDownSwitchesTables)
{
    table(12);
    table(40);
    DocContext* d = new_doc();
    EXPECT_EQ(col_bar_count(), 40);
    // The bar starts on the table added last, with 40 colours, so the value 1 picks the older one
    // with 12.
    col_bar_item_cb(docwin_of(d)->colour_bar, COLBAR_TABLES, PANEL_REASON_SELECT, 1, 0);
    EXPECT_EQ(col_bar_count(), 12);
    FILE_SPEC head{};
    ctab_recent_get(&head, 1);
    EXPECT_STREQ(head.name, "t12.ctb");
    // The colour dialog's end reloads the bar.
    table(40);
    // Adding a table does not go through the bar. The broadcast stands for the end of the dialog,
    // and the count of 40 shows that the bar took up the new head of the list.
    ObjMsgRecord rec{OBJ_MSG_RECORD_TAG, int32_t(sizeof rec), d, nullptr};
    bus_broadcast(VIEW_MSG_COLOR_TABLES, &rec, 0);
    EXPECT_EQ(col_bar_count(), 40);
}

TEST_F(ColourBar, HidingThroughTheMenuSurvivesARestart)
{
    table(12);
    DocContext* d = new_doc();
    // The same two edges are compared again after hiding, where the drawing area must reach below
    // the bar's top.
    EXPECT_LE(d->view.client_rect.bottom, docwin_of(d)->colour_bar->rect.top) << "the drawing area ends above the bar";
    const MENU_TAG id = col_bar_menu_id();
    ASSERT_GT(id, 0);
    char title[64] = "";
    ASSERT_NE(xvt_menu_get_item_title(d->window, id, title, sizeof title), nullptr);
    EXPECT_STREQ(title, "~Farbleiste");
    xvt_headless_focus(d->window);
    xvt_headless_menu(d->window, id);
    EXPECT_EQ(app_options->colorbar_visible, 0);
    EXPECT_NE(docwin_of(d)->colour_bar->flags & PANEL_HIDDEN, 0u);
    EXPECT_FALSE(xvt_menu_is_item_checked(d->window, id));
    EXPECT_GT(d->view.client_rect.bottom, docwin_of(d)->colour_bar->rect.top)
        << "the drawing area takes the bar's room";
    save_settings();
    // Set to the opposite of what was saved, so the 0 found after loading can only come from the
    // stored settings.
    app_options->colorbar_visible = 1;
    load_settings(-1);
    EXPECT_EQ(app_options->colorbar_visible, 0) << "kept in the settings";
    DocContext* e = new_doc();
    EXPECT_NE(docwin_of(e)->colour_bar->flags & PANEL_HIDDEN, 0u) << "a new window starts without the bar";
    // The same item works as a switch: chosen a second time it brings the bar back in this window
    // and sets the option again.
    xvt_headless_menu(d->window, id);
    EXPECT_EQ(app_options->colorbar_visible, 1);
    EXPECT_EQ(docwin_of(d)->colour_bar->flags & PANEL_HIDDEN, 0u);
}

}  // namespace
