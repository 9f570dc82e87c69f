// The export command, its types and dialog 169 (see expcmd.h).
#include "exchange/expcmd.h"

#include "core/appinfo.h"
#include "core/dlg.h"
#include "core/dlgwrap.h"
#include "core/ini.h"
#include "core/log.h"
#include "core/settings.h"
#include "core/sysutil.h"
#include "docfile/filedlg.h"
#include "exchange/expbitmap.h"
#include "exchange/expfile.h"
#include "exchange/expvec.h"
#include "platform/os/osdir.h"
#include "document/doccontext.h"
#include "document/jobhold.h"
#include "document/view.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <strings.h>
#include <unistd.h>

namespace {

// Runs an export from the menu command to the written file: exp_command loads the remembered
// flags, asks for a file, settles the type from filter and extension, asks for options or quality,
// and passes the path to run_vector or exp_bitmap. The options dialog works on two file-wide
// pointers, g_options for the caller's answer and g_rec for the values being edited, so only one
// such dialog can run at a time. Sizes are held in millimetres and converted to the document's
// unit only at the fields.
constexpr int32_t KEPT_AFTER_VECTOR = EXPF_CHECK_ORDER | EXPF_SELECTED | EXPF_BITMAPS;
constexpr double MIN_DENOMINATOR = 0.001;
constexpr double MIN_SIZE = 0.01;

// The export flags of the last export ("EXPFLAGS"): read when the command
// starts, written back after the export.
int32_t g_last_flags = 0;
const IniKey command_keys[] = {
    ini_int("EXPFLAGS", &g_last_flags, 0),
};
const IniTable command_table = ini_table(command_keys);
const IniTable* const command_tables[] = {&command_table};

void store_flags(int32_t flags)
{
    // Set before saving, because the key table writes out whatever this variable holds.
    g_last_flags = flags;
    ini_save_keys(app_settings_section(), command_tables, 1, 0);
}

// ------------------------------------------------------------- dialog 169

// The dialog's record: sizes in millimetres and the scale's denominator.
struct ScaleRecord {
    double height;
    double width;
    double denominator;
    int32_t id;
};

// Also tells whether the dialog is set up: while it is null, control events are ignored and no
// position is saved.
ScaleRecord* g_rec = nullptr;
ExportOptions* g_options = nullptr;
bool g_refreshing = false;  // the dialog itself writes the fields

double unit_factor(const DocContext* doc)
{
    return view_unit_factor(doc ? doc->unit : 0);
}

void show_field(WINDOW dlg, int ctl, double value)
{
    // While this is set, control ignores edit changes, so a field written here cannot start
    // another round of calculation.
    g_refreshing = true;
    dlg_set_item_double(dlg, ctl, value);
    g_refreshing = false;
}

void show_size(WINDOW dlg, const DocContext* doc, int ctl)
{
    const double f = unit_factor(doc);
    if (ctl == EXP_DLG_HEIGHT) show_field(dlg, ctl, g_rec->height * f);
    if (ctl == EXP_DLG_WIDTH) show_field(dlg, ctl, g_rec->width * f);
    // The denominator is a plain ratio and takes no unit factor.
    if (ctl == EXP_DLG_SCALE) show_field(dlg, ctl, g_rec->denominator);
}

// A size typed into edit `ctl` (height or width): the scale follows, and
// the other size with it.
void size_changed(WINDOW dlg, const DocContext* doc, int ctl)
{
    const bool height = ctl == EXP_DLG_HEIGHT;
    const double value = dlg_get_item_double(dlg, ctl) / unit_factor(doc);
    (height ? g_rec->height : g_rec->width) = value;
    // Written as a negated comparison so that NaN is refused too. While a typed size is still too
    // small, the scale and the other size keep their last values.
    if (!(value > MIN_SIZE)) return;
    const double d = (height ? doc->page_height : doc->page_width) / value;
    if (!(d > MIN_DENOMINATOR)) return;
    g_rec->denominator = d;
    // On a page 297 high and 210 wide, a typed height of 148.5 gives d = 2 and a width of 105. The
    // edited field itself is not rewritten, which would disturb the typing.
    if (height)
        g_rec->width = doc->page_width / d;
    else
        g_rec->height = doc->page_height / d;
    show_size(dlg, doc, height ? EXP_DLG_WIDTH : EXP_DLG_HEIGHT);
    show_size(dlg, doc, EXP_DLG_SCALE);
}

void scale_changed(WINDOW dlg, const DocContext* doc)
{
    const double d = dlg_get_item_double(dlg, EXP_DLG_SCALE);
    // Stored even when too small, so that confirm sees the bad value and refuses it.
    g_rec->denominator = d;
    if (!(d > MIN_DENOMINATOR)) return;
    g_rec->width = doc->page_width / d;
    g_rec->height = doc->page_height / d;
    show_size(dlg, doc, EXP_DLG_HEIGHT);
    show_size(dlg, doc, EXP_DLG_WIDTH);
}

bool checked(WINDOW dlg, int ctl)
{
    // A control missing from the dialog counts as unchecked.
    WINDOW c = xvt_win_get_ctl(dlg, ctl);
    return c && xvt_ctl_is_checked(c);
}

void create(WINDOW dlg, DocContext* doc)
{
    g_rec = new (std::nothrow) ScaleRecord{};
    if (!g_rec) {
        // Reported and closed: nothing else is lost.
        log_printf("export_scale_dlg_cb: no memory for statics !");
        dlg_no_memory();
        // g_rec is still null here, so the destroy event saves no position, and the caller's ok
        // stays 0 as if cancelled.
        xvt_vobj_destroy(dlg);
        return;
    }
    const ExportOptions& o = *g_options;
    const double f = unit_factor(doc);
    g_rec->height = doc->page_height;
    g_rec->width = doc->page_width;
    // The field shows the inverse of the scale: 0.5 appears as 2. A scale of zero or less falls
    // back to 1.
    g_rec->denominator = o.scale > 0 ? 1.0 / o.scale : 1.0;
    g_rec->id = o.id;
    show_field(dlg, EXP_DLG_PAGE_HEIGHT, doc->page_height * f);
    show_field(dlg, EXP_DLG_PAGE_WIDTH, doc->page_width * f);
    for (int ctl : {EXP_DLG_HEIGHT, EXP_DLG_WIDTH, EXP_DLG_SCALE}) show_size(dlg, doc, ctl);
    // Set even for types that do not show the box, because confirm reads it back for every type
    // and would otherwise drop the flag.
    xvt_ctl_set_checked(xvt_win_get_ctl(dlg, EXP_DLG_CHECK_ORDER), (o.flags & EXPF_CHECK_ORDER) != 0);
    dlg_show_item(dlg, EXP_DLG_CHECK_ORDER, o.id == EXP_ZEI);
    const bool any_selected = doc->selected_count > 0;
    // Without a selection the box is cleared as well as disabled, so a remembered flag cannot ask
    // for an empty selection.
    xvt_ctl_set_checked(xvt_win_get_ctl(dlg, EXP_DLG_SELECTED), any_selected && (o.flags & EXPF_SELECTED));
    dlg_enable_item(dlg, EXP_DLG_SELECTED, any_selected);
    xvt_ctl_set_checked(xvt_win_get_ctl(dlg, EXP_DLG_BITMAPS), (o.flags & EXPF_BITMAPS) != 0);
    dlg_show_item(dlg, EXP_DLG_BITMAPS, (exp_class_lookup(o.id)->flags & EXPT_EPS) != 0);
    dlg_restore_pos(dlg, EXP_DLG_OPTIONS);
}

void confirm(WINDOW dlg)
{
    // The limit itself is allowed, and NaN fails the test. On refusal the dialog stays open and
    // the options are untouched.
    if (!(g_rec->denominator >= MIN_DENOMINATOR)) {
        xvt_scr_beep();
        dlg_refuse(dlg, EXP_DLG_SCALE, DLG_WHY_AT_LEAST, dlg_limit_text(MIN_DENOMINATOR).c_str());
        return;
    }
    ExportOptions& o = *g_options;
    o.scale = 1.0 / g_rec->denominator;
    // Only the three bits with a checkbox are replaced; the others, such as the quality, pass
    // through.
    o.flags &= ~KEPT_AFTER_VECTOR;
    if (checked(dlg, EXP_DLG_CHECK_ORDER)) o.flags |= EXPF_CHECK_ORDER;
    if (checked(dlg, EXP_DLG_SELECTED)) o.flags |= EXPF_SELECTED;
    if (checked(dlg, EXP_DLG_BITMAPS)) o.flags |= EXPF_BITMAPS;
    // Must be set before the dialog goes: exp_options_dialog returns this value once the dialog
    // has ended.
    o.ok = 1;
    xvt_vobj_destroy(dlg);
}

void control(WINDOW dlg, DocContext* doc, EVENT* ev)
{
    const int id = ev->v.ctl.id;
    switch (id) {
    case EXP_DLG_HEIGHT:
    case EXP_DLG_WIDTH:
    case EXP_DLG_SCALE:
        // Finishing an edit rewrites the field from the record, in its normal format. Changes
        // while typing recalculate the other fields instead.
        if (dlg_edit_done_event(ev, id)) {
            show_size(dlg, doc, id);
        } else if (!g_refreshing && !ev->v.ctl.ci.v.edit.focus_change) {
            if (id == EXP_DLG_SCALE)
                scale_changed(dlg, doc);
            else
                size_changed(dlg, doc, id);
        }
        break;
    case 1:
        confirm(dlg);
        break;
    case 2:
        xvt_vobj_destroy(dlg);
        break;
    default:
        break;
    }
}

// ------------------------------------------------------------ the command

// The file dialog: 1 when a file was confirmed (spec holds it, *index the
// filter chosen).
int ask_file(FILE_SPEC* spec, const char* filter, int* index)
{
    FileDialogOptions options;
    return filedlg_save(spec, FdText(EXP_STR_TITLE), FdText(filter), index, &options) == 2 ? 1 : 0;
}

std::string path_of(const FILE_SPEC& spec)
{
    // The slash is added only when needed: "/tmp" and "/" both join correctly, and an empty
    // directory gives the bare name.
    std::string p = spec.dir.path;
    if (!p.empty() && p.back() != '/') p += '/';
    return p + spec.name;
}

void run_vector(DocContext* doc, const ExportClass* type, const std::string& path, double scale, int32_t flags)
{
    // The file is created before the progress window opens, so a failure here leaves no window to
    // close and the remembered flags unchanged.
    if (!exp_file_create(path.c_str())) {
        // Said, not silent: the user learns that nothing was written.
        dlg_message_res_value(EXP_STR_NOT_SAVED, path.c_str());
        return;
    }
    ProgressWindow& pw = exp_state.progress;
    std::snprintf(pw.title, sizeof pw.title, "%s", sys_load_text(EXP_STR_TITLE).c_str());
    exp_progress_text(type->id, path.c_str(), pw.text, sizeof pw.text);
    pw.percent = 0;
    pw.cancelled = 0;
    dlg_progress_open(&pw, 1);
    const int rc = exp_vector(doc, type->id, scale, flags);
    if (rc < 0) {
        // Marked before exp_file_finish, which runs after success and failure alike.
        exp_state.aborted = 1;
        dlg_no_memory();
    }
    exp_file_finish();
    store_flags(flags & KEPT_AFTER_VECTOR);
    dlg_progress_close(&pw);
}

}  // namespace

