// Typing and editing in the in-place text editor through the window's
// events: characters, deleting, the caret keys, the buffer limit, word
// selection, case changes and the menu commands the editor takes.
#include "tedit_fixture.h"

#include "document/undo.h"
#include "text/texttabs.h"
#include "ui/panel.h"
#include "ui/teditpanel.h"
#include "document/view.h"
#include "ui/viewtrack.h"

using namespace tedit_test;

namespace {

// The tests share one scheme: add_text makes a text object, edit opens it and returns the state
// st, and keys, mouse events or menu commands then act on st, which is compared with buffer() and
// the line records. The buffer ends each line, the last one too, with a single \r, so "A\r\nB" is
// held as "A\rB\r" and a position counts one per line end.
class TeditInput : public TeditSession {};

// Characters in the stored code page (CP850, euro 0xFE).
std::string oem(std::initializer_list<int> bytes)
{
    // Bytes are given as numbers because a hex escape in a literal swallows hex digits that follow
    // it: "\xE1e" would take the e into the number.
    std::string s;
    for (int b : bytes) s += char(b);
    return s;
}

TEST_F(TeditInput, TypingAndDeletingTable)
{
    struct Case {
        const char* name;
        const char* text;
        // Positions lie between characters. In "AB\r\n12\r\nHH" the range 1 to 7 covers B, a line
        // end, 1, 2, a line end and the first H, which leaves "AH\r".
        int anchor, caret;  // anchor != caret: a selection
        std::vector<int> keys;
        const char* buffer;
        int caret_after;
        int lines;
    };
    const Case cases[] = {
        {"insert at caret", "AB", 1, 1, {'H'}, "AHB\r", 2, 1},
        {"insert over selection", "AB12", 1, 3, {'x'}, "Ax2\r", 2, 1},
        {"return splits a line", "AB", 1, 1, {13}, "A\rB\r", 2, 2},
        {"backspace joins lines", "A\r\nB", 2, 2, {8}, "AB\r", 1, 1},
        {"delete joins lines", "A\r\nB", 1, 1, {127}, "AB\r", 1, 1},
        {"backspace at the start does nothing", "AB", 0, 0, {8}, "AB\r", 0, 1},
        {"delete on the final line end does nothing", "AB", 2, 2, {127}, "AB\r", 2, 1},
        {"delete a selection across lines", "AB\r\n12\r\nHH", 1, 7, {127}, "AH\r", 1, 1},
        {"control character is ignored", "AB", 1, 1, {3}, "AB\r", 1, 1},
        {"tab is a character", "AB", 1, 1, {9}, "A\tB\r", 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DocObject* o = add_text(c.text);
        TextEditState* st = edit(o);
        ASSERT_NE(st, nullptr);
        st->anchor = c.anchor;
        st->caret = c.caret;
        // The flag makes the range a selection; with anchor equal to caret it stays off, so the
        // key acts at the caret alone.
        if (c.anchor != c.caret) st->flags |= TEDIT_SELECTION;
        // The caret field was written directly, so the editor has to take the new place over
        // before keys arrive.
        tedit_place_caret(d);
        for (int k : c.keys) key(k);
        EXPECT_EQ(buffer(), c.buffer);
        EXPECT_EQ(st->caret, c.caret_after);
        EXPECT_EQ(o->tail.text.line_count, c.lines);
        // The line records must account for the whole buffer: characters plus one line end per
        // line. For "A\rB\r" that is (1+1)+(1+1) = 4, the value of st->count.
        int sum = 0;
        for (int i = 0; i < o->tail.text.line_count; ++i) sum += o->tail.text.lines[i].chars + 1;
        EXPECT_EQ(sum, st->count);
        tedit_end(d);
    }
}

TEST_F(TeditInput, ReturnGivesTheNewLineTheSpacingOfTheOldOne)
{
    DocObject* o = add_text("AB\r\n12");
    TextEditState* st = edit(o);
    ASSERT_NE(st, nullptr);
    o->tail.text.lines[1].spacing = 22.5;
    st->caret = 4;  // between 1 and 2
    tedit_place_caret(d);
    key(13);
    ASSERT_EQ(o->tail.text.line_count, 3);
    EXPECT_EQ(buffer(), "AB\r1\r2\r");
    EXPECT_DOUBLE_EQ(o->tail.text.lines[2].spacing, 22.5);
    // The new line lies one spacing below the split one.
    EXPECT_EQ(o->tail.text.lines[1].baseline - o->tail.text.lines[2].baseline, 22500);
    // The first character of the new line starts at the text's left origin, not where it stood
    // before the split.
    EXPECT_EQ(st->chars[5].pen_x, st->origin_x);
}

TEST_F(TeditInput, TheBufferLimitBeepsAndKeepsTheText)
{
    // One character fewer than the limit, because the final line end takes a place in the buffer
    // too.
    std::string big(size_t(TEDIT_MAX_CHARS - 1), 'A');
    DocObject* o = add_text(big.c_str());
    TextEditState* st = edit(o);
    ASSERT_NE(st, nullptr);
    ASSERT_EQ(st->count, TEDIT_MAX_CHARS);
    const int beeps = xvt_headless_beeps();
    st->caret = 5;
    tedit_place_caret(d);
    // A refused insertion answers -30, beeps once and leaves both count and characters alone.
    EXPECT_EQ(tedit_insert_text(d, 'B', nullptr), -30);
    EXPECT_EQ(xvt_headless_beeps(), beeps + 1);
    EXPECT_EQ(st->count, TEDIT_MAX_CHARS);
    EXPECT_EQ(st->text[5], 'A');
    // Two selected characters replaced by one still fit.
    st->anchor = 5;
    st->caret = 7;
    st->flags |= TEDIT_SELECTION;
    // The selected characters do not count against the limit: two go and one comes, so the count
    // ends at the maximum minus one, and text[6] is the A that stood at 7.
    EXPECT_EQ(tedit_insert_text(d, 'B', nullptr), 1);
    EXPECT_EQ(st->count, TEDIT_MAX_CHARS - 1);
    EXPECT_EQ(st->text[5], 'B');
    EXPECT_EQ(st->text[6], 'A');
    EXPECT_EQ(xvt_headless_beeps(), beeps + 1);
}

// The buffer is "AB12\rHHx\r", so line two starts at 5 and the last caret place is 8, before the
// final line end. Up and Down keep the column: from 2 (column 2) Down reaches 5 + 2 = 7. Moves
// past either end leave the caret where it is.
TEST_F(TeditInput, CaretKeysTable)
{
    // Two lines: "AB12" and "HHx".
    struct Case {
        int from;
        int code;
        bool shift;
        int to;
        bool selection;
        int anchor;
    };
    const Case cases[] = {
        {2, K_LHOME, false, 0, false, 0}, {2, K_LEND, false, 4, false, 0},  {6, K_LHOME, false, 5, false, 0},
        {6, K_LEND, false, 8, false, 0},  {6, K_HOME, false, 0, false, 0},  {2, K_END, false, 8, false, 0},
        {2, K_RIGHT, false, 3, false, 0}, {8, K_RIGHT, false, 8, false, 0}, {0, K_LEFT, false, 0, false, 0},
        {2, K_DOWN, false, 7, false, 0},  {7, K_UP, false, 2, false, 0},    {2, K_UP, false, 2, false, 0},
        {2, K_RIGHT, true, 3, true, 2},   {6, K_HOME, true, 0, true, 6},
    };
    DocObject* o = add_text("AB12\r\nHHx");
    TextEditState* st = edit(o);
    ASSERT_NE(st, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " key " << c.code);
        // A Shift case leaves a selection behind. Cleared here, the next Shift movement takes its
        // anchor from its own start, as with anchor 6 in the last case.
        st->flags &= ~TEDIT_SELECTION;
        st->caret = c.from;
        tedit_place_caret(d);
        key(c.code, c.shift);
        EXPECT_EQ(st->caret, c.to);
        EXPECT_EQ((st->flags & TEDIT_SELECTION) != 0, c.selection);
        if (c.selection) {
            EXPECT_EQ(st->anchor, c.anchor);
        }
        int line = 0, column = 0;
        // The state keeps line and column beside the caret; working them out again from the
        // position shows that they moved along with it.
        tedit_pos_to_line(o, st->caret, &line, &column);
        EXPECT_EQ(st->line, line);
        EXPECT_EQ(st->column, column);
    }
    // Without Shift a movement ends the selection.
    key(K_LEFT);
    EXPECT_FALSE(st->flags & TEDIT_SELECTION);
    EXPECT_EQ(buffer(), "AB12\rHHx\r");
}

// Keys arrive in Windows-1252 and are stored in CP850: 0xE4 becomes 0x84 and the euro 0x80 becomes
// 0xFE. Control with Right stores 0xAF, with Left 0xAE.
TEST_F(TeditInput, ControlArrowsGiveGuillemetsAndTheEuroIsStoredAs0xFE)
{
    DocObject* o = add_text("A");
    TextEditState* st = edit(o);
    ASSERT_NE(st, nullptr);
    st->caret = 1;
    tedit_place_caret(d);
    key(K_RIGHT, false, true);
    key(K_LEFT, false, true);
    key(0x80);  // the euro key: Windows-1252
    key(0xE4);  // ä
    EXPECT_EQ(buffer(), "A" + oem({0xAF, 0xAE, 0xFE, 0x84}) + "\r");
    // A character that the code page lacks arrives as 0 and beeps.
    const int beeps = xvt_headless_beeps();
    key(0);
    EXPECT_EQ(xvt_headless_beeps(), beeps + 1);
    // Six are A, the four typed characters and the line end; the 0 added nothing.
    EXPECT_EQ(st->count, 6);
    // Function keys are the window's.
    key(K_F5);
    EXPECT_EQ(st->count, 6);
}

TEST_F(TeditInput, DoubleClickSelectsAWordAndAClickAboveGoesToTheStart)
{
    DocObject* o = add_text("AB,AB");
    TextEditState* st = edit(o);
    ASSERT_NE(st, nullptr);
    // Between the first two letters.
    const double x = st->chars[0].right * 0.001;
    click(x, 43.0);
    EXPECT_EQ(st->caret, 1);
    const PNT p = at(x, 43.0);
    xvt_headless_mouse(d->window, E_MOUSE_DBL, p.h, p.v);
    EXPECT_TRUE(st->flags & TEDIT_SELECTION);
    // The word ends at the comma, so it covers 0 to 2. Which end is the anchor is left open, hence
    // min and max.
    EXPECT_EQ(std::min(st->anchor, st->caret), 0);
    EXPECT_EQ(std::max(st->anchor, st->caret), 2);
    click(60.0, 70.0);
    EXPECT_EQ(st->caret, 0);
    EXPECT_FALSE(st->flags & TEDIT_SELECTION);
    // World y grows upwards, so 70 lies above the text and 15 below it. The end is count - 1,
    // before the final line end.
    click(60.0, 15.0);  // below every line: the end
    EXPECT_EQ(st->caret, st->count - 1);
}

TEST_F(TeditInput, DraggingSelectsFromThePress)
{
    DocObject* o = add_text("AB12");
    TextEditState* st = edit(o);
    ASSERT_NE(st, nullptr);
    // The right edge of character 0 is position 1 and that of character 2 is position 3; the press
    // sets the anchor and the movement carries the caret.
    const double x0 = st->chars[0].right * 0.001, x1 = st->chars[2].right * 0.001;
    const PNT a = at(x0, 43.0), b = at(x1, 43.0);
    xvt_headless_mouse(d->window, E_MOUSE_DOWN, a.h, a.v);
    xvt_headless_mouse(d->window, E_MOUSE_MOVE, b.h, b.v);
    xvt_headless_mouse(d->window, E_MOUSE_UP, b.h, b.v);
    EXPECT_TRUE(st->flags & TEDIT_SELECTION);
    EXPECT_EQ(st->anchor, 1);
    EXPECT_EQ(st->caret, 3);
}

// The letter 0xE1 has no capital in the table and stays as it is in all three results. Command
// 2056 raises the first letter of a word and keeps the rest small.
TEST_F(TeditInput, CaseChangesUseTheWindowsLetterTable)
{
    // "äöü straße" in the stored code page.
    const std::string text = oem({0x84, 0x94, 0x81}) + " stra" + oem({0xE1}) + "e";
    struct Case {
        MENU_TAG command;
        std::string result;
    };
    const Case cases[] = {
        {2054, oem({0x8E, 0x99, 0x9A}) + " STRA" + oem({0xE1}) + "E"},
        {2055, text},
        {2056, oem({0x8E, 0x94, 0x81}) + " Stra" + oem({0xE1}) + "e"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        DocObject* o = add_text(text.c_str());
        TextEditState* st = edit(o);
        ASSERT_NE(st, nullptr);
        // Changing case needs a selection; without one tedit_change_case answers -20, as the end
        // of the test shows.
        command(516);  // all
        command(c.command);
        EXPECT_EQ(buffer(), c.result + "\r");
        tedit_end(d);
    }
    DocObject* o = add_text("AB");
    ASSERT_NE(edit(o), nullptr);
    EXPECT_EQ(tedit_change_case(d, 2054), -20);
}

// The second half gets size 20 and so a run of its own. Deleting 1 to 3 takes one character from
// either run, so the second run must now start at 1 and also hold the line end.
TEST_F(TeditInput, DeletingAcrossTwoRunsKeepsBothRunsAttributes)
{
    DocObject* o = add_text("AABB");
    TextEditState* st = edit(o);
    ASSERT_NE(st, nullptr);
    st->anchor = 2;
    st->caret = 4;
    st->flags |= TEDIT_SELECTION;
    tedit_place_caret(d);
    st->attr.size_factor = 20.0;
    ASSERT_EQ(tedit_apply_attrs(d), 1);
    ASSERT_EQ(o->tail.text.run_count, 2);
    st->anchor = 1;
    st->caret = 3;
    st->flags |= TEDIT_SELECTION;
    command(524);
    EXPECT_EQ(buffer(), "AB\r");
    ASSERT_EQ(o->tail.text.run_count, 2);
    EXPECT_DOUBLE_EQ(o->tail.text.runs[0].size_factor, 10.0);
    EXPECT_DOUBLE_EQ(o->tail.text.runs[1].size_factor, 20.0);
    EXPECT_EQ(o->tail.text.runs[1].start, 1);
    EXPECT_EQ(run_of_chars(), (std::vector<int>{0, 1, 1}));
}

// An empty string answers -2, one with nothing but dropped control characters -1. In the third
// string \r\n and \n each become one \r, 0x07 is dropped and the tab stays: six characters, so the
// caret goes from 1 to 7.
TEST_F(TeditInput, InsertedStringsKeepOneLineEndPerLine)
{
    DocObject* o = add_text("AB");
    TextEditState* st = edit(o);
    ASSERT_NE(st, nullptr);
    st->caret = 1;
    tedit_place_caret(d);
    EXPECT_EQ(tedit_insert_text(d, 0, ""), -2);
    EXPECT_EQ(tedit_insert_text(d, 0, "\x01\x02"), -1);
    EXPECT_EQ(tedit_insert_text(d, 0, "1\r\n2\n\x07H\t"), 1);
    EXPECT_EQ(buffer(), "A1\r2\rH\tB\r");
    EXPECT_EQ(o->tail.text.line_count, 3);
    EXPECT_EQ(st->caret, 7);
    // Control with a letter types nothing.
    key('Q', false, true);
    EXPECT_EQ(buffer(), "A1\r2\rH\tB\r");
}

TEST_F(TeditInput, PasteWithoutAClipboardChangesNothing)
{
    DocObject* o = add_text("AB");
    TextEditState* st = edit(o);
    ASSERT_NE(st, nullptr);
    command(523);
    EXPECT_EQ(buffer(), "AB\r");
}

}  // namespace

namespace {

class TeditPanel : public TeditSession {};

// While the editor is open its panel takes the place of the window's own in status_panel, and
// tedit_end puts the old pointer back, which may be null.
TEST_F(TeditPanel, ThePanelStandsInForTheStatusLineAndItsButtonsRunCommands)
{
    d->view_flags |= VIEW_STATUS;
    PropPanel* own = docwin_of(d)->status_panel;
    DocObject* o = add_text("AB\r\nH12");
    TextEditState* st = edit(o);
    ASSERT_NE(st, nullptr);
    PropPanel* p = docwin_of(d)->status_panel;
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p, own);
    EXPECT_EQ(p->count, 19);
    st->caret = 4;
    tedit_place_caret(d);
    view_update_status(d);
    // Items are looked up by their id, which is not their index in the panel.
    auto item = [&](int32_t id) -> const PropPanelItem& { return p->items[panel_find_item(p, id)]; };
    EXPECT_EQ(item(8).value.i, 2);   // line
    EXPECT_EQ(item(9).value.i, 2);   // column
    EXPECT_EQ(item(10).value.i, 5);  // characters without line ends
    EXPECT_STREQ(item(1).value.text, "TESTFONT");
    EXPECT_DOUBLE_EQ(item(6).value.d, 10.0 * view_unit_factor(d->unit));
    // The undo button undoes the typing.
    type("x");
    EXPECT_EQ(buffer(), "AB\rHx12\r");
    // The answer 1 means that the button ran a command; item 5 answers 0 to a click.
    EXPECT_EQ(tedit_panel_item(p, 1003, PANEL_REASON_CLICK, 0, 0), 1);
    EXPECT_EQ(buffer(), "AB\rH12\r");
    EXPECT_EQ(tedit_panel_item(p, 5, PANEL_REASON_CLICK, 0, 0), 0);
    tedit_end(d);
    EXPECT_EQ(docwin_of(d)->status_panel, own);
    EXPECT_TRUE(panel_is_valid(own) || own == nullptr);
}

}  // namespace

namespace {

class TeditTabs : public TeditSession {};

// The text starts at 50 mm, so a stop at 30 puts the character after the tab at 80000 and one at
// 40 puts it at 90000. Characters 2 and 6 follow the tabs of line one and two; the caret stands on
// line two, yet line one must move as well.
TEST_F(TeditTabs, AChangedStopMovesTheTabbedCharactersOfEveryLine)
{
    DocObject* o = add_text("A\tB\r\nH\t1");
    o->tail.text.tabs = text_tabs_new();
    ASSERT_EQ(text_tab_set(o->tail.text.tabs, 0, TabStop{0, 30.0, {','}}), 0);
    TextEditState* st = edit(o);
    ASSERT_NE(st, nullptr);
    st->caret = 7;  // on the second line
    tedit_place_caret(d);
    EXPECT_EQ(st->chars[2].pen_x, 80000);
    ASSERT_EQ(text_tab_set(o->tail.text.tabs, 0, TabStop{0, 40.0, {','}}), 0);
    // text_tab_set alters the array alone; this call lays the open text out again.
    tedit_tabs_changed(d, o);
    EXPECT_EQ(st->chars[2].pen_x, 90000);
    EXPECT_EQ(st->chars[6].pen_x, 90000);
}

}  // namespace
