// Document contexts and windows: creation with its defaults, the document
// list with the current document and the counters through new, hidden,
// linked and closed documents, activation, the window messages around
// destruction, the modified mark in the title, and the open-window list.
#include "ui/docwin.h"
#include "tests/support/files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "../support/ui_session.h"
#include "core/appinfo.h"
#include "core/settings.h"
#include "core/systime.h"
#include "document/pointerface.h"
#include "document/object.h"
#include "platform/toolkit/backend.h"
#include "platform/os/osfile.h"
#include "ui/doccontext.h"
#include "ui/tool.h"

using ui_test::UiSession;

namespace {

// What the window messages carried, and what the record of a closing
// document could still tell.
struct WindowMessage {
    uint32_t code;
    uintptr_t doc;  // only ever compared
    std::string name;
};
std::vector<WindowMessage> window_messages;

int on_window_message(uint32_t code, void* data, intptr_t)
{
    // The paints of the windows are not what these tests look at.
    if (code == WIN_MSG_DIB_PAINT_BEGIN || code == WIN_MSG_DIB_PAINT_END) return 0;
    // Nor is the building of their status lines.
    if (code == WIN_MSG_PANEL_BUILT) return 0;
    const auto* rec = static_cast<const ObjMsgRecord*>(data);
    EXPECT_EQ(rec->tag, 0x4701);
    EXPECT_EQ(rec->size, static_cast<int32_t>(sizeof(ObjMsgRecord)));
    WindowMessage m{code, reinterpret_cast<uintptr_t>(rec->doc), ""};
    // While closing the context is whole; once closed it is a number only
    // (AddressSanitizer stops the test if anybody reads through it).
    if (code != WIN_MSG_CLOSED && rec->doc) m.name = rec->doc->file.name;
    window_messages.push_back(m);
    return 0;
}

std::vector<std::pair<WINDOW, int>> list_calls;
int object_to = 0;  // the code a listener objects to, 0 none

int listener(WINDOW win, int code)
{
    list_calls.emplace_back(win, code);
    return code == object_to ? 1 : 0;
}

class DocWin : public UiSession {
  protected:
    void SetUp() override
    {
        UiSession::SetUp();
        window_messages.clear();
        list_calls.clear();
        object_to = 0;
        sub_ = bus_subscribe(on_window_message, MSG_CLASS_WINDOW, 10, 0);
    }
    void TearDown() override
    {
        bus_unsubscribe(sub_);
        docwin_list_unlisten(listener);
        UiSession::TearDown();
    }
    std::vector<WINDOW> listed()
    {
        std::vector<WINDOW> out;
        for (WINDOW w = docwin_list_first(); w; w = docwin_list_next()) out.push_back(w);
        return out;
    }
    std::vector<DocContext*> list_order()
    {
        std::vector<DocContext*> out;
        for (DocContext* d = doc_list_head; d; d = docwin_of(d)->next_doc) {
            out.push_back(d);
            if (docwin_of(d)->next_doc) {
                EXPECT_EQ(docwin_of(docwin_of(d)->next_doc)->prev_doc, d);
            }
        }
        if (doc_list_head) {
            EXPECT_EQ(docwin_of(doc_list_head)->prev_doc, nullptr);
        }
        return out;
    }
    std::vector<uint32_t> codes()
    {
        std::vector<uint32_t> out;
        for (const auto& m : window_messages) out.push_back(m.code);
        return out;
    }
    BusSubscriber* sub_ = nullptr;
};

}  // namespace

