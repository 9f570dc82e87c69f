#include "ui/menu.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "app/app.h"
#include "core/appinfo.h"
#include "core/arry.h"
#include "core/bus.h"
#include "core/dlg.h"
#include "core/msgcodes.h"
#include "core/printset.h"
#include "core/sysui.h"
#include "colour/colchoice.h"
#include "pointedit/digi.h"
#include "docfile/doclayout.h"
#include "docfile/filedlg.h"
#include "document/clip.h"
#include "document/menuface.h"
#include "document/docref.h"
#include "document/group.h"
#include "document/objcmd.h"
#include "document/object.h"
#include "document/objframe.h"
#include "document/objplace.h"
#include "document/select.h"
#include "document/shapefit.h"
#include "document/undo.h"
#include "exchange/expcmd.h"
#include "exchange/impcmd.h"
#include "fonts/spacing.h"
#include "document/outercmd.h"
#include "geometry/contouter.h"
#include "document/outconv.h"
#include "document/outlinecmd.h"
#include "platform/toolkit/res.h"
#include "plot/plot.h"
#include "plot/plotsel.h"
#include "ui/plotwin/plotwin.h"
#include "document/windowface.h"
#include "plot/quickplot.h"
#include "plot/sendfile.h"
#include "plot/print/print.h"
#include "render/vcache.h"
#include "text/tedit.h"
#include "text/textarc.h"
#include "text/textpath.h"
#include "tools/arrange.h"
#include "tools/meas.h"
#include "tools/shadow.h"
#include "tools/slice.h"
#include "tools/sphere.h"
#include "tools/trap.h"
#include "ui/doccontext.h"
#include "ui/docopen.h"
#include "ui/docwin.h"
#include "ui/guide.h"
#include "ui/interact.h"
#include "ui/jobguard.h"
#include "ui/panel.h"
#include "ui/setup.h"
#include "ui/viewdrag.h"
#include "ui/viewlayout.h"
#include "ui/viewtrack.h"

// ===========================================================================
// The menu tree

