// Opening, saving and closing documents on the user's request. A save
// always goes through the safe replacement of the document files (a new
// file beside the old one, flushed, renamed over it): a failed write
// leaves the old file and the document's modified mark as they were.
#include "ui/docopen.h"

#include "core/appinfo.h"
#include "core/dlg.h"
#include "core/settings.h"
#include "core/sysutil.h"
#include "core/textfmt.h"
#include "pointedit/digistore.h"
#include "docfile/docfile.h"
#include "docfile/doclayout.h"
#include "docfile/filedlg.h"
#include "document/object.h"
#include "platform/os/osfile.h"
#include "plot/plot.h"
#include "plot/plotwin.h"
#include "text/tedit.h"
#include "ui/doccontext.h"
#include "ui/docwin.h"
#include "ui/jobguard.h"
#include "ui/menu.h"
#include "ui/plotwin/plotwin.h"
#include "ui/viewdrag.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int STR_NOT_SAVED = 2004;    // "Die Datei '%s' kann nicht gesichert werden !"
constexpr int STR_OPEN_TITLE = 2101;   // "Öffnen"
constexpr int STR_SAVE_TITLE = 2102;   // "Sichern als ..."
constexpr int STR_SAVE_FIRST = 2103;   // "Soll die Datei '%s' erst gesichert werden ?"
constexpr int STR_SAVE = 2104;         // "Sichern"
constexpr int STR_DISCARD = 2105;      // "Verwerfen"
constexpr int STR_CANCEL = 2106;       // "Abbrechen"
constexpr int STR_OPEN_FILTER = 2221;  // documents, 2.x signs, all files
constexpr int STR_SAVE_FILTER = 2222;  // current documents, version 4 documents
constexpr int STR_REPLACE = 2108;      // "Die Datei '%s' gibt es schon. Soll sie ersetzt werden ?"
constexpr int STR_NOT_OPENED = 2109;   // "Diese Dateien wurden nicht geöffnet:\n%s"
constexpr int STR_OPEN_ELSEWHERE = 2381;  // "Die Datei %s ist im Fenster '%s' geöffnet ..."
constexpr MENU_TAG ITEM_SAVE = 260;

// The most names one open selection takes, and the longest name.
constexpr size_t OPEN_MAX_NAMES = 200;
constexpr size_t OPEN_MAX_NAME_LEN = 253;

// Whether the open dialog shows its preview, and its filter choice.
int16_t open_preview_on = 1;
int open_filter_index = 0;

std::string load_string(int id)
{
    char text[512] = "";
    xvt_res_get_str(id, text, sizeof text);
    return text;
}

// Restores the working directory when it goes out of scope.
struct WorkingDir {
    DIRECTORY saved{};
    WorkingDir() { xvt_fsys_get_dir(&saved); }
    ~WorkingDir() { xvt_fsys_set_dir(&saved); }
};

bool contains_no_case(const char* text, const char* part)
{
    const size_t n = std::strlen(part);
    for (const char* c = text; *c; ++c)
        if (strncasecmp(c, part, n) == 0) return true;
    return false;
}

int32_t open_preview(const char* path, WINDOW)
{
    return docwin_open_preview_cb(path);
}

// The open dialog with every chosen path.
int open_dialog(FILE_SPEC* spec, int use_last_dir, bool multi, std::vector<std::string>* chosen)
{
    FILE_SPEC start = *spec;
    if (use_last_dir) start.dir = settings_doc_dir;
    std::snprintf(start.type, sizeof start.type, "%s", app_get_doc_ext());
    FileDialogOptions options;
    options.flags = FDO_OPEN_TEXTS | FDO_PREVIEW | (open_preview_on ? FDO_PREVIEW_ON : 0u);
    if (multi) options.flags |= FDO_MULTISELECT;
    options.preview = open_preview;
    WorkingDir wd;
    const int answer =
        filedlg_open(&start, STR_OPEN_TITLE, STR_OPEN_FILTER, &open_filter_index, &options, multi ? chosen : nullptr);
    open_preview_on = (options.flags & FDO_PREVIEW_ON) ? 1 : 0;
    if (answer != 2) return 0;
    *spec = start;
    if (!multi && chosen) chosen->push_back(sys_spec_path(&start));
    return 1;
}

