// The check for missing fonts and files after a document was read.
#include "document/rescheck.h"

#include "core/dlg.h"
#include "document/statusface.h"
#include "document/docref.h"
#include "document/objcmd.h"
#include "document/object.h"
#include "document/objframe.h"
#include "document/docservice.h"
#include "document/group.h"
#include "document/objtype.h"
#include "document/plugobj.h"
#include "document/textrec.h"
#include "document/undo.h"
#include "platform/os/osfile.h"
#include "platform/toolkit/xvt.h"
#include "document/doccontext.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int STR_MISSING = 2041;

// The state of one run of the check.
struct Check {
    DocContext* doc;
    ResourceReplacement ring[RESOURCE_REPLACEMENTS];
    int valid = 0;  // entries in use
    int next = 0;   // the slot the next replacement goes to
};

// Whether the message was shown in this run of the program.
bool g_told = false;
// The name missing while its replacement dialog is open.
char g_missing[sizeof(ResourceReplacement::missing_name)] = "";

template <size_t N>
void copy(char (&to)[N], const char* from)
{
    std::snprintf(to, N, "%s", from ? from : "");
}

// The index of the first run whose font is missing, -1 when all are found.
int missing_run(DocObject* obj)
{
    ObjTextTail& t = obj->tail.text;
    for (int i = 0; t.runs && i < t.run_count; ++i) {
        TextAttr& a = t.runs[i];
        if (!a.font_name[0]) continue;
        if (!doc_font_present(false, a.font_name, a.font_dir, sizeof a.font_dir)) return i;
    }
    return -1;
}

// Step 1: the object's resources are there.
bool resources_present(DocContext* doc, DocObject* obj)
{
    switch (obj->type) {
    case OBJ_TEXT:
        return doc_font_present(false, obj->name, obj->style_name, sizeof obj->style_name);
    case OBJ_LOGO:
        return doc_font_present(true, obj->name, obj->style_name, sizeof obj->style_name);
    case OBJ_BITMAP: {
        FILE_SPEC spec{};
        const auto file_ok = doc_services().bitmap_file_ok;
        return obj_file_spec(obj, &spec) == 0 && file_ok && file_ok(&spec);
    }
    case OBJ_DOCREF:
        return docref_check_file(doc, obj) == 0;
    case OBJ_PLUGIN:
        // A missing module (-10) is no damage: the object is kept as it is.
        plugobj_loaded(doc, obj);
        return plugobj_check(doc, obj) != -20;
    default:
        return true;
    }
}

// Step 2: remembered replacements, one after another while the replaced
// name still fails. A name that comes round again ends the chain: it is
// asked once more instead.
bool apply_remembered(Check& c, DocObject* obj)
{
    std::vector<std::pair<std::string, std::string>> seen;
    for (;;) {
        const ResourceReplacement* hit = nullptr;
        for (int i = 0; i < c.valid && !hit; ++i)
            if (!std::strcmp(c.ring[i].missing_name, obj->name) && !std::strcmp(c.ring[i].missing_dir, obj->style_name))
                hit = &c.ring[i];
        if (!hit) return false;
        for (const auto& s : seen)
            if (s.first == obj->name && s.second == obj->style_name) return false;
        seen.emplace_back(obj->name, obj->style_name);
        copy(obj->name, hit->new_name);
        copy(obj->style_name, hit->new_dir);
        if (obj->type == OBJ_TEXT) {
            if (const auto measure = obj_type_class(OBJ_TEXT).frame) measure(obj);
        }
        if (resources_present(c.doc, obj)) return true;
    }
}

// A text's proposed replacement: the installed family fontconfig chooses
// for the missing name, when the font lists know it.
void propose_font(DocObject* obj)
{
    if (obj->type != OBJ_TEXT) return;
    char name[sizeof obj->name];
    char dir[sizeof obj->style_name] = "";
    if (!doc_font_replacement(obj->name, name, sizeof name, dir, sizeof dir)) return;
    copy(obj->name, name);
    copy(obj->style_name, dir);
}

// Step 3: the object's own dialog offers a replacement. False when the
// user cancelled (the object is then freed).
bool ask(Check& c, DocObject* obj)
{
    if (obj->type != OBJ_PLUGIN && !g_told) {
        g_told = true;
        dlg_message_res(STR_MISSING);
    }
    ResourceReplacement r{};
    copy(r.missing_name, obj->name);
    copy(r.missing_dir, obj->style_name);
    DocContext* doc = c.doc;
    const int16_t placing = doc->placing;
    doc->placing = 1;
    const uint32_t outline = obj->flags & OBJF_OUTLINE;
    obj->flags |= OBJF_OUTLINE;
    propose_font(obj);
    // The dialogs work on the current object: a group's member, which is
    // never selected, is made current for its own dialog.
    DocObject* const current = doc->current_object;
    const bool member = (obj->flags & OBJF_MEMBER) != 0;
    if (member) doc->current_object = obj;
    copy(g_missing, r.missing_name);
    const int16_t ok = obj_edit(doc, obj);
    g_missing[0] = 0;
    if (member) doc->current_object = current;
    obj->flags = (obj->flags & ~uint32_t(OBJF_OUTLINE)) | outline;
    doc->placing = placing;
    if (!ok) {
        // The dialog's proposal is not kept on a cancel.
        copy(obj->name, r.missing_name);
        copy(obj->style_name, r.missing_dir);
        return false;
    }
    copy(r.new_name, obj->name);
    copy(r.new_dir, obj->style_name);
    c.ring[c.next] = r;
    c.next = (c.next + 1) % RESOURCE_REPLACEMENTS;
    if (c.valid < RESOURCE_REPLACEMENTS) ++c.valid;
    return true;
}

