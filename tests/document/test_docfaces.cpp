// The window's faces: without their slots each call does only its document
// part; installed slots receive the calls; each face is installed and
// emptied on its own, and emptying one returns to the document part alone.
#include "document/menuface.h"
#include "document/paintface.h"
#include "document/pointerface.h"
#include "document/statusface.h"
#include "document/toolface.h"
#include "document/windowface.h"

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

void empty_all()
{
    statusface_install(nullptr);
    menuface_install(nullptr);
    toolface_install(nullptr);
    pointerface_install(nullptr);
    windowface_install(nullptr);
}

class DocFaces : public ::testing::Test {
  protected:
    void SetUp() override { seen = Seen{}; }
    void TearDown() override { empty_all(); }
    DocContext doc{};
};

}  // namespace

TEST_F(DocFaces, WithoutHooksOnlyTheDocumentPartChanges)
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

TEST_F(DocFaces, InstalledHooksTakeTheCallsUntilEmptied)
{
    DocStatusFace status{};
    status.set_modified = fake_modified;
    status.status_changed = fake_status;
    statusface_install(&status);
    status = DocStatusFace{};  // the face keeps its own copy
    DocMenuFace menu{};
    menu.menu_state = fake_menu;
    menuface_install(&menu);
    DocToolFace tool{};
    tool.tool_cursor = fake_cursor;
    toolface_install(&tool);
    DocPointerFace pointer{};
    pointer.track_pointer = fake_track;
    pointerface_install(&pointer);
    DocWindowFace windows{};
    windows.current = fake_current;
    windows.context_of = fake_context_of;
    windowface_install(&windows);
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

    // Emptying one face leaves the others in place.
    statusface_install(nullptr);
    EXPECT_EQ(doc_set_modified(&doc, 1), 0);
    EXPECT_TRUE(doc.doc_flags & DOC_MODIFIED);
    doc_menu_state(&doc);
    EXPECT_EQ(seen.menu, 2);
    EXPECT_EQ(doc_current_document(), &other);

    empty_all();
    doc_menu_state(&doc);
    doc_tool_cursor(&doc);
    doc_track_pointer(&doc, nullptr);
    EXPECT_EQ(seen.menu, 2);
    EXPECT_EQ(seen.cursor, 1);
    EXPECT_EQ(seen.tracked, 1);
    EXPECT_EQ(doc_current_document(), nullptr);
}

// A window of its own (the plot window) without the document windows: no
// list, no menu, no document dialog; each answers as if there were none.
TEST_F(DocFaces, WindowsOfTheirOwnWithoutTheDocumentWindows)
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
