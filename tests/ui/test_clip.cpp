// The private clipboard between document windows on the headless toolkit:
// every object type copied and pasted field by field, the 64 KB page rule
// of the blocks, pastes that get new ids, the end block after the last
// window, clipboard data that lie about their contents, and text from and
// into other programs.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../document/docedit_fixture.h"
#include "../support/ui_session.h"
#include "core/settings.h"
#include "document/clip.h"
#include "document/group.h"
#include "render/out.h"
#include "text/tedit.h"
#include "text/teditinput.h"
#include "text/textclip.h"
#include "ui/viewdrag.h"

using ui_test::UiSession;

namespace {

// Each test starts from a fresh UI session with the screen output and the settings set up. make()
// builds objects with known contents, kept() and kept_all() turn objects into text that can be
// compared across documents, and clipboard() and put_clipboard() read and write the raw bytes, so
// a test can look at what a copy wrote or feed a paste data of its own.
class Clip : public UiSession {
  protected:
    void SetUp() override
    {
        // The base session comes first. The list of shown messages is emptied last, so a test that
        // expects no message does not see one from the set-up.
        UiSession::SetUp();
        ASSERT_EQ(out_screen_init(), 0);
        ASSERT_EQ(settings_init(), 0);
        xvt_headless_clear_shown();
    }

    // Different values of k give objects that can be told apart. The fields a block does not carry
    // are cleared here, or the comparison of source and pasted object would fail on them. The
    // recomputing comes last, so that it works from the final field values.
    DocObject* make(DocContext* d, int32_t type, int k)
    {
        DocObject* o = obj_create(d, type);
        docedit_test::fill(o, k);
        // What the blocks do not carry: a symbol's source values, a point
        // object's symbol name.
        if (type == OBJ_LOGO) o->tail.sym.src_flags = 0, o->tail.sym.src_value = 0;
        if (type == OBJ_VECTOR) o->tail.sym.symbol_name[0] = 0;
        docedit_test::recompute(d, o);
        return o;
    }

    // What an object keeps, without what a paste gives anew: ids and the
    // position (pasted positions are relative to the first object).
    static std::string kept(const DocObject* o)
    {
        // The dump holds one "name=value" line per field, and the loop copies the lines that may
        // be compared.
        std::string s = docedit_test::dump(o), out;
        size_t at = 0;
        while (at < s.size()) {
            size_t end = s.find('\n', at);
            // A last line without a newline ends at the end of the string.
            if (end == std::string::npos) end = s.size();
            const std::string line = s.substr(at, end - at);
            // rfind with position 0 returns 0 when the line starts with the prefix, and npos
            // otherwise. So "id=7" makes the first term false and is dropped, while a line that
            // starts with none of the five prefixes passes every term and is kept.
            if (line.rfind("id=", 0) && line.rfind("group_id=", 0) && line.rfind("partner_id=", 0) &&
                line.rfind("x=", 0) && line.rfind("y=", 0))
                out += line + "\n";
            at = end + 1;
        }
        return out;
    }

    // With a null argument the whole document is taken, otherwise only the objects that follow the
    // given one in the list.
    static std::vector<std::string> kept_all(DocContext* d, DocObject* after)
    {
        std::vector<std::string> v;
        for (DocObject* o = after ? after->next : d->first_object; o; o = o->next) v.push_back(kept(o));
        // Sorted, so that two documents compare equal whatever the order of their object lists.
        std::sort(v.begin(), v.end());
        return v;
    }

    // A format name reads the application's own data, null reads plain text. The result is empty
    // both when the clipboard does not open and when it has no such data. The bytes are copied out
    // before the data are freed and the clipboard is closed.
    static std::string clipboard(const char* format)
    {
        std::string out;
        if (!xvt_cb_open(false)) return out;
        long size = 0;
        if (const char* p = xvt_cb_get_data(format ? CB_APPL : CB_TEXT, format, &size)) out.assign(p, size_t(size));
        xvt_cb_free_data();
        xvt_cb_close();
        return out;
    }

