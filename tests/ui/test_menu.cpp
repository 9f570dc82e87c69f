// The menu bar: building the master tree with the modules' items, the
// editing operations on the task window, every listed window and the
// master, the menus of the task window and of new document windows, and
// the dispatcher: the offer order, the id filter, the built-in commands
// and their accelerators, and that no command of the menu bar goes
// nowhere.
#include "ui/guide.h"
#include "ui/menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "../support/ui_session.h"
#include "core/printset.h"
#include "document/undo.h"
#include "platform/print/prndev.h"
#include "document/object.h"
#include "document/select.h"
#include "platform/toolkit/backend.h"
#include "platform/toolkit/res.h"
#include "ui/doccontext.h"

using ui_test::UiSession;

namespace {

// ---------------------------------------------------------------------------
// A window's menu, flattened.

struct Item {
    MENU_TAG tag;
    std::string text;
    bool enabled, checkable, separator, popup;
};

void flatten(const MENU_ITEM* items, std::vector<Item>& out)
{
    for (const MENU_ITEM* m = items; m && (m->tag || m->text || m->separator); ++m) {
        out.push_back({m->tag, m->text ? m->text : "", m->enabled, m->checkable, m->separator, m->child != nullptr});
        flatten(m->child, out);
    }
}

std::vector<Item> menu_of(WINDOW win)
{
    std::vector<Item> out;
    MENU_ITEM* tree = xvt_menu_get_tree(win);
    flatten(tree, out);
    xvt_res_free_menu_tree(tree);
    return out;
}

// The items of one popup of the window, in order (separators as -1 or
// their id).
std::vector<Item> popup_of(WINDOW win, MENU_TAG popup)
{
    std::vector<Item> out;
    MENU_ITEM* tree = xvt_menu_get_tree(win);
    std::vector<MENU_ITEM*> stack{tree};
    while (!stack.empty()) {
        MENU_ITEM* items = stack.back();
        stack.pop_back();
        for (MENU_ITEM* m = items; m && (m->tag || m->text || m->separator); ++m) {
            if (m->tag == popup && m->child) {
                for (MENU_ITEM* c = m->child; c->tag || c->text || c->separator; ++c)
                    out.push_back(
                        {c->tag, c->text ? c->text : "", c->enabled, c->checkable, c->separator, c->child != nullptr});
            } else if (m->child) {
                stack.push_back(m->child);
            }
        }
    }
    xvt_res_free_menu_tree(tree);
    return out;
}

bool has(WINDOW win, MENU_TAG tag)
{
    for (const Item& i : menu_of(win))
        if (i.tag == tag && !i.separator) return true;
    return false;
}

// ---------------------------------------------------------------------------
// Modules that take part in the menus.

struct MenuModule {
    std::vector<uint32_t> messages;
    std::vector<MsgRecMenu> commands;
    std::map<MENU_TAG, int> answers;  // what it answers to a command
    std::vector<MENU_TAG> added;
    MENU_TAG inserted_item = 0, inserted_popup = 0, popup_item = 0;
    std::vector<MENU_TAG> remove_at_build;
} module;

int module_on_message(uint32_t code, void* data, intptr_t)
{
    auto* rec = static_cast<MsgRecMenu*>(data);
    EXPECT_EQ(rec->tag, 0x4703);
    EXPECT_EQ(rec->size, static_cast<int32_t>(sizeof(MsgRecMenu)));
    module.messages.push_back(code);
    if (code == MENU_MSG_BUILT) {
        // Two modules' worth of items, and what the test takes away.
        module.added.push_back(menu_append_item(NULL_WIN, 1024, "Modul &eins", 0));
        module.added.push_back(menu_append_item(NULL_WIN, 1024, "Modul &zwei", 0));
        module.added.push_back(menu_append_item(NULL_WIN, 1792, "Ausgabe-Modul", 0));
        // An item after "&Neu zeichnen", a popup of its own after Edit.
        module.inserted_item = menu_insert_item(NULL_WIN, 13, "Neu &ordnen", 0);
        module.inserted_popup = menu_insert_item(NULL_WIN, 25, "&Extras", 0);
        module.popup_item = menu_append_item(NULL_WIN, module.inserted_popup, "&Werkzeug", 0);
        if (!module.remove_at_build.empty())
            menu_delete_items(NULL_WIN, module.remove_at_build.data(), static_cast<int>(module.remove_at_build.size()));
    }
    if (code == MENU_MSG_COMMAND) {
        module.commands.push_back(*rec);
        auto it = module.answers.find(rec->command);
        return it == module.answers.end() ? 0 : it->second;
    }
    return 0;
}

std::vector<std::pair<MENU_TAG, std::string>> handled;
void record_handler(MENU_TAG tag, const char* handler)
{
    handled.emplace_back(tag, handler);
}

bool was_handled(MENU_TAG tag)
{
    return std::any_of(handled.begin(), handled.end(), [&](const auto& h) { return h.first == tag; });
}

int veto_quit(uint32_t, void*, intptr_t)
{
    return -1;
}

class Menus : public UiSession {
  protected:
    void before_menus() override
    {
        module = MenuModule{};
        module.remove_at_build = remove_at_build_;
        sub_ = bus_subscribe(module_on_message, MSG_CLASS_MENU, 50, 0);
    }
    void SetUp() override
    {
        UiSession::SetUp();
        handled.clear();
        menu_set_command_observer(record_handler);
    }
    void TearDown() override
    {
        menu_set_command_observer(nullptr);
        bus_unsubscribe(sub_);
        UiSession::TearDown();
    }
    // The master tree as a window receives it.
    std::vector<Item> master()
    {
        RCT r{0, 0, 50, 50};
        WINDOW w = xvt_win_create(
            W_DOC, &r, "", 0, task, WSF_NONE, EM_ALL, [](WINDOW, EVENT*) -> long { return 0; }, 0);
        menu_apply_master(w);
        std::vector<Item> m = menu_of(w);
        xvt_vobj_destroy(w);
        return m;
    }
    // Runs a command in the focused document window.
    void run(DocContext* d, MENU_TAG tag, bool shift = false, bool control = false)
    {
        xvt_headless_focus(d->window);
        menu_command(d->window, tag, shift, control);
        xvt_app_process_pending_events();
    }
    std::vector<MENU_TAG> remove_at_build_;
    BusSubscriber* sub_ = nullptr;
};

// The menu bar as the modules found it: the test removes two items while
// it is being built.
class MenusWithoutSnap : public Menus {
  protected:
    void before_menus() override
    {
        remove_at_build_ = {1034, 1027};
        Menus::before_menus();
    }
};

}  // namespace

