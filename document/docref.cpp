// Placed documents: another document of the program shown inside this one
// like a picture. The placed file is loaded once as a hidden context of the
// document list (DOC_LINKED) and shared by every placed-document object
// that shows it, through the context's reference count.
#include "document/docref.h"

#include "core/dlg.h"
#include "core/sysutil.h"
#include "document/doccontext.h"
#include "document/menuface.h"
#include "document/paintface.h"
#include "document/statusface.h"
#include "document/windowface.h"
#include "document/docservice.h"
#include "document/group.h"
#include "document/object.h"
#include "document/objframe.h"
#include "document/select.h"
#include "document/undo.h"
#include "document/xform.h"
#include "platform/toolkit/xvt.h"
#include "document/docdialog.h"
#include "document/objplace.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

constexpr intptr_t ACT_PLACE = 58;     // "Dokument plazieren"
constexpr intptr_t ACT_EDIT = 59;      // "Plazierten Dok. ändern"
constexpr intptr_t ACT_DISSOLVE = 64;  // "Auflösen"
constexpr int STR_TITLE = 2314;        // "Plaziertes Dokument"
constexpr int STR_NAME_LABEL = 2315;   // "Name:"
constexpr int STR_CANNOT_OPEN = 2002;
constexpr int STR_OWN_FILE = 2053;     // "Dokument kann nicht plaziert werden !"
constexpr int STR_NONE_CHOSEN = 2048;  // "Kein Dokument ausgewählt !"
constexpr int STR_OPEN_TITLE = 2101;
constexpr int STR_OPEN_FILTER = 2221;
// The field groups of a placement in undo records.
constexpr UndoRecFlags DOCREF_GROUPS = URF_COMMON | URF_NAMES | URF_DOCREF;
// Embedding chains longer than this are cut (a guard, not a limit anyone meets).
constexpr int MAX_EMBEDDING = 64;

// Contexts whose destruction is under way: releases that reach them from
// their own objects (a document that places itself, two that place each
// other) must not destroy them a second time.
std::set<DocContext*> closing;

