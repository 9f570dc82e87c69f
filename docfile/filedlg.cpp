#include "docfile/filedlg.h"

#include "core/appinfo.h"
#include "core/bus.h"
#include "core/dlg.h"
#include "core/sysutil.h"
#include "core/msgcodes.h"
#include "core/ini.h"
#include "core/progress.h"
#include "core/settings.h"
#include "core/textfmt.h"
#include "docfile/nativehook.h"
#include "fonts/fontmgr.h"
#include "fonts/glyph.h"
#include "fonts/fontpreview.h"
#include "platform/draw/dc.h"
#include "platform/imaging/image.h"
#include "platform/os/osdir.h"
#include "platform/os/osfile.h"
#include "platform/os/ostrash.h"
#include "plot/quickplot.h"
#include "render/bitmaps/bmpimage.h"
#include "document/doccontext.h"
#include "document/docref.h"
#include "document/object.h"
#include "document/textrec.h"
#include "document/undo.h"
#include "document/windowface.h"

#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <strings.h>
#include <string>
#include <vector>

namespace {

constexpr int STR_OK = 2120;            // "OK"
constexpr int STR_EXPORT = 2129;        // "Export"
constexpr int STR_OPEN = 2101;          // "Öffnen"
constexpr int STR_SAVE = 2357;          // "Speichern"
constexpr int STR_PREVIEW_BOX = 2359;   // "Vorschau"
constexpr int STR_CANCEL = 2106;        // "Abbrechen"
constexpr int STR_NAME_LABEL = 2353;    // "Dateiname:"
constexpr int STR_TYPE_LABEL = 2354;    // "Dateityp:"
constexpr int STR_LOOK_IN = 2355;       // "Suchen in:"
constexpr int STR_SAVE_IN = 2356;       // "Speichern in:"
constexpr int STR_PATH_LABEL = 2364;    // "Pfad:"
// OK or Cancel while the preview worker still runs: the worker is asked to
// stop and the button is pressed again this much later.
constexpr auto CLOSE_DELAY = std::chrono::milliseconds(500);
constexpr int STR_DIALOG_ERROR = 2367;  // "Fehler %lx"
constexpr int STR_REPLACE = 2108;       // "Die Datei '%s' gibt es schon. Soll sie ersetzt werden ?"
// Room for the longest filter: the export command offers sixteen types.
constexpr int FILTER_TEXT_SIZE = 2048;
// How long a stop waits for the worker before the dialog asks again.
constexpr auto STOP_WAIT = std::chrono::milliseconds(100);

std::string text_of(FdText t)
{
    if (t.text) return t.text;
    if (t.id < 0) return std::string();
    char text[FILTER_TEXT_SIZE] = "";
    sys_load_string_n(t.id, text, sizeof text);
    return text;
}

std::vector<std::string> split(const std::string& text, char sep)
{
    std::vector<std::string> parts;
    size_t from = 0;
    while (from < text.size()) {
        size_t at = text.find(sep, from);
        if (at == std::string::npos) at = text.size();
        parts.push_back(text.substr(from, at - from));
        from = at + 1;
    }
    return parts;
}

// The chooser's filters of a built filter; the strings stay in `keep`.
std::vector<XVT_FILE_FILTER> chooser_filters(FdText source, const FILE_SPEC* spec, std::vector<std::string>& keep)
{
    char built[FILTER_TEXT_SIZE + 2];
    filedlg_make_filter(source, built, sizeof built, spec);
    keep = filedlg_filter_strings(built);
    std::vector<XVT_FILE_FILTER> filters;
    for (size_t i = 0; i + 1 < keep.size(); i += 2) filters.push_back({keep[i].c_str(), keep[i + 1].c_str()});
    return filters;
}

// The folder a dialog opens in: the caller's. Without one of its own (a
// fresh install names none, or the one named is gone) or with a folder of
// the program (its directory, the data it ships, its working folder), the
// user's documents folder, else the home directory.
DIRECTORY start_folder(const DIRECTORY& dir)
{
    if (dir.path[0] && os_dir_exists(dir.path) && !app_is_program_folder(dir.path)) return dir;
    DIRECTORY user{};
    xvt_fsys_convert_str_to_dir(os_documents_dir().c_str(), &user);
    return user;
}

std::string spec_path(const FILE_SPEC& fs)
{
    FILE_SPEC from = fs;
    from.dir = start_folder(fs.dir);
    return sys_spec_path(&from);
}

std::string ok_text(uint32_t flags)
{
    if (flags & FDO_OK_TEXT) return text_of(STR_OK);
    if (flags & FDO_EXPORT_TEXT) return text_of(STR_EXPORT);
    if (flags & FDO_OPEN_TEXTS) return text_of(STR_OPEN);
    if (flags & FDO_SAVE_TEXTS) return text_of(STR_SAVE);
    return std::string();
}

// ---------------------------------------------------------------- the open dialog's preview

// The stop flag of a progress window opened while a preview dialog is up.
std::atomic<int16_t*> progress_stop{nullptr};

}  // namespace