// The save dialog: the chosen file with the document extension in *out
// and the format choice. False when the user cancelled or declined to
// replace a file.
bool save_dialog(DocContext* doc, FILE_SPEC* out, int* format)
{
    FILE_SPEC spec = doc->file;
    if (doc->doc_flags & DOC_UNTITLED) {
        spec.dir = settings_doc_dir;
        spec.name[0] = 0;
    }
    std::snprintf(spec.type, sizeof spec.type, "%s", app_get_doc_ext());
    int index = 0;
    FileDialogOptions options;
    options.flags = FDO_SAVE_TEXTS;
    if (filedlg_save(&spec, STR_SAVE_TITLE, STR_SAVE_FILTER, &index, &options) != 2) return false;
    if (!filedlg_save_extension(&spec, app_get_doc_ext(), app_options ? app_options->text_ext : "MOX")) return false;
    std::snprintf(spec.type, sizeof spec.type, "%s", app_get_doc_ext());
    xvt_fsys_set_file_attr(&spec, XVT_FILE_ATTR_CREATOR, reinterpret_cast<long>("MOR1"));
    *out = spec;
    *format = index;
    return true;
}

// Whether the document may be written into the file. Not when another
// window shows that file: its next save would write its own sign over this
// one, and two windows would stand on one file; the user is told with the
// window's name. A sign converted from an older program's file asks before
// its first save replaces a file of its new name (unless the chooser has
// asked already).
bool may_write(DocContext* doc, const FILE_SPEC& spec, bool asked)
{
    const std::string path = sys_spec_path(&spec);
    DocContext* other = docwin_of_file(&spec);
    if (other && other != doc) {
        const char* values[2] = {path.c_str(), other->file.name};
        char text[768] = "";
        dlg_res_fill_values(STR_OPEN_ELSEWHERE, values, 2, text, sizeof text);
        dlg_message("%s", text);
        return false;
    }
    const bool converted = docwin_is_record(doc) && docwin_of(doc)->converted_from.name[0];
    if (asked || !converted || !os_file_exists(path.c_str())) return true;
    char question[768];
    textfmt_res(question, sizeof question, STR_REPLACE, "'%s' ?", path.c_str());
    return dlg_yes_no(0, "%s", question) == 1;
}

// The symbol being edited in the point editor goes back into its object
// (the window's one selected object), and the editor notes the save.
void store_edited_points(DocContext* doc)
{
    if ((doc->kind & WINKIND_POINT_EDIT) && doc->current_object) digi_write_object(doc, doc->current_object);
}

// The text being edited, stored into its object for the writer.
DocObject* store_edited_text(DocContext* doc)
{
    if (!(doc->kind & WINKIND_TEXT_EDIT) || !tedit_state(doc)) return nullptr;
    DocObject* obj = tedit_object(doc);
    if (obj) tedit_write_back(doc, obj, 0);
    return obj;
}

// After the write: the stored text is no longer a new object; it goes back
// into editing form.
void reenter_edited_text(DocContext* doc, DocObject* obj)
{
    if (!obj) return;
    if (TextEditState* st = tedit_state(doc)) st->flags &= ~TEDIT_NEW_OBJECT;
    tedit_write_back(doc, obj, 1);
}

// A copy into a file of the caller's: the document's spec, versions and
// modified mark stay.
int save_copy(DocContext* doc, const FILE_SPEC* target, int flags, int format)
{
    if (format != DOC_MODE_CURRENT && format != DOC_MODE_POINTFILE) format = DOC_MODE_CURRENT;
    const std::string path = sys_spec_path(target);
    if (path.empty()) return 0;
    const int was_modified = (doc->doc_flags & DOC_MODIFIED) ? 1 : 0;
    store_edited_points(doc);
    DocObject* edited = store_edited_text(doc);
    const int ok = doc_save_quiet(doc, path.c_str(), flags, format);
    reenter_edited_text(doc, edited);
    docwin_set_modified(doc, was_modified);
    return ok ? 2 : 0;
}