// ---------------------------------------------------------------------------
// Building and editing

TEST_F(Menus, BuildLetsModulesAddTheirItemsAndCollectsTheIds)
{
    EXPECT_EQ(module.messages, (std::vector<uint32_t>{MENU_MSG_BUILT, MENU_MSG_UPDATE}));
    EXPECT_EQ(menu_group_last(256), 278);
    EXPECT_EQ(menu_group_last(1024), 1040);
    EXPECT_EQ(menu_group_last(2048), 2057);
    EXPECT_EQ(menu_group_last(32450), 0) << "no resource end from 2304 on";

    // The first item of a module's group comes after a separator; the ids
    // count on from the popup's items.
    std::vector<Item> in_master;
    for (const Item& i : master()) in_master.push_back(i);
    auto find = [&](MENU_TAG t) {
        return std::find_if(in_master.begin(), in_master.end(), [&](const Item& i) { return i.tag == t; });
    };
    ASSERT_EQ(module.added.size(), 3u);
    const MENU_TAG one = module.added[0], two = module.added[1];
    EXPECT_NE(one, two);
    // The View popup has 16 items (with its three separators) before the
    // module's separator: 1024 + 17 + 16, then 1024 + 18 + 16.
    EXPECT_EQ(one, 1024 + 17 + 16);
    EXPECT_EQ(two, 1024 + 18 + 16);
    ASSERT_NE(find(one), in_master.end());
    EXPECT_TRUE(std::prev(find(one))->separator);
    EXPECT_EQ(std::prev(find(two))->tag, one) << "no second separator";
    EXPECT_EQ(find(one)->text, "Modul &eins") << "the master keeps the real title";
    EXPECT_FALSE(find(one)->enabled);
    EXPECT_TRUE(find(one)->checkable);
    for (MENU_TAG id : module.added) EXPECT_EQ(menu_has_id(id), 1) << id;
    // Leaf items of the resource are ids; popups and separators are not.
    for (MENU_TAG id : {257, 278, 527, 1040, 1554, 32451}) EXPECT_EQ(menu_has_id(id), 1) << id;
    for (MENU_TAG id : {256, 526, 1555, 32450, -1, 1041}) EXPECT_EQ(menu_has_id(id), 0) << id;
    EXPECT_EQ(menu_has_id(0x10000 | 257), 1) << "only the low 16 bits count";
}