namespace {

// A menu tree as this module edits it: the toolkit's node tree, converted
// from and to MENU_ITEM arrays at the edges.
using MenuNode = ResMenuNode;
using MenuTree = std::vector<MenuNode>;

// The window's tree (the task window's when it has none of its own).
bool read_window(WINDOW win, MenuTree& tree)
{
    MENU_ITEM* items = xvt_menu_get_tree(win);
    if (!items) return false;
    tree = res_menu_nodes(items);
    xvt_res_free_menu_tree(items);
    return true;
}

bool write_window(WINDOW win, const MenuTree& tree)
{
    MENU_ITEM* items = res_menu_items(tree);
    if (!items) return false;
    xvt_menu_set_tree(win, items);
    xvt_res_free_menu_tree(items);
    return true;
}

// The node with the id at any depth.
MenuNode* find_node(MenuTree& tree, MENU_TAG tag)
{
    for (MenuNode& n : tree) {
        if (n.tag == tag && !n.separator) return &n;
        if (MenuNode* c = find_node(n.children, tag)) return c;
    }
    return nullptr;
}

// The list that holds the item with the id, and its index there; the
// top-level list counts only when top is set.
MenuTree* find_holder(MenuTree& tree, MENU_TAG tag, size_t& index, bool top)
{
    if (top)
        for (size_t i = 0; i < tree.size(); ++i)
            if (tree[i].tag == tag && !tree[i].separator) return index = i, &tree;
    for (MenuNode& n : tree)
        if (MenuTree* h = find_holder(n.children, tag, index, true)) return h;
    return nullptr;
}

// The new entry of an append or insert: a non-empty title shows "Dummy"
// until the real title is set on the window.
MenuNode make_entry(MENU_TAG id, const char* title, bool enabled)
{
    MenuNode n;
    n.tag = id;
    n.enabled = enabled;
    n.checkable = true;
    if (!title || !*title) {
        n.separator = true;
        n.enabled = false;
        n.checkable = false;
    } else {
        n.text = "Dummy";
    }
    return n;
}

// ---------------------------------------------------------------- state

// Anchors of menu_insert_item by index.
const MENU_TAG k_anchor_ids[MENU_ANCHORS] = {
    0,                                    // invalid
    279,   268,  271,  276,               // File
    514,   517,  526,  543,               // Edit
    777,   781,  787,  791,               // Manipulate
    1028,  1031, 1038, 1040,              // View
    1795,  1797,                          // Output
    2051,                                 // Text
    1538,  1546, 1551,                    // Digitize
    32452,                                // Help
    256,                                  // the File popup itself
    512,   768,  1024, 1792, 2048, 1536,  // new top-level popups after these
    0,                                    // invalid
};
constexpr int LAST_ITEM_ANCHOR = 24;
// Popups from this id on have no resource end.
constexpr MENU_TAG GROUPED_POPUPS_END = 2304;
constexpr MENU_TAG TOP_LEVEL_LIMIT = 32000;
constexpr MENU_TAG SEPARATOR_ID = -1;

struct GroupLast {
    MENU_TAG popup;
    MENU_TAG last;
};

MenuTree* master = nullptr;
GroupLast group_last[MENU_GROUPS] = {};
ArryHeader* menu_ids = nullptr;
MENU_ITEM* found_copy = nullptr;

void release_found()
{
    xvt_res_free_menu_tree(found_copy);
    found_copy = nullptr;
}

WINDOW task_window()
{
    return reinterpret_cast<WINDOW>(xvt_vobj_get_attr(NULL_WIN, ATTR_TASK_WINDOW));
}

void register_id(MENU_TAG id)
{
    if (!menu_ids || menu_has_id(id)) return;
    const int16_t v = static_cast<int16_t>(id);
    arry_append(menu_ids, &v);
}

void collect_ids(const MenuTree& tree)
{
    for (const MenuNode& n : tree) {
        if (!n.children.empty())
            collect_ids(n.children);
        else if (!n.separator && n.tag > 0)
            register_id(n.tag);
    }
}

// A command id that no item of the tree, of the master or of the
// program's id set has: the automatic id, or the next free one after it.
// An automatic id counts from the items a popup has now, so after items
// were deleted it can fall on an item added before; a second item with
// the same id would run the first one's command.
MENU_TAG free_id(MenuTree& tree, MENU_TAG id)
{
    auto taken = [&](MENU_TAG c) {
        return menu_has_id(c) || find_node(tree, c) || (master && find_node(*master, c));
    };
    while (id > 0 && id < INT16_MAX && taken(id)) ++id;
    return id;
}

// One menu to change: a window's, or the master (win null).
struct Target {
    WINDOW win;
};

// The menus an operation with a window or none changes.
std::vector<Target> targets_of(WINDOW win)
{
    std::vector<Target> t;
    if (win) {
        t.push_back({win});
        return t;
    }
    if (WINDOW task = task_window()) t.push_back({task});
    for (WINDOW w = docwin_list_first(); w; w = docwin_list_next()) t.push_back({w});
    if (master) t.push_back({NULL_WIN});
    return t;
}

// Runs an edit on each target's tree: the window's is read, edited and set
// again (then `after` runs for it), the master is edited in place. The
// edit answers false to leave that target unchanged. Returns the number of
// targets changed.
template <typename Edit, typename After>
int for_each_target(WINDOW win, Edit edit, After after)
{
    int changed = 0;
    for (const Target& t : targets_of(win)) {
        try {
            if (!t.win) {
                MenuTree copy = *master;
                if (edit(copy, t.win)) {
                    *master = std::move(copy);
                    ++changed;
                }
                continue;
            }
            MenuTree tree;
            if (!read_window(t.win, tree) || !edit(tree, t.win)) continue;
            if (write_window(t.win, tree)) {
                ++changed;
                after(t.win);
            }
        } catch (const std::bad_alloc&) {
            // That target stays as it was.
        }
    }
    return changed;
}

template <typename Edit>
int for_each_target(WINDOW win, Edit edit)
{
    return for_each_target(win, edit, [](WINDOW) {});
}

// The master takes the real title at once; a window shows the placeholder
// until its tree is set, then gets the title through the toolkit (where a
// language pack's texts apply as to every other item).
void master_title(WINDOW win, const char* title, MenuNode& entry)
{
    if (!win && title && *title) entry.text = title;
}
void window_title(WINDOW win, MENU_TAG id, const char* title)
{
    if (title && *title) xvt_menu_set_item_title(win, id, title);
}

}  // namespace

// ===========================================================================
// Set-up

int menu_init()
{
    menu_exit();
    sys_set_window_activated(menu_check_window_item);
    // Paste follows what other programs put on the clipboard.
    xvt_cb_set_watch([] {
        if (DocContext* d = docwin_current()) menu_update_state(d);
    });
    WINDOW task = task_window();
    MenuTree tree;
    if (!task || !read_window(task, tree)) return -1;
    int k = 0;
    for (const MenuNode& popup : tree) {
        if (k >= MENU_GROUPS) break;
        if (popup.children.empty()) continue;
        group_last[k++] = GroupLast{popup.tag, popup.children.back().tag};
    }
    menu_ids = arry_create(50, 2, 1);
    if (!menu_ids) return -1;

    MsgRecMenu rec{};
    rec.tag = MSGREC_MENU;
    rec.size = static_cast<int32_t>(sizeof rec);
    bus_broadcast(MENU_MSG_BUILT, &rec, 0);

    master = new (std::nothrow) MenuTree;
    if (!master || !read_window(task, *master)) return -1;
    collect_ids(*master);
    bus_broadcast(MENU_MSG_UPDATE, &rec, 0);
    return 0;
}

void menu_exit()
{
    sys_set_window_activated(nullptr);
    xvt_cb_set_watch(nullptr);
    release_found();
    delete master;
    master = nullptr;
    if (menu_ids) arry_destroy(menu_ids);
    menu_ids = nullptr;
    for (GroupLast& g : group_last) g = GroupLast{};
}

