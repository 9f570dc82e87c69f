// A whole editing session in the in-place editor (typing, Return, deleting,
// formatting, alignment, a tab stop changed), the document saved and read
// back: the same text, runs, lines and tab stops.
#include "tedit_fixture.h"

#include <sys/mman.h>
#include <unistd.h>

#include <sstream>

#include "core/arry.h"
#include "core/tempfile.h"
#include "docfile/docfile.h"
#include "text/texttabs.h"
#include "tools/meas.h"
#include "ui/tool.h"
#include "document/view.h"
#include "ui/doccontext.h"

using namespace tedit_test;

namespace {

class TeditSessionSave : public TeditSession {
  protected:
    // The stored fields the session changes, as one string.
    static std::string stored(const DocObject* o)
    {
        std::ostringstream s;
        s.precision(12);
        const ObjTextTail& t = o->tail.text;
        s << "x " << o->x << " y " << o->y << " h " << o->height << " align " << o->text_align << " font " << o->name
          << "\ntext [" << (t.text ? t.text : "(null)") << "]\nlines " << t.line_count << '\n';
        for (int i = 0; i < t.line_count; ++i) {
            const TextLine& l = t.lines[i];
            s << l.width << ' ' << l.spacing << ' ' << l.left << ' ' << l.chars << '\n';  // right: not stored
        }
        s << "runs " << t.run_count << '\n';
        for (int i = 0; i < t.run_count; ++i) {
            const TextAttr& a = t.runs[i];
            s << a.font_name << ' ' << a.size_factor << ' ' << a.width_factor << ' ' << a.spacing << ' ' << a.slant
              << ' ' << a.x_offset << ' ' << a.y_offset << ' ' << a.start << '\n';
        }
        const int32_t n = t.tabs ? arry_count(t.tabs) : 0;
        s << "tabs " << n;
        for (int32_t i = 0; i < n; ++i) {
            TabStop stop{};
            text_tab_get(t.tabs, i, &stop);
            s << ' ' << stop.kind << '@' << stop.position;
        }
        return s.str();
    }
};

TEST_F(TeditSessionSave, AnEditingSessionSavedAndReadBackIsTheSame)
{
    std::snprintf(app_dir_table[DIR_TEMP], sizeof app_dir_table[DIR_TEMP], "%s/", root.c_str());
    DocObject* o = add_text("AB");
    o->tail.text.tabs = text_tabs_new();
    ASSERT_EQ(text_tab_set(o->tail.text.tabs, 0, TabStop{0, 30.0, {','}}), 0);
    TextEditState* st = edit(o);
    ASSERT_NE(st, nullptr);
    key(K_END);
    type("H1");
    key(13);
    type("HxB\t2");
    key(K_LEFT);
    key(8);  // the tab goes
    key(9);
    // Bigger "B1" on the first line.
    st->anchor = 1;
    st->caret = 4;
    st->flags |= TEDIT_SELECTION;
    tedit_place_caret(d);
    st->attr.size_factor = 15.0;
    ASSERT_EQ(tedit_apply_attrs(d), 1);
    ASSERT_EQ(tedit_set_alignment(d, TEXT_ALIGN_CENTER), 1);
    // A second stop while editing.
    ASSERT_EQ(text_tab_set(o->tail.text.tabs, 1, TabStop{1, 45.0, {','}}), 0);
    tedit_tabs_changed(d, o);
    ASSERT_EQ(buffer(), "ABH1\rHxB\t2\r");
    ASSERT_EQ(tedit_end(d), 1);
    ASSERT_EQ(o->tail.text.run_count, 3);
    const std::string before = stored(o);
    EXPECT_NE(before.find("text [ABH1\r\nHxB\t2]"), std::string::npos) << before;

    const int fd = memfd_create("doc", 0);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(doc_write_fd(fd, d, DOC_WRITE_SAVE, DOC_MODE_CURRENT), 1);
    ASSERT_EQ(lseek(fd, 0, SEEK_SET), 0);
    FILE* f = fdopen(fd, "rb");
    ASSERT_NE(f, nullptr);
    DocRecord back{};
    back.stored_preview = -1;
    back.page_width = back.page_height = -1;
    back.kind = WINKIND_DOCUMENT;
    back.view.scale_x = back.view.scale_y = 1.0;
    xform_init(&back.xform);
    back.object_defaults.width_factor = 1.0;
    ASSERT_EQ(doc_read(f, &back, 0), 1);
    std::fclose(f);
    DocObject* read = nullptr;
    for (DocObject* p = back.first_object; p; p = p->next)
        if (p->type == OBJ_TEXT) read = p;
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(stored(read), before);
    sel_clear(&back, 0);
    while (back.last_object) obj_unlink_free(&back, back.last_object, 0, 1);
    meas_doc_free(&back);  // every document read carries its (empty) measurement set
}

// The stored text ends its lines with CR LF, the editor's buffer with a lone
// CR; a run's start must name the same character in both, or the painter
// would format the text one character further on for every line above.
TEST_F(TeditSessionSave, RunStartsNameTheSameCharacterInTheStoredText)
{
    DocObject* o = add_text("AB\r\nCD\r\nEF");
    TextEditState* st = edit(o);
    ASSERT_NE(st, nullptr);
    ASSERT_EQ(buffer(), "AB\rCD\rEF\r");
    // "D" and "F" bigger: runs start at D, at the CR after it and at F.
    for (const int first : {4, 7}) {
        st->anchor = first;
        st->caret = first + 1;
        st->flags |= TEDIT_SELECTION;
        tedit_place_caret(d);
        st->attr.size_factor = 15.0;
        ASSERT_EQ(tedit_apply_attrs(d), 1);
    }
    std::string starts_in_buffer;
    for (int r = 0; r < o->tail.text.run_count; ++r) starts_in_buffer += st->text[o->tail.text.runs[r].start];
    std::vector<int> before = run_of_chars();
    before.pop_back();  // the editor's own line end after the last line
    ASSERT_EQ(tedit_end(d), 1);
    const ObjTextTail& t = o->tail.text;
    ASSERT_STREQ(t.text, "AB\r\nCD\r\nEF");
    std::string starts_stored;
    for (int r = 0; r < t.run_count; ++r) starts_stored += t.text[t.runs[r].start];
    EXPECT_EQ(starts_stored, starts_in_buffer);
    EXPECT_EQ(starts_stored.substr(0, 2), "AD");

    // Opened again, the runs cover the same characters as before.
    ASSERT_NE(edit(o), nullptr);
    std::vector<int> runs = run_of_chars();
    runs.resize(before.size());
    EXPECT_EQ(runs, before);
    EXPECT_EQ(runs[4], 1);  // "D" alone in its run
}

// A piece dissolved out of several lines is a stored text of its own: its
// runs name the same characters in it as they did in the editor.
TEST_F(TeditSessionSave, ADissolvedPieceOfSeveralLinesKeepsItsRunsOnTheirCharacters)
{
    DocObject* o = add_text("AB\r\nCD\r\nEF");
    TextEditState* st = edit(o);
    ASSERT_NE(st, nullptr);
    st->anchor = 4;  // "D"
    st->caret = 5;
    st->flags |= TEDIT_SELECTION;
    tedit_place_caret(d);
    st->attr.size_factor = 15.0;
    ASSERT_EQ(tedit_apply_attrs(d), 1);
    st->anchor = 1;  // "B" up to "E"
    st->caret = 7;
    st->flags |= TEDIT_SELECTION;
    tedit_place_caret(d);
    DocObject* piece = tedit_dissolve_piece(d);
    ASSERT_NE(piece, nullptr);
    const ObjTextTail& t = piece->tail.text;
    ASSERT_STREQ(t.text, "B\r\nCD\r\nE");
    std::string starts;
    for (int r = 0; r < t.run_count; ++r) starts += t.text[t.runs[r].start];
    // The first line keeps its own run (for its offset), the second line
    // starts a run at "C", then "D" bigger and the rest as before.
    EXPECT_EQ(starts, "BCD\r");
    ASSERT_EQ(t.run_count, 4);
    EXPECT_GT(t.runs[2].size_factor, t.runs[1].size_factor);
    EXPECT_EQ(t.runs[3].size_factor, t.runs[1].size_factor);
}

}  // namespace

