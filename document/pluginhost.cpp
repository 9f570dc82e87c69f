// The host function's request groups: what a module may ask of the
// program. Each group hands the work to the service that does it. Records
// are checked by tag and size before they are read.
#include "document/plugin.h"

#include "core/appinfo.h"
#include "core/bus.h"
#include "core/colour.h"
#include "core/msgcodes.h"
#include "core/ini.h"
#include "core/list.h"
#include "core/arry.h"
#include "geometry/layer.h"
#include "core/tempfile.h"
#include "core/dlg.h"
#include "core/sysutil.h"
#include "geometry/pool.h"
#include "geometry/flatten.h"
#include "core/systime.h"
#include "core/progress.h"
#include "document/outconv.h"
#include "document/menuface.h"
#include "document/statusface.h"
#include "document/windowface.h"
#include "document/docservice.h"
#include "document/moddata.h"
#include "document/group.h"
#include "document/jobhold.h"
#include "document/objframe.h"
#include "document/objcmd.h"
#include "document/outlinecmd.h"
#include "document/object.h"
#include "document/plugobj.h"
#include "document/select.h"
#include "document/undo.h"
#include "document/view.h"
#include "document/xform.h"
#include "document/doccontext.h"
#include "document/waitcursor.h"
#include "platform/imaging/image.h"
#include "platform/os/osfile.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace {

template <class R>
R* record(void* p, int32_t tag)
{
    return plugin_record<R>(p, tag);
}

template <class T>
T* out(void* q)
{
    return static_cast<T*>(q);
}

int32_t id_of(void* p)
{
    return static_cast<int32_t>(reinterpret_cast<intptr_t>(p));
}

// A module's own action name lives on in the host: the undo entry must not
// point into a library that may be gone when the entry is shown.
intptr_t keep_action(intptr_t action)
{
    if (action < UNDO_ACTION_NAMED) return action;
    static std::deque<std::string> names;
    const char* text = reinterpret_cast<const char*>(action);
    for (const std::string& n : names)
        if (n == text) return reinterpret_cast<intptr_t>(n.c_str());
    names.emplace_back(text);
    return reinterpret_cast<intptr_t>(names.back().c_str());
}

int32_t memory_group(int32_t request, void* p, void* q)
{
    switch (request) {
    case 0x001:
        return p ? module_data_add(static_cast<ModuleDataList**>(p), id_of(q)) : -1;
    case 0x002:
        return module_data_remove(static_cast<ModuleDataList*>(p), id_of(q));
    case 0x003:
        return module_data_find(static_cast<const ModuleDataList*>(p), id_of(q));
    case 0x004:
        return module_data_alloc(static_cast<ModuleDataItem*>(p), id_of(q));
    case 0x005:
        return module_data_free_block(static_cast<ModuleDataItem*>(p));
    default:
        return -1;
    }
}

// The chosen file back into the record's path: -1 when it does not fit.
int32_t chosen_path(HostFileRec* r, const FILE_SPEC& spec)
{
    char path[1024];
    if (!xvt_fsys_convert_fspec_to_str(&spec, path, sizeof path) ||
        std::strlen(path) >= static_cast<size_t>(r->path_size))
        return -1;
    std::memcpy(r->path, path, std::strlen(path) + 1);
    return 0;
}

// 0x103, 0x104 and 0x105: the program's file dialogs (0x105 without
// preview or filter): 2 chosen, 1 cancelled.
int32_t file_dialog(int32_t request, void* p)
{
    auto* r = record<HostFileRec>(p, HOSTREC_FILE);
    if (!r || !r->path || r->path_size < 2) return -1;
    FILE_SPEC spec{};
    r->path[r->path_size - 1] = '\0';
    if (r->path[0]) xvt_fsys_convert_str_to_fspec(r->path, &spec);
    int answer = 1;
    if (request == 0x105) {
        char title[256] = "";
        if (r->title > 0) sys_load_string_n(r->title, title, sizeof title);
        answer = xvt_dm_post_file_open(&spec, title) == FL_OK ? 2 : 1;
    } else if (const auto dialog = doc_services().file_dialog) {
        answer = dialog(&spec, r->title, r->filter, request == 0x104 ? 1 : 0);
    }
    if (answer == 2 && chosen_path(r, spec) != 0) return -1;
    return answer;
}

// A text given as a string id (1..32766) or as the address of a text;
// empty for none.
std::string ask_text(intptr_t v)
{
    if (v < 1) return std::string();
    if (v <= 32766) {
        char buf[256] = "";
        sys_load_string_n(static_cast<int>(v), buf, sizeof buf);
        return buf;
    }
    return reinterpret_cast<const char*>(v);
}

// 0x106: yes or no; p the text, q an int16 with the default (1 yes) in and
// the answer (1 yes, 0 no) out. 0x107: three buttons (HostAskRec); the
// button pressed, 1 to 3. The texts are shown as they are, never read as
// formats.
int32_t question(int32_t request, void* p, void* q)
{
    if (request == 0x106) {
        if (!p || !q) return -1;
        auto* v = out<int16_t>(q);
        *v = static_cast<int16_t>(dlg_yes_no(*v ? 1 : 0, "%s", static_cast<const char*>(p)));
        return *v;
    }
    auto* r = record<HostAskRec>(p, HOSTREC_ASK);
    if (!r) return -1;
    const std::string text = ask_text(r->text), b1 = ask_text(r->button1), b2 = ask_text(r->button2),
                      b3 = ask_text(r->button3);
    r->answer = dlg_ask(b1.c_str(), b2.empty() ? nullptr : b2.c_str(), b3.empty() ? nullptr : b3.c_str(), "%s",
                        text.c_str()) +
                1;
    return r->answer;
}

int32_t dialog_group(int32_t request, void* p, void* q)
{
    switch (request) {
    case 0x103:
    case 0x104:
    case 0x105:
        return file_dialog(request, p);
    case 0x106:
    case 0x107:
        return question(request, p, q);
    default:
        return -1;
    }
}

// A module's menu place as the menu editing of the program takes it.
MENU_TAG add_menu_item(WINDOW win, int place, const char* title)
{
    static const MENU_TAG popups[] = {256, 512, 768, 1024, 1792, 1536, 2048, 32450};
    if (place >= 1 && place <= 8) return doc_menu_append(win, popups[place - 1], title, 0);
    if (place >= 9 && place <= 30) return doc_menu_insert(win, place - 8, title, 0);
    if (place >= 31 && place <= 37) return doc_menu_insert(win, place - 6, title, 0);
    return 0;
}