// The document items the task window's menu keeps disabled.
static const MENU_TAG k_task_items_off[] = {271, 537, 536, 535, 534, 540, 539, 541, 542};

bool menu_task_item_off(MENU_TAG id)
{
    return std::find(std::begin(k_task_items_off), std::end(k_task_items_off), id) != std::end(k_task_items_off);
}

void menu_init_task_menu()
{
    WINDOW task = task_window();
    if (!task) return;
    static const MENU_TAG popups[] = {768, 1024, 1536, 2048, 1792};
    menu_delete_items(task, popups, static_cast<int>(sizeof popups / sizeof popups[0]));
    for (MENU_TAG id : k_task_items_off) xvt_menu_set_item_enabled(task, id, false);
    xvt_menu_update(task);
}

void menu_apply_master(WINDOW win)
{
    if (!win || !master) return;
    write_window(win, *master);
}

void menu_prepare_doc_menu(DocContext* doc)
{
    if (!doc || !doc->window) return;
    WINDOW win = doc->window;
    menu_apply_master(win);
    static const MENU_TAG modes[] = {1536, 2048, 1792};
    menu_delete_items(win, modes, static_cast<int>(sizeof modes / sizeof modes[0]));
    for (MENU_TAG id : {260, 259, 261, 543, 1026, 1025, 1028, 1033, 1034, 1035, 1037, 1036, 1038, 1040})
        xvt_menu_set_item_enabled(win, id, true);
    xvt_menu_update(win);
    menu_update_state(doc);
}

// ===========================================================================
// Editing

void menu_swap_from_master(WINDOW win, MENU_TAG a, MENU_TAG b)
{
    if (!win || !master) return;
    const MenuNode* from = find_node(*master, b);
    if (!from) return;
    MenuTree tree;
    if (!read_window(win, tree)) return;
    MenuNode* item = find_node(tree, a);
    if (!item) return;
    *item = *from;
    write_window(win, tree);
}

void menu_delete_items(WINDOW win, const MENU_TAG* ids, int count)
{
    if (!ids || count <= 0) return;
    for_each_target(win, [&](MenuTree& tree, WINDOW) {
        for (int i = 0; i < count; ++i) {
            size_t index = 0;
            if (MenuTree* h = find_holder(tree, ids[i], index, true)) h->erase(h->begin() + static_cast<long>(index));
        }
        return true;
    });
}

MENU_TAG menu_append_item(WINDOW win, MENU_TAG popup, const char* title, MENU_TAG id)
{
    const MENU_TAG g = menu_group_last(popup);
    for_each_target(
        win,
        [&](MenuTree& tree, WINDOW w) {
            MenuNode* p = find_node(tree, popup);
            if (!p) return false;
            MenuTree& items = p->children;
            if (!items.empty() && items.back().tag == g) items.push_back(make_entry(SEPARATOR_ID, "", false));
            if (id == 0) id = free_id(tree, popup + static_cast<MENU_TAG>(items.size()) + 16);
            items.push_back(make_entry(id, title, false));
            master_title(w, title, items.back());
            return true;
        },
        [&](WINDOW w) { window_title(w, id, title); });
    if (id) register_id(id);
    return id;
}

MENU_TAG menu_insert_item(WINDOW win, int anchor, const char* title, MENU_TAG id)
{
    if (anchor < 0 || anchor >= MENU_ANCHORS) return -1;
    const MENU_TAG b = k_anchor_ids[anchor];
    if (b == 0) return 0;
    bool missing = false;
    const int changed = for_each_target(
        win,
        [&](MenuTree& tree, WINDOW w) {
            MenuNode* placed = nullptr;
            if (anchor <= LAST_ITEM_ANCHOR) {
                size_t index = 0;
                MenuTree* h = find_holder(tree, b, index, false);
                if (!h) return missing = true, false;
                if (id == 0) id = free_id(tree, b + static_cast<MENU_TAG>(h->size()) + 16);
                // After the last item of b's group: up to the next separator.
                size_t at = index + 1;
                while (at < h->size() && !(*h)[at].separator) ++at;
                placed = &*h->insert(h->begin() + static_cast<long>(at), make_entry(id, title, true));
            } else {
                size_t index = 0;
                MenuTree* h = find_holder(tree, b, index, true);
                if (h != &tree) return missing = true, false;
                if (id == 0) {
                    MENU_TAG largest = 0;
                    for (const MenuNode& n : tree)
                        if (n.tag < TOP_LEVEL_LIMIT && n.tag > largest) largest = n.tag;
                    id = free_id(tree, 256 + largest);
                }
                placed = &*tree.insert(tree.begin() + static_cast<long>(index) + 1, make_entry(id, title, true));
            }
            master_title(w, title, *placed);
            return true;
        },
        [&](WINDOW w) { window_title(w, id, title); });
    if (changed == 0 || !id) return 0;
    register_id(id);
    return missing ? 0 : id;
}