    // The counterpart of clipboard(), with the same meaning of a null format. The bytes may
    // contain zeros, as the length is passed along.
    static void put_clipboard(const char* format, const std::string& bytes)
    {
        ASSERT_TRUE(xvt_cb_open(true));
        // One byte more than the data, so that even an empty string asks for a block. The length
        // given to xvt_cb_put_data leaves that byte out.
        char* p = xvt_cb_alloc(long(bytes.size()) + 1);
        ASSERT_NE(p, nullptr);
        std::memcpy(p, bytes.data(), bytes.size());
        EXPECT_TRUE(xvt_cb_put_data(format ? CB_APPL : CB_TEXT, format, long(bytes.size()), nullptr));
        xvt_cb_close();
    }

    // Counts the messages shown since the list was last cleared, not the occurrences within one
    // message.
    int shown_with(const std::string& text)
    {
        int n = 0;
        for (const XvtShown& s : xvt_headless_shown())
            if (s.text.find(text) != std::string::npos) ++n;
        return n;
    }
};

TEST_F(Clip, EveryObjectTypeTravelsFieldByField)
{
    DocContext* a = new_doc();
    int k = 1;
    // The running k gives each type its own contents, so a mix-up between two objects shows in the
    // comparison.
    for (int32_t type : {OBJ_FRAME, OBJ_TEXT, OBJ_LOGO, OBJ_VECTOR, OBJ_BITMAP, OBJ_PLUGIN}) make(a, type, k++);
    // Nested groups: two frames, then that group with a text.
    sel_clear(a, 0);
    sel_add(a, make(a, OBJ_FRAME, 10), 1, 0);
    sel_add(a, make(a, OBJ_FRAME, 11), 1, 0);
    ASSERT_EQ(grp_create(a, 0, -1), 0);
    DocObject* inner = a->current_object;
    // The inner group is still selected after its creation, so adding the text makes a selection
    // of two, and the next grp_create puts one group inside the other.
    sel_add(a, make(a, OBJ_TEXT, 12), 1, 0);
    ASSERT_EQ(grp_create(a, 0, -1), 0);
    DocObject* outer = a->current_object;
    ASSERT_EQ(outer->type, OBJ_GROUP);
    // Taken before the copy, so a change that copying made to the source would show as a
    // difference too.
    const std::vector<std::string> expected = kept_all(a, nullptr);
    sel_all(a);
    clip_copy(a);
    EXPECT_TRUE(xvt_headless_shown().empty());

    DocContext* b = new_doc();
    ASSERT_EQ(clip_paste(b), 1);
    const std::vector<std::string> got = kept_all(b, nullptr);
    EXPECT_EQ(got, expected);
    EXPECT_EQ(b->object_count, a->object_count);
    // The hierarchy: the outer group holds the inner group and the text.
    DocObject* pasted_outer = nullptr;
    // Only the outer group lacks the member flag, the inner one being a member itself. That tells
    // them apart without ids, which a paste gives anew.
    for (DocObject* o = b->first_object; o; o = o->next)
        if (o->type == OBJ_GROUP && !(o->flags & OBJF_MEMBER)) pasted_outer = o;
    ASSERT_NE(pasted_outer, nullptr);
    EXPECT_EQ(pasted_outer->tail.group.member_count, outer->tail.group.member_count);
    int nested = 0;
    // Members hang together through chain_next, apart from the document's own list through next.
    for (DocObject* m = pasted_outer->tail.group.first_member; m; m = m->chain_next)
        if (m->type == OBJ_GROUP) nested = m->tail.group.member_count;
    EXPECT_EQ(nested, inner->tail.group.member_count);
    // Positions are relative to the first object.
    EXPECT_DOUBLE_EQ(b->first_object->x, 0);
    EXPECT_EQ(view_placing_action, 24);
}

TEST_F(Clip, BlocksNeverCrossA64KbPageAndPastingTwiceGivesNewIds)
{
    DocContext* a = new_doc();
    for (int i = 0; i < 90; ++i) make(a, OBJ_TEXT, i);
    sel_all(a);
    clip_copy(a);
    const std::string data = clipboard("MOR1");
    // Without more than one page of data no block could meet a page boundary and the loop below
    // would prove nothing.
    ASSERT_GT(data.size(), 65536u);
    size_t at = 0;
    int blocks = 0;
    // Each block starts with its own size and the number of unused bytes that follow it, both
    // little endian.
    while (at + 16 <= data.size()) {
        const uint32_t size = get_le32(reinterpret_cast<const uint8_t*>(data.data()) + at);
        const uint32_t skip = get_le32(reinterpret_cast<const uint8_t*>(data.data()) + at + 4);
        // First and last byte must lie in the same page. A block of 1010 bytes at 65000 would end
        // at 66009, pages 0 and 1, so the block before it needs a skip of 536 to move it to 65536.
        EXPECT_EQ(at / 65536, (at + size - 1) / 65536) << "block " << blocks << " at " << at;
        at += size + skip;
        ++blocks;
    }
    EXPECT_EQ(blocks, 90);
    // The sizes and skips add up to the whole length: nothing is left over behind the last block.
    EXPECT_EQ(at, data.size());

    DocContext* b = new_doc();
    ASSERT_EQ(clip_paste(b), 1);
    ASSERT_EQ(clip_paste(b), 1);
    EXPECT_EQ(b->object_count, 180);
    std::vector<int32_t> ids;
    for (DocObject* o = b->first_object; o; o = o->next) ids.push_back(o->id);
    std::sort(ids.begin(), ids.end());
    // After sorting, equal ids would be neighbours, so finding no such pair means that all 180
    // differ.
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end()) << "every pasted object has an id of its own";
    EXPECT_EQ(b->selected_count, 90) << "the second paste is selected";
}