void exp_filter_text(char* out, int size)
{
    if (!out || size <= 0) return;
    out[0] = 0;
    // Goes by id, not by row, so that the filter index the dialog returns is the type id. Text
    // beyond the buffer is cut, and the result stays terminated.
    for (int id = 0; id < EXP_TYPE_COUNT; ++id) {
        const size_t used = std::strlen(out);
        std::snprintf(out + used, size_t(size) - used, "%s", exp_class_lookup(id)->filter);
    }
}

void exp_file_name(const char* name, const ExportClass* type, char* out, int size)
{
    if (!out || size <= 0) return;
    std::snprintf(out, size_t(size), "%s", sys_name_with_ext(name ? name : "", exp_type_ext(type).c_str()).c_str());
}

int exp_type_for_name(const char* name, int id)
{
    const char* dot = name ? std::strrchr(name, '.') : nullptr;
    // A dot before the last slash belongs to a directory name, not to an extension.
    if (!dot || std::strchr(dot, '/')) return id;
    // The chosen type is tried first because extensions are shared: "plan.tif" under TIF-LZW (12)
    // stays 12, where the loop below would answer TIF (11).
    if (strcasecmp(dot + 1, exp_type_ext(exp_class_lookup(id)).c_str()) == 0) return id;
    // The lowest matching id wins: "plan.pgl" under EPS becomes HPGL (2), not HPGL-ARC (3).
    for (int other = 0; other < EXP_TYPE_COUNT; ++other)
        if (strcasecmp(dot + 1, exp_type_ext(exp_class_lookup(other)).c_str()) == 0) return other;
    return id;
}