int menu_insert_items_at(WINDOW win, MENU_TAG ref, bool after, const MENU_ITEM* items, int count)
{
    MenuTree tree;
    if (!win || !read_window(win, tree)) return -1;
    size_t index = 0;
    MenuTree* h = find_holder(tree, ref, index, true);
    if (!h) return -1;
    MenuTree add = res_menu_nodes(items);
    if (count >= 0 && add.size() > static_cast<size_t>(count)) add.resize(static_cast<size_t>(count));
    h->insert(h->begin() + static_cast<long>(index + (after ? 1 : 0)), add.begin(), add.end());
    if (!write_window(win, tree)) return -1;
    release_found();
    return 0;
}

const MENU_ITEM* menu_find_item(WINDOW win, MENU_TAG id)
{
    release_found();
    found_copy = xvt_menu_get_tree(win);
    std::vector<MENU_ITEM*> stack{found_copy};
    while (!stack.empty()) {
        MENU_ITEM* items = stack.back();
        stack.pop_back();
        for (MENU_ITEM* m = items; m && (m->tag || m->text || m->separator); ++m) {
            if (m->tag == id && !m->separator) return m;
            if (m->child) stack.push_back(m->child);
        }
    }
    return nullptr;
}

int menu_has_id(MENU_TAG id)
{
    if (!menu_ids) return 0;
    const int16_t v = static_cast<int16_t>(id & 0xFFFF);
    return arry_find(menu_ids, nullptr, &v) >= 0 ? 1 : 0;
}

MENU_TAG menu_group_last(MENU_TAG popup)
{
    if (popup >= GROUPED_POPUPS_END) return 0;
    for (const GroupLast& g : group_last)
        if (g.popup == popup && g.popup) return g.last;
    return 0;
}

MENU_TAG menu_anchor_id(int anchor)
{
    return anchor >= 0 && anchor < MENU_ANCHORS ? k_anchor_ids[anchor] : 0;
}

// ===========================================================================
// Dispatch

