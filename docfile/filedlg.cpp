#include "docfile/filedlg.h"

#include "core/appinfo.h"
#include "core/bus.h"
#include "core/dlg.h"
#include "core/sysutil.h"
#include "core/msgcodes.h"
#include "core/pending.h"
#include "core/progress.h"
#include "platform/imaging/image.h"
#include "platform/os/osdir.h"
#include "platform/os/osfile.h"
#include "platform/os/ostrash.h"
#include "plot/sendfile.h"
#include "render/bitmaps/bmpimage.h"

#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int STR_OK = 2120;            // "OK"
constexpr int STR_EXPORT = 2129;        // "Export"
constexpr int STR_OPEN = 2101;          // "Öffnen"
constexpr int STR_SAVE = 2357;          // "Speichern"
constexpr int STR_PREVIEW_BOX = 2359;   // "Vorschau"
constexpr int STR_DIALOG_ERROR = 2367;  // "Fehler %lx"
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

std::string spec_path(const FILE_SPEC& fs)
{
    FILE_SPEC from = fs;
    // Without a folder of its own (a fresh install names none, or the one
    // named is gone) a dialog opens in the user's home, never in the
    // program's working folder (its private temporary directory).
    if (!from.dir.path[0] || !os_dir_exists(from.dir.path))
        xvt_fsys_convert_str_to_dir(os_home_dir().c_str(), &from.dir);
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

// One open dialog with a preview: the callback's answers, the worker and
// the picture shown.
struct PreviewDialog {
    FileDialogOptions* options = nullptr;
    XvtFileChooser* chooser = nullptr;
    PreviewRequest request;
    int32_t shown = -1;    // the image drawn (owned), -1: the cross or nothing
    bool drawn = false;    // anything to draw
    bool waiting = false;  // the request holds a file the worker has yet to load
    std::string selected;  // the file under the selection

    ~PreviewDialog()
    {
        bmp_free(shown);
        shown = -1;
    }

    bool wanted() const
    {
        return options && options->preview && (options->flags & FDO_PREVIEW_ON) && !(options->flags & FDO_SAVE_TEXTS);
    }

    void show(int32_t image)
    {
        bmp_free(shown);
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

    // A finished worker's image is drawn; a stopped one's was dropped.
    void take_result()
    {
        int32_t image = -1;
        if (preview_worker_poll(&request, &image) && !waiting)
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

    bool may_close()
    {
        waiting = false;
        if (!request.worker.joinable()) return true;
        ask_stop();
        return preview_worker_stop(&request) == 0;
    }

    void draw(cairo_t* cr, int w, int h)
    {
        if (!drawn) {
            cairo_set_source_rgb(cr, 1, 1, 1);
            cairo_paint(cr);
            return;
        }
        filedlg_draw_preview(cr, w, h, shown, 0);
    }
};

// Fills the chooser from the caller's wishes.
void prepare(XvtFileChooser& fc, FILE_SPEC* spec, FdText title, FdText filter, int* filter_index,
             const FileDialogOptions& options, std::vector<std::string>& keep)
{
    fc.title = text_of(title);
    fc.filters = chooser_filters(filter, spec, keep);
    fc.filter_index = filter_index ? *filter_index : 0;
    fc.path = spec_path(*spec);
    fc.type = spec->type;
    fc.ok_text = ok_text(options.flags);
    if (options.extra_label.id != -1 && options.extra_items.id != -1) {
        fc.extra_label = text_of(options.extra_label);
        fc.extra_items = split(text_of(options.extra_items), '|');
        fc.extra_selection = options.extra_selection;
    }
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
    char text[64] = "";
    xvt_res_get_str(STR_DIALOG_ERROR, text, sizeof text);
    if (text[0]) dlg_message(text, static_cast<long>(st));
    return 0;
}

}  // namespace

int filedlg_init()
{
    xvt_vobj_set_attr(NULL_WIN, ATTR_NATIVE_HOOK, reinterpret_cast<long>(app_native_hook));
    return 0;
}

void app_native_hook(WINDOW, const EVENT*)
{
    sendfile_check_finished();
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

    auto dialog = std::make_unique<PreviewDialog>();
    dialog->options = &opts;
    dialog->chooser = &fc;
    if (opts.flags & FDO_PREVIEW) {
        fc.preview_text = text_of(STR_PREVIEW_BOX);
        fc.preview_on = (opts.flags & FDO_PREVIEW_ON) != 0;
    }
    PreviewDialog* d = dialog.get();
    fc.selection_changed = [d](const std::string& path) {
        d->selected = path;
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
    std::vector<std::string> keep;
    prepare(fc, spec, title, filter, filter_index, opts, keep);
    fc.save = true;
    const FL_STATUS st = xvt_dm_post_file_chooser(&fc);
    if (st != FL_OK) return result_of(st);
    if (!take_choice(spec, fc.path)) return result_of(FL_BAD);
    if (filter_index) *filter_index = fc.filter_index;
    opts.extra_selection = fc.extra_selection;
    return 2;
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
    DIRECTORY dir = spec->dir;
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

int filedlg_delfiles_setup(int, int)
{
    PENDING_COMPONENT("filedlg");
    return 0;
}

int filedlg_delfiles_run(int)
{
    PENDING_COMPONENT("filedlg");
    return 0;
}

int filedlg_delfiles_free(int, int)
{
    PENDING_COMPONENT("filedlg");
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

void filedlg_preview_fit(int inner_w, int inner_h, int w, int h, int out[4])
{
    out[0] = out[1] = 2;
    out[2] = inner_w;
    out[3] = inner_h;
    if (w <= 0 || h <= 0) return;
    if (w > h) {
        out[3] = inner_h * h / w;
        out[1] = (inner_h - out[3]) / 2;
    } else {
        out[2] = inner_w * w / h;
        out[0] = std::max((inner_w - out[2]) / 2, 2);
    }
}

int filedlg_draw_preview(cairo_t* cr, int w, int h, int32_t image, int stretch)
{
    if (!cr) return 0;
    const int iw = w - 4, ih = h - 4;
    if (iw <= 0 || ih <= 0) return 0;
    cairo_save(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_rectangle(cr, 2, 2, iw, ih);
    cairo_fill(cr);
    if (image < 0) {
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        cairo_set_line_width(cr, 1);
        cairo_move_to(cr, 2, 2);
        cairo_line_to(cr, 2 + iw, 2 + ih);
        cairo_move_to(cr, 2 + iw, 2);
        cairo_line_to(cr, 2, 2 + ih);
        cairo_stroke(cr);
        cairo_restore(cr);
        return 0;
    }
    int r[4] = {2, 2, iw, ih};
    if (!stretch) {
        BmpInfoHeader info{};
        if (bmp_get_info(image, &info) == 0) filedlg_preview_fit(iw, ih, info.biWidth, std::abs(info.biHeight), r);
    }
    IMG_display_bitmap(image, cr, r[0], r[1], r[2], r[3]);
    cairo_restore(cr);
    return 0;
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