WINDOW menu_target(void* p)
{
    return p ? static_cast<WINDOW>(p) : reinterpret_cast<WINDOW>(xvt_vobj_get_attr(NULL_WIN, ATTR_TASK_WINDOW));
}

void set_menu_state(void* p, const HostMenuRec* r)
{
    if (!r->item) return;
    xvt_menu_set_item_enabled(menu_target(p), static_cast<MENU_TAG>(r->item), r->enabled != 0);
    xvt_menu_set_item_checked(menu_target(p), static_cast<MENU_TAG>(r->item), r->checked != 0);
}

int32_t menu_group(int32_t request, void* p, void* q)
{
    auto* r = record<HostMenuRec>(q, HOSTREC_MENU);
    WINDOW win = static_cast<WINDOW>(p);
    if (request == 0x304) {
        xvt_menu_update(menu_target(p));
        return 0;
    }
    if (!r) return -1;
    switch (request) {
    case 0x301: {
        const MENU_TAG id = add_menu_item(win, r->item, r->title ? r->title : "");
        r->item = static_cast<int16_t>(id > 0 ? id : 0);
        set_menu_state(p, r);
        return r->item ? 0 : -1;
    }
    case 0x302: {
        if (!r->ids || r->count < 0) return -1;
        std::vector<MENU_TAG> ids(r->ids, r->ids + r->count);
        doc_menu_delete(win, ids.data(), r->count);
        return 0;
    }
    case 0x303:
        set_menu_state(p, r);
        return 0;
    default:
        return -1;
    }
}

// Group 8 requests on the record's object. 0x801 redraws it; 0x807
// computes its frame, handles and box again (id: 1 invalidates the old
// screen rectangle, 2 redraws it); 0x809 and 0x80A show it as frame only
// and as itself; 0x80E dissolves a group (id 1: with an undo step); 0x812
// a group's first member (into obj).
int32_t object_request(int32_t request, HostObjectRec* r)
{
    DocContext* doc = r->doc;
    DocObject* obj = r->obj;
    const bool on_screen = doc->window != nullptr;
    switch (request) {
    case 0x801:
        if (on_screen) obj_invalidate(doc, obj, 1);
        return 0;
    case 0x807:
        if ((r->id & 1) && on_screen) obj_invalidate(doc, obj, 1);
        obj_calc_frame(obj);
        obj_calc_handles(doc, obj, obj->frame, obj->handles);
        obj_calc_bbox(doc, obj);
        if ((r->id & 2) && on_screen) obj_invalidate(doc, obj, 1);
        return 0;
    case 0x809:
    case 0x80A:
        if (request == 0x809)
            obj->flags |= OBJF_FRAMEONLY;
        else
            obj->flags &= ~uint32_t(OBJF_FRAMEONLY);
        if (on_screen) obj_invalidate(doc, obj, 1);
        return 0;
    case 0x80E:
        if (obj->type != OBJ_GROUP) return -1;
        return grp_ungroup(doc, obj, r->id & 1) < 0 ? -1 : 0;
    default:  // 0x812
        if (obj->type != OBJ_GROUP) return -1;
        r->obj = obj->tail.group.first_member;
        return 0;
    }
}

// 0x80B: grouping of a selection of several (its own undo step unless
// the record asks for none).
bool group_new_objects(DocContext* doc, const HostFinishRec* r)
{
    if (doc->selected_count < 2) return true;
    const int32_t options = r->action && !(r->options & FINISH_NO_UNDO) ? GRP_UNDO : 0;
    return grp_create(doc, options, r->group_id ? r->group_id : -1) == 0;
}

// 0x80B: the undo step of the new object (and of the reference object it
// replaces).
void record_new_object(DocContext* doc, DocObject* obj, DocObject* replaced, intptr_t action)
{
    if (!replaced) {
        undo_record_created(doc, obj, action);
        return;
    }
    undo_begin_list(doc, undo_blocks_of(doc, obj) + undo_blocks_of(doc, replaced), action);
    undo_write_objects(doc, obj, undo_type_groups(obj->type) | URF_CREATED);
    undo_record_selection(doc, replaced, 0);
    undo_end_list(doc);
}

// 0x80B: finishes the module's new object, the document's first selected
// one (see HostFinishRec).
int32_t finish_new_object(void* p)
{
    auto* r = record<HostFinishRec>(p, HOSTREC_FINISH);
    if (!r || !r->doc || !group_new_objects(r->doc, r)) return -1;
    DocContext* doc = r->doc;
    DocObject* obj = doc->current_object;
    DocObject* ref = r->reference != obj ? r->reference : nullptr;
    r->obj = nullptr;
    if (!obj) return -1;
    if ((r->options & FINISH_REF_PLACE) && ref) {
        obj->x = ref->x, obj->y = ref->y, obj->width = ref->width, obj->height = ref->height;
        obj->width_factor = ref->width_factor;
        obj_recompute(doc, obj);
    }
    if ((r->options & FINISH_EDIT) && obj_edit(doc, obj) == 0) {
        obj_unlink_free(doc, obj, 1, 1);
        return -1;
    }
    obj_invalidate(doc, obj, 1);
    const intptr_t action = keep_action(r->action);
    DocObject* replaced = (r->options & FINISH_REPLACE) ? ref : nullptr;
    if (!(r->options & FINISH_NO_UNDO)) record_new_object(doc, obj, replaced, action);
    if (replaced) obj_unlink_free(doc, replaced, 1, 1);
    doc_set_modified(doc, 1);
    r->obj = obj;
    return 0;
}