namespace {

MenuCommandObserver command_observer = nullptr;

// A command on its way through the dispatcher.
struct Cmd {
    WINDOW win;    // where posted commands go
    WINDOW focus;  // the window that has the focus
    DocContext* doc;
    MENU_TAG tag;
    bool shift, control;
    bool done;  // the context is gone, or the command ends without the state refresh
};

using CmdFn = void (*)(Cmd& c);
struct CmdRow {
    MENU_TAG tag;
    const char* handler;
    CmdFn run;
};

// String resources of the commands.
constexpr int STR_CANNOT_SAVE = 2004;  // "Die Datei '%s' kann nicht gesichert werden !"
constexpr int STR_HELP = 1746;         // where the manuals are

// The undo and redo commands.
constexpr MENU_TAG CMD_UNDO = 513, CMD_REDO = 514;

// Undo actions of deleting.
constexpr int32_t UNDO_DELETE = 0x16;
constexpr int32_t UNDO_CUT = 0x17;

void toggle(DocContext* doc, uint32_t flag)
{
    doc->view_flags ^= flag;
}

void invalidate_window(WINDOW win)
{
    if (win && win != task_window()) xvt_dwin_invalidate_rect(win, nullptr);
}

// A command that changes the selection: the menu's marks follow it.
template <class Change>
void then_marks(Cmd& c, Change change)
{
    change(c.doc);
    menu_update_state(c.doc);
}

// A view switch of the document that the whole window shows.
void toggle_redrawn(Cmd& c, uint32_t flag)
{
    if (!c.doc) return;
    toggle(c.doc, flag);
    invalidate_window(c.focus);
}

// Layout after a view option changed: lay out, drop the view cache,
// update the scroll bars, invalidate the window.
void relayout(DocContext* doc)
{
    view_layout(doc, 0);
    vcache_invalidate(doc, nullptr);
    view_update_scrollbars(doc);
    invalidate_window(doc->window);
}

void save(Cmd& c, int save_as)
{
    if (docwin_save(c.doc, save_as, nullptr, 0, 0) == 0) dlg_message_res_value(STR_CANNOT_SAVE, c.doc->file.name);
}

DocObject* current(Cmd& c)
{
    return c.doc ? c.doc->current_object : nullptr;
}

DocObject* next_selected(Cmd& c)
{
    DocObject* o = current(c);
    return o ? o->chain_next : nullptr;
}

void show_help()
{
    std::string dir = app_get_program_dir() ? app_get_program_dir() : "";
    if (!dir.empty() && dir.back() != '/') dir += '/';
    dir += "Doku";
    char text[256];
    dlg_res_fill(STR_HELP, dir.c_str(), text, sizeof text);
    xvt_dm_post_note("%s", text);
}

void plotter_settings(Cmd& c)
{
    DocContext* doc = c.doc ? c.doc : plotwin_doc();
    if (plotter_settings_dialog(doc) && plot_job().window_open && plot_job().print_mode == 0) plotwin_rebind();
    c.done = true;
}

void quit(Cmd& c)
{
    if (app_query_close(c.doc) == 1) xvt_app_destroy();
}

void delete_files(Cmd&)
{
    filedlg_delfiles_setup(0, 0);
    filedlg_delfiles_run(0);
    filedlg_delfiles_free(0, 0);
}

void spacing_editor(Cmd& c)
{
    DocObject* o = current(c);
    fnt_spacing_editor(o ? o->name : "", o ? o->style_name : "");
}

// Application commands: any window; "the document" may be none.
const CmdRow k_app_commands[] = {
    {257, "docwin_create", [](Cmd&) { docwin_create(nullptr, 0); }},
    {258, "docwin_open_list", [](Cmd&) { docwin_open_list(); }},
    {265, "sendfile_command", [](Cmd&) { sendfile_command(); }},
    {266, "quickplot_command", [](Cmd&) { quickplot_command(1); }},
    {267, "quickplot_command", [](Cmd&) { quickplot_command(2); }},
    {268, "plotter_settings_dialog", plotter_settings},
    {278, "app_query_close", quit},
    {279, "filedlg_delfiles_run", delete_files},
    {532, "fnt_spacing_editor", spacing_editor},
    {534, "VIEW_GUIDES", [](Cmd& c) { toggle_redrawn(c, VIEW_GUIDES); }},
    {535, "VIEW_GUIDES_LOCKED",
     [](Cmd& c) {
         if (c.doc) toggle(c.doc, VIEW_GUIDES_LOCKED);
     }},
    {536, "VIEW_GUIDES_MAGNETIC",
     [](Cmd& c) {
         if (c.doc) toggle(c.doc, VIEW_GUIDES_MAGNETIC);
     }},
    {537, "guide_dialog",
     [](Cmd& c) {
         if (c.doc) guide_dialog(c.doc);
     }},
    {539, "VIEW_DIMENSIONS", [](Cmd& c) { toggle_redrawn(c, VIEW_DIMENSIONS); }},
    {543, "setup_general_dialog",
     [](Cmd& c) {
         if (setup_general_dialog(c.doc)) invalidate_window(c.focus);
     }},
    {32451, "help", [](Cmd&) { show_help(); }},
    {32452, "app_about_command", [](Cmd&) { app_about_command(); }},
    {32453, "app_show_about_box", [](Cmd&) { app_show_about_box(); }},
};

void arc_dialog(Cmd& c)
{
    if (text_arc_dlg(c.doc, current(c))) docwin_set_modified(c.doc, 1);
}

// The window after the page changed: the whole page in view, the margin
// guides at the new margins.
void show_new_page(DocContext* doc)
{
    view_zoom_rect(doc, nullptr);
    view_layout(doc, 0);
    vcache_invalidate(doc, nullptr);
    guide_move_margin_guides(doc, doc->page_height - doc->margin_top, doc->margin_left, doc->margin_bottom,
                             doc->page_width - doc->margin_right, 1);
    invalidate_window(doc->window);
}

// The page changed in the layout dialog is an edit: one undo step, the
// modified mark.
void page_layout(Cmd& c)
{
    DocContext* doc = c.doc;
    doc->doc_flags &= ~static_cast<uint32_t>(DOC_NEW);
    const DocPageState before = doc_page_state(doc);
    if (!docwin_layout_dialog(doc)) return;
    doc_layout_record(doc, before);
    show_new_page(doc);
}

// The printer's page: only a confirmed printer choice whose page differs
// changes the document, as an edit (one undo step, the modified mark); a
// cancelled one changes nothing.
void paper_format(Cmd& c)
{
    DocContext* doc = c.doc;
    const DocPageState before = doc_page_state(doc);
    if (!sys_printer_setup(1) || !prn_page_setup(doc)) return;
    doc->doc_flags &= ~static_cast<uint32_t>(DOC_NEW);
    doc_layout_record(doc, before);
    show_new_page(doc);
}

void dissolve_elements(Cmd& c)
{
    DocObject* o = current(c);
    if (o && o->type == OBJ_VECTOR && o->outline && geo_dissolve_elements(c.doc, o) >= 0) return;
    EVENT ev{};
    ev.type = E_COMMAND;
    ev.v.cmd.tag = 790;
    ev.v.cmd.shift = c.shift;
    ev.v.cmd.control = c.control;
    xvt_win_post_event(c.win, &ev);
}

void whole_page(Cmd& c)
{
    c.doc->view.history_index = -1;
    view_zoom_rect(c.doc, nullptr);
    view_layout(c.doc, 0);
    view_update_scrollbars(c.doc);
    view_invalidate(c.doc, 1);
}

void show_status(Cmd& c)
{
    toggle(c.doc, VIEW_STATUS);
    panel_set_hidden(docwin_of(c.doc)->status_panel, (c.doc->view_flags & VIEW_STATUS) ? 0 : 1);
    relayout(c.doc);
}

// Document commands: only with a document context.
const CmdRow k_doc_commands[] = {
    {259, "docwin_save", [](Cmd& c) { save(c, 1); }},
    {260, "docwin_save", [](Cmd& c) { save(c, 0); }},
    {261, "docwin_close",
     [](Cmd& c) {
         if (docwin_close(c.doc)) c.done = true;
     }},
    {262, "docwin_layout_dialog", page_layout},
    {264, "plotpara_start", [](Cmd& c) { plotwin_open(c.doc, false); }},
    {270, "prn_start",
     [](Cmd& c) {
         sys_printer_setup(0);
         plotwin_open(c.doc, true);
     }},
    {271, "prn_page_setup", paper_format},
    {273, "docref_place",
     [](Cmd& c) {
         if (docref_place(c.doc) && c.doc->placing) view_place_begin(c.doc);
     }},
    {275, "imp_command",
     [](Cmd& c) {
         DocObject* o = nullptr;
         if (imp_command(c.doc) && (o = current(c)) && o->x == 0.0 && o->y == 0.0) view_place_begin(c.doc);
     }},
    {276, "exp_command", [](Cmd& c) { exp_command(c.doc); }},
    {CMD_UNDO, "undo_undo", [](Cmd& c) { undo_undo(c.doc); }},
    {CMD_REDO, "undo_redo", [](Cmd& c) { undo_redo(c.doc); }},
    {516, "sel_all", [](Cmd& c) { then_marks(c, sel_all); }},
    {517, "sel_clear",
     [](Cmd& c) {
         sel_clear(c.doc, 1);
         menu_update_state(c.doc);
     }},
    {518, "sel_invert", [](Cmd& c) { then_marks(c, sel_invert); }},
    {519, "sel_same_color", [](Cmd& c) { then_marks(c, sel_same_color); }},
    {521, "clip_copy",
     [](Cmd& c) {
         clip_copy(c.doc);
         xvt_menu_set_item_enabled(c.focus, 523, true);
         obj_delete_selection(c.doc, nullptr, UNDO_CUT);
         menu_update_state(c.doc);
     }},
    {522, "clip_copy",
     [](Cmd& c) {
         clip_copy(c.doc);
         xvt_menu_set_item_enabled(c.focus, 523, true);
     }},
    {523, "clip_paste",
     [](Cmd& c) {
         if (clip_paste(c.doc)) view_place_begin(c.doc);
     }},
    {524, "obj_delete_selection",
     [](Cmd& c) {
         obj_delete_selection(c.doc, nullptr, UNDO_DELETE);
         menu_update_state(c.doc);
     }},
    {525, "obj_duplicate", [](Cmd& c) { obj_duplicate(c.doc); }},
    {527, "obj_area_copy", [](Cmd& c) { obj_area_copy(c.doc); }},
    {528, "obj_circle_copy", [](Cmd& c) { obj_circle_copy(c.doc); }},
    {530, "obj_reset_attributes", [](Cmd& c) { obj_reset_attributes(c.doc); }},
    {531, "geo_convert_to_outline",
     [](Cmd& c) {
         if (!geo_convert_to_outline(c.doc, nullptr, 0, GEO_OUTLINE_MARK, 0, 0, 0, 0)) xvt_scr_beep();
     }},
    {541, "obj_lock", [](Cmd& c) { obj_lock(c.doc, 1); }},
    {542, "obj_unlock", [](Cmd& c) { obj_unlock(c.doc, 1); }},
    {769, "rotate_by_value_cmd", [](Cmd& c) { rotate_by_value_cmd(c.doc); }},
    {770, "slant_by_value_cmd", [](Cmd& c) { slant_by_value_cmd(c.doc); }},
    {771, "contour_cmd", [](Cmd& c) { contour_cmd(c.doc); }},
    {772, "contour_outer_cmd", [](Cmd& c) { contour_outer_cmd(c.doc); }},
    {773, "col_set_selection_color", [](Cmd& c) { col_set_selection_color(c.doc, nullptr, 1, 0, nullptr, nullptr); }},
    {774, "text_arc_dlg", arc_dialog},
    {775, "sphere_command", [](Cmd& c) { sphere_command(c.doc); }},
    {776, "xform_shapefit_cmd", [](Cmd& c) { xform_shapefit_cmd(c.doc); }},
    {777, "text_path_cmd", [](Cmd& c) { text_path_cmd(c.doc); }},
    {779, "trap_command", [](Cmd& c) { trap_command(c.doc, current(c), next_selected(c)); }},
    {780, "shadow_command", [](Cmd& c) { shadow_command(c.doc, current(c)); }},
    {781, "slice_command", [](Cmd& c) { slice_command(c.doc, current(c)); }},
    {783, "obj_forward", [](Cmd& c) { obj_forward(c.doc, current(c), 1); }},
    {784, "obj_backward", [](Cmd& c) { obj_backward(c.doc, current(c), 1); }},
    {785, "obj_swap", [](Cmd& c) { obj_swap(c.doc, current(c), next_selected(c), 1); }},
    {786, "obj_to_front", [](Cmd& c) { obj_to_front(c.doc, current(c), 1); }},
    {787, "obj_to_back", [](Cmd& c) { obj_to_back(c.doc, current(c), 1); }},
    {789, "grp_create", [](Cmd& c) { grp_create(c.doc, 1, -1); }},
    {790, "grp_ungroup_command", [](Cmd& c) { grp_ungroup_command(c.doc); }},
    {791, "geo_dissolve_elements", dissolve_elements},
    {1025, "view_zoom_fit", [](Cmd& c) { view_zoom_fit(c.doc); }},
    {1026, "view_zoom_rect", whole_page},
    {1027, "view_back", [](Cmd& c) { view_back(c.doc); }},
    {1028, "view_layout",
     [](Cmd& c) {
         view_layout(c.doc, 0);
         view_update_scrollbars(c.doc);
         invalidate_window(c.doc->window);
     }},
    {1030, "obj_set_frameonly", [](Cmd& c) { obj_set_frameonly(c.doc, nullptr, 1, c.shift); }},
    {1031, "obj_set_frameonly", [](Cmd& c) { obj_set_frameonly(c.doc, nullptr, 0, 0); }},
    {1041, "obj_set_nofill", [](Cmd& c) { obj_set_nofill(c.doc, nullptr, 1); }},
    {1042, "obj_set_nofill", [](Cmd& c) { obj_set_nofill(c.doc, nullptr, 0); }},
    {1033, "VIEW_GRID",
     [](Cmd& c) {
         toggle(c.doc, VIEW_GRID);
         view_layout(c.doc, 0);
         view_update_scrollbars(c.doc);
         view_invalidate(c.doc, 0);
     }},
    {1034, "VIEW_SNAP", [](Cmd& c) { toggle(c.doc, VIEW_SNAP); }},
    {1035, "VIEW_RULERS",
     [](Cmd& c) {
         toggle(c.doc, VIEW_RULERS);
         relayout(c.doc);
     }},
    {1036, "VIEW_STATUS", show_status},
    {1037, "VIEW_TOOLS",
     [](Cmd& c) {
         toggle(c.doc, VIEW_TOOLS);
         relayout(c.doc);
     }},
    {1038, "VIEW_MARGINS",
     [](Cmd& c) {
         toggle(c.doc, VIEW_MARGINS);
         if (c.doc->window) xvt_dwin_invalidate_rect(c.doc->window, &c.doc->view.client_rect);
     }},
    {1040, "view_prefs_dialog",
     [](Cmd& c) {
         if (!view_prefs_dialog(c.doc)) return;
         vcache_invalidate(c.doc, nullptr);
         view_invalidate(c.doc, 0);
     }},
};

// Commands that modules handle on MENU_MSG_COMMAND, and the modes' own
// command routines. A module that has subscribed gets them from the bus;
// until it has, or for a mode that is not active, they reach its entry
// here, so that no command of the menu bar goes nowhere.
struct ModuleRow {
    MENU_TAG first, last;
    const char* handler;
    BusCallback on_message;  // the module's bus handler, when it is one
    int (*entry)(Cmd& c);    // otherwise the mode's command routine
};

bool subscribed(BusCallback fn)
{
    BusRegistry* reg = bus_get_registry();
    if (!reg || !reg->subscribers) return false;
    for (ListEntry* e = list_first(reg->subscribers); e; e = list_next(e))
        if (static_cast<const BusSubscriber*>(list_payload(e))->callback == fn) return true;
    return false;
}

const ModuleRow k_module_commands[] = {
    {540, 540, "meas_on_message", meas_on_message, nullptr},
    {793, 794, "arrange_on_message", arrange_on_message, nullptr},
    {1537, 1554, "digi_menu_command", nullptr,
     [](Cmd& c) { return static_cast<int>(digi_menu_command(c.doc, static_cast<int16_t>(c.tag))); }},
    {1793, 1797, "plotwin_command", nullptr, [](Cmd& c) { return plotwin_command(c.focus, static_cast<int>(c.tag)); }},
    {2049, 2057, "tedit_command", nullptr, [](Cmd& c) { return tedit_command(c.doc, static_cast<int>(c.tag)); }},
};

bool run_row(const CmdRow* rows, size_t n, Cmd& c)
{
    for (size_t i = 0; i < n; ++i) {
        if (rows[i].tag != c.tag) continue;
        if (command_observer) command_observer(c.tag, rows[i].handler);
        rows[i].run(c);
        return true;
    }
    return false;
}

void run_module_row(Cmd& c, MsgRecMenu& rec)
{
    for (const ModuleRow& m : k_module_commands) {
        if (c.tag < m.first || c.tag > m.last) continue;
        if (m.on_message && subscribed(m.on_message)) return;
        if (command_observer) command_observer(c.tag, m.handler);
        if (m.on_message)
            m.on_message(MENU_MSG_COMMAND, &rec, 0);
        else
            m.entry(c);
        return;
    }
}

// The focused window's context is still the one the command began with.
bool still_there(const Cmd& c)
{
    return c.doc && c.focus && xvt_vobj_is_valid(c.focus) && docwin_context_of(c.focus) == c.doc;
}

// A module's command that left new objects waiting for their place (an
// import, a vectorised picture) shows them there at once, as a paste does.
void show_pending_placement(const Cmd& c)
{
    if (still_there(c) && c.doc->placing && c.doc->button_down) view_place_begin(c.doc);
}

}  // namespace