// The real path of a file, or the path as it stands when it does not
// resolve; a trailing separator is dropped.
std::string real_path(const std::string& path)
{
    if (path.empty()) return path;
    char buf[PATH_MAX];
    std::string out = realpath(path.c_str(), buf) ? std::string(buf) : path;
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

std::string object_path(const DocObject* obj)
{
    std::string dir = obj->tail.docref.dir;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    if (!obj->name[0]) return std::string();
    if (dir.empty()) return obj->name;
    return dir + "/" + obj->name;
}

std::string context_path(const DocContext* doc)
{
    if (!doc || !doc->file.name[0]) return std::string();
    return sys_spec_path(&doc->file);
}

bool same_file(const std::string& a, const std::string& b)
{
    return !a.empty() && !b.empty() && real_path(a) == real_path(b);
}

bool spec_of(const std::string& path, FILE_SPEC* fs)
{
    *fs = FILE_SPEC{};
    return xvt_fsys_convert_str_to_fspec(path.c_str(), fs);
}

// The directory and file name of a path into the object.
void set_object_path(DocObject* obj, const char* path)
{
    const char* slash = std::strrchr(path, '/');
    if (!slash) {
        obj->tail.docref.dir[0] = '\0';
        std::snprintf(obj->name, sizeof obj->name, "%s", path);
        return;
    }
    const int dir_len = static_cast<int>(slash - path);
    std::snprintf(obj->tail.docref.dir, sizeof obj->tail.docref.dir, "%.*s", dir_len ? dir_len : 1, path);
    std::snprintf(obj->name, sizeof obj->name, "%s", slash + 1);
}

// The state of one run of the placement dialog.
struct PlaceEdit {
    DocContext* doc = nullptr;
    bool fresh = false;  // a new placement: the reference size follows the file
    SizeRequestStart start;
};
PlaceEdit* g_edit = nullptr;

// "setzen": the user chooses the document to place.
void choose_file(SizeRequest* rq)
{
    FILE_SPEC spec{};
    if (rq->content[0]) spec_of(rq->content, &spec);
    if (doc_open_dialog(&spec, STR_OPEN_TITLE, STR_OPEN_FILTER) != 2) return;
    const std::string path = sys_spec_path(&spec);
    const auto peek_page = doc_services().peek_page_size;
    double page_width = 0.0, page_height = 0.0;
    if (!peek_page || !peek_page(&spec, &page_width, &page_height)) {
        dlg_message_res_value(STR_CANNOT_OPEN, path.c_str());
        rq->content[0] = '\0';
        return;
    }
    if (same_file(path, context_path(g_edit->doc))) {
        dlg_message_res(STR_OWN_FILE);
        return;
    }
    std::snprintf(rq->content, sizeof rq->content, "%s", path.c_str());
    rq->base_width = page_width;
    rq->height = page_height;
    rq->factor = 1.0;
    if (g_edit->fresh) {
        rq->natural_width = page_width;
        rq->natural_height = page_height;
    }
}

SizeRequest placement_request(DocContext* doc, DocObject* obj, int32_t flags)
{
    SizeRequest rq{};
    rq.title = STR_TITLE;
    rq.flags = flags;
    rq.doc = doc;
    size_request_take_box(rq, *obj);
    rq.natural_width = obj->tail.docref.ref_width;
    rq.natural_height = obj->tail.docref.ref_height;
    rq.content_label = STR_NAME_LABEL;
    std::snprintf(rq.content, sizeof rq.content, "%s", object_path(obj).c_str());
    rq.callback = docref_file_cb;
    return rq;
}

// The dialog's values become the object's.
void apply_placement(DocContext* doc, DocObject* obj, const SizeRequest& rq)
{
    const bool creating = doc->placing != 0;
    const bool on_screen = doc->window != nullptr;
    if (!creating) {
        undo_begin_objects(doc, obj, DOCREF_GROUPS, ACT_EDIT);
        if (on_screen) obj_invalidate(doc, obj, 1);
    }
    size_request_give_box(rq, *obj);
    obj->tail.docref.ref_width = rq.natural_width;
    obj->tail.docref.ref_height = rq.natural_height;
    set_object_path(obj, rq.content);
    obj_calc_frame(obj);
    if (!creating) {
        obj_calc_handles(doc, obj, obj->frame, obj->handles);
        obj_calc_bbox(doc, obj);
        if (on_screen) obj_invalidate(doc, obj, 1);
        undo_end_objects(doc, nullptr);
        docref_release(doc, obj);
    }
    docref_resolve(doc, obj);
    doc_set_modified(doc, 1);
}

// The placed document's own properties carried to the object: a bitmap
// (or an object that has one) marks it, and what its objects refuse
// before that it refuses too.
void take_properties(DocObject* obj, const DocContext* placed)
{
    obj->flags &= ~uint32_t(OBJF_HAS_BITMAP);
    for (const DocObject* o = placed->first_object; o; o = o->next) {
        if ((o->flags & OBJF_HAS_BITMAP) || o->type == OBJ_BITMAP) {
            obj->flags |= OBJF_HAS_BITMAP;
            break;
        }
        obj->opmask |= o->opmask & OPM_INHERITED;
    }
}

// True when drawing the placed context inside obj would show a document
// inside itself: the placed file is the file of the document holding the
// object, or of any document embedding that one.
bool embeds_itself(const DocObject* obj, const DocContext* placed)
{
    const std::string placed_path = context_path(placed);
    const DocObject* o = obj;
    for (int depth = 0; o && depth < MAX_EMBEDDING; ++depth) {
        const DocContext* holder = o->doc;
        if (!holder) return false;
        if (holder == placed || same_file(placed_path, context_path(holder))) return true;
        o = holder->embedding_object;
    }
    return o != nullptr;  // a chain that long is treated as a loop
}

void add_stats(DocObject* to, const DocObject* from)
{
    to->stat_points += from->stat_points;
    to->stat_segments += from->stat_segments;
    to->stat_length += from->stat_length;
}

void draw_one(DocContext* doc, DocObject* obj, DocObject* m, int mode, bool measure)
{
    std::memcpy(m->screen_rect, obj->screen_rect, sizeof m->screen_rect);
    m->bbox = obj->bbox;
    if (measure && m->type != OBJ_DOCREF && m->type != OBJ_GROUP) grp_measure_member(doc, obj, m);
    obj_draw(doc, m, mode);
    add_stats(obj, m);
}

}  // namespace