int32_t object_group(int32_t request, void* p, void* q)
{
    if (request == 0x80B) return finish_new_object(p);
    auto* r = record<HostObjectRec>(p, HOSTREC_OBJECT);
    if (!r || !r->doc) return -1;
    switch (request) {
    case 0x80F:  // q the layer of two-point lines (it is the host's then)
        if (!r->obj || !q) return -1;
        return geo_cut_object_by_lines(r->doc, r->obj, out<PathLayer>(q), 0) < 0 ? -1 : 0;
    case 0x810:  // q the container out, null unless the object keeps its geometry there
        if (!r->obj || !q) return -1;
        *out<OutlineContainer*>(q) =
            r->obj->type == OBJ_VECTOR && (r->obj->flags & OBJF_OUTLINE) ? r->obj->outline : nullptr;
        return 0;
    case 0x814:  // q the FILE_SPEC of a bitmap object's file
        if (!r->obj || !q || r->obj->type != OBJ_BITMAP) return -1;
        return obj_file_spec(r->obj, out<FILE_SPEC>(q)) == 0 ? 0 : -1;
    case 0x80C:
        r->obj = obj_find(r->doc, r->id);
        return r->obj ? 0 : -1;
    case 0x813: {
        if (!r->obj || r->obj->type != OBJ_GROUP) return -1;
        r->values[0] = r->obj->tail.group.ref_width;
        return 0;
    }
    case 0x802:  // id: the object type; obj out
        r->obj = r->id >= OBJ_FRAME && r->id <= OBJ_PLUGIN ? obj_create(r->doc, r->id) : nullptr;
        return r->obj ? 0 : -1;
    case 0x801:
    case 0x807:
    case 0x809:
    case 0x80A:
    case 0x80E:
    case 0x812:
        return r->obj ? object_request(request, r) : -1;
    case 0x80D: {  // obj the group, id the member's id
        DocObject* member = obj_find(r->doc, r->id);
        if (!r->obj || r->obj->type != OBJ_GROUP || !member) return -1;
        grp_measure_member(r->doc, r->obj, member);
        return 0;
    }
    case 0x811:
        if (!r->obj) return -1;
        r->values[0] = r->values[1] = r->values[2] = 0.0;
        return obj_measure_outline(r->doc, r->obj, &r->values[0], &r->values[1], &r->values[2]) < 0 ? -1 : 0;
    default:
        return -1;
    }
}

int32_t settings_request(int32_t request, HostSettingsRec* r)
{
    const char* section = r->section[0] ? r->section : app_get_ini_section();
    r->section[sizeof r->section - 1] = r->key[sizeof r->key - 1] = r->text[sizeof r->text - 1] = '\0';
    switch (request) {
    case 0x601:
        return ini_read_string(section, r->key, r->text, 255, r->text) == 0 ? 0 : -1;
    case 0x602:
        return ini_write_string(section, r->key, r->text) == 0 ? 0 : -1;
    case 0x603: {
        int v = r->number;
        const int rc = ini_read_int(section, r->key, &v, r->number);
        r->number = v;
        return rc == 0 ? 0 : -1;
    }
    case 0x604:
        return ini_write_int(section, r->key, r->number) == 0 ? 0 : -1;
    case 0x605:
        ini_read_double(section, r->key, &r->real, r->real);
        return 0;
    case 0x606:
        return ini_write_double(section, r->key, r->real) == 0 ? 0 : -1;
    case 0x614:
        ini_read_long(section, r->key, &r->number, r->number);
        return 0;
    default:  // 0x615
        return ini_write_long(section, r->key, r->number) == 0 ? 0 : -1;
    }
}

// 0x61A: copies a file; the copy is written beside its target and renamed
// over it only when complete, so a failed copy leaves the target as it was.
int32_t copy_file(const char* from, const char* to)
{
    if (!from || !to || !*from || !*to) return -1;
    FILE* in = os_fopen(from, "rb");
    if (!in) return -1;
    OsReplace out;
    if (!os_replace_begin(to, &out)) {
        std::fclose(in);
        return -1;
    }
    char buf[8192];
    bool ok = true;
    for (size_t n; ok && (n = std::fread(buf, 1, sizeof buf, in)) > 0;) ok = os_write_full(out.fd, buf, n);
    ok = ok && !std::ferror(in);
    std::fclose(in);
    if (ok && os_replace_commit(&out)) return 0;
    os_replace_abandon(&out);
    return -1;
}

// 0x609-0x60C: the progress window of a module's own record: open (q
// nonzero adds the cancel button), close, update (0 when cancelled) and
// set the second line (q the text).
// A module's work for as long as its progress window is open: it holds the
// current document (its stop is the window's cancel).
std::vector<std::pair<ProgressWindow*, int>> g_module_jobs;

JobHold module_job(ProgressWindow* rec)
{
    JobHold job = job_hold_of(JOB_MODULE, doc_current_document(), rec);
    job.quiet = rec == nullptr;
    return job;
}

void end_module_job(ProgressWindow* rec)
{
    for (auto it = g_module_jobs.begin(); it != g_module_jobs.end(); ++it)
        if (it->first == rec) {
            job_hold_end(it->second);
            g_module_jobs.erase(it);
            return;
        }
}

int32_t progress_request(int32_t request, ProgressWindow* rec, void* q)
{
    if (!rec) return -1;
    switch (request) {
    case 0x609: {
        // A module's work inside a running job's waits does not start: its
        // window stays closed, which its updates answer as a cancel.
        end_module_job(rec);
        const int id = job_hold_begin(module_job(rec));
        if (!id) return -1;
        g_module_jobs.emplace_back(rec, id);
        dlg_progress_open(rec, q ? 1 : 0);
        return 0;
    }
    case 0x60A:
        dlg_progress_close(rec);
        end_module_job(rec);
        return 0;
    case 0x60B:
        return dlg_progress_update(rec);
    default:
        if (!q) return -1;
        dlg_progress_set_text(rec, static_cast<const char*>(q));
        return 0;
    }
}

// 0x612 and 0x613: the wait cursor of the current document's window on and
// off (the cursor it had comes back).
void wait_cursor(bool on)
{
    static std::unique_ptr<DocWaitCursor> shown;
    if (on && !shown) shown = std::make_unique<DocWaitCursor>(doc_current_document());
    if (!on) shown.reset();
}

