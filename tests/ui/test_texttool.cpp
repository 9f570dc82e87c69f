// A user sets a text through the document window's own event handling:
// the text tool clicked in the tool strip, a click on the page, the new
// text's height typed in the attribute dialog (its font is the one the
// dialog shows), characters typed with umlauts, the text finished with
// the text-edit strip's close tool. One object more, one undo step.
#include "../text/tedit_fixture.h"

#include "document/undo.h"
#include "platform/os/charset.h"
#include "text/teditmode.h"
#include "text/textdlg.h"
#include "ui/tool.h"
#include "document/view.h"
#include "ui/viewlayout.h"

using namespace tedit_test;

namespace {

class TextTool : public TeditSession {
  protected:
    void SetUp() override
    {
        TeditSession::SetUp();
        d->view_flags |= VIEW_TOOLS;
        view_layout(d, 0);
        xvt_headless_clear_shown();
    }

    // A press and release on the cell of the strip that shows the tool.
    void click_cell(int32_t tool)
    {
        const int p = tool_index(d, tool);
        ASSERT_GE(p, 1) << "tool " << tool << " is not in the strip";
        const RCT& s = d->view.toolstrip_rect;
        const short h = short(s.left + TOOL_CELL / 2), v = short(s.top + VIEW_TOOL_ROW * (p - 1) + TOOL_CELL / 2);
        xvt_headless_mouse(d->window, E_MOUSE_DOWN, h, v);
        xvt_headless_mouse(d->window, E_MOUSE_UP, h, v);
    }
    int32_t undo_steps() const { return d->undo ? d->undo->count : 0; }

