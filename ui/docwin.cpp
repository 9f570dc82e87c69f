#include "ui/docwin.h"
#include "ui/dialoghost.h"
#include "ui/docpaint.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/appinfo.h"
#include "core/bus.h"
#include "core/dlg.h"
#include "core/sysutil.h"
#include "core/msgcodes.h"
#include "core/settings.h"
#include "core/systime.h"
#include "pointedit/digi.h"
#include "pointedit/digistore.h"
#include "docfile/docfile.h"
#include "document/paintface.h"
#include "document/windowface.h"
#include "document/clip.h"
#include "document/docref.h"
#include "document/eventstate.h"
#include "document/jobhold.h"
#include "document/moddata.h"
#include "document/object.h"
#include "document/objframe.h"
#include "document/rescheck.h"
#include "document/undo.h"
#include "document/xform.h"
#include "fonts/letterdlg.h"
#include "fonts/spacing.h"
#include "geometry/pool.h"
#include "platform/os/osfile.h"
#include "plot/plot.h"
#include "render/bitmaps/bmpimage.h"
#include "render/draw.h"
#include "render/vcache.h"
#include "text/tedit.h"
#include "tools/meas.h"
#include "ui/doccontext.h"
#include "ui/docevent.h"
#include "ui/docopen.h"
#include "ui/docpaint.h"
#include "ui/docstatus.h"
#include "ui/guide.h"
#include "ui/menu.h"
#include "ui/panel.h"
#include "ui/tool.h"
#include "ui/valuedlg.h"
#include "ui/viewdrag.h"
#include "document/view.h"
#include "ui/viewlayout.h"
#include "ui/viewfill.h"
#include "ui/viewtrack.h"

DocContext* doc_list_head = nullptr;
DocContext* doc_current = nullptr;
int32_t doc_count = 0;
int32_t untitled_counter = 0;

namespace {

// String resources of the document windows.
constexpr int STR_CANNOT_OPEN = 2002;  // "Die Datei '%s' kann nicht geöffnet werden !"
constexpr int STR_NO_WINDOW = 2003;    // "Fenster kann nicht geöffnet werden !"
constexpr int STR_UNTITLED = 2107;     // "ohne Namen-"
// A new window's text height (mm); the text's width is what its layout
// computes.
constexpr double TEXT_DEFAULT_HEIGHT = 10.0;
constexpr int32_t TEXT_DEFAULT_COMPUTED = 1;

// The menu bar of every document window.
constexpr int DOC_MENU_BAR = 9001;
// Window kinds that make a window's context the current document.
constexpr uint32_t ACTIVATING_KINDS = 0x2F;
// The document, text-edit and point-editor kinds.
constexpr uint32_t POINT_EDIT = WINKIND_POINT_EDIT;
constexpr uint32_t TEXT_EDIT = WINKIND_TEXT_EDIT;

// ---------------------------------------------------------------------------
// The open-window list

struct WinEntry {
    WINDOW win;
    char name[DOCWIN_NAME_MAX + 1];
    WinEntry* prev;
    WinEntry* next;
};

struct WinListener {
    DocWinListener fn;
    WinListener* next;
};

struct WinList {
    int16_t value;  // given by the creator
    int16_t magic;  // 1312
    WinEntry* position;
    WinEntry* first;
    WinEntry* last;
    WinListener* first_listener;
    WinListener* last_listener;
};

constexpr int16_t WINLIST_MAGIC = 1312;
WinList* win_list = nullptr;

// The entry of a window that is still valid.
WinEntry* find_entry(WINDOW win)
{
    if (!win_list || !win || !xvt_vobj_is_valid(win)) return nullptr;
    for (WinEntry* e = win_list->first; e; e = e->next)
        if (e->win == win) return e;
    return nullptr;
}

// Calls the listeners in order; the first objection stops them.
int tell_listeners(WINDOW win, int code)
{
    if (!win_list) return 0;
    for (WinListener* l = win_list->first_listener; l; l = l->next)
        if (l->fn(win, code) != 0) return -2;
    return 0;
}

void copy_name(char* dst, const char* name)
{
    std::snprintf(dst, DOCWIN_NAME_MAX + 1, "%s", name ? name : "");
}

}  // namespace

namespace {
void install_window_faces();
}