int32_t appinfo_group(int32_t request, void* p, void* q)
{
    switch (request) {
    case 0x601:
    case 0x602:
    case 0x603:
    case 0x604:
    case 0x605:
    case 0x606:
    case 0x614:
    case 0x615: {
        auto* r = record<HostSettingsRec>(p, HOSTREC_SETTINGS);
        return r ? settings_request(request, r) : -1;
    }
    case 0x61B:  // p: a buffer of 256 characters
        if (!p) return -1;
        std::snprintf(static_cast<char*>(p), 256, "%s", app_get_program_dir());
        return 0;
    case 0x61F:
        return plugin_is_available(id_of(p));
    case 0x609:  // p the module's ProgressWindow, q nonzero: with cancel
    case 0x60A:
    case 0x60B:
    case 0x60C:
        return progress_request(request, out<ProgressWindow>(p), q);
    case 0x60E:  // p a ColorSpec, q the packed colour
        if (!p || !q) return -1;
        col_spec_to_rgb(out<const ColorSpec>(p), out<int32_t>(q));
        return 0;
    case 0x60F:  // p the packed colour, q the ColorSpec (CMYK)
        if (!p || !q) return -1;
        return col_rgb_to_cmyk(out<const int32_t>(p), out<ColorSpec>(q)) < 0 ? -1 : 0;
    case 0x610:  // p a path, q a file specification
        return p && q && xvt_fsys_convert_str_to_fspec(static_cast<const char*>(p), out<FILE_SPEC>(q)) ? 0 : -1;
    case 0x611:  // p a file specification, q 256 characters
        return p && q && xvt_fsys_convert_fspec_to_str(out<const FILE_SPEC>(p), out<char>(q), 256) ? 0 : -1;
    case 0x616:  // q 64 characters each
    case 0x617:
        if (!q) return -1;
        if (request == 0x616)
            sys_date_text(out<char>(q), 64);
        else
            sys_time_text(out<char>(q), 64);
        return 0;
    case 0x618:  // p the window, q the rectangle (null: all of it)
        if (!p) return -1;
        xvt_dwin_invalidate_rect(static_cast<WINDOW>(p), out<const RCT>(q));
        return 0;
    case 0x607:  // p a FlattenParams request with its source; the result in it
        return p && pool_flatten(out<FlattenParams>(p)) ? 0 : -1;
    case 0x608:  // p a pool, q the reduced copy out (flags as pool_copy_reduced, without freeing)
        if (!p || !q) return -1;
        *out<PointPool*>(q) = pool_copy_reduced(out<PointPool>(p), 0);
        return *out<PointPool*>(q) ? 0 : -1;
    case 0x61A:  // p the file, q the copy
        return copy_file(static_cast<const char*>(p), static_cast<const char*>(q));
    case 0x625:  // p a point pool, q two doubles: straight and curved length
        if (!p || !q) return -1;
        return pool_length(out<PointPool>(p), &out<double>(q)[0], &out<double>(q)[1]) < 0 ? -1 : 0;
    case 0x612:
    case 0x613:
        wait_cursor(request == 0x612);
        return 0;
    default:
        (void)q;
        return -1;
    }
}

// 0x708: the window's client rectangle as four 16-bit values (top, left,
// bottom, right); 0x709: the world rectangle in q (four doubles: top,
// left, bottom, right) in window pixels, written back in place.
int32_t window_geometry(int32_t request, DocContext* doc, void* q)
{
    if (!doc || !q) return -1;
    if (request == 0x708) {
        const RCT& c = doc->view.client_rect;
        int16_t* v = out<int16_t>(q);
        v[0] = c.top, v[1] = c.left, v[2] = c.bottom, v[3] = c.right;
        return 0;
    }
    double* v = out<double>(q);
    const RCT r = view_world_to_window_rect(doc, DRect{v[0], v[1], v[2], v[3]});
    v[0] = r.top, v[1] = r.left, v[2] = r.bottom, v[3] = r.right;
    return 0;
}

int32_t document_group(int32_t request, void* p, void* q)
{
    if (request == 0x708 || request == 0x709) return window_geometry(request, static_cast<DocContext*>(p), q);
    auto* r = record<HostDocumentRec>(p, HOSTREC_DOCUMENT);
    if (!r || !r->doc) return -1;
    switch (request) {
    case 0x701:
        sel_clear(r->doc, 1);
        return 0;
    case 0x702:
        if (!r->obj) return -1;
        sel_add(r->doc, r->obj, r->value, 1);
        return 0;
    case 0x703:
        if (!r->obj) return -1;
        sel_remove(r->doc, r->obj);
        return 0;
    case 0x704:
        doc_set_modified(r->doc, 1);
        return 0;
    case 0x705: {
        if (!r->path || !*r->path) return -1;
        const auto save = doc_services().save_document;
        return save && save(r->doc, r->path) == 1 ? 0 : -1;
    }
    case 0x706: {
        const auto write = doc_services().write_job_file;
        return write ? write(r->doc, r->path) : -1;
    }
    default:
        return -1;
    }
}

// The real path of the private temporary directory, "" without one.
std::string temp_dir_real()
{
    if (!app_dir_table[DIR_TEMP][0]) return std::string();
    char* real = realpath(app_dir_table[DIR_TEMP], nullptr);
    if (!real) return std::string();
    std::string s = real;
    std::free(real);
    return s;
}