int32_t docref_file_cb(SizeRequest* rq, int32_t code)
{
    if (!g_edit || !rq) return 0;
    return size_request_file_answer(rq, code, g_edit->start, choose_file, STR_NONE_CHOSEN);
}

int32_t docref_place_dlg(DocContext* doc)
{
    if (!doc) return 0;
    DocObject* obj = doc->current_object;
    if (!obj || obj->type != OBJ_DOCREF) {
        doc_menu_state(doc);
        return 0;
    }
    PlaceEdit edit;
    edit.doc = doc;
    edit.fresh = obj->name[0] == '\0';
    int32_t flags = SR_SET_BUTTON | SR_TITLE | SR_CONTENT_LABEL | SR_CALLBACK;
    if (edit.fresh) flags |= SR_AUTO_SET;
    SizeRequest rq = placement_request(doc, obj, flags);
    PlaceEdit* outer = g_edit;
    g_edit = &edit;
    const int ok = doc_point_data(&rq);
    g_edit = outer;
    if (ok) apply_placement(doc, obj, rq);
    doc_menu_state(doc);
    return ok ? 1 : 0;
}

int32_t docref_place(DocContext* doc)
{
    if (!doc) return 0;
    return view_place_new_object(
        doc, OBJ_DOCREF, static_cast<int32_t>(ACT_PLACE),
        [](DocContext* d) { return static_cast<int16_t>(docref_place_dlg(d)); }, nullptr);
}

int32_t docref_resolve(DocContext* doc, DocObject* obj)
{
    (void)doc;
    if (!obj || obj->type != OBJ_DOCREF) return -1;
    if (obj->tail.docref.placed) docref_release(doc, obj);
    const std::string path = object_path(obj);
    if (path.empty()) return -1;
    DocContext* placed = nullptr;
    for (DocContext* c = doc_next_context(nullptr); c; c = doc_next_context(c)) {
        if ((c->doc_flags & DOC_LINKED) && !closing.count(c) && same_file(path, context_path(c))) {
            placed = c;
            break;
        }
    }
    if (!placed) {
        FILE_SPEC fs;
        if (!spec_of(path, &fs)) return -1;
        // Placed documents inside the loaded one find it in the list while
        // it loads and count themselves in.
        placed = doc_create_hidden(&fs, DOC_LOAD | DOC_LINKED);
    }
    if (!placed) return -1;
    ++placed->placed_refs;
    obj->tail.docref.placed = placed;
    obj->tail.docref.ref_width = placed->page_width;
    obj->tail.docref.ref_height = placed->page_height;
    take_properties(obj, placed);
    return 0;
}

int32_t docref_release(DocContext* doc, DocObject* obj)
{
    (void)doc;
    if (!obj || obj->type != OBJ_DOCREF || !obj->tail.docref.placed) return 1;
    DocContext* placed = obj->tail.docref.placed;
    obj->tail.docref.placed = nullptr;
    if (--placed->placed_refs <= 0 && !closing.count(placed)) {
        closing.insert(placed);
        doc_destroy_hidden(placed);
        closing.erase(placed);
    }
    return 0;
}

void docref_context_gone(DocContext* gone)
{
    if (!gone || !(gone->doc_flags & DOC_LINKED) || closing.count(gone)) return;
    auto forget = [gone](DocContext* c) {
        for (DocObject* o = c->first_object; o; o = o->next)
            if (o->type == OBJ_DOCREF && o->tail.docref.placed == gone) o->tail.docref.placed = nullptr;
    };
    // The context may have left the list already.
    forget(gone);
    for (DocContext* c = doc_next_context(nullptr); c; c = doc_next_context(c))
        if (c != gone) forget(c);
    gone->placed_refs = 0;
}