int docwin_list_init(int value)
{
    if (win_list) docwin_list_exit();
    win_list = new (std::nothrow) WinList{};
    if (!win_list) return -1;
    win_list->value = static_cast<int16_t>(value);
    win_list->magic = WINLIST_MAGIC;
    install_window_faces();
    dialog_host_init();
    return 0;
}

void docwin_list_exit()
{
    dialog_host_exit();
    view_pointer_face_remove();
    tool_face_remove();
    menu_face_remove();
    docwin_paint_face_remove();
    docwin_status_face_remove();
    windowface_install(nullptr);
    spacing_set_hooks(nullptr);
    fnt_set_name_dialog(nullptr);
    docdialog_install(nullptr);
    if (!win_list) return;
    for (WinEntry* e = win_list->first; e;) {
        WinEntry* next = e->next;
        delete e;
        e = next;
    }
    for (WinListener* l = win_list->first_listener; l;) {
        WinListener* next = l->next;
        delete l;
        l = next;
    }
    delete win_list;
    win_list = nullptr;
}

int docwin_list_add(WINDOW win, const char* name)
{
    if (!win_list) return -1;
    WinEntry* e = new (std::nothrow) WinEntry{};
    if (!e) return -1;
    e->win = win;
    e->prev = win_list->last;
    if (win_list->last)
        win_list->last->next = e;
    else
        win_list->first = e;
    win_list->last = e;
    docwin_list_rename(win, name);
    return tell_listeners(win, DOCWIN_LIST_ADDED);
}

int docwin_list_remove(WINDOW win)
{
    WinEntry* e = find_entry(win);
    if (!e) return -1;
    if (tell_listeners(win, DOCWIN_LIST_REMOVED) != 0) return -2;
    if (e->prev)
        e->prev->next = e->next;
    else
        win_list->first = e->next;
    if (e->next)
        e->next->prev = e->prev;
    else
        win_list->last = e->prev;
    if (win_list->position == e) win_list->position = e->next;
    delete e;
    return 0;
}

int docwin_list_rename(WINDOW win, const char* name)
{
    WinEntry* e = find_entry(win);
    if (!e) return 0;
    copy_name(e->name, name);
    xvt_win_set_doc_title(win, e->name);
    return tell_listeners(win, DOCWIN_LIST_RENAMED);
}

WINDOW docwin_list_first()
{
    if (!win_list) return NULL_WIN;
    win_list->position = win_list->first;
    return docwin_list_next();
}

WINDOW docwin_list_next()
{
    if (!win_list) return NULL_WIN;
    while (win_list->position) {
        WinEntry* e = win_list->position;
        win_list->position = e->next;
        if (xvt_vobj_is_valid(e->win)) return e->win;
    }
    return NULL_WIN;
}

const char* docwin_list_name(WINDOW win)
{
    WinEntry* e = find_entry(win);
    return e ? e->name : nullptr;
}

int docwin_list_listen(DocWinListener listener)
{
    if (!win_list || !listener) return -1;
    WinListener* l = new (std::nothrow) WinListener{listener, nullptr};
    if (!l) return -1;
    if (win_list->last_listener)
        win_list->last_listener->next = l;
    else
        win_list->first_listener = l;
    win_list->last_listener = l;
    return 0;
}

void docwin_list_unlisten(DocWinListener listener)
{
    if (!win_list) return;
    WinListener* prev = nullptr;
    for (WinListener* l = win_list->first_listener; l; prev = l, l = l->next) {
        if (l->fn != listener) continue;
        if (prev)
            prev->next = l->next;
        else
            win_list->first_listener = l->next;
        if (win_list->last_listener == l) win_list->last_listener = prev;
        delete l;
        return;
    }
}

int docwin_event_hook(WINDOW, EVENT*)
{
    return 0;
}

// ---------------------------------------------------------------------------
// Documents

DocContext* docwin_current()
{
    return doc_current;
}

bool docwin_is_record(const DocContext* doc)
{
    for (const DocContext* d = doc_list_head; d; d = docwin_of(d)->next_doc)
        if (d == doc) return true;
    return false;
}

WINDOW docwin_listed_window(WINDOW win)
{
    for (WINDOW w = win; w; w = xvt_vobj_get_parent(w))
        if (find_entry(w)) return w;
    return NULL_WIN;
}