TEST_F(DocWin, NewDocumentHasTheDefaultsOfTheRecord)
{
    std::snprintf(settings_creator, sizeof settings_creator, "%s", "Schilder Huber");
    settings_unit = UNIT_INCH;
    DocContext* d = new_doc();
    settings_unit = UNIT_MM;
    settings_creator[0] = 0;
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->file.name, "ohne Namen-1");
    EXPECT_STREQ(d->title, "ohne Namen-1");
    EXPECT_EQ(title(d->window), "ohne Namen-1");
    EXPECT_EQ(docwin_of(d)->spare_index, -1);
    EXPECT_EQ(d->kind, WINKIND_DOCUMENT);
    EXPECT_EQ(d->unit, UNIT_INCH);
    EXPECT_EQ(d->page_width, -1.0);
    EXPECT_EQ(d->page_height, -1.0);
    EXPECT_EQ(d->margin_left, 0.0);
    EXPECT_EQ(d->doc_flags, uint32_t(DOC_NO_LAYOUT | DOC_PREVIEW | DOC_UNTITLED | DOC_NEW));
    EXPECT_EQ(d->view_flags, 0x51CFu);
    EXPECT_EQ(d->output_kind, 1u);
    EXPECT_NE(d->draw.move_to, nullptr) << "the screen's point sinks";
    EXPECT_NE(d->draw.draw_to, nullptr);
    EXPECT_NE(d->draw.spline_out, nullptr);
    EXPECT_EQ(d->draw.path_out, nullptr);
    EXPECT_EQ(d->draw.after_path, nullptr);
    EXPECT_EQ(docwin_of(d)->ref_count, 1);
    EXPECT_EQ(d->draw_mode, 1);
    EXPECT_EQ(d->full_repaint, 1);
    EXPECT_EQ(d->tool, TOOL_SELECT);
    EXPECT_EQ(docwin_of(d)->tool_count, app_get_tool_count());
    EXPECT_EQ(docwin_of(d)->tool_list, tool_list_main);
    EXPECT_EQ(docwin_of(d)->tool_table, app_get_tool_table());
    EXPECT_NE(d->tool_select_fn, nullptr);
    EXPECT_EQ(d->object_defaults.width_factor, 1.0);
    // A first text is offered a height, starts at the click and keeps a
    // typed height (its width is what the layout computes).
    EXPECT_EQ(d->object_defaults.height, 10.0);
    EXPECT_EQ(d->object_defaults.line_spacing, 15.0);
    EXPECT_EQ(d->object_defaults.text_align, 0);
    EXPECT_EQ(d->object_defaults.computed, 1);
    EXPECT_NE(d->undo, nullptr);
    EXPECT_NE(d->scratch_pool, nullptr);
    EXPECT_EQ(d->view.grid_step_x, 10.0);
    EXPECT_EQ(d->view.snap_step_y, 10.0);
    EXPECT_EQ(d->view.angle_snap, 15.0);
    EXPECT_EQ(d->view.slant_snap, 5.0);
    EXPECT_EQ(d->view.zoom, 1.0);
    EXPECT_EQ(d->view.history_index, -1);
    EXPECT_STREQ(d->creator, "Schilder Huber");
    char today[32];
    sys_date_text(today, sizeof today);
    EXPECT_STREQ(d->created, today);
    char version[256] = "";
    app_get_version(nullptr, version, 0);
    EXPECT_STREQ(d->saved_version, version);
    EXPECT_STREQ(d->previous_version, "");
    EXPECT_EQ(reinterpret_cast<DocContext*>(xvt_vobj_get_data(d->window)), d);
    EXPECT_EQ(docwin_context_of(d->window), d);
}

TEST_F(DocWin, UntitledNumbersListAndCurrentDocument)
{
    docwin_list_listen(listener);
    DocContext* a = new_doc();
    DocContext* b = new_doc();
    EXPECT_STREQ(a->file.name, "ohne Namen-1");
    EXPECT_STREQ(b->file.name, "ohne Namen-2");
    EXPECT_EQ(list_order(), (std::vector<DocContext*>{b, a}));
    EXPECT_EQ(doc_count, 2);
    EXPECT_EQ(doc_current, b);
    EXPECT_EQ(listed(), (std::vector<WINDOW>{a->window, b->window}));
    // Listeners hear the title first, then the addition.
    const std::vector<std::pair<WINDOW, int>> heard = {{a->window, DOCWIN_LIST_RENAMED},
                                                       {a->window, DOCWIN_LIST_ADDED},
                                                       {b->window, DOCWIN_LIST_RENAMED},
                                                       {b->window, DOCWIN_LIST_ADDED}};
    EXPECT_EQ(list_calls, heard);

    // Closing the first keeps the count going while the second is open.
    close(a);
    EXPECT_EQ(doc_count, 1);
    EXPECT_EQ(list_order(), (std::vector<DocContext*>{b}));
    EXPECT_EQ(doc_current, b);
    DocContext* c = new_doc();
    EXPECT_STREQ(c->file.name, "ohne Namen-3");

    // The current one closes while the other stays: the other becomes current.
    close(c);
    EXPECT_EQ(doc_current, b);
    EXPECT_EQ(xvt_scr_get_focus_vobj(), b->window);

    // The last one: nothing left, and numbering starts again.
    close(b);
    EXPECT_EQ(doc_count, 0);
    EXPECT_EQ(doc_list_head, nullptr);
    EXPECT_EQ(doc_current, nullptr);
    EXPECT_TRUE(listed().empty());
    DocContext* again = new_doc();
    EXPECT_STREQ(again->file.name, "ohne Namen-1");
}

