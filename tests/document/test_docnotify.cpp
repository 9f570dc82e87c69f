// The window's notification face: without hooks each call does only its
// document part; installed hooks receive the calls; emptying them returns
// to the document part alone.
#include "document/docnotify.h"

#include <gtest/gtest.h>

#include "document/doccontext.h"

namespace {

struct Seen {
    int modified = -1;
    int menu = 0;
    int status = 0;
    int cursor = 0;
    int tracked = 0;
};
Seen seen;
DocContext other{};

int fake_modified(DocContext*, int flag)
{
    seen.modified = flag;
    return 7;
}
void fake_menu(DocContext*)
{
    ++seen.menu;
}
void fake_status(DocContext*)
{
    ++seen.status;
}
void fake_cursor(DocContext*)
{
    ++seen.cursor;
}
void fake_track(DocContext*, const EVENT*)
{
    ++seen.tracked;
}
DocContext* fake_current()
{
    return &other;
}
DocContext* fake_context_of(WINDOW)
{
    return &other;
}

class DocNotify : public ::testing::Test {
  protected:
    void SetUp() override { seen = Seen{}; }
    void TearDown() override { docnotify_install(nullptr); }
    DocContext doc{};
};

}  // namespace

TEST_F(DocNotify, WithoutHooksOnlyTheDocumentPartChanges)
{
    EXPECT_EQ(doc_set_modified(&doc, 1), 0);
    EXPECT_TRUE(doc.doc_flags & DOC_MODIFIED);
    EXPECT_EQ(doc_set_modified(&doc, 1), 1);
    EXPECT_EQ(doc_set_modified(&doc, 0), 1);
    EXPECT_FALSE(doc.doc_flags & DOC_MODIFIED);
    EXPECT_EQ(doc_set_modified(nullptr, 1), 0);
    doc_menu_state(&doc);
    doc_status_changed(&doc);
    doc_tool_cursor(&doc);
    doc_track_pointer(&doc, nullptr);
    EXPECT_EQ(doc_current_document(), nullptr);
    EXPECT_EQ(doc_of_window(NULL_WIN), nullptr);
    // Without a window nothing is repainted and the flag comes back.
    EXPECT_EQ(doc_refresh_current_object(&doc, 1), 1);
    EXPECT_EQ(doc_refresh_current_object(nullptr, 1), 0);
}

TEST_F(DocNotify, InstalledHooksTakeTheCallsUntilEmptied)
{
    DocNotifyHooks h{};
    h.set_modified = fake_modified;
    h.menu_state = fake_menu;
    h.status_changed = fake_status;
    h.tool_cursor = fake_cursor;
    h.track_pointer = fake_track;
    h.current = fake_current;
    h.context_of = fake_context_of;
    docnotify_install(&h);
    h = DocNotifyHooks{};  // the face keeps its own copy
    EXPECT_EQ(doc_set_modified(&doc, 1), 7);
    EXPECT_EQ(seen.modified, 1);
    EXPECT_FALSE(doc.doc_flags & DOC_MODIFIED);
    doc_menu_state(&doc);
    doc_status_changed(&doc);
    doc_tool_cursor(&doc);
    doc_track_pointer(&doc, nullptr);
    EXPECT_EQ(seen.menu, 1);
    EXPECT_EQ(seen.status, 1);
    EXPECT_EQ(seen.cursor, 1);
    EXPECT_EQ(seen.tracked, 1);
    EXPECT_EQ(doc_current_document(), &other);
    EXPECT_EQ(doc_of_window(NULL_WIN), &other);

    docnotify_install(nullptr);
    EXPECT_EQ(doc_set_modified(&doc, 1), 0);
    EXPECT_TRUE(doc.doc_flags & DOC_MODIFIED);
    doc_menu_state(&doc);
    EXPECT_EQ(seen.menu, 1);
    EXPECT_EQ(doc_current_document(), nullptr);
}

// A window of its own (the plot window) without the document windows: no
// list, no menu, no document dialog; each answers as if there were none.
TEST_F(DocNotify, WindowsOfTheirOwnWithoutTheDocumentWindows)
{
    WINDOW win = reinterpret_cast<WINDOW>(0x10);
    EXPECT_EQ(doc_window_list_add(win, "Plot"), -1);
    EXPECT_EQ(doc_window_list_rename(win, "Plot 2"), 0);
    EXPECT_EQ(doc_window_list_remove(win), -1);
    EXPECT_EQ(doc_window_event(win, nullptr), 0);
    doc_menu_apply_master(win);
    EXPECT_EQ(doc_menu_check_window(win), 0);
    FILE_SPEC spec{};
    EXPECT_EQ(doc_open_document_dialog(&spec), 0) << "as if cancelled";
}