void docref_draw(DocContext* doc, DocObject* obj, int32_t mode)
{
    if (!doc || !obj || obj->type != OBJ_DOCREF) return;
    DocContext* placed = obj->tail.docref.placed;
    if (!placed || embeds_itself(obj, placed)) return;
    DocObject* outer_embedding = placed->embedding_object;
    placed->embedding_object = obj;
    obj->stat_length = 0;
    obj->stat_points = obj->stat_segments = 0;
    Xform xf;
    const int distortion = grp_distortion_begin(obj, &xf);
    int32_t saved_flags = 0;
    xform_push_object(doc, obj, &xf, &saved_flags);
    const bool measure = !(doc->view_flags & VIEW_BITMAP);
    if (placed->sheet_in_use && placed->sheet_object) draw_one(doc, obj, placed->sheet_object, mode, false);
    for (DocObject* m = placed->first_object; m; m = m->next)
        if (!(m->flags & OBJF_MEMBER)) draw_one(doc, obj, m, mode, measure);
    xform_pop(doc, &xf, saved_flags);
    grp_distortion_end(&xf, distortion);
    placed->embedding_object = outer_embedding;
}

int32_t docref_check_file(DocContext* doc, DocObject* obj)
{
    (void)doc;
    if (!obj || obj->type != OBJ_DOCREF) return -2;
    struct stat st {};
    const char* dir = obj->tail.docref.dir;
    if (dir[0] && (stat(dir, &st) != 0 || !S_ISDIR(st.st_mode))) return -1;
    const std::string path = object_path(obj);
    FILE* f = path.empty() ? nullptr : std::fopen(path.c_str(), "rb");
    if (!f) return -2;
    std::fclose(f);
    return 0;
}

int32_t docref_dissolve(DocContext* doc, DocObject* obj)
{
    if (!doc || !obj || obj->type != OBJ_DOCREF) return -1;
    const int dropped = grp_drop_distortions(obj);
    if (dropped < 0) return -1;
    const bool cleared = dropped > 0;
    DocContext* placed = obj->tail.docref.placed;
    DocObject* last_before = doc->last_object;
    sel_clear(doc, 1);
    if (placed) {
        DocObject* copy = nullptr;
        if (placed->sheet_in_use && placed->sheet_object)
            obj_clone(placed, placed->sheet_object, doc, &copy, 0, 0, 0, 0);
        for (DocObject* m = placed->first_object; m; m = m->next)
            if (!(m->flags & OBJF_MEMBER)) obj_clone(placed, m, doc, &copy, 0, 0, 0, 0);
    }
    DocObject* first_new = last_before ? last_before->next : doc->first_object;
    std::vector<DocObject*> made;
    for (DocObject* o = first_new; o; o = o->next) made.push_back(o);
    sel_clear(doc, 0);
    for (auto it = made.rbegin(); it != made.rend(); ++it)
        if (!((*it)->flags & OBJF_MEMBER)) sel_add(doc, *it, 1, 0);
    if (first_new) grp_release_members(doc, obj, first_new);
    undo_begin_list(doc, static_cast<int32_t>(made.size()) + undo_blocks_of(doc, obj), ACT_DISSOLVE);
    undo_write_objects(doc, obj, undo_type_groups(obj->type) | URF_DELETED);
    for (DocObject* o : made) undo_write_objects(doc, o, undo_type_groups(o->type) | URF_CREATED | URF_GROUP_RELINK);
    undo_end_list(doc);
    int16_t rect[4] = {0, 0, 0, 0};
    obj_unlink_free(doc, obj, 1, 1);
    if (cleared) {
        sel_screen_rect(doc, 1, rect);
        doc_invalidate_rect(doc, rect);
    } else {
        sel_draw_handles(doc, nullptr, nullptr);
    }
    doc_set_modified(doc, 1);
    doc_menu_state(doc);
    return 0;
}

namespace {

bool places(const DocContext* doc, const std::string& path, std::set<const DocContext*>& seen)
{
    if (!doc || !seen.insert(doc).second) return false;
    for (const DocObject* o = doc->first_object; o; o = o->next) {
        if (o->type != OBJ_DOCREF) continue;
        if (same_file(object_path(o), path)) return true;
        if (places(o->tail.docref.placed, path, seen)) return true;
    }
    return false;
}

}  // namespace

bool docref_places_file(const DocContext* doc, const char* path)
{
    std::set<const DocContext*> seen;
    return path && *path && places(doc, path, seen);
}