namespace {

TEST_F(TeditSessionSave, ANewTextTakesItsAttributesFromTheDialogAndTheTyping)
{
    const DPoint at{60.0, 40.0};
    const PNT p = view_world_to_window(d, &at);
    d->tool = TOOL_TEXT;
    std::snprintf(d->object_defaults.font_name, sizeof d->object_defaults.font_name, "TESTFONT");
    xvt_headless_push_step([](WINDOW dlg) {
        xvt_headless_type_id(dlg, 5, "12");
        xvt_headless_click_id(dlg, 25);
    });
    xvt_headless_mouse(d->window, E_MOUSE_DOWN, p.h, p.v);
    xvt_headless_mouse(d->window, E_MOUSE_UP, p.h, p.v);
    TextEditState* st = tedit_state(d);
    ASSERT_NE(st, nullptr);
    DocObject* o = tedit_object(d);
    EXPECT_DOUBLE_EQ(o->tail.text.runs[0].size_factor, 12.0);
    type("AH");
    key(13);
    type("1");
    EXPECT_EQ(buffer(), "AH\r1\r");
    ASSERT_EQ(tedit_end(d), 1);
    EXPECT_STREQ(o->tail.text.text, "AH\r\n1");
    EXPECT_DOUBLE_EQ(o->height, 12.0);
    EXPECT_STREQ(o->name, "TESTFONT");
    EXPECT_EQ(o->tail.text.line_count, 2);
}

}  // namespace