// Deletes a temporary file: only a plain file right inside the private
// temporary directory; any other path is refused.
int32_t delete_temp(const char* path)
{
    if (!path || !*path) return -1;
    std::string dir = temp_dir_real();
    if (dir.empty()) return -1;
    std::string p = path;
    const size_t slash = p.find_last_of('/');
    if (slash == std::string::npos) p = std::string(app_dir_table[DIR_TEMP]) + p;
    const size_t cut = p.find_last_of('/');
    std::string name = p.substr(cut + 1);
    if (name.empty() || name == "." || name == "..") return -1;
    char* real_parent = realpath(p.substr(0, cut + 1).c_str(), nullptr);
    if (!real_parent) return -1;
    const bool inside = dir == real_parent;
    std::free(real_parent);
    struct stat st;
    const std::string target = dir + "/" + name;
    if (!inside || lstat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    if (unlink(target.c_str()) != 0) return -1;
    if (sys_temp_count > 0) --sys_temp_count;
    return 0;
}

// 0x90B begins the placement transform of an object on the document (the
// module's drawing then goes through it) and 0x90C ends the last one begun;
// the host keeps what each begin replaced.
int32_t placement(int32_t request, DocContext* doc, DocObject* obj)
{
    struct Saved {
        DocContext* doc;
        Xform xform;
        int32_t flags;
    };
    static std::vector<Saved> stack;
    if (!doc) return -1;
    if (request == 0x90B) {
        if (!obj) return -1;
        Saved s{doc, {}, 0};
        xform_push_object(doc, obj, &s.xform, &s.flags);
        stack.push_back(s);
        return 0;
    }
    for (auto it = stack.rbegin(); it != stack.rend(); ++it)
        if (it->doc == doc) {
            xform_pop(doc, &it->xform, it->flags);
            stack.erase(std::next(it).base());
            return 0;
        }
    return -1;
}

int32_t geometry_group(int32_t request, void* p, void* q)
{
    const size_t bytes = static_cast<size_t>(reinterpret_cast<uintptr_t>(q));
    switch (request) {
    case 0x901: {  // p: address of the pointer, q: byte count
        if (!p) return -1;
        void* m = std::calloc(1, bytes ? bytes : 1);
        *out<void*>(p) = m;
        return m ? 0 : -1;
    }
    case 0x902: {
        if (!p) return -1;
        void* m = std::realloc(*out<void*>(p), bytes ? bytes : 1);
        if (!m) return -1;
        *out<void*>(p) = m;
        return 0;
    }
    case 0x903:
        std::free(p);
        return 0;
    case 0x904:
        if (!q) return -1;
        *out<void*>(q) = list_get_registry();
        return 0;
    case 0x905:
    case 0x906:
    case 0x907:
        if (!q) return -1;
        *out<void*>(q) = request == 0x905   ? static_cast<void*>(arry_get_module())
                         : request == 0x906 ? static_cast<void*>(pool_module())
                                            : static_cast<void*>(layr_module());
        return 0;
    case 0x908: {  // p: a buffer of 256 characters for the path, q: int32 descriptor
        char name[16];
        const int fd = sys_create_temp_file(name);
        if (q) *out<int32_t>(q) = fd;
        if (fd < 0) return -1;
        if (!p) return 0;
        std::string path = std::string(app_dir_table[DIR_TEMP]) + name;
        if (path.size() >= 256) return -1;
        std::memcpy(p, path.c_str(), path.size() + 1);
        return 0;
    }
    case 0x909:
        return delete_temp(static_cast<const char*>(p));
    case 0x90B:  // p the document, q the object
    case 0x90C:  // p the document
        return placement(request, static_cast<DocContext*>(p), static_cast<DocObject*>(q));
    case 0x90D:  // p the document, q an int32: the placement's flag word
    case 0x90E:
        if (!p || !q) return -1;
        if (request == 0x90E)
            static_cast<DocContext*>(p)->xform.flags = *out<int32_t>(q);
        else
            *out<int32_t>(q) = static_cast<DocContext*>(p)->xform.flags;
        return 0;
    case 0x90A:
        if (!q) return -1;
        *out<void*>(q) = plugin_find_subscription(id_of(p));
        return 0;
    default:
        return -1;
    }
}

int32_t undo_group(int32_t request, void* p, void*)
{
    auto* r = record<HostUndoRec>(p, HOSTREC_UNDO);
    if (!r || !r->doc) return -1;
    const intptr_t action = keep_action(r->action);
    const auto flags = static_cast<UndoRecFlags>(r->value);
    switch (request) {
    case 0xB01:
        return undo_begin_objects(r->doc, r->obj, flags, action), 1;
    case 0xB02:
        return undo_end_objects(r->doc, r->obj), 1;
    case 0xB03:
        return undo_begin_list(r->doc, r->count, action), 1;
    case 0xB04:
        return undo_end_list(r->doc), 1;
    case 0xB05:
        return undo_record_created(r->doc, r->obj, action), 1;
    case 0xB06:
        return undo_record_selection(r->doc, r->obj, flags), 1;
    case 0xB07:
        return undo_write_objects(r->doc, r->obj, flags), 0;
    case 0xB08:
        return undo_begin_objects_raw(r->doc, r->count, flags, action), 1;
    case 0xB09:
        return undo_mark(r->doc, 2), 1;
    case 0xB0A:
        return undo_record_group(r->doc, r->obj, flags), 0;
    case 0xB0B:
        return undo_begin_module(r->doc, r->value, action), 0;
    case 0xB0C:
        return undo_mark(r->doc, 2), 0;
    case 0xB0D:
        return undo_write_raw(r->doc, r->data, r->value);
    case 0xB0E:
        return undo_read_raw(r->doc, r->data, r->value);
    default:
        return -1;
    }
}

// 0xC0E: the directory of the document's file as a path.
int32_t document_dir(DocContext* doc, char* out)
{
    out[0] = '\0';
    if (!doc->file.name[0]) return 0;
    char path[1024];
    if (!xvt_fsys_convert_dir_to_str(&doc->file.dir, path, sizeof path) || std::strlen(path) >= 256) return -1;
    std::memcpy(out, path, std::strlen(path) + 1);
    return 0;
}

int32_t objlist_group(int32_t request, void* p, void* q)
{
    auto* doc = static_cast<DocContext*>(p);
    if (!doc || !q) return -1;
    switch (request) {
    case 0xC01:
        return *out<int32_t>(q) = doc->object_count, 0;
    case 0xC02:
        return *out<int32_t>(q) = doc->selected_count, 0;
    case 0xC03:
        return *out<DocObject*>(q) = doc->first_object, 0;
    case 0xC04: {
        DocObject*& o = *out<DocObject*>(q);
        return o = o ? o->next : nullptr, 0;
    }
    case 0xC05:
        return *out<DocObject*>(q) = doc->current_object, 0;
    case 0xC06: {
        DocObject*& o = *out<DocObject*>(q);
        return o = o ? o->chain_next : nullptr, 0;
    }
    case 0xC07:
        return *out<WINDOW>(q) = doc->window, 0;
    case 0xC08:
        return *out<int32_t>(q) = static_cast<int32_t>(doc->kind), 0;
    case 0xC0B:
        out<double>(q)[0] = doc->page_width;
        out<double>(q)[1] = doc->page_height;
        return 0;
    case 0xC09: {
        static const char* const names[] = {"mm", "inch", "pt"};
        auto* u = out<HostUnitRec>(q);
        u->unit = doc->unit;
        u->factor = view_unit_factor(doc->unit);
        std::snprintf(u->name, sizeof u->name, "%s", doc->unit >= 0 && doc->unit <= 2 ? names[doc->unit] : "mm");
        return 0;
    }
    case 0xC0A:  // q: 256 characters
        std::snprintf(out<char>(q), 256, "%s", doc->file.name);
        return 0;
    case 0xC0E:  // q: 256 characters; empty for a document never saved
        return document_dir(doc, out<char>(q));
    case 0xC0D: {
        DocObject*& o = *out<DocObject*>(q);
        return o = doc_plot_next(doc, o, 0), 0;
    }
    case 0xC0C:  // the document's defaults for new objects (DocTextDefaults)
        return *out<DocTextDefaults*>(q) = &doc->object_defaults, 0;
    default:
        return -1;
    }
}

// Getters and setters of one object's plain fields.
template <class T>
int32_t get_set(bool set, T& field, void* q)
{
    if (set)
        field = *out<T>(q);
    else
        *out<T>(q) = field;
    return 0;
}

// The group that holds a member, or null.
DocObject* holding_group(DocContext* doc, const DocObject* obj)
{
    if (!(obj->flags & OBJF_MEMBER) || obj->group_id == 0) return nullptr;
    DocObject* g = obj_find(doc, obj->group_id);
    return g && g != obj && (g->type == OBJ_GROUP || g->type == OBJ_DOCREF) ? g : nullptr;
}

// 0xD0D: the object's extent, scaled along its chain of groups.
void placed_size(DocContext* doc, DocObject* obj, double* height, double* width)
{
    double h = obj->frame.top - obj->frame.bottom, w = obj->frame.right - obj->frame.left;
    if (obj->type == OBJ_TEXT) h = obj->height;
    if (obj->type == OBJ_DOCREF) h = obj->tail.docref.ref_height, w = obj->tail.docref.ref_width;
    int depth = 0;
    for (DocObject* g = holding_group(doc, obj); g && depth < 64; g = holding_group(doc, g), ++depth) {
        const bool docref = g->type == OBJ_DOCREF;
        const double ref_w = docref ? g->tail.docref.ref_width : g->tail.group.ref_width;
        const double ref_h = docref ? g->tail.docref.ref_height : g->tail.group.ref_height;
        if (ref_w != 0) w *= g->width * g->width_factor / ref_w;
        if (ref_h != 0) h *= g->height / ref_h;
    }
    *height = std::fabs(h);
    *width = std::fabs(w);
}

// The file part of a name without its extension.
void name_without_extension(const char* name, char* out)
{
    std::snprintf(out, 256, "%s", name);
    if (char* dot = std::strrchr(out, '.')) *dot = '\0';
}

constexpr int STR_POINTS_NAME = 2136;
constexpr int STR_FRAME_TEXT = 2113;
constexpr int STR_SYMBOL_TEXT = 2115;
constexpr int STR_POINTS_TEXT = 2313;
constexpr int STR_BITMAP_TEXT = 2162;
constexpr int STR_DOCUMENT_TEXT = 2163;
constexpr int OBJECT_TEXT_ROOM = 256;

// 0xD13: the name the inventory shows, at most 255 characters.
void display_name(const DocObject* obj, char* out)
{
    switch (obj->type) {
    case OBJ_FRAME:
        std::snprintf(out, 256, "%c%d", obj->tail.frame.frame_style == 3 ? 'E' : 'R', obj->tail.frame.frame_param);
        return;
    case OBJ_VECTOR:
        sys_load_string_n(STR_POINTS_NAME, out, 256);
        return;
    case OBJ_GROUP:
        out[0] = '\0';
        return;
    default:
        name_without_extension(obj->name, out);
        return;
    }
}

// 0xD18 and 0xD19: the object's text; written into out when it is given
// (room for the whole text), its length the answer.
int32_t object_text(DocObject* obj, char* out)
{
    std::string text;
    char buf[OBJECT_TEXT_ROOM] = "";
    switch (obj->type) {
    case OBJ_FRAME:
        sys_load_string_n(STR_FRAME_TEXT, buf, sizeof buf);
        break;
    case OBJ_TEXT:
        if (obj->tail.text.text) text = obj->tail.text.text;
        break;
    case OBJ_LOGO:
        if (obj->tail.sym.symbol_name[0])
            std::snprintf(buf, sizeof buf, "@%s@", obj->tail.sym.symbol_name);
        else
            sys_load_string_n(STR_SYMBOL_TEXT, buf, sizeof buf);
        break;
    case OBJ_VECTOR:
        dlg_res_fill(STR_POINTS_TEXT, std::to_string(obj->stat_points).c_str(), buf, sizeof buf);
        break;
    case OBJ_BITMAP:
        sys_load_string_n(STR_BITMAP_TEXT, buf, sizeof buf);
        break;
    case OBJ_DOCREF:
        sys_load_string_n(STR_DOCUMENT_TEXT, buf, sizeof buf);
        break;
    case OBJ_PLUGIN:
        if (BusSubscriber* sub = static_cast<BusSubscriber*>(obj->tail.plug.subscription)) {
            int32_t len = 0;
            bus_send(sub, PLUGOBJ_TYPE_LEN, &len);
            if (len > 0 && len < 4096) {
                std::string name(static_cast<size_t>(len) + 1, '\0');
                bus_send(sub, PLUGOBJ_TYPE_NAME, name.data());
                text.assign(name.c_str());
            }
        }
        break;
    default:
        break;
    }
    if (text.empty()) text = buf;
    if (out) std::memcpy(out, text.c_str(), text.size() + 1);
    return static_cast<int32_t>(text.size());
}

// 0xD0A: the file of a file-based object as a path of up to 255
// characters; empty for others.
void file_path(const DocObject* obj, char* out)
{
    out[0] = '\0';
    FILE_SPEC spec{};
    if (obj_file_spec(obj, &spec) != 0 || !spec.name[0]) return;
    char path[1024];
    if (xvt_fsys_convert_fspec_to_str(&spec, path, sizeof path) && std::strlen(path) < 256)
        std::memcpy(out, path, std::strlen(path) + 1);
}

int32_t objattr_record(int32_t request, void* p)
{
    auto* r = record<HostObjectRec>(p, HOSTREC_OBJECT);
    if (!r || !r->doc || !r->obj) return -1;
    if (request == 0xD0D) {
        placed_size(r->doc, r->obj, &r->values[0], &r->values[1]);
    } else {
        r->values[0] = r->obj->bbox.top - r->obj->bbox.bottom;
        r->values[1] = r->obj->bbox.right - r->obj->bbox.left;
    }
    return 0;
}

int32_t objattr_group(int32_t request, void* p, void* q)
{
    if (request == 0xD0D || request == 0xD16) return objattr_record(request, p);
    auto* obj = static_cast<DocObject*>(p);
    if (!obj || !q) return -1;
    switch (request) {
    case 0xD01: {
        auto* spec = out<ColorSpec>(q);
        if (obj->color_spec.name[0]) {
            col_spec_copy(&obj->color_spec, spec);
        } else {
            *spec = ColorSpec{};
            const auto packed = static_cast<int32_t>(obj->color & 0xFFFFFF);
            col_rgb_to_cmyk(&packed, spec);
        }
        return 0;
    }
    case 0xD13:
        display_name(obj, out<char>(q));
        return 0;
    case 0xD18:
        return *out<int32_t>(q) = object_text(obj, nullptr), 0;
    case 0xD19:
        object_text(obj, out<char>(q));
        return 0;
    case 0xD02: {
        const auto* spec = out<const ColorSpec>(q);
        if (spec->name[0]) col_spec_copy(spec, &obj->color_spec);
        int32_t packed = 0;
        col_spec_to_rgb(spec, &packed);
        obj->color = static_cast<uint32_t>(packed);
        return 0;
    }
    case 0xD03:
        return *out<int32_t>(q) = obj->type, 0;
    case 0xD05:
        return *out<int16_t>(q) = (obj->flags & OBJF_MEMBER) ? 1 : 0, 0;
    case 0xD06:
        return *out<int16_t>(q) = (obj->flags & OBJF_HIDDEN) ? 1 : 0, 0;
    case 0xD07:
        return *out<int16_t>(q) = (obj->flags & OBJF_PAIR_MASTER) ? 1 : 0, 0;
    case 0xD08:
        return *out<int16_t>(q) = (obj->flags & OBJF_PAIR_PARTNER) ? 1 : 0, 0;
    case 0xD09:
        return *out<int16_t>(q) = (obj->opmask & OPM_COLOR) ? 1 : 0, 0;
    case 0xD0A:  // q: 256 characters; empty for an object without a file
        return file_path(obj, out<char>(q)), 0;
    case 0xD0E: {  // q: height and width (mm)
        const double* v = out<double>(q);
        if (!std::isfinite(v[0]) || !std::isfinite(v[1]) || v[0] <= 0 || v[1] <= 0) return -1;
        obj->height = v[0];
        obj->width = obj->width_factor > 0 ? v[1] / obj->width_factor : v[1];
        obj_calc_frame(obj);
        return 0;
    }
    case 0xD14:
        return *out<int32_t>(q) = obj->type == OBJ_TEXT && obj->tail.text.text
                                      ? static_cast<int32_t>(std::strlen(obj->tail.text.text))
                                      : 0,
               0;
    case 0xD15:
        return *out<char**>(q) = obj->type == OBJ_TEXT ? &obj->tail.text.text : nullptr, 0;
    case 0xD04:
        return *out<int16_t>(q) = obj->doc ? sel_is_selected(obj->doc, obj) : 0, 0;
    case 0xD0B:
    case 0xD0C: {
        double* v = out<double>(q);
        if (request == 0xD0C) obj->x = v[0], obj->y = v[1];
        v[0] = obj->x, v[1] = obj->y;
        return 0;
    }
    case 0xD0F:
    case 0xD10:
        return get_set(request == 0xD10, obj->module_data, q);
    case 0xD11:
    case 0xD12:
        return get_set(request == 0xD12, obj->opmask, q);
    case 0xD17:
        return *out<int32_t>(q) = obj->id, 0;
    case 0xD1A:
    case 0xD1B:
        return get_set(request == 0xD1B, obj->flags2, q);
    case 0xD1C:
    case 0xD1D:
        return get_set(request == 0xD1D, obj->flags, q);
    case 0xD1E:
        return *out<double>(q) = obj->rotation, 0;
    default:
        return -1;
    }
}

int32_t plugobj_group(int32_t request, void* p, void* q)
{
    if (request == 0x1201 || request == 0x1202) {
        auto* r = record<HostPlugObjRec>(p, HOSTREC_PLUGOBJ);
        if (!r || !r->doc) return -1;
        const intptr_t action = keep_action(r->action);
        if (request == 0x1201) {
            r->obj = plugobj_create(r->doc, r->module_id, r->options, r->path, action, r->value);
            return 0;
        }
        return plugobj_edit_attrs(r->doc, r->obj, r->options, r->path, action, r->value);
    }
    if (request == 0x1203) {
        auto* obj = static_cast<DocObject*>(p);
        if (obj && q && obj->type == OBJ_PLUGIN) *out<int32_t>(q) = obj->tail.plug.module_id;
        return 0;
    }
    return -1;
}

// Group 2, 0x201, 0x202 and 0x208 outside a print: the document's drawing
// callbacks around a module's own drawing (before it, after it, and the
// tool or pen of the object); an empty slot has nothing to do.
int32_t drawing_callback(int32_t request, void* p)
{
    auto* r = record<HostOutputRec>(p, HOSTREC_OUTPUT);
    if (!r || !r->doc) return -1;
    const DrawCallbacks& cb = r->doc->draw;
    if (request == 0x201 && cb.object_begin) cb.object_begin(r->doc, r->obj);
    if (request == 0x202 && cb.after_path) cb.after_path(r->doc, r->obj);
    if (request == 0x208 && cb.path_out) cb.path_out(r->doc, r->obj, 1);
    return 0;
}

// 0x506: the directory becomes the current one.
int32_t directory_current(const char* path)
{
    DIRECTORY dir{};
    if (!path || !xvt_fsys_convert_str_to_dir(path, &dir)) return -1;
    return xvt_fsys_set_dir(&dir) ? 0 : -1;
}

// Group 5: toolkit windows, strings and directories (see plugin_api.h).
int32_t window_group(int32_t request, void* p, void* q)
{
    switch (request) {
    case 0x501:  // p window, q {attribute in, value out}
    case 0x502: {
        auto* a = out<HostAttrRec>(q);
        if (!a) return -1;
        if (request == 0x501)
            a->value = xvt_vobj_get_attr(static_cast<WINDOW>(p), a->attribute);
        else
            xvt_vobj_set_attr(static_cast<WINDOW>(p), a->attribute, a->value);
        return 0;
    }
    case 0x503:
        xvt_scr_beep();
        return 0;
    case 0x504:  // p window, q the event
        if (!p || !q) return -1;
        return static_cast<int32_t>(xvt_win_dispatch_event(static_cast<WINDOW>(p), out<EVENT>(q)));
    case 0x505:  // p the string id, q 256 characters
        if (!q) return -1;
        return xvt_res_get_str(id_of(p), out<char>(q), 256) ? 0 : -1;
    case 0x506:  // p a directory as text
        return directory_current(static_cast<const char*>(p));
    case 0x507:  // q 256 characters
    case 0x509: {  // p a directory record, q 256 characters
        if (!q) return -1;
        DIRECTORY dir{};
        if (request == 0x507) xvt_fsys_get_dir(&dir);
        const DIRECTORY* d = request == 0x507 ? &dir : static_cast<const DIRECTORY*>(p);
        return d && xvt_fsys_convert_dir_to_str(d, out<char>(q), 256) ? 0 : -1;
    }
    case 0x508: {
        // The events run while the module's work holds the current
        // document; inside a running job's waits they are that job's.
        const JobHoldScope hold(module_job(nullptr));
        if (hold.held()) xvt_app_process_pending_events();
        return 0;
    }
    case 0x50A:  // p a directory as text, q a directory record
        return p && q && xvt_fsys_convert_str_to_dir(static_cast<const char*>(p), out<DIRECTORY>(q)) ? 0 : -1;
    case 0x50B:  // p window, q the clipping rectangle (null: none)
        if (!p) return -1;
        xvt_dwin_set_clip(static_cast<WINDOW>(p), out<const RCT>(q));
        return 0;
    default:
        return -1;
    }
}

// 0xF14: the image as a BMP file; p the handle, q the path.
int32_t write_bmp(int image, const char* path)
{
    const size_t size = IMG_save_size(image);
    if (!path || size == 0) return -1;
    std::vector<uint8_t> bytes(size);
    const int n = IMG_save_bitmap_mem(image, bytes.data(), size, 1);
    if (n <= 0) return -1;
    FILE* f = os_fopen(path, "wb");
    if (!f) return -1;
    const bool ok = std::fwrite(bytes.data(), 1, static_cast<size_t>(n), f) == static_cast<size_t>(n);
    return std::fclose(f) == 0 && ok ? 0 : -1;
}

// Group 15: images of the imaging services, by handle (see plugin_api.h).
// An image onto the print page (0xF01) is the print output's, which sets
// its own handler of the group (render/rendserve).
int32_t bitmap_group(int32_t request, void* p, void* q)
{
    switch (request) {
    case 0xF02: {  // q: width, height, bits
        int32_t* v = out<int32_t>(q);
        if (!v) return -1;
        int w = 0, h = 0, bits = 0;
        if (!IMG_bitmap_info(id_of(p), &w, &h, &bits)) return -1;
        v[0] = w, v[1] = h, v[2] = bits;
        return 0;
    }
    case 0xF03: {  // p: path, q: the handle out
        if (!p || !q) return -1;
        const int image = IMG_decompress_bitmap(static_cast<const char*>(p));
        *out<int32_t>(q) = image < 0 ? -1 : image;
        return image < 0 ? -1 : 0;
    }
    case 0xF07:
        return IMG_delete_bitmap(id_of(p)) == 0 ? 0 : -1;
    case 0xF10:
        return IMG_color_gray(id_of(p)) == 0 ? 0 : -1;
    case 0xF12:  // q: hundredths of a degree, counter-clockwise
        return IMG_rotate_bitmap(id_of(p), id_of(q)) == 0 ? 0 : -1;
    case 0xF14:
        return write_bmp(id_of(p), static_cast<const char*>(q));
    default:
        return -1;
    }
}

}  // namespace