// One open file dialog: the caller's options, the chooser, the callback's
// answers, the worker and the picture shown.
struct FileDialogHook {
    FileDialogOptions* options = nullptr;
    XvtFileChooser* chooser = nullptr;
    PreviewRequest request;
    int32_t shown = -1;    // the image drawn (owned), -1: the cross or nothing
    bool drawn = false;    // anything to draw
    bool waiting = false;  // the request holds a file the worker has yet to load
    std::string selected;  // the file under the selection
    // A stop asked for by OK or Cancel, and when the button is pressed again.
    bool stop_pending = false;
    std::chrono::steady_clock::time_point press_again{};

    ~FileDialogHook()
    {
        bmp_free(shown);
        shown = -1;
    }

    bool wanted() const
    {
        return options && options->preview && (options->flags & FDO_PREVIEW_ON) && !(options->flags & FDO_SAVE_TEXTS);
    }

    // Nothing shown (a white area).
    void clear()
    {
        bmp_free(shown);
        shown = -1;
        drawn = false;
        painter = nullptr;
        xvt_dm_chooser_preview_changed();
    }

    // A picture drawn by its own painter (a font's sample).
    void paint_with(std::function<void(cairo_t*, int, int)> p)
    {
        bmp_free(shown);
        shown = -1;
        painter = std::move(p);
        drawn = true;
        xvt_dm_chooser_preview_changed();
    }

    void show(int32_t image)
    {
        bmp_free(shown);
        painter = nullptr;
        shown = image;
        drawn = true;
        xvt_dm_chooser_preview_changed();
    }

    void ask_stop()
    {
        request.stop = true;
        if (int16_t* flag = progress_stop.load()) *flag = 1;
    }

    // A new file for the preview.
    void preview(const std::string& path)
    {
        if (!wanted() || path.empty()) return;
        const int32_t answer = options->preview(path.c_str(), NULL_WIN);
        if (answer != PREVIEW_ASYNC) {
            show(answer < 0 ? -1 : answer);
            return;
        }
        const bool running = request.worker.joinable() && !request.done;
        if (running) {
            // The worker is told to stop; the next tick starts the new file.
            if (!preview_request_fill(path.c_str(), NULL_WIN, &request)) return;
            waiting = true;
            ask_stop();
            return;
        }
        take_result();
        if (!preview_request_fill(path.c_str(), NULL_WIN, &request)) return;
        waiting = false;
        request.pending |= 0x1;
        preview_worker_start(&request);
    }

    // A finished worker's image is drawn; a stopped one's is dropped
    // (also while OK or Cancel waits for it).
    void take_result()
    {
        int32_t image = -1;
        if (preview_worker_poll(&request, &image) && !waiting && !stop_pending)
            show(image);
        else
            bmp_free(image);
    }

    void tick()
    {
        take_result();
        if (waiting && !request.worker.joinable()) {
            waiting = false;
            request.pending |= 0x1;
            preview_worker_start(&request);
        }
    }

    // OK or Cancel pressed (asked again until it answers true).
    bool may_close() { return filedlg_dlgproc(this); }

    void draw(cairo_t* cr, int w, int h)
    {
        if (!drawn) {
            cairo_set_source_rgb(cr, 1, 1, 1);
            cairo_paint(cr);
            return;
        }
        if (painter) {
            painter(cr, w, h);
            return;
        }
        bmp_draw_preview(cr, w, h, shown, 0);
    }
    std::function<void(cairo_t*, int, int)> painter;  // draws instead of `shown`
};

namespace {

// Fills the chooser from the caller's wishes.
void prepare(XvtFileChooser& fc, FILE_SPEC* spec, FdText title, FdText filter, int* filter_index,
             const FileDialogOptions& options, std::vector<std::string>& keep)
{
    fc.title = text_of(title);
    fc.filters = chooser_filters(filter, spec, keep);
    fc.filter_index = filter_index ? *filter_index : 0;
    fc.path = spec_path(*spec);
    fc.type = spec->type;
    filedlg_hook(&fc, options);
}

// The folder of a selected file, as the path row shows it: the path up to
// its last '/' when it names a file (it holds a '.' and a '/').
std::string folder_of(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos || path.find('.') == std::string::npos) return path;
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The chosen file into the file record: its directory, name and the type after
// the name's last '.'.
bool take_choice(FILE_SPEC* spec, const std::string& path)
{
    FILE_SPEC out{};
    if (!xvt_fsys_convert_str_to_fspec(path.c_str(), &out)) return false;
    const char* dot = std::strrchr(out.name, '.');
    std::snprintf(out.type, sizeof out.type, "%s", dot ? dot + 1 : "");
    std::memcpy(out.creator, spec->creator, sizeof out.creator);
    *spec = out;
    return true;
}

int result_of(FL_STATUS st)
{
    if (st == FL_CANCEL) return 1;
    if (st == FL_OK) return 2;
    char text[256] = "";
    textfmt_res(text, sizeof text, STR_DIALOG_ERROR, "Fehler %lx", static_cast<long>(st));
    dlg_message("%s", text);
    return 0;
}

}  // namespace

