// The import command and the insertion of imported or generated geometry.
#include "exchange/impcmd.h"

#include "core/bus.h"
#include "core/colour.h"
#include "core/dlg.h"
#include "core/msgcodes.h"
#include "core/progress.h"
#include "core/settings.h"
#include "core/tempfile.h"
#include "document/statusface.h"
#include "document/docdialog.h"
#include "docfile/filedlg.h"
#include "docfile/pointfile.h"
#include "document/group.h"
#include "document/jobhold.h"
#include "document/object.h"
#include "document/objframe.h"
#include "document/select.h"
#include "document/undo.h"
#include "document/waitcursor.h"
#include "exchange/impconv.h"
#include "exchange/impdetect.h"
#include "exchange/impstate.h"
#include "exchange/logo.h"
#include "exchange/logoobj.h"
#include "exchange/sym.h"
#include "fonts/fontmgr.h"
#include "geometry/container.h"
#include "platform/os/osdir.h"
#include "platform/os/osfile.h"
#include "document/doccontext.h"
#include "document/objplace.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// What the import command remembers while the program runs: the folder of
// the last chosen file and the last choice (0 symbol, 1 point data).
struct CommandState {
    DIRECTORY dir{};
    bool have_dir = false;
    int choice = 0;
};
CommandState g_state;
// Set when a container without a single point came to the insertion: the
// conversion read nothing it could use, which its caller tells the user.
bool g_nothing_read = false;

// The conversion's progress window (the import's stop while it runs).
ProgressWindow g_progress{};

// Reasons of imp_convert_file's failures, kept for the log.
enum : int {
    CONV_NAME_CANCELLED = -30,
    CONV_NAME_UNKNOWN = -40,
    CONV_CANCELLED = -50,
    CONV_FAILED = -60,
    CONV_NO_SELECTION = -122,
};

// The logo list's kind of an imported logo.
constexpr int16_t LOGO_KIND_IMPORTED = 3;
// The size of the preview picture stored in an imported logo.
constexpr int PREVIEW_W = 150;
constexpr int PREVIEW_H = 100;
// Packed black of a converted drawing of several colours.
constexpr int32_t PACKED_BLACK = 0x07000000;

// Splits "directory,logo name".
void split_name(const char* name, char* dir, size_t dir_size, char* logo, size_t logo_size)
{
    const char* comma = name ? std::strchr(name, ',') : nullptr;
    if (!comma) {
        std::snprintf(dir, dir_size, "%s", "");
        std::snprintf(logo, logo_size, "%s", name ? name : "");
        return;
    }
    std::snprintf(dir, dir_size, "%.*s", int(comma - name), name);
    std::snprintf(logo, logo_size, "%s", comma + 1);
}

// Takes the object out of the selection and the document.
void drop_object(DocContext* doc, DocObject* obj)
{
    if (!obj) return;
    sel_remove(doc, obj);
    obj_unlink_free(doc, obj, 1, 1);
}

DocObject* first_selected(DocContext* doc)
{
    return doc ? doc->current_object : nullptr;
}

// The box of the container; false when it has no points.
bool container_box(OutlineContainer* c, DRect* box)
{
    *box = DRect{};
    return cnta_query(c, CNTAQ_BBOX, box) == 0;
}

// Width and height of a container's box, each at least 0.001.
void size_from_box(OutlineContainer* c, double* width, double* height)
{
    DRect box{};
    container_box(c, &box);
    *width = box.right - box.left;
    *height = box.top - box.bottom;
    if (!(*width >= 0.001)) *width = 0.001;
    if (!(*height >= 0.001)) *height = 0.001;
}

// Computes frame, handles and box.
void recompute(DocContext* doc, DocObject* obj)
{
    obj_calc_frame(obj);
    obj_calc_handles(doc, obj, obj->frame, obj->handles);
    obj_calc_bbox(doc, obj);
}