DocContext* docwin_context_of(WINDOW win)
{
    // A control passes on to the window that holds it. Only listed windows
    // carry a context as their data: any other window's data is not read
    // as one.
    const WINDOW listed = docwin_listed_window(win);
    return listed ? reinterpret_cast<DocContext*>(xvt_vobj_get_data(listed)) : nullptr;
}

void docwin_invalidate_rect(DocContext* doc, const int16_t rect[4])
{
    doc_invalidate_rect(doc, rect);
}

namespace {

// The window's name: the document's, with " *" while it is marked changed.
void show_name(DocContext* doc, bool marked)
{
    char title[DOCWIN_NAME_MAX + 1];
    std::snprintf(title, sizeof title, "%.*s%s", DOCWIN_NAME_MAX - 2, doc->file.name, marked ? " *" : "");
    docwin_list_rename(doc->window, title);
}

// The lower floors reach the document windows through these; each part of
// the window floor fills its own face.
void install_window_faces()
{
    DocWindowFace h{};
    h.current = docwin_current;
    h.context_of = docwin_context_of;
    h.next_context = [](DocContext* after) { return after ? docwin_of(after)->next_doc : doc_list_head; };
    h.create_hidden = docwin_create;
    h.destroy = docwin_destroy;
    h.window_list_add = docwin_list_add;
    h.window_list_remove = docwin_list_remove;
    h.window_list_rename = docwin_list_rename;
    h.window_event = docwin_event_hook;
    h.open_document = [](FILE_SPEC* spec) { return docwin_open_dialog(spec, 0, 0, nullptr, 0); };
    h.open_preview = docwin_open_preview_cb;
    h.window_of_file = docwin_of_file;
    windowface_install(&h);
    docwin_status_face_install();
    docwin_paint_face_install();
    menu_face_install();
    tool_face_install();
    view_pointer_face_install();
    valuedlg_install();
    // The spacing editor's window joins the open-window list; the letter
    // dialog asks for a copy's name with the name dialog.
    SpacingHooks sh{};
    sh.list_add = docwin_list_add;
    sh.list_remove = docwin_list_remove;
    sh.event_hook = docwin_event_hook;
    spacing_set_hooks(&sh);
    fnt_set_name_dialog(dlg_import_name);
}

bool is_hidden(const DocContext* doc)
{
    return (doc->doc_flags & DOC_HIDDEN) != 0;
}

void link_at_head(DocContext* doc)
{
    DocRecord* w = docwin_of(doc);
    w->prev_doc = nullptr;
    w->next_doc = doc_list_head;
    if (doc_list_head) docwin_of(doc_list_head)->prev_doc = doc;
    doc_list_head = doc;
}

void unlink(DocContext* doc)
{
    DocRecord* w = docwin_of(doc);
    if (w->prev_doc)
        docwin_of(w->prev_doc)->next_doc = w->next_doc;
    else if (doc_list_head == doc)
        doc_list_head = w->next_doc;
    if (w->next_doc) docwin_of(w->next_doc)->prev_doc = w->prev_doc;
    w->prev_doc = w->next_doc = nullptr;
}

DocContext* first_visible()
{
    for (DocContext* d = doc_list_head; d; d = docwin_of(d)->next_doc)
        if (!is_hidden(d)) return d;
    return nullptr;
}

// The first document of the list that no running job reads or fills.
DocContext* first_not_held()
{
    for (DocContext* d = doc_list_head; d; d = docwin_of(d)->next_doc) {
        bool held = false;
        for (int i = 0; const JobHold* j = job_at(i); ++i) held = held || j->doc == d || j->copy == d;
        if (!held) return d;
    }
    return nullptr;
}

void broadcast_window(uint32_t code, DocContext* doc)
{
    ObjMsgRecord rec{};
    rec.tag = OBJ_MSG_RECORD_TAG;
    rec.size = static_cast<int32_t>(sizeof rec);
    rec.doc = doc;
    rec.obj = nullptr;
    bus_broadcast(code, &rec, 0);
}

// WIN_MSG_CLOSED names a context that no longer exists: the record carries
// its former address, a number to compare and never to read through.
void broadcast_closed(uintptr_t identity)
{
    ObjMsgRecord rec{};
    rec.tag = OBJ_MSG_RECORD_TAG;
    rec.size = static_cast<int32_t>(sizeof rec);
    static_assert(sizeof identity == sizeof rec.doc);
    std::memcpy(&rec.doc, &identity, sizeof rec.doc);
    rec.obj = nullptr;
    bus_broadcast(WIN_MSG_CLOSED, &rec, 0);
}

// The text defaults of a new window: a text tool's first text is offered
// a height it can be set in and starts at the click (left aligned); its
// width follows from the height, so a height typed stays when the font
// changes.
void set_text_defaults(DocTextDefaults& d)
{
    d.height = TEXT_DEFAULT_HEIGHT;
    d.line_spacing = 1.5 * TEXT_DEFAULT_HEIGHT;
    d.width_factor = 1.0;
    d.spacing_mode = 0;
    d.text_align = 0;
    d.computed = TEXT_DEFAULT_COMPUTED;
}

// The defaults of a new context after its record was zeroed.
void set_defaults(DocContext* doc, int flags)
{
    docwin_of(doc)->spare_index = -1;
    doc->stored_preview = -1;
    doc->kind = WINKIND_DOCUMENT;
    doc->unit = settings_unit;
    doc->page_width = -1.0;
    doc->page_height = -1.0;
    doc->doc_flags = static_cast<uint32_t>(flags) | DOC_PREVIEW;
    doc->view_flags = VIEW_DEFAULT;
    if (flags & DOC_LINKED) doc->view_flags &= ~static_cast<uint32_t>(VIEW_CACHE);
    doc->output_kind = OUT_SCREEN;
    docwin_of(doc)->ref_count = 1;
    doc->draw_mode = 1;
    doc->full_repaint = 1;
    doc->tool = TOOL_SELECT;
    docwin_of(doc)->tool_count = app_get_tool_count();
    docwin_of(doc)->tool_table = static_cast<const ToolDescriptor*>(app_get_tool_table());
    docwin_of(doc)->tool_list = tool_list_main;
    doc->tool_select_fn = tool_select;
    set_text_defaults(doc->object_defaults);
    view_init(&doc->view);
    xform_init(&doc->xform);
    draw_default_callbacks(&doc->draw);  // the screen's point and spline sinks
}

// The owned blocks: guide list, dimension lines, the scratch pool and,
// unless hidden, the undo stack. Each module reports its own failure; the
// context stays usable without the block.
void make_blocks(DocContext* doc)
{
    guide_list_new(doc);
    meas_doc_create(doc);
    doc->scratch_pool = pool_new(1);
    if (!is_hidden(doc)) undo_create(doc);
}

// Restores the working directory when it goes out of scope.
struct WorkingDir {
    DIRECTORY saved{};
    WorkingDir() { xvt_fsys_get_dir(&saved); }
    ~WorkingDir() { xvt_fsys_set_dir(&saved); }
};

enum class Load { OK, FAILED };

// Reads the document of fs into doc. legacy tells whether it was an old
// 2.x sign.
Load load_document(DocContext* doc, const FILE_SPEC* fs, bool& legacy)
{
    const FILE_SPEC spec = *fs;
    WorkingDir wd;
    xvt_fsys_set_dir(&spec.dir);
    if (!is_hidden(doc)) {
        settings_doc_dir = spec.dir;  // the last document directory
        save_settings();
    }
    const std::string path = sys_spec_path(&spec);
    legacy = !path.empty() && doc_is_legacy_sign(path.c_str()) != 0;
    FILE* file = path.empty() ? nullptr : os_fopen(path.c_str(), "rb");
    if (!file) {
        dlg_message_res_value(STR_CANNOT_OPEN, path.empty() ? spec.name : path.c_str());
        return Load::FAILED;
    }
    doc->file = spec;
    int read = 0;
    if (legacy) {
        // The sign becomes a document of this program: once read (its
        // messages name the sign), its name takes the document extension,
        // and it counts as modified.
        read = doc_read_legacy(file, doc);
        docwin_of(doc)->converted_from = spec;
        if (char* dot = std::strchr(doc->file.name, '.')) *dot = 0;
        const size_t len = std::strlen(doc->file.name);
        std::snprintf(doc->file.name + len, sizeof doc->file.name - len, ".%s", app_get_doc_ext());
        docwin_set_modified(doc, read != 0);
    } else {
        read = doc_read(file, doc, 0);
    }
    std::fclose(file);
    // A document that could not be read opens no window: saving the empty
    // window would overwrite the file. The reader reported why.
    if (!read) return Load::FAILED;
    obj_check_resources(doc, nullptr);
    doc->full_repaint = 1;
    return Load::OK;
}

// A new, untitled document. False when the page layout was cancelled.
bool new_document(DocContext* doc)
{
    if (doc_count == 0) untitled_counter = 0;
    ++untitled_counter;
    char prefix[64] = "";
    xvt_res_get_str(STR_UNTITLED, prefix, sizeof prefix);
    std::snprintf(doc->file.name, sizeof doc->file.name, "%s%d", prefix, untitled_counter);
    doc->doc_flags |= DOC_UNTITLED | DOC_NEW;
    std::snprintf(doc->creator, sizeof doc->creator, "%.*s", static_cast<int>(sizeof settings_creator),
                  settings_creator);
    sys_date_text(doc->created, sizeof doc->created);
    char version[256] = "";
    app_get_version(nullptr, version, 0);
    std::snprintf(doc->saved_version, sizeof doc->saved_version, "%.*s",
                  static_cast<int>(sizeof doc->saved_version) - 1, version);
    // A scratch context without a window (QuickPlot's, a label's) has no
    // page for the user to lay out.
    if (!(doc->doc_flags & (DOC_NO_LAYOUT | DOC_HIDDEN)) && !docwin_layout_dialog(doc)) return false;
    doc->full_repaint = 1;
    return true;
}

// Where a new document window opens: cascaded over the screen.
RCT window_placement()
{
    const long sw = xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_WIDTH);
    const long sh = xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_HEIGHT);
    const long step = 24 * (doc_count % 8);
    const long w = std::max(320L, sw * 7 / 10), h = std::max(240L, sh * 7 / 10);
    const long left = sw / 10 + step, top = sh / 10 + step;
    return RCT{static_cast<short>(top), static_cast<short>(left), static_cast<short>(top + h),
               static_cast<short>(left + w)};
}