int filedlg_init()
{
    return app_native_hook_init();
}

void filedlg_hook(XvtFileChooser* fc, const FileDialogOptions& options)
{
    if (!fc) return;
    const uint32_t flags = options.flags;
    fc->ok_text = ok_text(flags);
    fc->cancel_text = text_of(STR_CANCEL);
    fc->name_label = text_of(STR_NAME_LABEL);
    fc->type_label = text_of(STR_TYPE_LABEL);
    if (flags & FDO_OPEN_TEXTS) fc->folder_label = text_of(STR_LOOK_IN);
    if (flags & FDO_SAVE_TEXTS) fc->folder_label = text_of(STR_SAVE_IN);
    fc->path_label = text_of(STR_PATH_LABEL);
    // The preview column: the check box when offered (never while saving),
    // the area while it is checked.
    if ((flags & FDO_PREVIEW) && !(flags & FDO_SAVE_TEXTS) && !fc->save) {
        fc->preview_text = text_of(STR_PREVIEW_BOX);
        fc->preview_on = (flags & FDO_PREVIEW_ON) != 0;
    }
    // The extra list, or neither list nor label.
    if (options.extra_label.id != -1 && options.extra_items.id != -1) {
        fc->extra_label = text_of(options.extra_label);
        fc->extra_items = split(text_of(options.extra_items), '|');
        fc->extra_selection = options.extra_selection;
    }
}

bool filedlg_dlgproc(FileDialogHook* d)
{
    if (!d) return true;
    d->waiting = false;
    PreviewRequest& r = d->request;
    const bool running = r.worker.joinable() && !r.done;
    if (!running && !d->stop_pending) {
        // A finished worker's handle is released.
        preview_worker_stop(&r);
        return true;
    }
    const auto now = std::chrono::steady_clock::now();
    if (!d->stop_pending) {
        // The worker is asked to stop; the button is pressed again later.
        d->ask_stop();
        d->stop_pending = true;
        d->press_again = now + CLOSE_DELAY;
        return false;
    }
    if (now < d->press_again) return false;
    if (preview_worker_stop(&r) != 0) return false;
    d->stop_pending = false;
    return true;
}

void filedlg_make_filter(FdText source, char* out, size_t size, const FILE_SPEC* spec)
{
    if (!out || size < 2) {
        if (out && size) out[0] = 0;
        return;
    }
    std::string text;
    if (!source.text && source.id == -1) {
        if (spec && spec->type[0])
            text = std::string("(*.") + spec->type + ")|*." + spec->type + "|";
        else
            text = "(*.*)|*.*|";
    } else {
        text = text_of(source);
    }
    // The last character is the separator; every one becomes a zero.
    std::memset(out, 0, size);
    if (text.empty()) return;
    const char sep = text.back();
    const size_t n = std::min(text.size(), size - 2);
    for (size_t i = 0; i < n; ++i) out[i] = text[i] == sep ? 0 : text[i];
}

std::vector<std::string> filedlg_filter_strings(const char* filter)
{
    std::vector<std::string> parts;
    if (!filter) return parts;
    for (const char* p = filter; *p; p += std::strlen(p) + 1) parts.push_back(p);
    return parts;
}

int filedlg_open(FILE_SPEC* spec, FdText title, FdText filter, int* filter_index, FileDialogOptions* options,
                 std::vector<std::string>* multi)
{
    if (!spec) return 0;
    FileDialogOptions none;
    FileDialogOptions& opts = options ? *options : none;
    XvtFileChooser fc;
    std::vector<std::string> keep;
    prepare(fc, spec, title, filter, filter_index, opts, keep);
    fc.multiple = (opts.flags & FDO_MULTISELECT) && multi;

    auto dialog = std::make_unique<FileDialogHook>();
    dialog->options = &opts;
    dialog->chooser = &fc;
    FileDialogHook* d = dialog.get();
    fc.selection_changed = [d, &fc](const std::string& path) {
        d->selected = path;
        if (!fc.path_label.empty() && !path.empty()) {
            fc.path_text = folder_of(path);
            xvt_dm_chooser_texts_changed();
        }
        d->preview(path);
    };
    fc.preview_toggled = [d, &opts](bool on) {
        opts.flags = on ? (opts.flags | FDO_PREVIEW_ON) : (opts.flags & ~FDO_PREVIEW_ON);
        if (on) d->preview(d->selected);
    };
    fc.tick = [d] { d->tick(); };
    fc.may_close = [d](bool) { return d->may_close(); };
    fc.draw_preview = [d](cairo_t* cr, int w, int h) { d->draw(cr, w, h); };

    BusSubscriber* sub =
        bus_subscribe([](uint32_t code, void* data, intptr_t user) { return filedlg_progress_cb(code, data, user); },
                      MSG_CLASS_PROGRESS, 100, 0);
    const FL_STATUS st = xvt_dm_post_file_chooser(&fc);
    if (sub) bus_unsubscribe(sub);
    progress_stop = nullptr;
    dialog.reset();

    if (st != FL_OK) return result_of(st);
    if (!take_choice(spec, fc.path)) return result_of(FL_BAD);
    if (multi) *multi = fc.multiple ? fc.paths : std::vector<std::string>{fc.path};
    if (filter_index) *filter_index = fc.filter_index;
    opts.extra_selection = fc.extra_selection;
    opts.flags = fc.preview_on ? (opts.flags | FDO_PREVIEW_ON) : (opts.flags & ~FDO_PREVIEW_ON);
    return 2;
}