namespace {
// Groups served by floors above the object model (the print output, the
// panels, the dialogs, the bitmaps ...), set by their owners; each group
// may have a few, asked in the order they were set.
constexpr int UPPER_PER_GROUP = 4;
PluginGroupFn g_upper_groups[PLUGIN_GROUP_COUNT][UPPER_PER_GROUP] = {};
}  // namespace

void plugin_host_set_group(int group, PluginGroupFn fn)
{
    if (group < 0 || group >= PLUGIN_GROUP_COUNT) return;
    PluginGroupFn* slots = g_upper_groups[group];
    if (!fn) {
        std::fill(slots, slots + UPPER_PER_GROUP, nullptr);
        return;
    }
    for (int i = 0; i < UPPER_PER_GROUP; ++i)
        if (slots[i] == fn) return;
    for (int i = 0; i < UPPER_PER_GROUP; ++i)
        if (!slots[i]) {
            slots[i] = fn;
            return;
        }
}

void plugin_host_unset_group(int group, PluginGroupFn fn)
{
    if (group < 0 || group >= PLUGIN_GROUP_COUNT || !fn) return;
    PluginGroupFn* slots = g_upper_groups[group];
    PluginGroupFn* end = std::remove(slots, slots + UPPER_PER_GROUP, fn);
    std::fill(end, slots + UPPER_PER_GROUP, nullptr);
}

