// Formatting runs, alignment and the editor's own undo: every step undone
// and redone gives the editor and its text object back field by field; a
// damaged record restores nothing.
#include "tedit_fixture.h"

#include <fcntl.h>
#include <unistd.h>

#include "document/undo.h"
#include "platform/os/bytes.h"
#include "text/textstore.h"

using namespace tedit_test;

namespace {

// Everything an undo step restores, in stored form so that padding does
// not count.
struct Snapshot {
    // Holding flat bytes lets the defaulted comparison cover every recorded value at once; two
    // states with different run, line or character counts also differ in length.
    std::vector<uint8_t> bytes;
    bool operator==(const Snapshot&) const = default;
};

// Adds exact state comparison to the shared editor session. The helpers read the editor through d,
// so a text must be open for editing before they are called.
class TeditUndo : public TeditSession {
  protected:
    Snapshot snap()
    {
        // The field order gives fixed offsets: caret 0, anchor 4, count 8, alignment 12, ref_width
        // 16 to 23, flags 24, run count 28, line count 32. The damaged-record test below patches
        // the stored before-state at the same offsets for the fields it spoils.
        const TextEditState* st = tedit_state(d);
        const ObjTextTail& t = tedit_object(d)->tail.text;
        ByteWriter w;
        w.le32(uint32_t(st->caret));
        w.le32(uint32_t(st->anchor));
        w.le32(uint32_t(st->count));
        w.le32(uint32_t(st->alignment));
        w.le_f64(st->ref_width);
        // Only the selection bit is kept. Other flags, such as whether the caret is drawn at the
        // moment, may change between two snapshots without the text having changed.
        w.le32(uint32_t(st->flags & TEDIT_SELECTION));
        w.le32(uint32_t(t.run_count));
        w.le32(uint32_t(t.line_count));
        for (int i = 0; i < t.run_count; ++i) text_attr_write(w, t.runs[i]);
        for (int i = 0; i < t.line_count; ++i) text_line_write(w, t.lines[i]);
        // The length comes from count, which includes the final line end, so "AB" gives three
        // bytes.
        w.bytes(st->text, size_t(st->count));
        for (int i = 0; i < st->count; ++i) {
            const TextEditChar& c = st->chars[i];
            // Positions and run index go in as fixed 32-bit values. An undo that restored the text
            // but not its layout would therefore still show up as a difference.
            for (int32_t v : {c.pen_x, c.baseline, c.left, c.bottom, c.right, c.top, c.run}) w.le32(uint32_t(v));
        }
        return {w.data()};
    }

    void select(int anchor, int caret)
    {
        // Sets the range directly instead of sending keys or mouse events, and has the caret
        // placed anew for its new position. The range is half open: select(2, 4) covers characters
        // 2 and 3.
        TextEditState* st = tedit_state(d);
        st->anchor = anchor;
        st->caret = caret;
        st->flags |= TEDIT_SELECTION;
        tedit_place_caret(d);
    }