TEST_F(Menus, TaskWindowAndNewDocumentWindowsGetTheirMenus)
{
    for (MENU_TAG popup : {768, 1024, 1536, 2048, 1792}) EXPECT_FALSE(has(task, popup)) << popup;
    for (MENU_TAG id : {271, 537, 536, 535, 534, 540, 539, 541, 542})
        EXPECT_FALSE(xvt_menu_is_item_enabled(task, id)) << id;
    EXPECT_TRUE(xvt_menu_is_item_enabled(task, 257));

    DocContext* d = new_doc();
    for (MENU_TAG popup : {1536, 2048, 1792}) EXPECT_FALSE(has(d->window, popup)) << popup;
    for (MENU_TAG popup : {256, 512, 768, 1024, 32450}) EXPECT_TRUE(has(d->window, popup)) << popup;
    for (MENU_TAG id : {260, 259, 261, 543, 1026, 1025, 1028, 1033, 1034, 1035, 1037, 1036, 1038, 1040})
        EXPECT_TRUE(xvt_menu_is_item_enabled(d->window, id)) << id;
    // The modules' items came along with their titles.
    char title[64] = "";
    xvt_menu_get_item_title(d->window, module.added[0], title, sizeof title);
    EXPECT_STREQ(title, "Modul &eins");
}

TEST_F(Menus, AppendingAfterTheStartReachesEveryWindowAndLaterOnes)
{
    DocContext* a = new_doc();
    DocContext* b = new_doc();
    const MENU_TAG id = menu_append_item(NULL_WIN, 512, "Spät", 0);
    ASSERT_GT(id, 0);
    for (WINDOW w : {task, a->window, b->window}) {
        EXPECT_TRUE(has(w, id)) << w;
        char title[32] = "";
        xvt_menu_get_item_title(w, id, title, sizeof title);
        EXPECT_STREQ(title, "Spät") << "the placeholder is replaced";
    }
    DocContext* c = new_doc();
    EXPECT_TRUE(has(c->window, id));
    EXPECT_EQ(menu_has_id(id), 1);
    // Only one window when one is named.
    const MENU_TAG own = menu_append_item(a->window, 512, "Nur hier", 0);
    EXPECT_TRUE(has(a->window, own));
    EXPECT_FALSE(has(b->window, own));
    EXPECT_FALSE(has(task, own));
    // An unknown popup changes nothing but the id is registered.
    EXPECT_EQ(menu_append_item(NULL_WIN, 4444, "Nirgends", 4500), 4500);
    EXPECT_FALSE(has(a->window, 4500));
    EXPECT_EQ(menu_has_id(4500), 1);
}

// An automatic id counts from the items a popup has now: after an item
// went, the next one must not take the id of an item still there, or
// choosing it would run the other's command.
TEST_F(Menus, AnAutomaticIdIsNeverOneAnItemHasAlready)
{
    DocContext* d = new_doc();
    const MENU_TAG a = menu_append_item(NULL_WIN, 512, "Modul A", 0);
    const MENU_TAG b = menu_append_item(NULL_WIN, 512, "Modul B", 0);
    menu_delete_items(NULL_WIN, &a, 1);
    const MENU_TAG c = menu_append_item(NULL_WIN, 512, "Modul C", 0);
    EXPECT_NE(c, b);
    for (WINDOW w : {task, d->window}) {
        int items_b = 0;
        for (const Item& i : menu_of(w)) items_b += !i.separator && i.tag == b;
        EXPECT_EQ(items_b, 1);
        char title[32] = "";
        xvt_menu_get_item_title(w, b, title, sizeof title);
        EXPECT_STREQ(title, "Modul B");
    }
}