void set_versions(DocContext* doc)
{
    std::memcpy(doc->previous_version, doc->saved_version, sizeof doc->previous_version);
    char version[256] = "";
    app_get_version(nullptr, version, 0);
    std::snprintf(doc->saved_version, sizeof doc->saved_version, "%.*s", int(sizeof doc->saved_version) - 1, version);
}

}  // namespace

int docwin_open_dialog(FILE_SPEC* spec, int use_last_dir, int multi, char* names, int size)
{
    if (!spec) return 0;
    const bool several = multi && names && size > 128;
    std::vector<std::string> chosen;
    if (!open_dialog(spec, use_last_dir, several, &chosen)) return 0;
    if (several) {
        std::string joined;
        for (const std::string& c : chosen) joined += (joined.empty() ? "" : ";") + c;
        std::snprintf(names, size_t(size), "%s", joined.c_str());
    }
    return 1;
}

int32_t docwin_open_preview_cb(const char* path)
{
    FILE_SPEC spec{};
    if (!path || !xvt_fsys_convert_str_to_fspec(path, &spec)) return -1;
    DocPeekResult peek{};
    peek.flags = DOC_PEEK_PREVIEW;
    peek.preview = -1;
    if (!doc_peek_file(&spec, &peek)) return -1;
    return peek.preview;
}

int docwin_open_list()
{
    FILE_SPEC spec{};
    std::vector<std::string> chosen;
    if (!open_dialog(&spec, 1, true, &chosen)) return 0;
    // Every name is opened in order; those beyond the limits are named to
    // the user instead of being dropped.
    std::string not_opened;
    for (size_t i = 0; i < chosen.size(); ++i) {
        FILE_SPEC fs{};
        const std::string& path = chosen[i];
        const size_t slash = path.rfind('/');
        const size_t name_len = path.size() - (slash == std::string::npos ? 0 : slash + 1);
        if (i >= OPEN_MAX_NAMES || name_len > OPEN_MAX_NAME_LEN || !xvt_fsys_convert_str_to_fspec(path.c_str(), &fs)) {
            not_opened += "\n" + path;
            continue;
        }
        docwin_create(&fs, DOC_LOAD);
    }
    if (!not_opened.empty()) dlg_message_res_value(STR_NOT_OPENED, not_opened.c_str() + 1);
    return 0;
}