// The object's name and directory swapped with those of a run.
void swap_with_run(DocObject* obj, TextAttr& a)
{
    char name[sizeof obj->name], dir[sizeof obj->style_name];
    copy(name, obj->name);
    copy(dir, obj->style_name);
    copy(obj->name, a.font_name);
    copy(obj->style_name, a.font_dir);
    copy(a.font_name, name);
    copy(a.font_dir, dir);
}

// A text's runs with missing fonts, each offered in the text dialog with
// the run's font as the object's. False when a dialog was cancelled.
bool check_runs(Check& c, DocObject* obj)
{
    ObjTextTail& t = obj->tail.text;
    std::vector<int> asked;
    for (int i; (i = missing_run(obj)) >= 0;) {
        // A run asked once and still missing is left as it is.
        bool again = false;
        for (int k : asked) again = again || k == i;
        if (again) break;
        asked.push_back(i);
        swap_with_run(obj, t.runs[i]);
        obj->flags |= OBJF_RUN_SUBST;
        bool kept = apply_remembered(c, obj) || ask(c, obj);
        obj->flags &= ~uint32_t(OBJF_RUN_SUBST);
        if (t.runs && i < t.run_count) swap_with_run(obj, t.runs[i]);
        if (!kept) return false;
    }
    return true;
}

// Undo and redo of an object removed by the check: undo brings its blocks
// back through the list reader and puts a member into its group again;
// redo removes it as the check did.
int16_t removal_restore(DocContext* doc, UndoEntry* entry, int mode)
{
    if (mode == UNDO_MODE_UNDO && !undo_restore_list(doc, entry, mode)) return 0;
    undo_seek(doc, 1);
    int32_t ids[2] = {0, 0};  // the object's, its group's (0: none)
    if (undo_read_raw(doc, ids, int32_t(sizeof ids)) != int32_t(sizeof ids)) return 0;
    if (mode == UNDO_MODE_REDO) {
        DocObject* obj = obj_find(doc, ids[0]);
        if (!obj) return 0;
        obj_unlink_free(doc, obj, 1, 0);
        undo_seek(doc, 2);
    }
    DocObject* grp = ids[1] ? obj_find(doc, ids[1]) : nullptr;
    if (grp && grp->type == OBJ_GROUP) {
        grp_relink_members(doc, grp);
        grp_update_members(doc, grp);
        obj_recompute(doc, grp);
        obj_invalidate(doc, grp, 1);
    }
    return 1;
}

// The removal as one undo step "Löschen": section 0 the object's blocks as
// a deletion writes them, section 1 its id and its group's, section 2 the
// end. Nothing without an undo stack (a document read without a window).
void record_removal(DocContext* doc, DocObject* obj)
{
    if (undo_push(doc, OBJ_ACT_DELETE, removal_restore) < 0) return;
    const int32_t count = undo_blocks_of(doc, obj);
    undo_write_raw(doc, &count, int32_t(sizeof count));
    undo_record_selection(doc, obj, 0);
    undo_mark(doc, 1);
    const int32_t ids[2] = {obj->id, (obj->flags & OBJF_MEMBER) ? obj->group_id : 0};
    undo_write_raw(doc, ids, int32_t(sizeof ids));
    undo_end_list(doc);
}

// One object; false when it was freed. A removed object is one undo step
// and marks the document changed.
bool check_one(Check& c, DocObject* obj)
{
    bool present = resources_present(c.doc, obj);
    if (!present) present = apply_remembered(c, obj) || ask(c, obj);
    if (present && obj->type == OBJ_TEXT) present = check_runs(c, obj);
    if (!present) {
        record_removal(c.doc, obj);
        obj_unlink_free(c.doc, obj, 0, 0);
        doc_set_modified(c.doc, 1);
        return false;
    }
    obj_recompute(c.doc, obj);
    return true;
}

}  // namespace

void obj_check_resources(DocContext* doc, DocObject* obj)
{
    if (!doc) return;
    auto* c = new (std::nothrow) Check{doc, {}, 0, 0};
    if (!c) return;
    if (obj) {
        check_one(*c, obj);
    } else {
        for (DocObject* o = doc->first_object; o;) {
            DocObject* next = o->next;
            check_one(*c, o);
            o = next;
        }
    }
    delete c;
}

void obj_check_resources_reset()
{
    g_told = false;
}

const char* obj_resource_missing()
{
    return g_missing;
}