// The window and what a visible document needs. False when the window
// could not be made.
bool open_window(DocContext* doc)
{
    std::snprintf(doc->title, sizeof doc->title, "%.*s", static_cast<int>(sizeof doc->title) - 1, doc->file.name);
    const RCT rect = window_placement();
    const WINDOW task = reinterpret_cast<WINDOW>(xvt_vobj_get_attr(NULL_WIN, ATTR_TASK_WINDOW));
    const long flags = WSF_SIZE | WSF_CLOSE | WSF_HSCROLL | WSF_VSCROLL;
    doc->window = xvt_win_create(W_DOC, &rect, doc->file.name, DOC_MENU_BAR, task, flags, EM_ALL, app_doc_event_handler,
                                 reinterpret_cast<long>(doc));
    if (!doc->window) {
        dlg_message_res(STR_NO_WINDOW);
        return false;
    }
    docwin_create_status_bar(doc);
    docwin_create_colour_bar(doc);
    menu_prepare_doc_menu(doc);
    docwin_list_add(doc->window, doc->file.name);
    // A document changed while it was read (a 2.x sign, an object removed
    // for a missing font or file) shows its mark from the start.
    if (doc->doc_flags & DOC_MODIFIED) show_name(doc, true);
    docwin_of(doc)->painted = 0;
    view_layout(doc, 0);
    view_zoom_rect(doc, nullptr);
    if (guide_has_margin_guides(doc) != 0) guide_add_margin_guides(doc);
    return true;
}

}  // namespace