int32_t plugin_host_group(int group, int32_t request, void* p, void* q)
{
    if (group >= 0 && group < PLUGIN_GROUP_COUNT)
        for (PluginGroupFn fn : g_upper_groups[group]) {
            if (!fn) break;
            const int32_t rc = fn(request, p, q);
            if (rc != PLUGIN_REQUEST_PASSED) return rc;
        }
    switch (group) {
    case HOST_MEMORY:
        return memory_group(request, p, q);
    case HOST_DIALOG:
        return dialog_group(request, p, q);
    case HOST_MENU:
        return menu_group(request, p, q);
    case HOST_OBJECT:
        return object_group(request, p, q);
    case HOST_APPINFO:
        return appinfo_group(request, p, q);
    case HOST_DOCUMENT:
        return document_group(request, p, q);
    case HOST_GEOMETRY:
        return geometry_group(request, p, q);
    case HOST_UNDO:
        return undo_group(request, p, q);
    case HOST_OBJLIST:
        return objlist_group(request, p, q);
    case HOST_OBJATTR:
        return objattr_group(request, p, q);
    case HOST_PLUGOBJ:
        return plugobj_group(request, p, q);
    case HOST_PLOTTER:  // the plot job's (plot/plotreq) but the drawing callbacks
        return request == 0x201 || request == 0x202 || request == 0x208 ? drawing_callback(request, p) : -1;
    case HOST_WINDOW:
        return window_group(request, p, q);
    case HOST_BITMAP:
        return bitmap_group(request, p, q);
    default:
        // Served by their owners alone: HOST_OUTPUT and HOST_PLOT by the
        // plot job, HOST_PRINT by its print output, HOST_COLOUR by the colour
        // tables, HOST_DIGITIZE by the point editor.
        return -1;
    }
}