// Turns the symbol object's container into a logo of layout 0x500 in its
// logo directory with a preview: 0, or the writer's failure (the logo is
// not listed then).
int store_symbol(DocObject* obj, OutlineContainer* c)
{
    std::string path;
    const int rc = logo_write_objects(c, obj->name, obj->style_name, &path);
    if (rc != 0) {
        char text[256] = "";
        sys_load_string(IMP_STR_TARGET_ERROR, text);
        dlg_message("%s\r('%s')", text, obj->name);
        return rc;
    }
    font_add(FONT_LIST_LOGOS, obj->name, obj->style_name, LOGO_KIND_IMPORTED);
    logo_preview_from_objects(c, path.c_str(), PREVIEW_W, PREVIEW_H, 0);
    return 0;
}

// The logo directory the name dialog proposes: the first of the list.
void propose_dir(char (&dir)[32])
{
    char first[FONT_DIRNAME_MAX + 1] = "";
    if (font_default_dir(FONT_LIST_LOGOS, first) == 0) std::snprintf(dir, sizeof dir, "%s", first);
}

// A text into a fixed field, cut to fit.
void set_text(char* field, size_t size, const std::string& text)
{
    std::snprintf(field, size, "%s", text.c_str());
}

// The title and text of the conversion's progress window, as the reader of
// the job's type has them (" " with no reader).
void progress_texts(const ImportJob* job, const char* path, ProgressWindow* progress)
{
    const ImportReaderClass* reader = imp_reader_for(job->type);
    if (reader && !reader->progress_title)
        sys_load_string(IMP_STR_TITLE, progress->title);
    else
        std::snprintf(progress->title, sizeof progress->title, "%s", reader ? reader->progress_title : " ");
    if (reader && reader->progress_names_creator)
        set_text(progress->text, sizeof progress->text,
                 std::string(job->creator_name ? job->creator_name : "") + ": " + path);
    else
        set_text(progress->text, sizeof progress->text, path);
}

// Where the import's file dialog opens: the folder of the last import, else
// the import folder of the settings ("IMPDIR"), else the documents folder,
// else the home folder; never the program's own working folder (its
// private temporary directory).
DIRECTORY start_dir()
{
    if (g_state.have_dir) return g_state.dir;
    DIRECTORY dir{};
    for (const DIRECTORY* d : {app_options ? &app_options->imp_dir : nullptr, &settings_doc_dir})
        if (d && d->path[0] && os_dir_exists(d->path)) return *d;
    xvt_fsys_convert_str_to_dir(os_home_dir().c_str(), &dir);
    return dir;
}

}  // namespace

void imp_command_reset()
{
    g_state = CommandState{};
}

int imp_insert_container(DocContext* doc, OutlineContainer* container, const char* name, int16_t symbol, uint32_t flags)
{
    if (!doc || !container) {
        if (container) cnta_free(container);
        return -1;
    }
    // A drawing without points becomes no object (an empty object would
    // look like a successful import).
    if (cnta_query(container, CNTAQ_POINTS, nullptr) <= 0) {
        cnta_free(container);
        g_nothing_read = true;
        return -1;
    }
    char dir[32] = "";
    char logo[64] = "";
    if (symbol) {
        if (flags & IMPF_NAMED) {
            split_name(name, dir, sizeof dir, logo, sizeof logo);
        } else {
            std::snprintf(logo, sizeof logo, "%s", name ? name : "");
            if (char* dot = std::strchr(logo, '.')) *dot = '\0';
            propose_dir(dir);
            if (!doc_import_name(1, logo, dir, IMP_STR_TITLE, nullptr)) {
                cnta_free(container);
                return -2;
            }
        }
    }
    DocObject* obj = obj_create(doc, symbol ? OBJ_LOGO : OBJ_VECTOR);
    if (!obj) {
        cnta_free(container);
        return -1;
    }
    obj->flags |= OBJF_OUTLINE;
    if (!(flags & IMPF_KEEP_SEL)) sel_clear(doc, 0);
    sel_add(doc, obj, 1, 0);
    size_from_box(container, &obj->width, &obj->height);
    int rc = 0;
    if (symbol) {
        std::snprintf(obj->name, sizeof obj->name, "%s", logo);
        std::snprintf(obj->style_name, sizeof obj->style_name, "%s", dir);
        std::snprintf(obj->tail.sym.symbol_name, sizeof obj->tail.sym.symbol_name, "%s", logo);
        obj->width_factor = 1.0;
        obj->tail.sym.orig_width = obj->width;
        obj->tail.sym.orig_height = obj->height;
        rc = store_symbol(obj, container);
        // The object keeps the container it was written from (moved to
        // 0, 0 by the writer, as the logo file holds it).
        if (rc == 0)
            obj->outline = container;
        else
            cnta_free(container);
    } else if (logo_obj_set_container(doc, obj, container) != 0) {
        cnta_free(container);
        rc = 1;
    }
    if (rc != 0) {
        drop_object(doc, obj);
        doc->placing = 0;
        return rc < 0 ? 1 : rc;
    }
    recompute(doc, obj);
    return 0;
}