TEST_F(Menus, InsertingAtAnchors)
{
    DocContext* d = new_doc();
    EXPECT_EQ(menu_insert_item(NULL_WIN, 32, "x", 0), -1);
    EXPECT_EQ(menu_insert_item(NULL_WIN, -1, "x", 0), -1);
    EXPECT_EQ(menu_insert_item(NULL_WIN, 0, "x", 0), 0);
    EXPECT_EQ(menu_insert_item(NULL_WIN, 31, "x", 0), 0);
    EXPECT_EQ(menu_insert_item(NULL_WIN, 24, "x", 0), 0) << "the File popup itself is no item anchor";
    EXPECT_FALSE(has(d->window, 0));

    // At start, after "&Neu zeichnen": the end of its group, before the
    // separator; the View popup then had its 16 items and the module's
    // separator and two items.
    const MENU_TAG id = module.inserted_item;
    EXPECT_EQ(id, 1028 + 19 + 16);
    const std::vector<Item> view = popup_of(d->window, 1024);
    ASSERT_GT(view.size(), 5u);
    EXPECT_EQ(view[3].tag, 1028);
    EXPECT_EQ(view[4].tag, id);
    EXPECT_EQ(view[4].text, "Neu &ordnen");
    EXPECT_TRUE(view[4].enabled);
    EXPECT_TRUE(view[5].separator);
    EXPECT_EQ(menu_has_id(id), 1);

    // The new top-level popup after Edit, with the item appended to it.
    const MENU_TAG popup = module.inserted_popup;
    EXPECT_EQ(popup, 256 + 2048) << "256 above the largest top-level id below 32000";
    std::vector<MENU_TAG> top;
    MENU_ITEM* tree = xvt_menu_get_tree(d->window);
    for (MENU_ITEM* m = tree; m->tag || m->text || m->separator; ++m) top.push_back(m->tag);
    xvt_res_free_menu_tree(tree);
    EXPECT_EQ(top, (std::vector<MENU_TAG>{256, 512, popup, 768, 1024, 32450}));
    const std::vector<Item> extras = popup_of(d->window, popup);
    ASSERT_EQ(extras.size(), 1u) << "no resource group to close with a separator";
    EXPECT_EQ(extras[0].tag, module.popup_item);
    EXPECT_EQ(module.popup_item, popup + 0 + 16);

    // After the start, into one window: after "Plotter-Einstellun&g", the
    // File popup's 24 items counted.
    const MENU_TAG late = menu_insert_item(d->window, 2, "Plotter &prüfen", 0);
    EXPECT_EQ(late, 268 + 24 + 16);
    const std::vector<Item> file = popup_of(d->window, 256);
    auto at = std::find_if(file.begin(), file.end(), [&](const Item& i) { return i.tag == late; });
    ASSERT_NE(at, file.end());
    EXPECT_EQ(std::prev(at)->tag, 268);
    EXPECT_TRUE(std::next(at)->separator);
    EXPECT_FALSE(has(task, late));
}

TEST_F(Menus, DeletingAPopupReachesEveryWindowAndTheMaster)
{
    DocContext* a = new_doc();
    DocContext* b = new_doc();
    const MENU_TAG ids[] = {768, 527};
    menu_delete_items(NULL_WIN, ids, 2);
    for (WINDOW w : {a->window, b->window}) {
        EXPECT_FALSE(has(w, 768));
        EXPECT_FALSE(has(w, 769)) << "with all its items";
        EXPECT_FALSE(has(w, 527)) << "an item of a submenu";
        EXPECT_TRUE(has(w, 528));
    }
    EXPECT_FALSE(has(task, 527));
    DocContext* c = new_doc();
    EXPECT_FALSE(has(c->window, 768));
    EXPECT_FALSE(has(c->window, 527));
    // The command ids stay known.
    EXPECT_EQ(menu_has_id(769), 1);
}

TEST_F(Menus, SwappingShowsTheMastersPopupInOneWindow)
{
    DocContext* a = new_doc();
    DocContext* b = new_doc();
    menu_swap_from_master(a->window, 1024, 1536);
    EXPECT_FALSE(has(a->window, 1024));
    EXPECT_TRUE(has(a->window, 1536));
    EXPECT_TRUE(has(a->window, 1545)) << "with its items";
    EXPECT_TRUE(has(b->window, 1024));
    EXPECT_FALSE(has(b->window, 1536));
    DocContext* c = new_doc();
    EXPECT_TRUE(has(c->window, 1024)) << "the master keeps its items";
    const MENU_ITEM* found = menu_find_item(a->window, 1545);
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(found->text, "&Buchstabe lesen...");
    EXPECT_EQ(menu_find_item(a->window, 1025), nullptr);
}

// ---------------------------------------------------------------------------
// Dispatch

TEST_F(Menus, CommandsBeforeTheStartHasEndedAreIgnored)
{
    DocContext* d = new_doc();
    const uint32_t flags = d->view_flags;
    app_init_done = 0;
    run(d, 1034);
    app_init_done = 1;
    EXPECT_EQ(d->view_flags, flags);
    EXPECT_TRUE(module.commands.empty()) << "not even offered";
    EXPECT_TRUE(handled.empty());
    run(d, 1034);
    EXPECT_EQ(d->view_flags, flags ^ VIEW_SNAP);
}