    // The stored form of a text typed in the program's characters.
    static std::string stored(const char* typed)
    {
        std::string s;
        for (const char* p = typed; *p; ++p) {
            const uint8_t b = uint8_t(*p);
            s += char(b < 0x80 ? b : cp1252_to_cp850(b, '?'));
        }
        return s;
    }
};

// A text set in the editor opens in the text dialog by a double click;
// a new height is taken without asking about runs and lines (one run and
// one line lose nothing) and is one undo step.
TEST_F(TextTool, ASetTextTakesANewHeightInTheTextDialog)
{
    click_cell(TOOL_TEXT);
    xvt_headless_push_step([](WINDOW dlg) {
        xvt_headless_type_id(dlg, 5, "10");
        xvt_headless_click_id(dlg, 25);
    });
    click(60.0, 40.0);
    type("AHA");
    click_cell(TEDIT_TOOL_CLOSE);
    DocObject* o = d->last_object;
    ASSERT_EQ(o->type, OBJ_TEXT);
    ASSERT_GE(o->tail.text.run_count, 1);
    const int32_t steps = undo_steps();
    const double before = o->bbox.top - o->bbox.bottom;
    xvt_headless_clear_shown();
    xvt_headless_push_step([](WINDOW dlg) {
        xvt_headless_click_id(dlg, 17);
        xvt_headless_type_id(dlg, 5, "20");
        xvt_headless_click_id(dlg, 25);
    });
    const DPoint mid{(o->bbox.top + o->bbox.bottom) / 2, (o->bbox.left + o->bbox.right) / 2};
    const PNT m = view_world_to_window(d, &mid);
    xvt_headless_mouse(d->window, E_MOUSE_DOWN, m.h, m.v);
    xvt_headless_mouse(d->window, E_MOUSE_UP, m.h, m.v);
    xvt_headless_mouse(d->window, E_MOUSE_DOWN, m.h, m.v);
    xvt_headless_mouse(d->window, E_MOUSE_DBL, m.h, m.v);
    xvt_headless_mouse(d->window, E_MOUSE_UP, m.h, m.v);
    std::vector<int> shown;
    for (const XvtShown& s : xvt_headless_shown()) shown.push_back(s.rid);
    EXPECT_EQ(shown, std::vector<int>{TEXT_DLG_FULL});
    EXPECT_DOUBLE_EQ(o->height, 20.0);
    EXPECT_NEAR(o->bbox.top - o->bbox.bottom, 2 * before, 0.01 * before);
    EXPECT_EQ(undo_steps(), steps + 1);
    undo_undo(d);
    EXPECT_DOUBLE_EQ(d->last_object->height, 10.0);
}

TEST_F(TextTool, ATextTypedOnThePageIsOneNewObjectAndOneUndoStep)
{
    const int32_t objects = d->object_count, steps = undo_steps();
    ASSERT_EQ(d->object_defaults.font_name[0], '\0');
    click_cell(TOOL_TEXT);
    ASSERT_EQ(d->tool, TOOL_TEXT);

    xvt_headless_push_step([](WINDOW dlg) {
        xvt_headless_type_id(dlg, 5, "12");
        xvt_headless_click_id(dlg, 25);
    });
    click(60.0, 40.0);
    ASSERT_EQ(xvt_headless_steps_left(), 0);
    ASSERT_FALSE(xvt_headless_shown().empty());
    EXPECT_EQ(xvt_headless_shown().front().rid, TEXT_DLG_ATTR);
    // The dialog took the font it showed: no message refused the OK.
    EXPECT_EQ(xvt_headless_shown().size(), 1u);
    ASSERT_NE(tedit_state(d), nullptr);

    const char* text = "Bäckerei Müller 2026";
    type(text);
    click_cell(TEDIT_TOOL_CLOSE);
    EXPECT_EQ(tedit_state(d), nullptr);
    EXPECT_EQ(d->tool, TOOL_SELECT);

    ASSERT_EQ(d->object_count, objects + 1);
    DocObject* o = d->last_object;
    ASSERT_EQ(o->type, OBJ_TEXT);
    EXPECT_STREQ(o->tail.text.text, stored(text).c_str());
    EXPECT_STREQ(o->name, "TESTFONT");
    EXPECT_DOUBLE_EQ(o->height, 12.0);
    EXPECT_NEAR(o->y, 40.0, 1.0);
    EXPECT_EQ(undo_steps(), steps + 1);

    undo_undo(d);
    EXPECT_EQ(d->object_count, objects);
    undo_redo(d);
    ASSERT_EQ(d->object_count, objects + 1);
    EXPECT_EQ(d->last_object->type, OBJ_TEXT);
    EXPECT_STREQ(d->last_object->tail.text.text, stored(text).c_str());
}

// With an empty own font directory first (a fresh installation), a new
// text starts in the first directory that has fonts, with its first font.
TEST_F(TextTool, ANewTextStartsInTheFirstDirectoryWithFonts)
{
    // An empty directory before the one that holds the test font.
    ArryHeader* dirs = font_manager()->dirs[FONT_LIST_FONTS];
    ASSERT_NE(dirs, nullptr);
    FontDir first{};
    ASSERT_EQ(arry_get(dirs, 0, &first), 0);
    const std::string shown = first.name;
    FontDir empty{};
    std::snprintf(empty.path, sizeof empty.path, "%s/leer", root.c_str());
    std::snprintf(empty.name, sizeof empty.name, "Leer");
    empty.entries = arry_create(1, sizeof(FontEntry), 1);
    ASSERT_EQ(arry_insert(dirs, 0, &empty, 1), 0);

    click_cell(TOOL_TEXT);
    xvt_headless_push_step([](WINDOW dlg) {
        xvt_headless_type_id(dlg, 5, "12");
        xvt_headless_click_id(dlg, 25);
    });
    click(60.0, 40.0);
    ASSERT_NE(tedit_state(d), nullptr);
    type("AH");
    click_cell(TEDIT_TOOL_CLOSE);
    DocObject* o = d->last_object;
    ASSERT_EQ(o->type, OBJ_TEXT);
    EXPECT_STREQ(o->name, "TESTFONT");
    EXPECT_EQ(o->style_name, shown);
}

// Nothing typed, or the new text's dialog cancelled: no empty text stays
// behind, nothing is recorded and the document is not marked changed.
TEST_F(TextTool, AnEmptyTextLeavesNothing)
{
    char title[256] = "";
    xvt_vobj_get_title(d->window, title, sizeof title);
    const std::string unmarked = title;
    ASSERT_EQ(d->doc_flags & DOC_MODIFIED, 0u);
    for (const bool cancelled : {false, true}) {
        SCOPED_TRACE(cancelled ? "the dialog cancelled" : "nothing typed");
        const int32_t objects = d->object_count, steps = undo_steps();
        click_cell(TOOL_TEXT);
        if (cancelled)
            xvt_headless_push_step([](WINDOW dlg) { xvt_headless_key(dlg, K_ESC); });
        else
            xvt_headless_push_step([](WINDOW dlg) {
                xvt_headless_type_id(dlg, 5, "12");
                xvt_headless_click_id(dlg, 25);
            });
        click(60.0, 40.0);
        ASSERT_EQ(xvt_headless_steps_left(), 0);
        if (!cancelled) {
            ASSERT_NE(tedit_state(d), nullptr);
            click_cell(TEDIT_TOOL_CLOSE);
        }
        EXPECT_EQ(tedit_state(d), nullptr);
        EXPECT_EQ(d->object_count, objects);
        EXPECT_EQ(undo_steps(), steps);
        EXPECT_EQ(d->doc_flags & DOC_MODIFIED, 0u);
        xvt_vobj_get_title(d->window, title, sizeof title);
        EXPECT_EQ(std::string(title), unmarked);
    }
}

// The text tool's first minute: the dialog offers the window's text
// height with the focus in the height field, Escape there cancels without
// leaving an object or an editor; the text then starts at the click and
// Escape in the editor keeps it.
TEST_F(TextTool, TheFirstTextStartsFromTheDefaultsAndEscapeCancelsOrEnds)
{
    const int32_t objects = d->object_count;
    EXPECT_GT(d->object_defaults.height, 0.0) << "a new window offers a text height";
    click_cell(TOOL_TEXT);
    std::string offered;
    bool focus_in_height = false;
    xvt_headless_push_step([&](WINDOW dlg) {
        char buf[64] = "";
        xvt_vobj_get_title(xvt_win_get_ctl(dlg, 5), buf, sizeof buf);
        offered = buf;
        focus_in_height = xvt_scr_get_focus_vobj() == xvt_win_get_ctl(dlg, 5);
        xvt_headless_key(dlg, K_ESC);
    });
    click(60.0, 40.0);
    ASSERT_EQ(xvt_headless_steps_left(), 0);
    EXPECT_GT(std::atof(offered.c_str()), 0.0) << "the dialog offered \"" << offered << "\"";
    EXPECT_TRUE(focus_in_height) << "the focus is where the user types first";
    EXPECT_EQ(tedit_state(d), nullptr) << "Escape in the dialog ends the editor";
    EXPECT_EQ(d->object_count, objects);
    EXPECT_NE(d->tool, TEDIT_TOOL_EDIT);

    click_cell(TOOL_TEXT);
    xvt_headless_push_step([](WINDOW dlg) { xvt_headless_key(dlg, K_ENTER); });
    click(60.0, 40.0);
    ASSERT_NE(tedit_state(d), nullptr);
    type("AHA");
    xvt_headless_key(d->window, K_ESC);
    EXPECT_EQ(tedit_state(d), nullptr) << "Escape in the editor ends it";
    ASSERT_EQ(d->object_count, objects + 1);
    const DocObject* o = d->last_object;
    ASSERT_EQ(o->type, OBJ_TEXT);
    EXPECT_GT(o->height, 0.0);
    // The text runs from the click to the right; its first baseline lies
    // on the click.
    EXPECT_NEAR(o->frame.left, 60.0, 1.0);
    EXPECT_GT(o->frame.right, 60.0 + o->height);
    EXPECT_NEAR(o->y, 40.0, 1.0);
}

// Escape in a new text's dialog leaves the canvas as it was: no handle
// square of the text that never came stays on it.
TEST_F(TextTool, EscapeInANewTextsDialogLeavesNoHandleBehind)
{
    repaint(d);
    const PngPixels before = pixels(d->window);
    click_cell(TOOL_TEXT);
    xvt_headless_push_step([](WINDOW dlg) { xvt_headless_key(dlg, K_ESC); });
    click(60.0, 40.0);
    ASSERT_EQ(xvt_headless_steps_left(), 0);
    ASSERT_EQ(tedit_state(d), nullptr);
    paint_now(d);
    const PngPixels after = pixels(d->window);
    const RCT& c = d->view.client_rect;
    int changed = 0;
    for (int v = c.top; v < c.bottom; ++v)
        for (int h = c.left; h < c.right; ++h) changed += before.at(h, v) != after.at(h, v);
    EXPECT_EQ(changed, 0) << "pixels of the canvas changed by a cancelled text";
}

// A height typed in the text dialog stays when another font is chosen:
// the window's texts compute their width.
TEST_F(TextTool, ATypedHeightStaysWhenTheFontChanges)
{
    ASSERT_EQ(fnt_write_file((fonts_ + "/ZWEITE.FNT").c_str(), text_test::test_font()), 0);
    font_exit();
    ASSERT_EQ(font_init(), 0);
    DocObject* o = add_text("AHA", 60.0, 40.0, 10.0);
    sel_clear(d, 0);
    sel_add(d, o, 1, 0);
    std::string height, font;
    xvt_headless_push_step([&](WINDOW dlg) {
        xvt_headless_type_id(dlg, 5, "20");
        xvt_headless_type_id(dlg, 28, "ZWEITE");
        char buf[64] = "";
        xvt_vobj_get_title(xvt_win_get_ctl(dlg, 5), buf, sizeof buf);
        height = buf;
        xvt_vobj_get_title(xvt_win_get_ctl(dlg, 28), buf, sizeof buf);
        font = buf;
        xvt_headless_click_id(dlg, 25);
    });
    ASSERT_EQ(text_edit_dlg(d), 1);
    EXPECT_EQ(font, "ZWEITE");
    EXPECT_DOUBLE_EQ(std::atof(height.c_str()), 20.0) << "the height field reads \"" << height << "\"";
    EXPECT_DOUBLE_EQ(o->height, 20.0);
    EXPECT_STREQ(o->name, "ZWEITE");
}

}  // namespace