int16_t imp_convert_file(DocContext* doc, ImportJob* job, int16_t symbol, char* name)
{
    if (!doc || !job) return 0;
    int reason = 0;
    if (symbol) {
        char logo[64] = "";
        char dir[32] = "";
        std::snprintf(logo, sizeof logo, "%s", name ? name : "");
        propose_dir(dir);
        if (!doc_import_name(1, logo, dir, IMP_STR_TITLE, nullptr)) return 0;
        if (font_dir_find(FONT_LIST_LOGOS, dir) < 0 || !font_name_is_plain(logo)) {
            dlg_message_res_value(IMP_STR_TARGET_ERROR, logo);
            return 0;
        }
        std::snprintf(job->object_name, sizeof job->object_name, "%s,%s", dir, logo);
    }
    // The output file: a new temporary file, removed again by the conversion.
    std::snprintf(job->output.dir.path, sizeof job->output.dir.path, "%s", app_dir_table[DIR_TEMP]);
    size_t len = std::strlen(job->output.dir.path);
    while (len > 1 && job->output.dir.path[len - 1] == '/') job->output.dir.path[--len] = '\0';
    std::snprintf(job->output.type, sizeof job->output.type, "TMP");
    char temp_name[64] = "";
    const int fd = sys_create_temp_file(temp_name);
    if (fd < 0) {
        dlg_message_res(IMP_STR_TARGET_ERROR);
        return 0;
    }
    ::close(fd);
    std::snprintf(job->output.name, sizeof job->output.name, "%s", temp_name);
    job->one_layer = 0;
    job->mode = 9;
    job->progress = dlg_progress_update;

    ProgressWindow& progress = g_progress;
    progress = ProgressWindow{};
    char path[1024] = "";
    imp_spec_path(&job->input, path, sizeof path);
    progress_texts(job, path, &progress);
    dlg_progress_open(&progress, 1);
    job->caller_flag = 1;
    int rc;
    g_nothing_read = false;
    {
        DocWaitCursor wait(doc);
        rc = convert_it(job, &progress);
    }
    dlg_progress_close(&progress);
    // Whatever the outcome, no temporary output file stays behind.
    char out_path[1024] = "";
    if (imp_spec_path(&job->output, out_path, sizeof out_path) && os_file_exists(out_path))
        doc_remove_tempfile(out_path);

    if (rc == IMP_CONV_CANCELLED) {
        reason = CONV_CANCELLED;
    } else if (rc != 0) {
        // The message names the file, so the user knows which one failed.
        char text[256] = "";
        sys_load_string(rc == IMP_CONV_SOURCE ? IMP_STR_SOURCE_ERROR : IMP_STR_TARGET_ERROR, text);
        dlg_message("%s\r('%s')", text, job->input.name);
        reason = CONV_FAILED;
    }
    if (reason) return 0;

    const int32_t selected = sel_count(doc, 0);
    if (selected <= 0) {
        if (g_nothing_read) {
            char text[256] = "";
            sys_load_string(IMP_STR_NOTHING_READ, text);
            dlg_message("%s\r('%s')", text, job->input.name);
        }
        return 0;
    }
    doc->placing = 1;
    int result;
    if (selected > 1) {
        result = grp_create(doc, GRP_KEEP_HANDLES | GRP_NO_DRAW, -1) == 0 ? 1 : 0;
        if (result) result = grp_properties(doc, first_selected(doc)) == 1 ? 1 : 0;
    } else {
        DocObject* obj = first_selected(doc);
        result = (symbol ? sym_dlg_run(doc, 1) : point_obj_dlg(doc)) == 1 ? 1 : 0;
        if (result && obj) {
            recompute(doc, obj);
            OutlineContainer* c = logo_obj_get_container(doc, obj);
            if (!symbol && c && cnta_layer_count(c) != 1) {
                obj->color = uint32_t(PACKED_BLACK);
                int32_t packed = PACKED_BLACK;
                col_rgb_to_cmyk(&packed, &obj->color_spec);
            }
        }
    }
    if (!result) {
        if (DocObject* obj = first_selected(doc)) drop_object(doc, obj);
        doc->placing = 0;
        return 0;
    }
    return 1;
}