TEST_F(Menus, ModulesAreOfferedTheCommandFirst)
{
    DocContext* d = new_doc();
    const uint32_t flags = d->view_flags;
    module.answers[1034] = 1;
    run(d, 1034, true, false);
    EXPECT_EQ(d->view_flags, flags) << "a module took it";
    EXPECT_FALSE(was_handled(1034));
    ASSERT_EQ(module.commands.size(), 1u);
    EXPECT_EQ(module.commands[0].doc, d);
    EXPECT_EQ(module.commands[0].win, d->window);
    EXPECT_EQ(module.commands[0].command, 1034);

    // A module that answers 0 lets the built-in command run.
    module.answers[1034] = 0;
    run(d, 1034);
    EXPECT_EQ(d->view_flags, flags ^ VIEW_SNAP);
    // A module's own item, whatever its id.
    module.answers[module.added[0]] = 1;
    run(d, module.added[0]);
    EXPECT_EQ(module.commands.back().command, module.added[0]);
}

TEST_F(MenusWithoutSnap, IdsTheMenuBarLacksAreDroppedButTheAcceleratorOnes)
{
    DocContext* d = new_doc();
    EXPECT_EQ(menu_has_id(1034), 0);
    const uint32_t flags = d->view_flags;
    run(d, 1034);
    run(d, 1027);
    EXPECT_EQ(d->view_flags, flags);
    EXPECT_FALSE(was_handled(1034));
    EXPECT_FALSE(was_handled(1027));
    EXPECT_EQ(module.commands.size(), 2u) << "the modules are still asked";
    run(d, 1041);
    run(d, 1042);
    EXPECT_TRUE(was_handled(1041));
    EXPECT_TRUE(was_handled(1042));
    // Ids of the free range are never dropped.
    run(d, 32453);
    EXPECT_TRUE(was_handled(32453));
}

TEST_F(Menus, BuiltInCommandsActOnTheFocusedDocument)
{
    DocContext* a = new_doc();
    DocContext* b = new_doc();
    DocObject* o1 = obj_create(a, OBJ_FRAME);
    DocObject* o2 = obj_create(a, OBJ_FRAME);
    ASSERT_TRUE(o1 && o2);

    const struct {
        MENU_TAG tag;
        uint32_t flag;
    } toggles[] = {
        {534, VIEW_GUIDES}, {535, VIEW_GUIDES_LOCKED}, {536, VIEW_GUIDES_MAGNETIC}, {539, VIEW_DIMENSIONS},
        {1033, VIEW_GRID},  {1034, VIEW_SNAP},         {1035, VIEW_RULERS},         {1036, VIEW_STATUS},
        {1037, VIEW_TOOLS}, {1038, VIEW_MARGINS},
    };
    for (const auto& t : toggles) {
        const uint32_t fa = a->view_flags, fb = b->view_flags;
        run(a, t.tag);
        EXPECT_EQ(a->view_flags, fa ^ t.flag) << t.tag;
        EXPECT_EQ(b->view_flags, fb) << t.tag << ": only the focused document";
        run(a, t.tag);
        EXPECT_EQ(a->view_flags, fa) << t.tag;
    }

    run(a, 516);
    EXPECT_EQ(a->selected_count, 2);
    run(a, 541);
    EXPECT_TRUE((o1->flags & OBJF_LOCKED) && (o2->flags & OBJF_LOCKED));
    run(a, 542);
    EXPECT_FALSE((o1->flags & OBJF_LOCKED) || (o2->flags & OBJF_LOCKED));
    run(a, 517);
    EXPECT_EQ(a->selected_count, 0);

    // Placement follows a successful paste only: nothing is on the
    // clipboard in this build.
    run(a, 523);
    EXPECT_EQ(a->placing, 0);
    // The modifier keys of the command are recorded for the document.
    xvt_headless_modifiers(true, true);
    run(a, 1030, true, true);
    EXPECT_EQ(a->shift_down, 1);
    EXPECT_EQ(a->control_down, 1);
    xvt_headless_modifiers(false, false);

    // The task window's menu stands for the documents: with the task
    // window focused its command acts on the document window last active.
    const uint32_t fa = a->view_flags;
    xvt_headless_focus(task);
    menu_command(task, 1034, false, false);
    EXPECT_NE(a->view_flags, fa);
}