    // The step is undone and redone exactly.
    void expect_round_trip(const Snapshot& before, const Snapshot& after)
    {
        // The second undo shows that redoing left the stored before-state usable. The step ends up
        // undone, so a caller that wants the changed text must redo it first.
        command(UNDO_MENU_UNDO);
        EXPECT_TRUE(snap() == before);
        command(UNDO_MENU_REDO);
        EXPECT_TRUE(snap() == after);
        command(UNDO_MENU_UNDO);
        EXPECT_TRUE(snap() == before);
    }
};

TEST_F(TeditUndo, TypingAWordIsOneStep)
{
    DocObject* o = add_text("AB");
    TextEditState* st = edit(o);
    ASSERT_NE(st, nullptr);
    st->caret = 2;
    tedit_place_caret(d);
    // Taken after the caret has moved behind the B, because undo must also bring back the caret
    // and not just the characters.
    const Snapshot before = snap();
    type("H12");
    EXPECT_EQ(buffer(), "ABH12\r");
    const int depth = d->undo->count;
    // The three keys H, 1 and 2 are joined into one step, which is why a single undo below returns
    // to "AB".
    EXPECT_EQ(depth, 1);
    const Snapshot after = snap();
    command(UNDO_MENU_UNDO);
    EXPECT_EQ(buffer(), "AB\r");
    EXPECT_TRUE(snap() == before);
    command(UNDO_MENU_REDO);
    EXPECT_EQ(buffer(), "ABH12\r");
    EXPECT_TRUE(snap() == after);
    // A delete key starts a step of its own.
    key(8);
    // The deletion did not join the typing step, so the next undo gives back only the 2 and leaves
    // the typed word standing.
    EXPECT_EQ(d->undo->count, 2);
    command(UNDO_MENU_UNDO);
    EXPECT_EQ(buffer(), "ABH12\r");
}

TEST_F(TeditUndo, FormattingTheMiddleOfARunSplitsItAndFormattingBackMerges)
{
    // Six letters and the final line end make seven characters, hence the seven entries in the run
    // lists below.
    DocObject* o = add_text("AAAAAA");
    TextEditState* st = edit(o);
    ASSERT_NE(st, nullptr);
    // A reference to the object's own tail, so the run count and run pointer read through it are
    // current after each change.
    const ObjTextTail& t = o->tail.text;
    select(2, 4);
    const Snapshot before = snap();
    const double old = st->attr.size_factor;
    st->attr.size_factor = 2 * old;
    ASSERT_EQ(tedit_apply_attrs(d), 1);
    // Must hold before runs[1] and runs[2] are read; otherwise the checks below would go past the
    // runs.
    ASSERT_EQ(t.run_count, 3);
    EXPECT_EQ(t.runs[1].start, 2);
    EXPECT_EQ(t.runs[2].start, 4);
    EXPECT_DOUBLE_EQ(t.runs[1].size_factor, 2 * old);
    EXPECT_DOUBLE_EQ(t.runs[2].size_factor, old);
    // Two characters lie before the selection and two in it. The last run has the two remaining
    // letters and the final line end.
    EXPECT_EQ(run_of_chars(), (std::vector<int>{0, 0, 1, 1, 2, 2, 2}));
    // The bigger letters push the rest right.
    EXPECT_GT(st->chars[4].pen_x - st->chars[3].pen_x, st->chars[1].pen_x - st->chars[0].pen_x);
    const Snapshot after = snap();
    expect_round_trip(before, after);
    // The round trip ended with the step undone, so the three runs have to be brought back before
    // they can be merged.
    command(UNDO_MENU_REDO);

    select(2, 4);
    // With the old size the middle run equals both neighbours, and the three runs must collapse
    // into one.
    st->attr.size_factor = old;
    ASSERT_EQ(tedit_apply_attrs(d), 1);
    EXPECT_EQ(t.run_count, 1);
    EXPECT_EQ(run_of_chars(), std::vector<int>(7, 0));
}

TEST_F(TeditUndo, FormattingWholeRunsReplacesThem)
{
    DocObject* o = add_text("AABBHH");
    TextEditState* st = edit(o);
    ASSERT_NE(st, nullptr);
    const ObjTextTail& t = o->tail.text;
    select(2, 4);
    st->attr.size_factor = 20.0;
    ASSERT_EQ(tedit_apply_attrs(d), 1);
    select(4, 6);
    st->attr.size_factor = 30.0;
    ASSERT_EQ(tedit_apply_attrs(d), 1);
    // The runs start at 0, 2 and 4. The second selection ends before the final line end at index
    // 6, yet that line end gets no fourth run: it goes with the HH.
    ASSERT_EQ(t.run_count, 3);
    // A whole run formatted: replaced in place.
    select(2, 4);
    st->attr.size_factor = 25.0;
    ASSERT_EQ(tedit_apply_attrs(d), 1);
    ASSERT_EQ(t.run_count, 3);
    EXPECT_DOUBLE_EQ(t.runs[1].size_factor, 25.0);
    // A selection over several runs leaves one run for it.
    select(1, 5);
    // Characters 1 to 4 touch all three runs: the second A, both Bs and the first H. The runs then
    // start at 0, 1 and 5, and the remaining H keeps its size of 30.
    st->attr.size_factor = 40.0;
    ASSERT_EQ(tedit_apply_attrs(d), 1);
    ASSERT_EQ(t.run_count, 3);
    EXPECT_EQ(t.runs[1].start, 1);
    EXPECT_EQ(t.runs[2].start, 5);
    EXPECT_DOUBLE_EQ(t.runs[2].size_factor, 30.0);
    EXPECT_EQ(run_of_chars(), (std::vector<int>{0, 1, 1, 1, 1, 2, 2}));
}

TEST_F(TeditUndo, ARunHoldingOnlyALineEndIsDropped)
{
    // The editor holds each line end as one character, so the buffer is "AB\rHH\r" and the first
    // line end has index 2.
    DocObject* o = add_text("AB\r\nHH");
    TextEditState* st = edit(o);
    ASSERT_NE(st, nullptr);
    const ObjTextTail& t = o->tail.text;
    select(1, 3);  // B and the line end
    st->attr.size_factor = 20.0;
    ASSERT_EQ(tedit_apply_attrs(d), 1);
    ASSERT_EQ(t.run_count, 3);
    // Deleting the B leaves its run with the line end only.
    st->flags &= ~TEDIT_SELECTION;
    st->caret = 2;
    tedit_place_caret(d);
    key(8);
    EXPECT_EQ(buffer(), "A\rHH\r");
    // Once the line end's run is gone, the A and the HH on either side have equal formatting, so
    // one run covers all five characters.
    EXPECT_EQ(t.run_count, 1);
    EXPECT_EQ(run_of_chars(), std::vector<int>(5, 0));
    // A last run covering only the final line end goes too.
    select(2, 4);
    st->attr.size_factor = 20.0;
    ASSERT_EQ(tedit_apply_attrs(d), 1);
    ASSERT_EQ(t.run_count, 2);
    // The range is selected once more so that the delete key removes both letters at once, leaving
    // the second run with just the line end at index 4.
    select(2, 4);
    key(127);
    EXPECT_EQ(buffer(), "A\r\r");
    EXPECT_EQ(t.run_count, 1);
}

TEST_F(TeditUndo, AlignmentUndoesAndRedoesExactly)
{
    DocObject* o = add_text("AB\r\nH");
    TextEditState* st = edit(o);
    ASSERT_NE(st, nullptr);
    const Snapshot before = snap();
    // Left alignment on this text and the value 4 must both be turned down with 0. The single undo
    // further down has to reach the state recorded before them.
    EXPECT_EQ(tedit_set_alignment(d, TEXT_ALIGN_LEFT), 0);
    EXPECT_EQ(tedit_set_alignment(d, 4), 0);
    ASSERT_EQ(tedit_set_alignment(d, 2), 1);
    EXPECT_EQ(st->alignment, 2);
    EXPECT_GT(st->ref_width, 0.0);
    // Right-aligned: both lines end at one x.
    EXPECT_EQ(st->chars[1].right, st->chars[3].right);
    const Snapshot after = snap();
    expect_round_trip(before, after);
}

TEST_F(TeditUndo, ADamagedRecordRestoresNothing)
{
    DocObject* o = add_text("AB");
    TextEditState* st = edit(o);
    ASSERT_NE(st, nullptr);
    UndoStack* u = d->undo;
    struct Damage {
        const char* name;
        int32_t offset;  // into the before-state
        uint32_t value;
    };
    // The text has three characters with its line end, so 50 lies outside it as a caret and 9 is
    // too many lines. 0xFFFFFFFF reads as -1 when taken as a signed count.
    const Damage damages[] = {
        {"count beyond the buffer", 8, 20000},
        {"negative run count", 28, 0xFFFFFFFFu},
        {"line count beyond the text", 32, 9},
        {"caret beyond the count", 0, 50},
        {"alignment", 12, 7},
        {"run index beyond the runs", -1, 5},
    };
    double size = 20.0;
    for (const Damage& dm : damages) {
        SCOPED_TRACE(dm.name);
        select(0, 1);
        // A failed undo leaves the formatting in place, so each round takes a new size, 20 to 25,
        // to make a real change and with it a new step.
        st->attr.size_factor = size;
        size += 1.0;
        ASSERT_EQ(tedit_apply_attrs(d), 1);
        const Snapshot after = snap();
        // Noted before the undo, since the count drops when the step is lost. The newest entry is
        // at steps - 1.
        const int steps = u->count;
        const UndoEntry& e = u->entries[steps - 1];
        // -1: the last run index of the before-state, just before the after-state.
        const off_t at = dm.offset >= 0 ? e.offsets[1] + dm.offset : e.offsets[2] - 4;
        uint8_t b[4];
        put_le32(b, dm.value);
        // pwrite leaves the file position alone, so the undo stack's own reads and writes are not
        // shifted by the patch.
        ASSERT_EQ(pwrite(u->fd, b, 4, at), 4);
        // Emptied first, so that a message found afterwards can only come from this round's undo.
        xvt_headless_clear_shown();
        command(UNDO_MENU_UNDO);
        EXPECT_TRUE(snap() == after);
        EXPECT_EQ(u->count, steps - 1);              // the step is lost
        EXPECT_FALSE(xvt_headless_shown().empty());  // and the user is told
    }
}

}  // namespace