TEST_F(Clip, DataThatLiePasteNothing)
{
    DocContext* a = new_doc();
    make(a, OBJ_TEXT, 3);
    make(a, OBJ_FRAME, 4);
    sel_all(a);
    clip_copy(a);
    const std::string good = clipboard("MOR1");
    ASSERT_GE(good.size(), 1010u);
    // Each call alters four bytes, little endian, in a fresh copy of the good data, so a case lies
    // in one place only.
    auto with = [&](size_t offset, uint32_t value) {
        std::string s = good;
        put_le32(reinterpret_cast<uint8_t*>(s.data()) + offset, value);
        return s;
    };
    // Small offsets lie in the first block, the text. Those counted from good.size() - 1010 lie in
    // the last one, the frame, whose block is 1010 bytes long: offset 8 from there is its depth.
    // 0xFFFFFFFF is -1 when read as a signed count.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"a run count beyond the block", with(781, 100000)},
        {"a negative line count", with(777, 0xFFFFFFFF)},
        {"a block larger than the data", with(0, 1u << 30)},
        {"a skip beyond the data", with(4, 1u << 20)},
        {"a depth step without a group", with(good.size() - 1010 + 8, 1)},
        {"a first block below the top", with(8, 2)},
        {"an exchange-file position past its end", with(good.size() - 1010 + 693, 1u << 28)},
        {"a block cut short", good.substr(0, good.size() - 100)},
        {"only the frame of a block", good.substr(0, 16)},
    };
    // All cases paste into the same document, so an object left behind by one of them would also
    // fail the cases after it.
    DocContext* b = new_doc();
    for (const auto& c : cases) {
        put_clipboard("MOR1", c.bytes);
        // Cleared for each case, as exactly one message is expected per paste.
        xvt_headless_clear_shown();
        EXPECT_EQ(clip_paste(b), 0) << c.what;
        EXPECT_EQ(b->object_count, 0) << c.what;
        EXPECT_EQ(shown_with("Zugriff auf das Clipboard nicht m\xF6glich !"), 1) << c.what;
    }
    // The unchanged bytes go the same way through put_clipboard, which shows that the refusals
    // came from the altered fields and not from the detour.
    put_clipboard("MOR1", good);
    EXPECT_EQ(clip_paste(b), 1) << "the true data paste";
}

TEST_F(Clip, AfterTheLastWindowNothingPastes)
{
    DocContext* a = new_doc();
    make(a, OBJ_FRAME, 1);
    sel_all(a);
    clip_copy(a);
    close(a);
    EXPECT_EQ(doc_count, 0);
    DocContext* b = new_doc();
    // The end block counts as something to paste, yet the paste itself returns 0, adds no object
    // and shows no error, unlike data that lie.
    EXPECT_EQ(clip_can_paste(b), 1) << "the end block is there";
    EXPECT_EQ(clip_paste(b), 0);
    EXPECT_EQ(b->object_count, 0);
    EXPECT_TRUE(xvt_headless_shown().empty());
}