std::string exp_type_ext(const ExportClass* type)
{
    // The extension of the type's file pattern ("TIF (*.TIF)|*.tif|").
    const char* pattern = type ? std::strstr(type->filter, "|*.") : nullptr;
    if (!pattern) return type ? type->name : "";
    pattern += 3;
    // Only the first pattern counts: "|*.tif|" gives "tif", and a list would end at its semicolon.
    return std::string(pattern, std::strcspn(pattern, "|;"));
}

void exp_progress_text(int id, const char* path, char* out, int size)
{
    const ExportClass* type = exp_class_lookup(id);
    // An unknown id gets the EPS row, but the id test keeps its label from being loaded, so the
    // plain name is shown.
    const std::string label = type->label && type->id == id ? sys_load_text(type->label) : type->name;
    std::snprintf(out, size_t(size), "%s : %s", label.c_str(), path ? path : "");
}

long export_scale_dlg_cb(WINDOW dlg, EVENT* ev)
{
    auto* doc = reinterpret_cast<DocContext*>(xvt_vobj_get_data(dlg));
    switch (ev->type) {
    case E_CREATE:
        create(dlg, doc);
        break;
    case E_DESTROY:
        if (g_rec) dlg_save_pos(dlg, EXP_DLG_OPTIONS);
        delete g_rec;
        g_rec = nullptr;
        break;
    case E_CONTROL:
        if (g_rec) control(dlg, doc, ev);
        break;
    case E_CLOSE:
        xvt_vobj_destroy(dlg);
        break;
    default:
        break;
    }
    return 0;
}