namespace {

class TeditDissolve : public TeditUndo {
  protected:
    // The drawing box of characters first..last-1 of the editor.
    DRect box_of(int first, int last)
    {
        const TextEditState* st = tedit_state(d);
        // Starts inside out, with top lowest and bottom highest because y grows upwards, so the
        // first character sets all four sides. A range of line ends alone would leave it inverted.
        DRect r{-1e9, 1e9, 1e9, -1e9};
        for (int i = first; i < last; ++i) {
            if (st->text[i] == '\r') continue;
            r.top = std::max(r.top, st->chars[i].top / 1000.0);
            r.bottom = std::min(r.bottom, st->chars[i].bottom / 1000.0);
            r.left = std::min(r.left, st->chars[i].left / 1000.0);
            r.right = std::max(r.right, st->chars[i].right / 1000.0);
        }
        return r;
    }
    static void expect_box(const DRect& a, const DRect& b)
    {
        // Character edges are held in whole thousandths while object boxes are doubles, so the
        // sides are compared with a tolerance.
        EXPECT_NEAR(a.top, b.top, 0.01);
        EXPECT_NEAR(a.left, b.left, 0.01);
        EXPECT_NEAR(a.bottom, b.bottom, 0.01);
        EXPECT_NEAR(a.right, b.right, 0.01);
    }
    int objects() const { return d->object_count; }
};

TEST_F(TeditDissolve, LinesBecomeTextsAtTheirPlacesAndOneUndoBringsThemBack)
{
    DocObject* o = add_text("AB\r\n\r\nHH1");
    TextEditState* st = edit(o);
    ASSERT_NE(st, nullptr);
    const int count = objects();
    // The buffer is "AB\r\rHH1\r", so 0 to 2 is the first line and 4 to 7 the third. Both boxes
    // are measured now because the letters leave the editor with the command.
    const DRect first = box_of(0, 2), second = box_of(4, 7);
    // Starts at the B and ends after the second H, yet the new texts must be "AB" and "HH1": lines
    // are taken whole even when selected in part.
    select(1, 6);
    const Snapshot before = snap();
    command(TEDIT_CMD_DISSOLVE_LINES);
    // The empty middle line makes no text.
    ASSERT_EQ(objects(), count + 2);
    EXPECT_EQ(buffer(), "\r\r\r");
    DocObject* a = o->next;
    ASSERT_NE(a, nullptr);
    DocObject* b = a->next;
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(a->tail.text.text, "AB");
    EXPECT_STREQ(b->tail.text.text, "HH1");
    expect_box(a->bbox, first);
    expect_box(b->bbox, second);
    EXPECT_EQ(d->undo->count, 1);
    const Snapshot after = snap();
    // Copied by value, since undo takes the new objects away again. After the redo they are
    // reached afresh through o->next, not through a and b.
    const DRect box_a = a->bbox, box_b = b->bbox;
    command(UNDO_MENU_UNDO);
    EXPECT_TRUE(snap() == before);
    EXPECT_EQ(objects(), count);
    EXPECT_EQ(o->next, nullptr);
    command(UNDO_MENU_REDO);
    EXPECT_EQ(objects(), count + 2);
    EXPECT_TRUE(snap() == after);
    ASSERT_NE(o->next, nullptr);
    ASSERT_NE(o->next->next, nullptr);
    expect_box(o->next->bbox, box_a);
    expect_box(o->next->next->bbox, box_b);
    EXPECT_STREQ(o->next->next->tail.text.text, "HH1");
    ASSERT_NE(o->next, nullptr);
    EXPECT_STREQ(o->next->tail.text.text, "AB");
}

TEST_F(TeditDissolve, LettersSkipBlanksAndTheRestStaysInPlace)
{
    DocObject* o = add_text("A H\tB12");
    TextEditState* st = edit(o);
    ASSERT_NE(st, nullptr);
    const int count = objects();
    const DRect h = box_of(2, 3), one = box_of(5, 6);
    // The 2 has index 6 now and index 2 once the four selected characters are gone; its pen
    // position must be the same at both.
    const int32_t pen2 = st->chars[6].pen_x;
    select(2, 6);  // "H\tB1"
    command(TEDIT_CMD_DISSOLVE_LETTERS);
    ASSERT_EQ(objects(), count + 3);
    EXPECT_EQ(buffer(), "A 2\r");
    // The 2 after the piece stays where it was.
    EXPECT_EQ(st->chars[2].pen_x, pen2);
    std::vector<std::string> texts;
    for (DocObject* n = o->next; n; n = n->next) texts.push_back(n->tail.text.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"H", "B", "1"}));
    expect_box(o->next->bbox, h);
    expect_box(o->next->next->next->bbox, one);
}