// Untitled documents and contexts without a window show no file; a sign
// converted from an older program's file shows that file until it is
// saved under its new name.
DocContext* docwin_of_file(const FILE_SPEC* fs)
{
    const std::string path = fs ? sys_spec_path(fs) : std::string();
    if (path.empty()) return nullptr;
    for (DocContext* d = doc_list_head; d; d = docwin_of(d)->next_doc) {
        if (!d->window || is_hidden(d) || (d->doc_flags & DOC_UNTITLED)) continue;
        const FILE_SPEC& from = docwin_of(d)->converted_from;
        if (os_same_file(sys_spec_path(from.name[0] ? &from : &d->file).c_str(), path.c_str())) return d;
    }
    return nullptr;
}

DocContext* docwin_create(const FILE_SPEC* fs, int flags)
{
    FILE_SPEC chosen{};
    if ((flags & DOC_LOAD) && !fs) {
        if (!docwin_open_dialog(&chosen, 1, 0, nullptr, 0)) return nullptr;
        if (doc_current) doc_current->full_repaint = 1;
        fs = &chosen;
    }
    // A document is open in one window only: two windows of one file would
    // each save over the other's work. Its window comes to the front with
    // what it holds, as it is.
    if ((flags & DOC_LOAD) && !(flags & DOC_HIDDEN))
        if (DocContext* open = docwin_of_file(fs)) {
            docwin_activate(open->window);
            menu_update_state(open);
            menu_recent_add(&open->file);
            return open;
        }
    DocContext* doc = static_cast<DocContext*>(std::calloc(1, sizeof(DocRecord)));
    if (!doc) {
        dlg_no_memory();
        return nullptr;
    }
    const bool hidden = (flags & DOC_HIDDEN) != 0;
    if (!hidden || (flags & DOC_LINKED)) link_at_head(doc);
    set_defaults(doc, flags);
    make_blocks(doc);

    bool ok = true;
    bool legacy = false;
    if (flags & DOC_LOAD)
        ok = load_document(doc, fs, legacy) == Load::OK;
    else
        ok = new_document(doc);

    if (!hidden) {
        if (ok) {
            ok = open_window(doc);
            if (ok && (flags & DOC_LOAD) && !(doc->doc_flags & DOC_UNTITLED) && !legacy) menu_recent_add(&doc->file);
        }
        ++doc_count;  // destruction takes it back
    }
    if (!ok) {
        // The window's destroy event destroys the context with it.
        if (doc->window)
            xvt_vobj_destroy(doc->window);
        else
            docwin_destroy(doc);
        return nullptr;
    }
    for (DocObject* o = doc->first_object; o; o = o->next)
        if (o->type == OBJ_DOCREF) docref_resolve(doc, o);
    if (doc->window) {
        docwin_activate(doc->window);
        menu_update_state(doc);
        // The status line shows the new document from the start, not the
        // fields its panel was made with.
        view_update_status(doc);
    }
    return doc;
}