int exp_options_dialog(DocContext* doc, ExportOptions* options)
{
    if (!doc || !options) return 0;
    // Cleared first, so that cancelling or closing the dialog answers 0; only confirm sets it.
    options->ok = 0;
    g_options = options;
    // A modal dialog returns only after it has closed, so g_options is valid for its whole life
    // and can be cleared right after. It must be set before, since the create event reads it.
    xvt_dlg_create_res(WD_MODAL, EXP_DLG_OPTIONS, EM_ALL, export_scale_dlg_cb, reinterpret_cast<long>(doc));
    g_options = nullptr;
    return options->ok;
}

int exp_command(DocContext* doc)
{
    if (!doc) return 0;
    // The document stays as it is while it is written out.
    const JobHoldScope hold(job_hold_of(JOB_EXPORT, doc, &exp_state.progress));
    // The hold lasts until the function returns, by whichever path.
    if (!hold.held()) return 0;
    ini_load_keys(app_settings_section(), command_tables, 1, 0);
    const int32_t flags = g_last_flags;
    char filter[EXP_TYPE_COUNT * 128];
    exp_filter_text(filter, sizeof filter);

    char cwd[4096];
    // Remembered because the export changes the working directory; it is put back at the end, also
    // after a cancel.
    const bool have_cwd = getcwd(cwd, sizeof cwd) != nullptr;
    FILE_SPEC spec{};
    spec.dir = settings_exp_dir;
    // The document's name without its own extension.
    const char* ext_dot = std::strrchr(doc->file.name, '.');
    // Only the last extension goes: "plan.v2.dat" suggests "plan.v2". A name without a dot is kept
    // whole.
    const int stem = ext_dot ? int(ext_dot - doc->file.name) : int(std::strlen(doc->file.name));
    std::snprintf(spec.name, sizeof spec.name, "%.*s", stem, doc->file.name);
    std::snprintf(spec.type, sizeof spec.type, "%.5s", exp_class_lookup(settings_exp_type)->name);
    int index = settings_exp_type;
    if (ask_file(&spec, filter, &index)) {
        // A name typed with the extension of another type asks for that
        // type ("export.dxf" writes DXF whatever filter is shown).
        index = exp_type_for_name(spec.name, index);
        // The type is remembered for this session even if a later question is cancelled; settings
        // are saved only once all are answered.
        settings_exp_type = index;
        const ExportClass* type = exp_class_lookup(index);
        ExportOptions options{1.0, flags, type->id, 0};
        bool go = true;
        if (type->flags & EXPT_OPTIONS) go = exp_options_dialog(doc, &options) == 1;
        if (go && (type->flags & EXPT_QUALITY)) {
            const int q = dlg_export_quality((flags & EXPF_QUALITY) >> EXPF_QUALITY_SHIFT);
            // A negative answer means cancelled. It must be caught before the shift, or its bits
            // would end up in the flags.
            if (q < 0)
                go = false;
            else
                options.flags = (options.flags & ~EXPF_QUALITY) | ((q << EXPF_QUALITY_SHIFT) & EXPF_QUALITY);
        }
        if (go) {
            char name[sizeof spec.name];
            exp_file_name(spec.name, type, name, sizeof name);
            std::snprintf(spec.name, sizeof spec.name, "%s", name);
            settings_exp_dir = spec.dir;
            save_settings();
            os_chdir(spec.dir.path);
            const std::string path = path_of(spec);
            if (type->flags & EXPT_VECTOR) {
                run_vector(doc, type, path, options.scale, options.flags);
            } else {
                exp_bitmap(doc, type->id, path.c_str(), options.flags);
                // After a bitmap export only the quality is remembered, just as run_vector
                // remembers only the three checkbox bits. It is stored whether or not the save
                // succeeded.
                store_flags(options.flags & EXPF_QUALITY);
            }
        }
    }
    if (have_cwd) os_chdir(cwd);
    return 0;
}