int filedlg_save(FILE_SPEC* spec, FdText title, FdText filter, int* filter_index, FileDialogOptions* options)
{
    if (!spec) return 0;
    FileDialogOptions none;
    FileDialogOptions& opts = options ? *options : none;
    XvtFileChooser fc;
    fc.save = true;
    std::vector<std::string> keep;
    prepare(fc, spec, title, filter, filter_index, opts, keep);
    const FL_STATUS st = xvt_dm_post_file_chooser(&fc);
    if (st != FL_OK) return result_of(st);
    if (!take_choice(spec, fc.path)) return result_of(FL_BAD);
    if (filter_index) *filter_index = fc.filter_index;
    opts.extra_selection = fc.extra_selection;
    return 2;
}

bool filedlg_save_extension(FILE_SPEC* spec, const char* ext, const char* replaced)
{
    if (!spec) return false;
    const std::string name = sys_name_with_ext(spec->name, ext ? ext : "", replaced);
    if (name.size() >= sizeof spec->name) return false;
    if (name == spec->name) return true;
    FILE_SPEC renamed = *spec;
    std::snprintf(renamed.name, sizeof renamed.name, "%s", name.c_str());
    const std::string path = sys_spec_path(&renamed);
    if (os_file_exists(path.c_str())) {
        char question[768];
        textfmt_res(question, sizeof question, STR_REPLACE, "'%s' ?", path.c_str());
        if (dlg_yes_no(0, "%s", question) != 1) return false;
    }
    *spec = renamed;
    return true;
}

int filedlg_open(FILE_SPEC* spec, int title, int filter)
{
    return filedlg_open(spec, FdText(title), FdText(filter), nullptr, nullptr, nullptr);
}

int filedlg_save(FILE_SPEC* spec, int title, int filter)
{
    return filedlg_save(spec, FdText(title), FdText(filter), nullptr, nullptr);
}

int filedlg_open_plain(FILE_SPEC* spec, FdText title, char* folder, size_t size)
{
    if (!spec) return 0;
    DIRECTORY dir = start_folder(spec->dir);
    const FL_STATUS st = xvt_dm_post_dir_sel(&dir, text_of(title).c_str());
    if (st != FL_OK) return result_of(st);
    spec->dir = dir;
    if (folder && size) {
        char text[XVT_PATH_MAX] = "";
        xvt_fsys_convert_dir_to_str(&dir, text, sizeof text);
        size_t n = std::strlen(text);
        while (n > 1 && text[n - 1] == '/') text[--n] = 0;
        std::snprintf(folder, size, "%s", text);
    }
    return 2;
}

int filedlg_recycle_files(const char* path)
{
    if (!path || !*path) return -10;
    return os_trash_file(path) == 0 ? 0 : -20;
}

// ===========================================================================
// The delete-files dialog