TEST_F(Menus, CloseLeavesNothingBehindAndDissolvePostsUngroup)
{
    DocContext* a = new_doc();
    DocContext* b = new_doc();
    // 791 without an outline object falls back to 790, posted with the
    // same modifiers.
    handled.clear();
    run(b, 791, true, false);
    ASSERT_EQ(handled.size(), 2u);
    EXPECT_EQ(handled[0].first, 791);
    EXPECT_EQ(handled[1].first, 790);
    EXPECT_EQ(module.commands.back().command, 790);

    // 261 closes the window; the context is gone and nothing touches it
    // (AddressSanitizer watches).
    run(b, 261);
    EXPECT_EQ(doc_count, 1);
    EXPECT_EQ(doc_list_head, a);
    EXPECT_EQ(doc_current, a);
    // Ctrl+F4 closes the active document window too.
    xvt_headless_key(a->window, K_F4, false, true);
    xvt_app_process_pending_events();
    EXPECT_EQ(doc_count, 0);
    EXPECT_EQ(doc_current, nullptr);
}

TEST_F(Menus, AcceleratorsDeliverTheirCommands)
{
    DocContext* d = new_doc();
    const struct {
        int key;
        bool shift, control, alt;
        MENU_TAG tag;
    } keys[] = {
        {'N', false, true, false, 257},
        {'S', false, true, false, 260},
        {'D', true, true, false, 525},
        {'M', false, true, true, 528},
        {'A', true, false, true, 530},
        {K_KP_ADD, false, true, false, 531},
        {K_KP_SUBTRACT, false, true, false, 791},
        {'H', true, false, true, 537},
        {K_F9, false, false, false, 793},
        {K_F6, false, false, false, 1026},
        {'0', true, true, false, 1030},
        {'1', false, true, false, 1031},
        {'2', true, true, false, 1041},
        {'3', false, true, false, 1042},
        {K_F8, false, true, false, 1554},
        {'U', true, false, true, 2056},
    };
    for (const auto& k : keys) {
        module.commands.clear();
        xvt_headless_focus(d->window);
        // The menu state disables what the empty document cannot do; the
        // keys are those of enabled items.
        xvt_menu_set_item_enabled(d->window, k.tag, true);
        xvt_input_key(d->window, k.key, k.shift, k.control, k.alt);
        while (xvt_pending_count() > 0) xvt_app_process_pending_events();
        ASSERT_FALSE(module.commands.empty()) << k.tag;
        EXPECT_EQ(module.commands.front().command, k.tag);
        if (doc_count == 0 || !xvt_vobj_is_valid(d->window)) d = new_doc();
    }
    // Without Control the keypad's plus is a character, no command.
    module.commands.clear();
    xvt_input_key(d->window, K_KP_ADD, false, false, false);
    xvt_app_process_pending_events();
    EXPECT_TRUE(module.commands.empty());
}

// Every id of the menu bar and of its accelerators, with a document open,
// ends in a built-in handler or in the module or mode that owns it: none
// goes nowhere.
TEST_F(Menus, EveryCommandReachesItsHandler)
{
    BusSubscriber* veto = bus_subscribe(veto_quit, MSG_CLASS_APP, 10, 0);
    std::set<MENU_TAG> ids;
    for (const Item& i : master())
        if (!i.separator && !i.popup && i.tag > 0) ids.insert(i.tag);
    for (const ResAccel& a : res_accels()) ids.insert(a.tag);
    // The test module's own items are its business.
    for (MENU_TAG id : module.added) ids.erase(id);
    for (MENU_TAG id : {module.inserted_item, module.popup_item}) ids.erase(id);
    ASSERT_GT(ids.size(), 100u);

    DocContext* d = new_doc();
    std::vector<MENU_TAG> nowhere;
    size_t handled_total = 0;
    for (MENU_TAG id : ids) {
        handled.clear();
        run(d, id);
        if (!was_handled(id)) nowhere.push_back(id);
        handled_total += was_handled(id) ? 1 : 0;
        // Windows the command opened go again; the document comes back
        // when the command closed it.
        for (int i = xvt_count_top_windows() - 1; i >= 0; --i) {
            WINDOW w = xvt_get_top_window(i);
            if (w != task && !docwin_context_of(w)) xvt_vobj_destroy(w);
        }
        if (!doc_list_head) d = new_doc();
        d = doc_list_head;
    }
    EXPECT_TRUE(nowhere.empty()) << "first: " << (nowhere.empty() ? 0 : nowhere.front());
    EXPECT_GE(handled_total, ids.size());
    bus_unsubscribe(veto);
}