TEST_F(Clip, TextFromOtherProgramsBecomesANewTextObject)
{
    DocContext* d = new_doc();
    // No fonts are installed here: the document's default names one.
    std::snprintf(d->object_defaults.font_name, sizeof d->object_defaults.font_name, "Helvetica");
    // A long text reaches the dialog cut to what it takes; cancelled, the
    // new object goes again.
    std::string text(12000, 'x');
    text[0] = 'E';
    put_clipboard(nullptr, text);
    size_t shown_length = 0;
    // The step has to be queued before the paste, because the dialog runs inside clip_paste. Its
    // buffer is larger than the 12,000 characters on the clipboard, so a shorter length comes from
    // the program and not from the test.
    xvt_headless_push_step([&](WINDOW dlg) {
        std::vector<char> buf(20000, 0);
        xvt_vobj_get_title(xvt_win_get_ctl(dlg, 4), buf.data(), long(buf.size()));
        shown_length = std::strlen(buf.data());
        xvt_headless_click_id(dlg, 26);  // Cancel
    });
    EXPECT_EQ(clip_paste(d), 0);
    EXPECT_EQ(shown_length, 10203u) << "10,204 bytes with the zero: what the text dialog takes";
    EXPECT_EQ(d->object_count, 0);
    EXPECT_EQ(d->placing, 0);

}

// Without the text floor's hooks a text travels without its runs and
// lines, and text from other programs pastes nothing.
TEST_F(Clip, WithoutTheTextHooksTextsTravelPlain)
{
    DocContext* a = new_doc();
    DocObject* t = make(a, OBJ_TEXT, 3);
    // The source must have runs, or their absence after the paste would say nothing.
    ASSERT_GT(t->tail.text.run_count, 0);
    clip_set_text_hooks(nullptr);
    sel_all(a);
    clip_copy(a);
    DocContext* b = new_doc();
    const int16_t pasted = clip_paste(b);
    put_clipboard(nullptr, "Hallo");
    const int16_t text_pasted = clip_paste(b);
    // The hooks are put back before the first assertion on the results: a failing ASSERT leaves
    // the test at once, and later tests would then run without them.
    clip_set_text_hooks(text_clip_hooks());
    ASSERT_EQ(pasted, 1);
    ASSERT_NE(b->last_object, nullptr);
    const ObjTextTail& got = b->last_object->tail.text;
    EXPECT_STREQ(got.text, t->tail.text.text);
    EXPECT_EQ(got.run_count, 0);
    EXPECT_EQ(got.runs, nullptr);
    EXPECT_EQ(text_pasted, 0);
    EXPECT_EQ(b->object_count, 1);
}

TEST_F(Clip, TheTextEditorCopiesAndPastesPlainText)
{
    DocContext* d = new_doc();
    DocObject* t = make(d, OBJ_TEXT, 2);
    sel_clear(d, 0);
    sel_add(d, t, 1, 0);
    ASSERT_EQ(tedit_start(d), 1);
    TextEditState* st = tedit_state(d);
    ASSERT_NE(st, nullptr);
    // Text of another program with Windows line ends and a euro sign.
    put_clipboard(nullptr, "Preis\r\n12 \x80\r\n\r\n");
    // Caret and anchor at 0 without a selection make the text go in at the very start, where the
    // check below looks for it.
    st->caret = st->anchor = 0;
    st->flags &= ~uint32_t(TEDIT_SELECTION);
    clip_paste_text(d);
    std::string edited(st->text, size_t(st->count));

    EXPECT_EQ(edited.rfind("Preis\r12 \xFE", 0), 0u) << "CR LF became CR, no trailing CR, the euro as 0xFE";
    // The selection goes out as the desktop's text.
    st->anchor = 0;
    // "Preis", the CR, "12", the space and the euro are 5 + 1 + 2 + 1 + 1 = 10 characters. On the
    // way out the euro turns from 0xFE back into 0x80, while the CR stays alone.
    st->caret = 10;
    st->flags |= TEDIT_SELECTION;
    clip_copy_text(d);
    EXPECT_EQ(clipboard(nullptr), "Preis\r12 \x80");
    tedit_end(d);
}

}  // namespace