TEST_F(DocWin, HiddenAndLinkedContextsAreNeitherCountedNorCurrent)
{
    DocContext* doc = new_doc();
    ASSERT_EQ(doc_current, doc);

    DocContext* hidden = docwin_create(nullptr, DOC_HIDDEN | DOC_NO_LAYOUT);
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(hidden->window, NULL_WIN);
    EXPECT_EQ(hidden->undo, nullptr);
    EXPECT_EQ(docwin_of(hidden)->prev_doc, nullptr);
    EXPECT_EQ(docwin_of(hidden)->next_doc, nullptr);
    EXPECT_EQ(list_order(), (std::vector<DocContext*>{doc}));
    EXPECT_EQ(doc_count, 1);
    EXPECT_EQ(doc_current, doc);
    EXPECT_NE(hidden->view_flags & VIEW_CACHE, 0u);

    // An embedded document: hidden, linked, read from a file (here the
    // creation flags of a document reference without the file).
    DocContext* linked = docwin_create(nullptr, DOC_HIDDEN | DOC_LINKED | DOC_NO_LAYOUT);
    ASSERT_NE(linked, nullptr);
    EXPECT_EQ(list_order(), (std::vector<DocContext*>{linked, doc}));
    EXPECT_EQ(doc_count, 1);
    EXPECT_EQ(linked->view_flags & VIEW_CACHE, 0u) << "linked contexts draw without the view cache";
    EXPECT_EQ(linked->window, NULL_WIN);

    // A scratch context asks for no page layout even without DOC_NO_LAYOUT:
    // the start-up makes one (QuickPlot's) before any window shows.
    xvt_headless_clear_shown();
    DocContext* scratch = docwin_create(nullptr, DOC_HIDDEN);
    ASSERT_NE(scratch, nullptr);
    EXPECT_TRUE(xvt_headless_shown().empty()) << "no dialog for a hidden context";
    docwin_destroy(scratch);

    window_messages.clear();
    docwin_destroy(hidden);
    docwin_destroy(linked);
    EXPECT_EQ(list_order(), (std::vector<DocContext*>{doc}));
    EXPECT_EQ(doc_count, 1);
    EXPECT_EQ(doc_current, doc);
    EXPECT_EQ(codes(), (std::vector<uint32_t>{WIN_MSG_CLOSING, WIN_MSG_CLOSED, WIN_MSG_CLOSING, WIN_MSG_CLOSED}));
}

// The press point is kept in the window's record. A context without a
// window is left alone: a bare context (made outside the windows, exactly
// its own size, so AddressSanitizer stops any write past it) and a hidden
// linked one keep nothing and answer no point.
TEST_F(DocWin, PressPointIsKeptOnlyForAContextWithAWindow)
{
    DocContext* d = new_doc();
    doc_set_press_point(d, PNT{17, 23});
    EXPECT_EQ(docwin_of(d)->press_v, 17);
    EXPECT_EQ(docwin_of(d)->press_h, 23);
    const PNT back = doc_press_point(d);
    EXPECT_EQ(back.v, 17);
    EXPECT_EQ(back.h, 23);

    DocContext* linked = docwin_create(nullptr, DOC_HIDDEN | DOC_LINKED | DOC_NO_LAYOUT);
    ASSERT_NE(linked, nullptr);
    ASSERT_EQ(linked->window, NULL_WIN);
    doc_set_press_point(linked, PNT{5, 6});
    EXPECT_EQ(docwin_of(linked)->press_v, 0);
    EXPECT_EQ(docwin_of(linked)->press_h, 0);
    EXPECT_EQ(doc_press_point(linked).v, 0);
    docwin_destroy(linked);

    auto bare = std::make_unique<DocContext>();
    doc_set_press_point(bare.get(), PNT{5, 6});
    const PNT none = doc_press_point(bare.get());
    EXPECT_EQ(none.v, 0);
    EXPECT_EQ(none.h, 0);
    doc_set_press_point(nullptr, PNT{1, 1});
    EXPECT_EQ(doc_press_point(d).v, 17) << "the window's own point stays";
}