void menu_set_command_observer(MenuCommandObserver observer)
{
    command_observer = observer;
}

bool menu_plot_window_command(MENU_TAG tag)
{
    return tag >= 1793 && tag <= 1797;
}

// The document whose window a menu bar without a document of its own stands
// for: the task window's for the document window last active, the plot
// window's (but for its own commands) for the document it plots; null for
// any other, or when that document's window is gone.
static DocContext* document_stood_for(WINDOW win, MENU_TAG tag)
{
    DocContext* d = nullptr;
    if (win == task_window())
        d = docwin_current();
    else if (win != NULL_WIN && win == plotwin_state().win && !menu_plot_window_command(tag))
        d = plot_job().params.plot_doc;
    bool open = false;
    for (DocContext* c = doc_next_context(nullptr); c && !open; c = doc_next_context(c)) open = c == d;
    return open && d->window && xvt_vobj_is_valid(static_cast<WINDOW>(d->window)) ? d : nullptr;
}

void menu_command(WINDOW win, MENU_TAG tag, bool shift, bool control)
{
    if (!app_init_done) return;
    Cmd c{};
    c.win = win;
    // A command of a document window (its menu, its keys, its status line
    // and strips) acts on that window's document, whichever of its
    // controls has the keyboard; any other (a posted one) on the window
    // with the focus. The task window's menu bar stands for the documents:
    // its commands act on the document window last active.
    c.focus = docwin_listed_window(win);
    if (!c.focus) c.focus = xvt_scr_get_focus_vobj();
    c.doc = docwin_context_of(c.focus);
    if (!c.doc || c.doc == plotwin_doc())
        if (DocContext* front = document_stood_for(win, tag)) {
            c.focus = static_cast<WINDOW>(front->window);
            c.doc = front;
        }
    // While a job runs, what it holds stays as it is: a command that would
    // change it waits (the user is told).
    if (!jobguard_command(c.doc, tag)) return;
    // Undo and redo take back new objects still following the pointer
    // (never placed, they are no step of their own); before any other
    // command they land where they show.
    if ((tag == CMD_UNDO || tag == CMD_REDO) && view_place_cancel(c.doc)) return;
    view_place_finish(c.doc);
    if (c.doc && !c.doc->placing) c.doc->unmarked_before = (c.doc->doc_flags & DOC_MODIFIED) ? 0 : 1;
    c.tag = tag;
    c.shift = shift;
    c.control = control;

    MsgRecMenu rec{};
    rec.tag = MSGREC_MENU;
    rec.size = static_cast<int32_t>(sizeof rec);
    rec.doc = c.doc;
    rec.win = c.focus;
    rec.command = static_cast<int16_t>(tag);
    if (bus_broadcast(MENU_MSG_COMMAND, &rec, BUS_STOP_FIRST) > 0) {
        show_pending_placement(c);
        return;
    }
    if (menu_recent_command(c.focus, tag)) return;
    if (tag < MENU_FIRST_FREE_ID && !menu_has_id(tag) && tag != 1041 && tag != 1042) return;

    const bool app_cmd = run_row(k_app_commands, sizeof k_app_commands / sizeof k_app_commands[0], c);
    if (c.done) return;
    bool doc_cmd = false;
    if (!app_cmd && c.doc && (c.doc->kind & 0x0F)) {
        sys_get_modifiers(c.doc);
        doc_cmd = run_row(k_doc_commands, sizeof k_doc_commands / sizeof k_doc_commands[0], c);
        if (c.done) return;
    }
    if (!app_cmd && !doc_cmd) {
        run_module_row(c, rec);
        show_pending_placement(c);
    }
    if (still_there(c)) {
        menu_update_state(c.doc);
        view_update_status(c.doc);
    }
}

// ---------------------------------------------------------------- the floors' face

void menu_face_install()
{
    DocMenuFace f{};
    f.menu_state = menu_update_state;
    f.menu_append = menu_append_item;
    f.menu_insert = menu_insert_item;
    f.menu_delete = menu_delete_items;
    f.menu_find = menu_find_item;
    f.menu_has_id = menu_has_id;
    f.menu_command = menu_command;
    f.menu_swap = menu_swap_from_master;
    f.menu_apply_master = menu_apply_master;
    f.menu_check_window = menu_check_window_item;
    menuface_install(&f);
}

void menu_face_remove()
{
    menuface_install(nullptr);
}