TEST_F(TeditDissolve, ARangeOfARotatedTextKeepsItsPlace)
{
    DocObject* o = add_text("AB12");
    o->rotation = 30.0;
    obj_calc_frame(o);
    obj_calc_bbox(d, o);
    TextEditState* st = edit(o);
    ASSERT_NE(st, nullptr);
    select(1, 3);
    // Read before the command, because afterwards index 1 belongs to the 2.
    const int32_t pen = st->chars[1].pen_x;
    EXPECT_EQ(tedit_dissolve(d, TEDIT_CMD_DISSOLVE_RANGE), 0);
    DocObject* n = o->next;
    ASSERT_NE(n, nullptr);
    EXPECT_STREQ(n->tail.text.text, "B1");
    EXPECT_DOUBLE_EQ(n->rotation, 30.0);
    // Its anchor is the piece's first pen position, turned with the text.
    const double dx = pen / 1000.0 - o->x;
    // The piece lies on the first baseline, so its offset runs along the text only: at 30 degrees,
    // 10 units along it would move the anchor about 8.66 in x and 5 in y.
    EXPECT_NEAR(n->x, o->x + std::cos(30.0 * M_PI / 180) * dx, 1e-6);
    EXPECT_NEAR(n->y, o->y + std::sin(30.0 * M_PI / 180) * dx, 1e-6);
    EXPECT_EQ(buffer(), "A2\r");
    // The selected piece has already left the text, so repeating the command must report -3
    // instead of making another object.
    EXPECT_EQ(tedit_dissolve(d, TEDIT_CMD_DISSOLVE_RANGE), -3);
}

}  // namespace