namespace {

constexpr const char* DEL_SECTION = "DelFiles";
constexpr int STR_DEL_TITLE = 2347;      // "Dateien löschen"
constexpr int STR_DEL_CONFIRM = 2348;    // "... %i ..."
constexpr int STR_DEL_CAPTION = 2349;    // "Achtung"
constexpr int STR_DEL_OPEN = 2361;       // "Die Datei %s ist im Fenster '%s' geöffnet ..."
constexpr int STR_DEL_IN_USE = 2382;     // "Die Datei %s wird im Fenster '%s' benutzt ..."
constexpr int STR_DEL_OK = 2350;         // "&Löschen"
constexpr int STR_DEL_NO_WARN = 2351;    // "Keine Warnung!"
constexpr int STR_DEL_CANCEL = 2352;     // "&Beenden"
constexpr int STR_DEL_DOCUMENTS = 2360;  // "Morvek Dokumente"
constexpr int STR_DEL_BITMAPS = 2362;    // "Bitmaps"

std::unique_ptr<DelFilesState> g_del;

std::string dir_text(const DIRECTORY& dir)
{
    char text[XVT_PATH_MAX] = "";
    xvt_fsys_convert_dir_to_str(&dir, text, sizeof text);
    return text;
}

// "(" patterns ")|" patterns "|" from the font drivers' filters of a list
// (entries of a pattern, a comma and a kind, joined by ";"): the patterns
// that hold a ".".
std::string font_filter_part(int list)
{
    char filters[1024] = "";
    font_list_filters(list, filters, sizeof filters);
    std::string joined;
    for (const std::string& entry : split(filters, ';')) {
        const std::string pattern = entry.substr(0, entry.find(','));
        if (pattern.find('.') == std::string::npos) continue;
        joined += (joined.empty() ? "" : ";") + pattern;
    }
    return "(" + joined + ")|" + joined + "|";
}

// One kind per directory of the font manager's list that is not the
// driver's own.
void add_font_kinds(DelFilesState& s, int list, int kind)
{
    const std::string filter = font_filter_part(list);
    ArryHeader* dirs = font_dirs_get(list);
    for (int32_t i = 0; dirs && i < arry_count(dirs); ++i) {
        FontDir d{};
        if (arry_get(dirs, i, &d) != 0 || (d.flags & FONTDIR_VIRTUAL)) continue;
        s.kinds.push_back({d.name, filter, d.path, kind});
    }
}

// "Bitmaps (*.TIF;*.JPG;...)|*.TIF;*.JPG;...|": for every "(" of the
// bitmap filter text the five characters after it.
std::string bitmaps_name()
{
    char filter[BMP_FILE_FILTER_SIZE + 1] = "";
    bmp_file_filter(filter);
    std::string patterns;
    for (const char* p = std::strchr(filter, '('); p; p = std::strchr(p + 1, '('))
        patterns += (patterns.empty() ? "" : ";") + std::string(p + 1, strnlen(p + 1, 5));
    return text_of(STR_DEL_BITMAPS) + " (" + patterns + ")|" + patterns + "|";
}

const DelFilesKind* current_kind()
{
    if (!g_del || g_del->type < 1 || g_del->type > int(g_del->kinds.size())) return nullptr;
    return &g_del->kinds[size_t(g_del->type - 1)];
}

// The file name without its folder and extension.
std::string bare_name(const std::string& path)
{
    std::string name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

}  // namespace

int filedlg_delfiles_setup(int, int)
{
    g_del = std::make_unique<DelFilesState>();
    DelFilesState& s = *g_del;
    ini_read_int(DEL_SECTION, "SHOWPREVIEW", &s.show_preview, 0);
    add_font_kinds(s, FONT_LIST_FONTS, DELKIND_FONTS);
    add_font_kinds(s, FONT_LIST_LOGOS, DELKIND_LOGOS);
    const std::string ext = app_get_doc_ext();
    s.kinds.push_back(
        {text_of(STR_DEL_DOCUMENTS), "(*." + ext + ")|*." + ext + "|", dir_text(settings_doc_dir), DELKIND_DOCUMENTS});
    DIRECTORY bmpdir{};
    int bmptype = 0;
    settings_load_bmpdir(&bmpdir, &bmptype);
    s.kinds.push_back({bitmaps_name(), "", dir_text(bmpdir), DELKIND_BITMAPS});
    // A stored kind beyond the list is written back as the first.
    int type = 0;
    ini_read_int(DEL_SECTION, "Type", &type, 0);
    if (type > int(s.kinds.size())) ini_write_int(DEL_SECTION, "Type", 1);
    ini_read_int(DEL_SECTION, "Type", &type, 0);
    s.type = type < 1 ? 1 : type;
    s.confirm_text = text_of(STR_DEL_CONFIRM);
    s.confirm_caption = text_of(STR_DEL_CAPTION);
    return 0;
}

const DelFilesState* filedlg_delfiles_state()
{
    return g_del.get();
}

std::string filedlg_delfiles_filter(const DelFilesState& state)
{
    std::string filter;
    for (const DelFilesKind& k : state.kinds) filter += k.name + " " + k.filter;
    while (!filter.empty() && filter.back() == ' ') filter.pop_back();
    return filter;
}

namespace {

// The window of an open document whose file the path is, or none.
WINDOW open_document_window(const std::string& path)
{
    FILE_SPEC fs{};
    if (!xvt_fsys_convert_str_to_fspec(path.c_str(), &fs)) return NULL_WIN;
    const DocContext* doc = doc_window_of_file(&fs);
    return doc ? doc->window : NULL_WIN;
}

// Whether a font or logo of the name (in the directory of the name, where
// the object names one) is the one named by the object's name and
// directory. Names compare without case, as the lists hold them.
bool names_font(const char* name, const char* dir, const char* obj_name, const char* obj_dir)
{
    return strcasecmp(name, obj_name) == 0 && (!obj_dir[0] || strcasecmp(dir, obj_dir) == 0);
}

// Whether the object draws with the font (a text, in any of its runs) or
// the logo.
bool uses(const DocObject* o, bool logo, const char* name, const char* dir)
{
    if (logo) return o->type == OBJ_LOGO && names_font(name, dir, o->name, o->style_name);
    if (o->type != OBJ_TEXT) return false;
    if (names_font(name, dir, o->name, o->style_name)) return true;
    const ObjTextTail& t = o->tail.text;
    for (int i = 0; t.runs && i < t.run_count; ++i)
        if (t.runs[i].font_name[0] && names_font(name, dir, t.runs[i].font_name, t.runs[i].font_dir)) return true;
    return false;
}

// Placed documents inside placed documents are looked into this deep.
constexpr int PLACED_DEPTH = 16;

// Whether the document, a document placed in it, or a step its undo or redo
// would bring back, uses the font or logo.
bool document_uses(const DocContext* d, bool logo, const char* name, const char* dir, int depth = 0)
{
    for (const DocObject* o = d->first_object; o; o = o->next) {
        if (uses(o, logo, name, dir)) return true;
        const DocContext* placed = o->type == OBJ_DOCREF ? o->tail.docref.placed : nullptr;
        if (placed && placed != d && depth < PLACED_DEPTH && document_uses(placed, logo, name, dir, depth + 1))
            return true;
    }
    return undo_keeps_name(d, name);
}

// QuickPlot keeps its text and its symbol for the next QuickPlot.
bool quickplot_uses(bool logo, const char* name, const char* dir)
{
    for (int kind : {1, 2})
        if (const DocObject* o = quickplot_object(kind); o && uses(o, logo, name, dir)) return true;
    const DocContext* q = quickplot_doc();
    return q && undo_keeps_name(q, name);
}

std::string joined(const std::vector<std::string>& names)
{
    std::string out;
    for (const std::string& n : names) out += (out.empty() ? "" : "', '") + n;
    return out;
}

// The names of the document windows that use the font or logo (their
// documents' names, and QuickPlot), joined by "', '"; empty when none does.
std::string windows_using(bool logo, const char* name, const char* dir)
{
    std::vector<std::string> names;
    for (DocContext* d = doc_next_context(nullptr); d; d = doc_next_context(d))
        if (d->window && !(d->doc_flags & DOC_HIDDEN) && document_uses(d, logo, name, dir)) names.push_back(d->file.name);
    if (quickplot_uses(logo, name, dir)) names.push_back("QuickPlot");
    return joined(names);
}

// The names of the document windows that place the document file.
std::string windows_placing(const std::string& path)
{
    std::vector<std::string> names;
    for (DocContext* d = doc_next_context(nullptr); d; d = doc_next_context(d))
        if (d->window && !(d->doc_flags & DOC_HIDDEN) && docref_places_file(d, path.c_str())) names.push_back(d->file.name);
    return joined(names);
}

// The window or windows that keep the file of the kind from going: those
// that show the document (in_use false), those that use the font or logo
// or place the document (in_use true). Empty for none.
std::string keeping_windows(const std::string& path, int kind, const std::string& dir, bool& in_use)
{
    in_use = true;
    if (kind == DELKIND_FONTS || kind == DELKIND_LOGOS)
        return windows_using(kind == DELKIND_LOGOS, bare_name(path).c_str(), dir.c_str());
    char title[256] = "";
    if (const WINDOW win = open_document_window(path)) xvt_vobj_get_title(win, title, sizeof title);
    if (title[0] || kind != DELKIND_DOCUMENTS) {
        in_use = false;
        return title;
    }
    return windows_placing(path);
}

// The paths that may go: a document open in a window or placed in an open
// one, a font or logo that an open document, a document placed in it, a
// step of its undo or QuickPlot uses, is kept, and the user told so with
// the windows' names.
std::vector<std::string> not_in_use(const std::vector<std::string>& paths, const DelFilesKind& kind)
{
    std::vector<std::string> out;
    for (const std::string& path : paths) {
        if (path.empty() || path == " ") continue;
        bool in_use = false;
        const std::string windows = keeping_windows(path, kind.kind, kind.name, in_use);
        if (windows.empty()) {
            out.push_back(path);
            continue;
        }
        const char* values[2] = {path.c_str(), windows.c_str()};
        char text[1024] = "";
        dlg_res_fill_values(in_use ? STR_DEL_IN_USE : STR_DEL_OPEN, values, 2, text, sizeof text);
        dlg_message("%s", text);
    }
    return out;
}

}  // namespace

int filedlg_delfiles_delete(const std::vector<std::string>& chosen, bool no_warning)
{
    const DelFilesKind* kind = current_kind();
    if (!kind) return -1;
    const std::vector<std::string> paths = not_in_use(chosen, *kind);
    if (paths.empty()) return -1;
    if (!no_warning) {
        char question[512] = "";
        dlg_res_fill(STR_DEL_CONFIRM, std::to_string(paths.size()).c_str(), question, sizeof question);
        if (dlg_yes_no(0, "%s", question) != 1) return -1;
    }
    int deleted = 0;
    for (const std::string& path : paths) {
        int rc = 0;
        if (kind->kind == DELKIND_FONTS || kind->kind == DELKIND_LOGOS) {
            const int list = kind->kind == DELKIND_FONTS ? FONT_LIST_FONTS : FONT_LIST_LOGOS;
            rc = font_delete(list, bare_name(path).c_str(), kind->name.c_str(), 0);
        } else {
            rc = filedlg_recycle_files(path.c_str());
        }
        if (rc == 0) ++deleted;
    }
    return deleted;
}

namespace {

// The open delete dialog: its chooser, the preview and whether the last
// OK deleted.
struct DelFilesRun {
    XvtFileChooser fc;
    std::vector<std::string> keep;  // the filter's strings
    FileDialogOptions options;
    FileDialogHook hook;
    bool just_deleted = false;
};

// Documents show their stored picture, bitmaps are loaded by the worker.
int32_t delfiles_preview(const char* path, WINDOW)
{
    const DelFilesKind* k = current_kind();
    if (k && k->kind == DELKIND_DOCUMENTS) return doc_open_preview(path);
    if (k && k->kind == DELKIND_BITMAPS) return PREVIEW_ASYNC;
    return -1;
}

// The chooser goes to the current kind's folder; only documents may be
// looked for elsewhere.
void show_kind(XvtFileChooser& fc)
{
    const DelFilesKind* k = current_kind();
    fc.folder = k ? k->folder : std::string();
    fc.folder_locked = k && k->kind != DELKIND_DOCUMENTS;
}

// A font's or logo's sample ("Aa", a logo's "a") drawn into the preview
// area: the first selected file's font; one file (mode 1) or several (2).
void font_sample(DelFilesRun& r, const DelFilesKind& k)
{
    const bool fonts = k.kind == DELKIND_FONTS;
    const int list = fonts ? FONT_LIST_FONTS : FONT_LIST_LOGOS;
    const std::string name = bare_name(r.fc.paths.front());
    const std::string dir = k.name;
    const int mode = fonts ? (r.fc.paths.size() == 1 ? 1 : 2) : font_probe(list, name.c_str(), dir.c_str());
    r.hook.paint_with([=](cairo_t* cr, int w, int h) {
        DrawDC* dc = dc_create_memory(w, h);
        std::string font = name;
        FontHandle* f = dc ? font_open(list, font.data(), dir.c_str(), 0) : nullptr;
        if (f) font_draw_preview_dc(dc, RCT{0, 0, short(h), short(w)}, f, fonts ? "Aa" : "a", mode);
        if (f) font_close(f);
        if (dc) {
            cairo_set_source_surface(cr, dc_surface(dc), 0, 0);
            cairo_paint(cr);
            dc_free(dc);
        }
    });
}

// The picture of a single document or bitmap, or the sample of the
// (first) font or logo; nothing for several documents or bitmaps.
void delfiles_show(DelFilesRun& r)
{
    const DelFilesKind* k = current_kind();
    if (!k || r.fc.paths.empty()) {
        if (r.hook.drawn) r.hook.clear();
        return;
    }
    if (k->kind == DELKIND_FONTS || k->kind == DELKIND_LOGOS)
        font_sample(r, *k);
    else if (r.fc.paths.size() == 1)
        r.hook.preview(r.fc.paths.front());
    else if (r.hook.drawn)
        r.hook.clear();
}

void delfiles_callbacks(DelFilesRun& r)
{
    XvtFileChooser& fc = r.fc;
    fc.selection_changed = [&r](const std::string& path) {
        r.hook.selected = path;
        r.fc.path_text = folder_of(path);
        // Right after a deletion the OK state is left alone once.
        if (!r.just_deleted) r.fc.ok_enabled = !r.fc.paths.empty();
        r.just_deleted = false;
        xvt_dm_chooser_texts_changed();
        if (g_del->show_preview) delfiles_show(r);
    };
    fc.preview_toggled = [&r](bool on) {
        g_del->show_preview = on ? 1 : 0;
        r.options.flags = on ? (r.options.flags | FDO_PREVIEW_ON) : (r.options.flags & ~FDO_PREVIEW_ON);
        if (on) delfiles_show(r);
    };
    fc.filter_changed = [&r] {
        g_del->type = r.fc.filter_index + 1;
        show_kind(r.fc);
        r.fc.ok_enabled = false;
        xvt_dm_chooser_texts_changed();
    };
    fc.accepted = [&r] {
        // A "Nein" (or nothing left to delete) changes nothing: the
        // selection stays, and "Löschen" with it.
        if (filedlg_delfiles_delete(r.fc.paths, r.fc.option_on) < 0) return false;
        r.just_deleted = true;
        r.fc.ok_enabled = false;
        xvt_dm_chooser_texts_changed();
        return false;  // the dialog stays open
    };
    FileDialogHook* d = &r.hook;
    fc.tick = [d] { d->tick(); };
    fc.may_close = [d](bool) { return d->may_close(); };
    fc.draw_preview = [d](cairo_t* cr, int w, int h) { d->draw(cr, w, h); };
}

}  // namespace

int filedlg_delfiles_run(int)
{
    if (!g_del) return 0;
    DelFilesState& s = *g_del;
    auto r = std::make_unique<DelFilesRun>();
    XvtFileChooser& fc = r->fc;
    fc.title = text_of(STR_DEL_TITLE);
    fc.multiple = true;
    fc.user_selects = true;  // nothing is chosen for deleting but by the user
    const std::string filter = filedlg_delfiles_filter(s);
    fc.filters = chooser_filters(FdText(filter.c_str()), nullptr, r->keep);
    fc.filter_index = s.type - 1;
    show_kind(fc);
    fc.path = fc.folder.empty() ? std::string() : fc.folder + "/";
    r->options.flags = FDO_OPEN_TEXTS | FDO_PREVIEW | (s.show_preview ? uint32_t(FDO_PREVIEW_ON) : 0u);
    r->options.preview = delfiles_preview;
    filedlg_hook(&fc, r->options);
    fc.ok_text = text_of(STR_DEL_OK);
    fc.cancel_text = text_of(STR_DEL_CANCEL);
    fc.option_text = text_of(STR_DEL_NO_WARN);
    fc.option_on = s.no_warning != 0;
    fc.ok_enabled = false;
    r->hook.options = &r->options;
    r->hook.chooser = &fc;
    delfiles_callbacks(*r);
    BusSubscriber* sub =
        bus_subscribe([](uint32_t code, void* data, intptr_t user) { return filedlg_progress_cb(code, data, user); },
                      MSG_CLASS_PROGRESS, 100, 0);
    xvt_dm_post_file_chooser(&fc);
    if (sub) bus_unsubscribe(sub);
    progress_stop = nullptr;
    ini_write_int(DEL_SECTION, "Type", s.type);
    ini_write_int(DEL_SECTION, "SHOWPREVIEW", s.show_preview);
    return 0;
}

int filedlg_delfiles_free(int, int)
{
    g_del.reset();
    return 0;
}

// ===========================================================================
// The preview worker

namespace {

int32_t load_with_services(const FILE_SPEC* fs, int flags, const std::atomic<bool>* stop)
{
    if (stop && *stop) return -1;
    const int32_t image = bmp_load(fs, flags);
    if (stop && *stop) {
        bmp_free(image);
        return -1;
    }
    return image;
}

}  // namespace

PreviewLoader preview_loader = load_with_services;

PreviewRequest::~PreviewRequest()
{
    stop = true;
    if (worker.joinable()) worker.join();
    bmp_free(loaded);
}

int preview_request_fill(const char* path, WINDOW owner, PreviewRequest* request)
{
    if (!path || !request) return 0;
    const char* slash = std::strrchr(path, '/');
    const char* dot = std::strrchr(path, '.');
    if (!dot || (slash && dot < slash)) return 0;
    FILE_SPEC fs{};
    if (!xvt_fsys_convert_str_to_fspec(path, &fs)) return 0;
    std::snprintf(fs.type, sizeof fs.type, "%s", dot + 1);
    request->owner = owner;
    request->file = fs;
    request->load_flags = 0x13;
    ++request->generation;
    return 1;
}

namespace {

// The worker's routine on its own copy of the file.
void run_worker(PreviewRequest* request, const FILE_SPEC file, int flags)
{
    const int32_t image = preview_loader(&file, flags, &request->stop);
    std::lock_guard<std::mutex> hold(request->lock);
    if (request->stop) {
        // A late result is dropped.
        bmp_free(image);
        request->loaded = -1;
    } else {
        request->loaded = image;
    }
    request->done = true;
}

}  // namespace

int preview_worker_start(PreviewRequest* request)
{
    if (!request) return 0;
    if (request->worker.joinable()) {
        if (!request->done) return 0;
        request->worker.join();
        std::lock_guard<std::mutex> hold(request->lock);
        bmp_free(request->loaded);
        request->loaded = -1;
    }
    request->stop = false;
    request->done = false;
    // The worker reads its own copy of the file: the user-interface thread
    // may fill the request with the next one meanwhile.
    request->worker = std::thread(run_worker, request, request->file, request->load_flags);
    return 0;
}

int preview_worker_main(PreviewRequest* request)
{
    if (request) run_worker(request, request->file, request->load_flags);
    return 0;
}

int preview_worker_stop(PreviewRequest* request)
{
    if (!request || !request->worker.joinable()) return 0;
    if (request->pending & 0x1) {
        int32_t image = request->loaded;
        bus_broadcast(PREVIEW_MSG_ABORT, &image, 0);
    }
    request->stop = true;
    const auto until = std::chrono::steady_clock::now() + STOP_WAIT;
    while (!request->done && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (!request->done) {
        ++request->stops_waited;
        return 1;
    }
    request->worker.join();
    std::lock_guard<std::mutex> hold(request->lock);
    bmp_free(request->loaded);
    request->loaded = -1;
    request->pending = 0;
    return 0;
}

int preview_worker_poll(PreviewRequest* request, int32_t* image)
{
    if (image) *image = -1;
    if (!request || !request->worker.joinable() || !request->done) return 0;
    request->worker.join();
    std::lock_guard<std::mutex> hold(request->lock);
    if (image)
        *image = request->loaded;
    else
        bmp_free(request->loaded);
    request->loaded = -1;
    request->pending = 0;
    return 1;
}

int filedlg_progress_cb(uint32_t code, void* data, intptr_t)
{
    auto* rec = static_cast<ProgressWindow*>(data);
    switch (code) {
    case PROGRESS_MSG_OPEN:
        progress_stop = rec ? &rec->cancelled : nullptr;
        return 1;
    case PROGRESS_MSG_UPDATE:
        return 1;
    case PROGRESS_MSG_CLOSE:
        progress_stop = nullptr;
        return 1;
    default:
        return 0;
    }
}