int imp_insert(DocContext* doc, OutlineContainer* container, const char* name, uint32_t flags, int undo_action,
               FILE_SPEC* file, void* templ)
{
    if (!doc) {
        if (container) cnta_free(container);
        return IMP_NOTHING;
    }
    const int16_t symbol = (flags & IMPF_SYMBOL) ? 1 : 0;
    bool inserted = false;
    if (container) {
        const int rc = imp_insert_container(doc, container, name, symbol, flags);
        if (rc == 0)
            inserted = true;
        else if (rc > 0)
            return rc;
    }
    if (file && !inserted) {
        ImportJob job{};
        job.input = *file;
        job.type = IMP_TYPE_NONE;
        job.creator_index = -1;
        int detected;
        {
            DocWaitCursor wait(doc);
            detected = imp_detect_type(&job);
        }
        if (detected == 0) {
            char logo[256] = "";
            std::snprintf(logo, sizeof logo, "%s", name ? name : "");
            if (char* dot = std::strchr(logo, '.')) *dot = '\0';
            job.insert_directly = 1;
            job.as_symbol = symbol;
            job.target = doc;
            if (imp_convert_file(doc, &job, symbol, logo) == 0) return IMP_CONVERSION_FAILED;
            // An object waiting for placement records the command's step
            // when it is placed; one given a position in its dialog is
            // recorded now, as one step.
            DocObject* made = first_selected(doc);
            if (made && (made->x != 0.0 || made->y != 0.0)) {
                doc->placing = 0;
                obj_invalidate(doc, made, 1);
                undo_record_created(doc, made, undo_action);
                sel_draw_handles(doc, nullptr, nullptr);
                doc_set_modified(doc, 1);
            } else if (made) {
                view_follow_pointer(doc);
                view_placing_action = undo_action;
            }
            if (job.insert_directly) return IMP_BY_CONVERSION;
            inserted = true;
        }
    }
    if (!inserted) return IMP_NOTHING;

    DocObject* obj = first_selected(doc);
    if (!obj) return IMP_NOTHING;
    DocObject* t = (flags & (IMPF_TEMPLATE | IMPF_REPLACE | IMPF_COLOUR)) && !(flags & IMPF_COLORSPEC)
                       ? static_cast<DocObject*>(templ)
                       : nullptr;
    bool ok;
    if ((flags & IMPF_TEMPLATE) && t) {
        obj->x = t->x;
        obj->y = t->y;
        obj->width = t->width;
        obj->height = t->height;
        obj->width_factor = t->width_factor;
        obj_calc_frame(obj);
        ok = true;
    } else if (flags & IMPF_NAMED) {
        obj->x = 0;
        obj->y = 0;
        obj->width_factor = 1.0;
        obj_calc_frame(obj);
        ok = true;
    } else {
        doc->placing = 1;
        ok = (symbol ? sym_dlg_run(doc, 1) : point_obj_dlg(doc)) == 1;
    }
    if ((flags & IMPF_COLOUR) && t) {
        obj->color_spec = t->color_spec;
        int32_t packed = 0;
        col_spec_to_rgb(&obj->color_spec, &packed);
        obj->color = uint32_t(packed);
    } else if ((flags & IMPF_COLORSPEC) && templ) {
        obj->color_spec = *static_cast<const ColorSpec*>(templ);
        int32_t packed = 0;
        col_spec_to_rgb(&obj->color_spec, &packed);
        obj->color = uint32_t(packed);
        if (!obj->color_spec.name[0]) col_rgb_to_cmyk(&packed, &obj->color_spec);
    }
    if (flags & IMPF_OBJ_FLAG4) obj->flags |= 0x4;

    if (!ok) {
        drop_object(doc, obj);
        doc->placing = 0;
        return IMP_DIALOG_CANCELLED;
    }
    recompute(doc, obj);
    if (obj->x == 0.0 && obj->y == 0.0 && !(flags & IMPF_TEMPLATE)) {
        // Waits for placement with the mouse; the move that places it
        // records the insertion. A named insertion (a conversion's result)
        // is placed by its caller, whose dialog may give it a position.
        if (flags & IMPF_NAMED)
            doc->placing = 1;
        else
            view_follow_pointer(doc);
        view_placing_action = undo_action;
        return IMP_INSERTED;
    }
    doc->placing = 0;
    obj_invalidate(doc, obj, 1);
    const bool replace = (flags & IMPF_REPLACE) && t && t != obj;
    undo_begin_list(doc, 1 + (replace ? undo_blocks_of(doc, t) : 0), undo_action);
    if (replace) {
        undo_record_selection(doc, t, 0);
        sel_remove(doc, t);
        obj_unlink_free(doc, t, 1, 1);
    }
    undo_write_objects(doc, obj, undo_type_groups(obj->type) | URF_CREATED);
    undo_end_list(doc);
    sel_draw_handles(doc, nullptr, nullptr);
    doc_set_modified(doc, 1);
    return IMP_INSERTED;
}