namespace {

class TeditAttrDialog : public TeditUndo {};

TEST_F(TeditAttrDialog, TheDialogEditsOneRunAndCancelKeepsIt)
{
    DocObject* o = add_text("AB\r\nH");
    TextEditState* st = edit(o);
    ASSERT_NE(st, nullptr);
    const ObjTextTail& t = o->tail.text;
    const double x = o->x, h = o->height;
    select(0, 2);
    // Without the line spacing: its field is disabled, the mode word is
    // cleared afterwards.
    bool spacing_enabled = true;
    int32_t mode = 0;
    // Queued before the dialog opens, because the call below returns only once the dialog is
    // closed. The captured locals outlive the step, so it can report through them.
    xvt_headless_push_step([&](WINDOW dlg) {
        spacing_enabled = xvt_vobj_is_enabled(xvt_win_get_ctl(dlg, 11));
        mode = d->text_dialog_mode;
        xvt_headless_type_id(dlg, 5, "20");
        xvt_headless_click_id(dlg, 25);
    });
    ASSERT_EQ(tedit_attr_dialog(d, o, 0, 0), 1);
    EXPECT_FALSE(spacing_enabled);
    EXPECT_EQ(mode, 0x8080);
    EXPECT_EQ(d->text_dialog_mode, 0);
    EXPECT_DOUBLE_EQ(t.runs[0].size_factor, 20.0);
    // The object itself is as it was.
    EXPECT_DOUBLE_EQ(o->x, x);
    EXPECT_DOUBLE_EQ(o->height, h);
    EXPECT_EQ(o->tail.text.editor, st);

    xvt_headless_push_step([&](WINDOW dlg) {
        mode = d->text_dialog_mode;
        xvt_headless_type_id(dlg, 5, "30");
        xvt_headless_click_id(dlg, 26);
    });
    EXPECT_EQ(tedit_attr_dialog(d, o, 0, 1), 0);
    // With a last argument of 1 the mode word lacks the 0x8000 bit seen in the first call.
    EXPECT_EQ(mode, 0x80);
    EXPECT_DOUBLE_EQ(t.runs[0].size_factor, 20.0);
}

}  // namespace

namespace {

TEST_F(TeditUndo, AStepThatCannotBeWrittenIsDroppedAndTheUserTold)
{
    DocObject* o = add_text("AB");
    TextEditState* st = edit(o);
    ASSERT_NE(st, nullptr);
    UndoStack* u = d->undo;
    const int fd = u->fd;
    // A descriptor opened for reading makes every write to it fail, which stands in for an undo
    // file that cannot be written.
    u->fd = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(u->fd, 0);
    xvt_headless_clear_shown();
    select(0, 1);
    st->attr.size_factor = 20.0;
    EXPECT_EQ(tedit_apply_attrs(d), 1);
    ::close(u->fd);
    // The real descriptor goes back before the checks, so the undo stack has its own file again
    // for whatever follows.
    u->fd = fd;
    EXPECT_EQ(u->count, 0);
    EXPECT_FALSE(xvt_headless_shown().empty());
    // The change itself stands.
    EXPECT_DOUBLE_EQ(o->tail.text.runs[0].size_factor, 20.0);
}

}  // namespace