int docwin_save(DocContext* doc, int save_as, const FILE_SPEC* target, int flags, int format)
{
    if (!doc) return 0;
    // What is saved is what the window shows: new objects that still
    // follow the pointer land first where their frames are.
    view_place_finish(doc);
    if (target) return save_copy(doc, target, flags, format);

    WorkingDir wd;
    const FILE_SPEC old_spec = doc->file;
    const uint32_t old_flags = doc->doc_flags;
    const bool dialog = save_as || (doc->doc_flags & DOC_UNTITLED) || contains_no_case(doc->file.name, ".MOX");
    format = 0;
    FILE_SPEC chosen = doc->file;
    if (dialog && !save_dialog(doc, &chosen, &format)) return DOCWIN_SAVE_CANCELLED;
    if (!may_write(doc, chosen, dialog)) return DOCWIN_SAVE_CANCELLED;
    if (dialog) {
        doc->doc_flags |= DOC_PREVIEW;
        doc->file = chosen;
    }
    const std::string path = sys_spec_path(&doc->file);
    xvt_fsys_set_dir(&doc->file.dir);
    std::snprintf(doc->file.type, sizeof doc->file.type, "%s", app_get_doc_ext());
    const int mode = format > 0 ? DOC_MODE_POINTFILE : DOC_MODE_CURRENT;

    char saved_version[sizeof doc->saved_version], previous_version[sizeof doc->previous_version];
    std::memcpy(saved_version, doc->saved_version, sizeof saved_version);
    std::memcpy(previous_version, doc->previous_version, sizeof previous_version);
    set_versions(doc);

    store_edited_points(doc);
    DocObject* edited = store_edited_text(doc);
    const bool ok = !path.empty() && doc_save_quiet(doc, path.c_str(), DOC_WRITE_SAVE, mode) == 1;
    reenter_edited_text(doc, edited);

    if (!ok) {
        // Nothing changed on disk: the document stays as it was.
        doc->file = old_spec;
        doc->doc_flags = (doc->doc_flags & ~DOC_PREVIEW) | (old_flags & DOC_PREVIEW);
        std::memcpy(doc->saved_version, saved_version, sizeof saved_version);
        std::memcpy(doc->previous_version, previous_version, sizeof previous_version);
        return 0;
    }
    if ((old_flags & DOC_UNTITLED) || dialog) {
        doc->doc_flags &= ~DOC_UNTITLED;
        if (doc->window) {
            xvt_menu_set_item_enabled(doc->window, ITEM_SAVE, true);
            xvt_menu_update(doc->window);
            docwin_list_rename(doc->window, doc->file.name);
        }
        menu_update_state(doc);
    }
    // Saved under its new name, a converted sign is a document of its own.
    if (docwin_is_record(doc)) docwin_of(doc)->converted_from = FILE_SPEC{};
    menu_recent_add(&doc->file);
    settings_doc_dir = doc->file.dir;
    save_settings();
    return 2;
}

int docwin_close(DocContext* doc)
{
    if (!doc) return 0;
    if (!jobguard_may_close(doc)) return 0;
    bool ask = (doc->doc_flags & DOC_MODIFIED) != 0;
    if ((doc->kind & WINKIND_TEXT_EDIT) && tedit_state(doc) && (tedit_state(doc)->flags & TEDIT_MODIFIED)) ask = true;
    if (ask) {
        char question[512];
        textfmt_res(question, sizeof question, STR_SAVE_FIRST, "'%s' ?", doc->file.name);
        const std::string b_save = load_string(STR_SAVE), b_discard = load_string(STR_DISCARD),
                          b_cancel = load_string(STR_CANCEL);
        const int answer =
            xvt_dm_post_ask(b_save.c_str(), b_discard.c_str(), b_cancel.c_str(), "%s", question);
        if (answer == RESP_3) return 0;
        if (answer == RESP_DEFAULT) {
            const int saved = docwin_save(doc, 0, nullptr, 0, 0);
            if (saved == 0) dlg_message_res_value(STR_NOT_SAVED, doc->file.name);
            if (saved != 2) return 0;
        }
    }
    // The plot window's copy of the document shares its objects: the
    // window goes with it.
    const WINDOW plot_win = plotwin_state().win;
    if (plot_job().params.plot_doc == doc && plot_win != NULL_WIN && !plotwin_close(plot_win)) return 0;
    docwin_unlink_plot(doc);
    return 1;
}

int16_t docwin_close_all()
{
    for (;;) {
        DocContext* doc = doc_list_head;
        while (doc && (doc->doc_flags & DOC_HIDDEN)) doc = docwin_of(doc)->next_doc;
        if (!doc) return 1;
        if (!docwin_close(doc)) return 0;
    }
}

int docwin_layout_dialog(DocContext* doc)
{
    if (!doc) return 0;
    if (!doc_layout_dialog(doc)) return 0;
    doc->full_repaint = 1;
    return 1;
}

void docwin_unlink_plot(DocContext* doc)
{
    if (!doc || (doc->doc_flags & DOC_HIDDEN) || !doc->window) return;
    if (plot_job().job_context == doc) plot_job().job_context = nullptr;
    xvt_vobj_destroy(doc->window);
}