int imp_command(DocContext* doc)
{
    if (!doc) return 0;
    // The document stays as it is while the import fills it.
    const JobHoldScope hold(job_hold_of(JOB_IMPORT, doc, &g_progress));
    if (!hold.held()) return 0;
    MsgRecImport rec{};
    rec.tag = MSGREC_IMPORT;
    rec.size = int32_t(sizeof rec);
    rec.doc = doc;
    bus_broadcast(IMPORT_MSG_BEGIN, &rec, 0);

    // The subscribers' filter entries, then the standard list.
    char filter[1024] = "";
    char standard[256] = "";
    sys_load_string_n(IMP_STR_FILTER, standard, sizeof standard);
    rec.text[sizeof rec.text - 1] = '\0';
    std::snprintf(filter, sizeof filter, "%s%s", rec.text, standard);

    FILE_SPEC spec{};
    spec.dir = start_dir();
    FileDialogOptions options;
    // A plain open dialog: one file, no preview.
    options.flags = 0;
    options.extra_label = FdText(IMP_STR_CHOICE);
    options.extra_items = FdText(IMP_STR_CHOICES);
    options.extra_selection = g_state.choice;
    int filter_index = 0;
    const int answer = filedlg_open(&spec, FdText(IMP_STR_TITLE), FdText(filter), &filter_index, &options, nullptr);
    g_state.choice = options.extra_selection;
    if (doc->window) {
        xvt_scr_set_focus_vobj(static_cast<WINDOW>(doc->window));
        xvt_vobj_raise(static_cast<WINDOW>(doc->window));
    }
    if (answer != 2) return 0;
    g_state.dir = spec.dir;
    g_state.have_dir = true;
    if (app_options) app_options->imp_dir = spec.dir;
    imp_spec_path(&spec, rec.text, sizeof rec.text);
    bus_broadcast(IMPORT_MSG_FILE, &rec, 0);

    const uint32_t flags = options.extra_selection == 0 ? IMPF_SYMBOL : 0u;
    // An import that fails makes and frees an object on its way; the
    // document is then as it was and keeps its mark.
    const bool was_modified = (doc->doc_flags & DOC_MODIFIED) != 0;
    const int32_t objects_before = doc->object_count;
    const int rc = imp_insert(doc, nullptr, spec.name, flags, IMP_ACT_IMPORT, &spec, nullptr);
    if (rc < 0 && doc->object_count == objects_before) doc_set_modified(doc, was_modified ? 1 : 0);
    if (rc == IMP_NOTHING) {
        char text[256] = "";
        sys_load_string(IMP_STR_UNKNOWN_TYPE, text);
        dlg_message("%s\r('%s')", text, spec.name);
    }
    return rc < 0 ? 0 : 1;
}