// What each command reached in a build where a component is not there yet:
// its pending body, never silence.
TEST_F(Menus, SpacingCommandWithoutSelectionAsksForTheFont)
{
    DocContext* d = new_doc();
    char title[100] = "";
    xvt_headless_push_step([&](WINDOW dlg) {
        xvt_vobj_get_title(dlg, title, sizeof title);
        xvt_headless_click_id(dlg, 2);
    });
    run(d, 532);
    EXPECT_EQ(xvt_headless_steps_left(), 0);
    EXPECT_STREQ(title, "Spatiotabelle \xe4ndern...");  // string 2188 as the caption
}

TEST_F(Menus, DeleteFilesOpensItsChooserUntilBeenden)
{
    DocContext* d = new_doc();
    xvt_headless_clear_shown();
    run(d, 279);  // no answer: "&Beenden"
    ASSERT_FALSE(xvt_headless_shown().empty());
    EXPECT_EQ(xvt_headless_shown().back().kind, SHOWN_FILE_OPEN);
    EXPECT_EQ(xvt_headless_shown().back().text, "Dateien löschen");
}

TEST_F(Menus, GuideLayoutAndSettingsCommandsOpenTheirDialogs)
{
    ASSERT_EQ(guide_init(), 0);
    DocContext* d = new_doc();
    ASSERT_EQ(guide_list_new(d), 0);
    for (const auto& c : {std::pair<MENU_TAG, int>{537, 139}, {262, 128}, {543, 149}}) {
        xvt_headless_clear_shown();
        xvt_headless_push_step([](WINDOW dlg) { xvt_headless_click_id(dlg, 2); });
        run(d, c.first);
        ASSERT_FALSE(xvt_headless_shown().empty());
        EXPECT_EQ(xvt_headless_shown().front().rid, c.second);
    }
    guide_exit();
}

TEST_F(Menus, PlotterSettingsOpensThePlotterSelectionAndTheFocusComesBack)
{
    DocContext* d = new_doc();
    xvt_headless_focus(d->window);
    xvt_headless_clear_shown();
    xvt_headless_push_step([](WINDOW dlg) { xvt_headless_click_id(dlg, 2); });
    run(d, 268);
    ASSERT_FALSE(xvt_headless_shown().empty());
    EXPECT_EQ(xvt_headless_shown().front().rid, 134);
    EXPECT_EQ(xvt_scr_get_focus_vobj(), d->window);
}

TEST_F(Menus, ADialogsDataIsNeverTakenForADocument)
{
    DocContext* d = new_doc();
    // A window that is not listed: its data is anything but a context.
    static char not_a_context[16] = "0123456789abcde";
    RCT r{10, 10, 60, 60};
    WINDOW other = xvt_win_create(
        W_DOC, &r, "x", 0, task, WSF_NONE, EM_ALL, [](WINDOW, EVENT*) -> long { return 0; },
        reinterpret_cast<long>(not_a_context));
    xvt_headless_focus(other);
    const uint32_t flags = d->view_flags;
    menu_command(other, 1034, false, false);
    EXPECT_EQ(d->view_flags, flags);
    EXPECT_EQ(module.commands.back().doc, nullptr);
    EXPECT_STREQ(not_a_context, "0123456789abcde");
    xvt_vobj_destroy(other);
}

TEST_F(Menus, HelpNamesTheManualsDirectory)
{
    xvt_headless_clear_shown();
    xvt_headless_focus(task);
    menu_command(task, 32451, false, false);
    ASSERT_FALSE(xvt_headless_shown().empty());
    const std::string text = xvt_headless_shown().back().text;
    EXPECT_NE(text.find(std::string(app_get_program_dir())), std::string::npos) << text;
    EXPECT_NE(text.find("Doku"), std::string::npos) << text;
    EXPECT_EQ(text.find("%s"), std::string::npos);
}