namespace {

// The objects of the list that free the rest with them: neither group
// members nor the dependent side of a linked pair. Collected before any
// is freed, so that a partner freed with its master is never visited.
std::vector<DocObject*> owners_of_list(DocContext* doc)
{
    std::vector<DocObject*> owners;
    for (DocObject* o = doc->first_object; o; o = o->next)
        if (!(o->flags & (OBJF_MEMBER | OBJF_FITSHAPE | OBJF_PATH))) owners.push_back(o);
    return owners;
}

void free_objects(DocContext* doc)
{
    for (DocObject* o : owners_of_list(doc)) obj_unlink_free(doc, o, 0, 1);
    // What no owner took with it (a member without its group, a partner
    // without its master) goes too.
    while (doc->first_object) obj_unlink_free(doc, doc->first_object, 0, 0);
}

void free_texts(DocContext* doc)
{
    std::free(doc->info_note);
    doc->info_note = nullptr;
    for (char*& t : doc->info_texts) {
        std::free(t);
        t = nullptr;
    }
}

bool focus_elsewhere(WINDOW gone)
{
    WINDOW f = xvt_scr_get_focus_vobj();
    for (WINDOW w = f; w; w = xvt_vobj_get_parent(w))
        if (w == gone) return false;
    return f != NULL_WIN;
}

}  // namespace