TEST_F(DocWin, DestructionTellsClosingThenClosedWithTheAddressAsIdentity)
{
    DocContext* keep = new_doc();
    DocContext* gone = new_doc();
    const uintptr_t identity = reinterpret_cast<uintptr_t>(gone);
    window_messages.clear();
    close(gone);
    // Closing, closed, then the remaining document is activated.
    ASSERT_GE(window_messages.size(), 2u);
    const WindowMessage& closing = window_messages[0];
    const WindowMessage& closed = window_messages[1];
    EXPECT_EQ(closing.code, WIN_MSG_CLOSING);
    EXPECT_EQ(closing.doc, identity);
    EXPECT_EQ(closing.name, "ohne Namen-2");
    EXPECT_EQ(closed.code, WIN_MSG_CLOSED);
    EXPECT_EQ(closed.doc, identity);
    EXPECT_EQ(codes().back(), WIN_MSG_ACTIVATED);
    EXPECT_EQ(window_messages.back().doc, reinterpret_cast<uintptr_t>(keep));
    EXPECT_EQ(listed(), (std::vector<WINDOW>{keep->window}));
}

TEST_F(DocWin, ActivationFollowsTheWindow)
{
    DocContext* a = new_doc();
    DocContext* b = new_doc();
    window_messages.clear();
    docwin_activate(a->window);
    EXPECT_EQ(doc_current, a);
    EXPECT_EQ(xvt_scr_get_focus_vobj(), a->window);
    ASSERT_FALSE(window_messages.empty());
    EXPECT_EQ(window_messages[0].code, WIN_MSG_ACTIVATED);
    EXPECT_EQ(window_messages[0].doc, reinterpret_cast<uintptr_t>(a));
    xvt_app_process_pending_events();
    EXPECT_EQ(doc_current, a);

    // The focus event of the other window makes it current.
    xvt_headless_focus(b->window);
    EXPECT_EQ(doc_current, b);

    // A window without a context: no current document.
    docwin_activate(task);
    EXPECT_EQ(doc_current, nullptr);
}

TEST_F(DocWin, ModifiedMarkChangesTheTitleOnlyOnAChange)
{
    DocContext* d = new_doc();
    docwin_list_listen(listener);
    const struct {
        int flag;
        int old;
        const char* title;
        size_t renames;
    } steps[] = {
        {1, 0, "ohne Namen-1 *", 1}, {1, 1, "ohne Namen-1 *", 1}, {5, 1, "ohne Namen-1 *", 1},
        {0, 1, "ohne Namen-1", 2},   {0, 0, "ohne Namen-1", 2},
    };
    for (const auto& s : steps) {
        EXPECT_EQ(docwin_set_modified(d, s.flag), s.old) << s.flag;
        EXPECT_EQ(title(d->window), s.title);
        EXPECT_EQ(list_calls.size(), s.renames) << s.flag;
        EXPECT_EQ((d->doc_flags & DOC_MODIFIED) != 0, s.flag != 0);
    }
}

TEST_F(DocWin, DocumentThatCannotBeReadOpensNoWindow)
{
    // A missing file: the message names it, nothing stays behind.
    FILE_SPEC fs{};
    ASSERT_TRUE(xvt_fsys_convert_str_to_fspec("/nonexistent/dir/Schild.MOR", &fs));
    xvt_headless_clear_shown();
    EXPECT_EQ(docwin_create(&fs, DOC_LOAD), nullptr);
    ASSERT_EQ(xvt_headless_shown().size(), 1u);
    EXPECT_NE(xvt_headless_shown()[0].text.find("/nonexistent/dir/Schild.MOR"), std::string::npos);
    EXPECT_NE(xvt_headless_shown()[0].text.find("kann nicht"), std::string::npos);
    EXPECT_EQ(doc_count, 0);
    EXPECT_EQ(doc_list_head, nullptr);
    EXPECT_EQ(xvt_count_top_windows(), 1) << "only the task window";

    // A file the reader does not take: no empty window that could later be
    // saved over it.
    std::string tmpl = test_files::temp_root() + "/morvek-doc-XXXXXX";
    const int fd = mkstemp(tmpl.data());
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "not a document", 14), 14);
    ::close(fd);
    ASSERT_TRUE(xvt_fsys_convert_str_to_fspec(tmpl.c_str(), &fs));
    EXPECT_EQ(docwin_create(&fs, DOC_LOAD), nullptr);
    EXPECT_EQ(doc_count, 0);
    EXPECT_EQ(xvt_count_top_windows(), 1);
    EXPECT_EQ(os_file_size(tmpl.c_str()), 14);
    unlink(tmpl.c_str());

    // No file and no choice in the open dialog: nothing but the dialog.
    xvt_headless_clear_shown();
    EXPECT_EQ(docwin_create(nullptr, DOC_LOAD), nullptr);
    ASSERT_EQ(xvt_headless_shown().size(), 1u);
    EXPECT_EQ(xvt_headless_shown()[0].kind, SHOWN_FILE_OPEN);
    EXPECT_EQ(xvt_headless_shown()[0].answer, 0);
    EXPECT_EQ(doc_count, 0);
}