// "Papierformat...": the printer's page becomes the document's only when
// the printer set-up is confirmed and the printer answers. A set-up
// cancelled on a machine without a printer, or a printer that cannot be
// reached, leaves the page, its page object and the modified mark alone.
TEST_F(Menus, PaperFormatChangesThePageOnlyForAConfirmedPrinterThatAnswers)
{
    static std::string pick;
    sys_printer_set_source([] {
        return pick.empty() ? std::vector<SysPrinter>() : std::vector<SysPrinter>{SysPrinter{pick, true, {}}};
    });
    os_printer_set_dialog([](PrinterSettings* s, const std::vector<SysPrinter>& queues) {
        if (queues.empty()) return 0;  // no printer: only "Abbrechen" is left
        s->printer = queues.front().name;
        return 1;
    });
    DocContext* d = new_doc();
    d->page_width = 600;
    d->page_height = 300;
    obj_create_page(d, 600, 300);
    ASSERT_NE(d->sheet_object, nullptr);
    const struct {
        const char* what;
        const char* queue;
        size_t messages;
    } cases[] = {
        {"no printer, the set-up cancelled", "", 0},
        {"a printer chosen that does not answer", "morvek-test-no-such-queue", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        pick = c.queue;
        xvt_headless_clear_shown();
        run(d, 271);
        EXPECT_EQ(xvt_headless_shown().size(), c.messages);
        EXPECT_EQ(d->page_width, 600);
        EXPECT_EQ(d->page_height, 300);
        EXPECT_EQ(d->sheet_object->width, 600);
        EXPECT_EQ(d->sheet_object->height, 300);
        EXPECT_EQ(d->doc_flags & DOC_MODIFIED, 0u);
    }
    pick.clear();
    sys_printer_restore("");
    os_printer_set_dialog(nullptr);
    sys_printer_set_source(os_printer_list);
}

// "Papierformat..." confirmed for a printer that answers with a page of
// its own (here a file printer, A4 of the device's default): the document
// takes it as an edit, one undo step that gives the page and its page
// object back, and the modified mark.
TEST_F(Menus, PaperFormatFromAPrinterIsOneUndoStep)
{
    sys_printer_set_source([] { return std::vector<SysPrinter>{SysPrinter{"/morvek-test-none/a4.pdf", true, {}}}; });
    os_printer_set_dialog([](PrinterSettings* s, const std::vector<SysPrinter>& queues) {
        s->printer = queues.front().name;
        return 1;
    });
    DocContext* d = new_doc();
    d->page_width = 600;
    d->page_height = 300;
    obj_create_page(d, 600, 300);
    ASSERT_NE(d->sheet_object, nullptr);
    docwin_set_modified(d, 0);
    xvt_headless_clear_shown();
    run(d, 271);
    EXPECT_TRUE(xvt_headless_shown().empty()) << xvt_headless_shown().front().text;
    EXPECT_EQ(d->page_width, PRNDEV_DEFAULT_WIDTH_MM);
    EXPECT_EQ(d->page_height, PRNDEV_DEFAULT_HEIGHT_MM);
    EXPECT_EQ(d->sheet_object->width, PRNDEV_DEFAULT_WIDTH_MM);
    EXPECT_NE(d->doc_flags & DOC_MODIFIED, 0u);
    ASSERT_EQ(undo_undo(d), 0);
    EXPECT_EQ(d->page_width, 600);
    EXPECT_EQ(d->page_height, 300);
    EXPECT_EQ(d->sheet_object->width, 600) << "the page object goes back with the page";
    EXPECT_EQ(d->sheet_object->height, 300);
    EXPECT_EQ(undo_undo(d), -1) << "one step, no more";
    ASSERT_EQ(undo_redo(d), 0);
    EXPECT_EQ(d->page_width, PRNDEV_DEFAULT_WIDTH_MM);
    sys_printer_restore("");
    os_printer_set_dialog(nullptr);
    sys_printer_set_source(os_printer_list);
}

// "Dokument einfügen..." cancelled: the new object goes again, and the
// document is not marked modified by what was never placed.
TEST_F(Menus, PlacingADocumentCancelledLeavesTheDocumentAsItWas)
{
    DocContext* d = new_doc();
    obj_create(d, OBJ_FRAME);
    docwin_set_modified(d, 0);
    const int32_t objects = d->object_count;
    xvt_headless_push_step([](WINDOW dlg) { xvt_headless_click_id(dlg, 2); });
    run(d, 273);
    EXPECT_EQ(xvt_headless_steps_left(), 0);
    EXPECT_EQ(d->object_count, objects);
    EXPECT_EQ(d->doc_flags & DOC_MODIFIED, 0u);
    EXPECT_EQ(d->placing, 0);
}