void docwin_destroy(DocContext* doc)
{
    if (!doc) return;
    const bool hidden = is_hidden(doc);
    const WINDOW win = doc->window;
    // After the record is freed its address is only an identity.
    const uintptr_t identity = reinterpret_cast<uintptr_t>(doc);

    if (doc->kind & TEXT_EDIT) tedit_end(doc);
    if (doc->kind & POINT_EDIT) digi_leave_on_close(doc, 1);
    unlink(doc);
    broadcast_window(WIN_MSG_CLOSING, doc);

    guide_list_free(doc);
    meas_doc_free(doc);
    if (win) docwin_list_remove(win);
    if (doc->sheet_object) {
        vcache_detach(doc, doc->sheet_object);
        std::free(doc->sheet_object);
        doc->sheet_object = nullptr;
    }
    free_texts(doc);
    if (doc->stored_preview >= 0) bmp_free(doc->stored_preview);
    module_data_free_all(&doc->module_data);
    // Placements showing this context let it go first.
    docref_context_gone(doc);
    free_objects(doc);
    if (!hidden) {
        undo_destroy(doc);
        docwin_free_status_bar(doc);
        docwin_free_colour_bar(doc);
    }
    if (doc->scratch_pool) pool_free(doc->scratch_pool);
    // The current document never outlives its record, nor does the plot
    // window's reference to the document it plots.
    if (doc_current == doc) doc_current = nullptr;
    if (plot_job().params.plot_doc == doc) plot_job().params.plot_doc = nullptr;
    std::free(doc);

    if (!hidden) {
        --doc_count;
        if (doc_count > 0) {
            DocContext* next = first_visible();
            if (!next) {
                doc_count = 0;
            } else if (!focus_elsewhere(win)) {
                doc_current = next;
                if (next->window) {
                    xvt_scr_set_focus_vobj(next->window);
                    xvt_vobj_raise(next->window);
                }
                menu_update_state(next);
            } else if (!doc_current) {
                doc_current = next;
            }
        }
        if (doc_count <= 0) {
            doc_count = 0;
            // Placed documents still loaded (those that place each other
            // hold themselves) go with the last window; a document a job
            // still reads (an old sign being opened, its window not yet
            // made) stays for that job.
            while (DocContext* gone = first_not_held())
                docwin_destroy(gone);
            doc_current = nullptr;
            // Nothing of the closed session can be pasted any more.
            clip_invalidate();
        }
    }
    // The freed address goes out as an identity only.
    broadcast_closed(identity);
}

void docwin_activate(WINDOW win)
{
    DocContext* doc = docwin_context_of(win);
    if (!doc) {
        doc_current = nullptr;
    } else if (doc->kind & ACTIVATING_KINDS) {
        doc_current = doc;
        ++docwin_of(doc)->activations;
        broadcast_window(WIN_MSG_ACTIVATED, doc);
    }
    if (win && xvt_vobj_get_type(win) == W_DOC) {
        xvt_scr_set_focus_vobj(win);
        xvt_vobj_raise(win);
        menu_check_window_item(win);
    }
}

int docwin_set_modified(DocContext* doc, int flag)
{
    if (!doc) return 0;
    flag = flag ? 1 : 0;
    int old = 0;
    bool changed = false;
    if (doc->kind & POINT_EDIT) {
        DRect extent;
        if (digi_get_extent_rect(doc, &extent) >= 0)
            guide_move_margin_guides(doc, extent.top, extent.left, extent.bottom, extent.right, 0);
        DRect box;
        if (guide_margin_box(doc, &box) == 0) guide_set_object_frame(doc, box.top, box.left, box.bottom, box.right);
        changed = true;  // the mark is not kept: the title always follows
    } else if (doc->kind & TEXT_EDIT) {
        old = tedit_mark_modified(doc, flag) ? 1 : 0;
        changed = old != flag;
    } else {
        old = (doc->doc_flags & DOC_MODIFIED) ? 1 : 0;
        if (flag)
            doc->doc_flags |= DOC_MODIFIED;
        else
            doc->doc_flags &= ~static_cast<uint32_t>(DOC_MODIFIED);
        changed = old != flag;
        DRect box;
        if (guide_margin_box(doc, &box) == 0) {
            doc->margin_top = doc->page_height - box.top;
            doc->margin_bottom = box.bottom;
            doc->margin_left = box.left;
            doc->margin_right = doc->page_width - box.right;
        }
    }
    if (changed && doc->window) show_name(doc, flag != 0);
    return old;
}

int docwin_open_by_name(const FILE_SPEC* fs)
{
    return docwin_create(fs, DOC_LOAD) ? 0 : -1;
}

void sys_get_modifiers(DocContext* doc)
{
    if (!doc) return;
    const unsigned m = xvt_kbd_get_modifiers();
    doc->control_down = (m & XVT_MOD_CONTROL) ? 1 : 0;
    doc->shift_down = (m & XVT_MOD_SHIFT) ? 1 : 0;
    docwin_of(doc)->alt_down = (m & XVT_MOD_ALT) ? 1 : 0;
}

int app_refresh_current_object(DocContext* doc, int flag)
{
    return doc_refresh_current_object(doc, flag);
}