TEST_F(DocWin, OpenWindowListKeepsOrderNamesAndObjections)
{
    RCT r{10, 10, 100, 100};
    auto make = [&](const char* t) {
        return xvt_win_create(
            W_DOC, &r, t, 0, task, WSF_NONE, EM_ALL, [](WINDOW, EVENT*) -> long { return 0; }, 0);
    };
    WINDOW w1 = make("1"), w2 = make("2"), w3 = make("3");
    ASSERT_EQ(docwin_list_listen(listener), 0);
    EXPECT_EQ(docwin_list_add(w1, "eins"), 0);
    EXPECT_EQ(docwin_list_add(w2, "zwei"), 0);
    const std::string long_name(300, 'x');
    EXPECT_EQ(docwin_list_add(w3, long_name.c_str()), 0);
    EXPECT_EQ(title(w1), "eins");
    EXPECT_EQ(title(w3), std::string(DOCWIN_NAME_MAX, 'x'));
    EXPECT_EQ(std::string(docwin_list_name(w3)), std::string(DOCWIN_NAME_MAX, 'x'));
    EXPECT_EQ(listed(), (std::vector<WINDOW>{w1, w2, w3}));

    // A listener objects to a removal: the entry stays.
    object_to = DOCWIN_LIST_REMOVED;
    EXPECT_EQ(docwin_list_remove(w2), -2);
    EXPECT_EQ(listed(), (std::vector<WINDOW>{w1, w2, w3}));
    object_to = DOCWIN_LIST_RENAMED;
    EXPECT_EQ(docwin_list_rename(w2, "neu"), -2);
    EXPECT_EQ(title(w2), "neu");
    object_to = 0;
    EXPECT_EQ(docwin_list_remove(w2), 0);
    EXPECT_EQ(docwin_list_remove(w2), -1);
    EXPECT_EQ(docwin_list_rename(w2, "weg"), 0);
    EXPECT_EQ(title(w2), "neu") << "an unlisted window is not renamed";
    EXPECT_EQ(listed(), (std::vector<WINDOW>{w1, w3}));

    // A window no longer valid is skipped.
    xvt_vobj_destroy(w1);
    EXPECT_EQ(listed(), (std::vector<WINDOW>{w3}));
    EXPECT_EQ(docwin_list_remove(w1), -1);

    // An objection to the addition leaves the entry in place.
    object_to = DOCWIN_LIST_ADDED;
    EXPECT_EQ(docwin_list_add(w2, "wieder"), -2);
    EXPECT_EQ(listed(), (std::vector<WINDOW>{w3, w2}));
    object_to = 0;
    docwin_list_unlisten(listener);
    const size_t heard = list_calls.size();
    docwin_list_rename(w3, "ruhig");
    EXPECT_EQ(list_calls.size(), heard);
    EXPECT_EQ(docwin_list_remove(w2), 0);
    EXPECT_EQ(docwin_list_remove(w3), 0);
    xvt_vobj_destroy(w2);
    xvt_vobj_destroy(w3);
}

// A new document made from a window that has the focus (File > New, a
// size in the layout dialog, OK): the layout dialog hands the focus back
// to the old window, and the new one takes it at once. Neither focus
// event may take the focus back when it arrives late: once seen, two
// windows handed the focus to and fro without end, and the program hung.
TEST_F(DocWin, ANewDocumentTakesTheFocusOnceAndTheEventsSettle)
{
    DocContext* first = new_doc();
    xvt_headless_focus(first->window);
    ASSERT_EQ(doc_current, first);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "second window" : "third window");
        const int before = xvt_win_list(NULL_WIN, nullptr, 0);
        xvt_headless_push_step([](WINDOW dlg) {
            xvt_headless_type_id(dlg, 4, "100");
            xvt_headless_type_id(dlg, 5, "200");
            xvt_headless_click_id(dlg, 1);
        });
        window_messages.clear();
        xvt_headless_menu(doc_current->window, 257);
        EXPECT_EQ(xvt_pending_count(), 0) << "the focus events never settle";
        ASSERT_EQ(xvt_win_list(NULL_WIN, nullptr, 0), before + 1);
        DocContext* made = doc_list_head;
        ASSERT_NE(made, first);
        EXPECT_NEAR(made->page_height, 100, 1e-9);
        EXPECT_EQ(doc_current, made);
        EXPECT_EQ(xvt_scr_get_focus_vobj(), made->window);
        int activations = 0;
        for (const WindowMessage& m : window_messages) activations += m.code == WIN_MSG_ACTIVATED;
        EXPECT_LE(activations, 3);
    }
}
