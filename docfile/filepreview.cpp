/*
 * Runs the toolkit's file chooser while a painter shows the selected file. The chooser's callbacks
 * enter CFileDialogPreview, which passes selections to SetFile, ticks to OnTimer and painting to
 * Draw; the painter asks for a repaint through its owner pointer. The bitmap painter waits,
 * decodes in a thread and takes the result back through a shared Job, whereas the document painter
 * loads inside SetFile. DoModal connects painter and dialog before the chooser runs and
 * disconnects them afterwards, so the painter must outlive that call. The dlg_ functions wrap this
 * dialog and the plain ones for callers with C strings.
 */
#include "docfile/filepreview.h"
#include "docfile/docfile.h"
#include "docfile/filedlg.h"
#include "render/bitmaps/bmpimage.h"

#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <vector>

// ---------------------------------------------------------------- painter

void CAbstractPreview::Init(CFileDialogPreview* owner, PreviewProgress* progress)
{
    owner_ = owner;
    progress_ = progress;
    mode_ = 0;
}

// The longer side is cut to the box and the other follows in proportion: 400 x 200 in a 100 x 100
// box gives 100 x 50 at left 0, top 25. The shorter side is not checked, so 300 x 200 in 300 x 100
// keeps its size and gets top -50. The products are formed in 64 bits because two large pixel
// counts can exceed an int.
PreviewRect CAbstractPreview::FitRect(int w, int h, int maxw, int maxh) const
{
    PreviewRect r;
    if (w <= 0 || h <= 0) return r;
    if (w < h) {
        r.height = std::min(h, maxh);
        r.width = int(int64_t(w) * r.height / h);
    } else {
        r.width = std::min(w, maxw);
        r.height = int(int64_t(h) * r.width / w);
    }
    r.left = (maxw - r.width) / 2;
    r.top = (maxh - r.height) / 2;
    return r;
}

void CAbstractPreview::Invalidate()
{
    if (owner_) owner_->InvalidatePreview();
}

namespace {

// Fits and displays an image into the rectangle.
void display_fitted(const CAbstractPreview& p, int32_t image, cairo_t* cr, int x, int y, int width, int height)
{
    int w = 0, h = 0;
    if (!cr || !IMG_bitmap_info(image, &w, &h, nullptr)) return;
    const PreviewRect r = p.FitRect(w, h, width, height);
    // A very flat or narrow image can round down to a side of 0, as 1000 x 1 in a box 100 wide
    // does; then nothing is drawn.
    if (r.width > 0 && r.height > 0) IMG_display_bitmap(image, cr, x + r.left, y + r.top, r.width, r.height);
}

// Raised by StopLoading and lowered by job_run, both while holding the job's lock, so each
// abandoned worker is counted once and uncounted once.
std::atomic<int> abandoned_workers{0};

}  // namespace

// ---------------------------------------------------------------- bitmaps

// One load: the worker's own state, shared with the painter until the
// worker ends (the painter may be gone by then).
struct CSnowboundPreview::Job {
    std::string path;
    std::atomic<bool> stop{false};
    std::atomic<bool> done{false};
    // Set by the worker as its last step and cleared by OnTimer, which then collects and repaints
    // on the user-interface thread.
    std::atomic<bool> repaint{false};
    std::atomic<int> percent{-1};
    int counter = 0;  // worker only
    std::mutex lock;  // result, abandoned
    int32_t result = -1;
    bool abandoned = false;
};

namespace {

// The decoder's status callback: "stop" once asked to, else the
// percentage from the steps done.
int job_status(int total, void* user)
{
    auto* job = static_cast<CSnowboundPreview::Job*>(user);
    if (job->stop) {
        job->percent = -1;
        return IMG_STATUS_STOP;
    }
    // An interlaced file goes over its rows more than once: at most 100.
    if (total > 0) job->percent = int(std::min<int64_t>(int64_t(job->counter) * 100 / total, 100));
    job->counter++;
    return IMG_STATUS_GO;
}

// The job comes as a shared_ptr by value, so the worker keeps it alive even after StopLoading has
// detached the thread and the painter is gone.
void job_run(std::shared_ptr<CSnowboundPreview::Job> job, CSnowboundPreview::Decoder decoder)
{
    job->counter = 0;
    int32_t image = decoder(job->path.c_str(), job_status, job.get());
    job->percent = -1;
    bool drop = false;
    {
        std::lock_guard<std::mutex> g(job->lock);
        // Who owns the image is settled under the lock: either it goes into the result for the
        // painter, or the worker deletes it itself below. StopLoading takes the same lock to
        // choose between joining and abandoning, so the two sides cannot disagree.
        if (job->stop || job->abandoned) {
            drop = true;
        } else {
            job->result = image < 0 ? -1 : image;
        }
        if (job->abandoned) abandoned_workers--;
        job->done = true;
    }
    if (drop && image >= 0) IMG_delete_bitmap(image);
    // Must come after done is set: OnTimer clears this flag once and Collect does nothing for a
    // job that is not done, so the reverse order could lose the repaint.
    job->repaint = true;
}

}  // namespace

int CSnowboundPreview::DefaultDecoder(const char* path, ImgStatusFn status, void* user)
{
    IMG_set_statusbar(status, user);
    int rc = IMG_decompress_bitmap(path);
    IMG_set_statusbar(nullptr, nullptr);
    return rc;
}

int64_t CSnowboundPreview::SteadyClock()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

CSnowboundPreview::CSnowboundPreview()
{
    mode_ = 1;
}

CSnowboundPreview::~CSnowboundPreview()
{
    // The dialog may already be gone here, so the pointers are cleared before StopLoading, which
    // would otherwise repaint through the owner and write to its progress bar.
    owner_ = nullptr;
    progress_ = nullptr;
    StopLoading();
    load_due_ = -1;
    progress_timer_ = false;
}

int CSnowboundPreview::AbandonedWorkers()
{
    return abandoned_workers;
}

void CSnowboundPreview::SetFile(const std::string& path)
{
    {
        std::lock_guard<std::mutex> g(request_lock_);
        // The lock is released at the end of this block because ScheduleLoad takes it again, and a
        // std::mutex locked twice by one thread deadlocks.
        requested_ = path;
    }
    if (job_) job_->percent = -1;
    if (path.empty()) {
        // No file: nothing to load; the frame stays empty.
        {
            std::lock_guard<std::mutex> g(request_lock_);
            load_due_ = -1;
        }
        StopLoading();
        return;
    }
    ScheduleLoad();
    StartProgressTimer();
}

// Each call moves the due time, so quick browsing starts one load: selections at 1000 and 1100 ms
// lead to a single load at 1300 ms. The two locks are nested in the order request, then image;
// code that needs both must keep that order. Clearing loaded_ hides the image already collected,
// but its handle stays until FreeImage.
void CSnowboundPreview::ScheduleLoad()
{
    std::lock_guard<std::mutex> g(request_lock_);
    load_due_ = clock_() + kLoadDelayMs;
    std::lock_guard<std::mutex> i(image_lock_);
    loaded_ = false;
}

void CSnowboundPreview::StartProgressTimer()
{
    // A running timer keeps its due time, so a series of quick selections does not push back the
    // next progress update.
    if (progress_timer_) return;
    progress_timer_ = true;
    progress_due_ = clock_() + kProgressMs;
}

void CSnowboundPreview::OnTimer()
{
    const int64_t now = clock_();
    std::string path;
    bool fire = false;
    {
        std::lock_guard<std::mutex> g(request_lock_);
        if (load_due_ >= 0 && now >= load_due_) {
            load_due_ = -1;
            // The path is copied and the timer switched off under the lock, but the load starts
            // after it is released, since StartLoading may wait up to a second for the previous
            // worker.
            path = requested_;
            fire = true;
        }
    }
    if (fire) StartLoading(path);
    if (progress_timer_ && now >= progress_due_) {
        progress_due_ = now + kProgressMs;
        const int percent = Percent();
        if (progress_) {
            // A percentage of -1 hides the bar; it stands for no job, a finished job or one told
            // to stop.
            progress_->visible = percent >= 0;
            if (percent >= 0) progress_->pos = percent;
            Invalidate();
        }
    }
    if (job_ && job_->repaint.exchange(false)) {
        Collect();
        Invalidate();
    }
}

int CSnowboundPreview::Percent() const
{
    return job_ ? job_->percent.load() : -1;
}

void CSnowboundPreview::StartLoading(const std::string& path)
{
    // The previous worker must be joined or detached first: assigning to a std::thread that is
    // still joinable ends the program.
    StopLoading();
    {
        std::lock_guard<std::mutex> g(image_lock_);
        loading_ = path;
    }
    job_ = std::make_shared<Job>();
    job_->path = path;
    worker_ = std::thread(job_run, job_, decoder_);
}

void CSnowboundPreview::Collect()
{
    // Can be called at any time and as often as wanted: it does nothing while the worker runs, and
    // after the join the thread is no longer joinable. IsLoaded, Image and Draw call it first, so
    // they see a finished load without waiting for the next tick.
    if (!job_ || !job_->done || !worker_.joinable()) return;
    worker_.join();
    int32_t image = -1;
    {
        std::lock_guard<std::mutex> g(job_->lock);
        image = job_->result;
        // Taking the handle out of the job leaves one owner, the painter. A failed decode arrives
        // as -1, replaces the old image and leaves loaded_ false.
        job_->result = -1;
    }
    std::lock_guard<std::mutex> g(image_lock_);
    if (image_ >= 0) IMG_delete_bitmap(image_);
    image_ = image;
    loaded_ = image >= 0;
}

bool CSnowboundPreview::StopLoading()
{
    bool ended = true;
    if (worker_.joinable()) {
        job_->stop = true;
        // Reads SteadyClock directly and not clock_, so the wait is bounded in real time even when
        // SetClock has installed a clock that stands still.
        const int64_t until = SteadyClock() + kStopWaitMs;
        while (!job_->done && SteadyClock() < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        bool finished;
        {
            // The loop may have run out just as the worker finished, so done is read again under
            // the lock. Either the worker has finished and is joined, or it will find abandoned
            // set and delete its image itself.
            std::lock_guard<std::mutex> g(job_->lock);
            finished = job_->done;
            if (!finished) {
                job_->abandoned = true;
                abandoned_workers++;
            }
        }
        if (finished) {
            worker_.join();
            std::lock_guard<std::mutex> g(job_->lock);
            // The decode may have completed before stop was set; its image then lies uncollected
            // in the job and must be freed here.
            if (job_->result >= 0) IMG_delete_bitmap(job_->result);
            job_->result = -1;
        } else {
            // Never ended by force: it drops its result when it ends.
            worker_.detach();
            ended = false;
        }
        job_.reset();
    }
    FreeImage();
    Invalidate();
    if (progress_) {
        progress_->low = 0;
        progress_->high = 100;
        progress_->pos = 0;
        progress_->visible = false;
    }
    return ended;
}

void CSnowboundPreview::FreeImage()
{
    std::lock_guard<std::mutex> g(image_lock_);
    // Also an image whose loaded flag a new selection cleared.
    if (image_ >= 0) IMG_delete_bitmap(image_);
    image_ = -1;
    loaded_ = false;
}

bool CSnowboundPreview::IsLoaded()
{
    Collect();
    std::lock_guard<std::mutex> g(image_lock_);
    return loaded_;
}

int32_t CSnowboundPreview::Image()
{
    Collect();
    std::lock_guard<std::mutex> g(image_lock_);
    return loaded_ ? image_ : -1;
}

void CSnowboundPreview::Draw(cairo_t* cr, int x, int y, int width, int height)
{
    Collect();
    // Held through the drawing, so the handle cannot be freed or replaced while it is being
    // displayed.
    std::lock_guard<std::mutex> g(image_lock_);
    if (!loaded_) return;
    if (progress_) progress_->visible = false;
    if (job_) job_->percent = -1;
    display_fitted(*this, image_, cr, x, y, width, height);
}

void CSnowboundPreview::OnOK()
{
    owner_ = nullptr;
    progress_ = nullptr;
    StopLoading();
}

void CSnowboundPreview::OnCancel()
{
    owner_ = nullptr;
    progress_ = nullptr;
    StopLoading();
}

// ---------------------------------------------------------------- documents

CMorFilesPreview::CMorFilesPreview()
{
    mode_ = 2;
}

CMorFilesPreview::~CMorFilesPreview()
{
    FreeImage();
}

void CMorFilesPreview::FreeImage()
{
    if (image_ >= 0) bmp_free(image_);
    image_ = -1;
}

// Reads the document at once, without worker or delay. The old picture is freed first, so an empty
// path, a path that does not convert or a failed read leaves the painter without an image.
void CMorFilesPreview::SetFile(const std::string& path)
{
    FreeImage();
    path_ = path;
    if (path.empty()) return;
    FILE_SPEC spec{};
    if (!xvt_fsys_convert_str_to_fspec(path.c_str(), &spec)) return;
    DocPeekResult peek{};
    peek.flags = DOC_PEEK_PREVIEW;
    // Preset to -1 so that a picture can be told from none afterwards. A picture delivered by a
    // peek that reports failure is freed below and not shown.
    peek.preview = -1;
    if (doc_peek_file(&spec, &peek) && peek.preview >= 0)
        image_ = peek.preview;
    else if (peek.preview >= 0)
        bmp_free(peek.preview);
}

void CMorFilesPreview::OnOK()
{
    FreeImage();
}

void CMorFilesPreview::OnCancel()
{
    FreeImage();
}

void CMorFilesPreview::Draw(cairo_t* cr, int x, int y, int width, int height)
{
    if (image_ >= 0) display_fitted(*this, image_, cr, x, y, width, height);
}

// ---------------------------------------------------------------- dialog

namespace {

// "A|*.a|B|*.b|" gives the four parts A, *.a, B and *.b. Empty parts between separators are kept,
// so descriptions and patterns stay paired; a last part without a closing separator counts too.
std::vector<std::string> split_filter(const std::string& filter)
{
    std::vector<std::string> parts;
    std::string cur;
    for (char c : filter) {
        if (c == '|') {
            parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) parts.push_back(cur);
    return parts;
}

}  // namespace

CFileDialogPreview::CFileDialogPreview(CAbstractPreview* painter, bool open, const char* default_ext,
                                       const char* file_name, uint32_t flags, const char* filter, WINDOW parent)
    : painter_(painter), open_(open), default_ext_(default_ext ? default_ext : ""), path_(file_name ? file_name : ""),
      filter_(filter ? filter : ""), flags_(flags), parent_(parent)
{
}

void CFileDialogPreview::InvalidatePreview()
{
    // Callbacks can arrive before the chooser is up or after it has closed, and a save dialog has
    // no preview area; in these cases the request is dropped.
    if (chooser_ && rect_measured_) xvt_dm_chooser_preview_changed();
}

void CFileDialogPreview::OnInitDone()
{
    // The preview area exists on the open dialog only.
    rect_measured_ = chooser_ != nullptr && open_;
    if (painter_) painter_->Init(this, &progress_);
}

void CFileDialogPreview::OnFileNameChange(const std::string& path)
{
    // The change a folder change itself causes names nothing or a file of
    // the folder left; it is ignored. (GTK's chooser sends none, so a file
    // of the new folder is the user's own choice.)
    const size_t slash = path.rfind('/');
    // For "/docs/a.bmp" the folder compared is "/docs"; a file directly under the root gives "/"
    // and not an empty text.
    const bool caused = folder_changing_ && (path.empty() || slash == std::string::npos ||
                                             path.substr(0, slash == 0 ? 1 : slash) != folder_);
    if (!caused && preview_enabled_) {
        if (painter_) painter_->SetFile(path);
        InvalidatePreview();
    }
    // The mark covers one notification only; the next selection counts as the user's own, whatever
    // its folder.
    folder_changing_ = false;
}

void CFileDialogPreview::OnFolderChange(const std::string& folder)
{
    folder_changing_ = true;
    if (painter_) painter_->SetFile("");
    InvalidatePreview();
    folder_ = folder;
}

void CFileDialogPreview::OnPreviewToggled(bool on)
{
    preview_enabled_ = on;
    InvalidatePreview();
}

void CFileDialogPreview::OnOK()
{
    if (painter_) painter_->OnOK();
    if (chooser_) filter_index_ = chooser_->filter_index;
}

void CFileDialogPreview::OnCancel()
{
    if (painter_) painter_->OnCancel();
    if (chooser_) filter_index_ = chooser_->filter_index;
}

void CFileDialogPreview::OnPaint(cairo_t* cr, int width, int height)
{
    if (!cr || width < 2 || height < 2) return;
    cairo_save(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_line_width(cr, 1);
    // The sunken frame: shadow top and left, highlight bottom and right.
    cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
    // Coordinates at half pixels put the one-unit line on exactly one row or column of pixels.
    cairo_move_to(cr, 0.5, height - 0.5);
    cairo_line_to(cr, 0.5, 0.5);
    cairo_line_to(cr, width - 0.5, 0.5);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_move_to(cr, width - 0.5, 0.5);
    cairo_line_to(cr, width - 0.5, height - 0.5);
    cairo_line_to(cr, 0.5, height - 0.5);
    cairo_stroke(cr);
    if (preview_enabled_ && painter_) {
        cairo_save(cr);
        // FitRect can return a rectangle larger than the box, so the clip keeps the picture from
        // painting over the frame.
        cairo_rectangle(cr, 1, 1, width - 2, height - 2);
        cairo_clip(cr);
        painter_->Draw(cr, 1, 1, width - 2, height - 2);
        cairo_restore(cr);
    }
    if (progress_.visible && progress_.high > progress_.low) {
        const int span = progress_.high - progress_.low;
        const int pos = std::clamp(progress_.pos - progress_.low, 0, span);
        cairo_set_source_rgb(cr, 0.2, 0.4, 0.8);
        // The bar has a margin of 2 at each side: at width 204 and position 50 of 0 to 100 it is
        // 100 wide. It is drawn after the picture and so lies on top of it.
        cairo_rectangle(cr, 2, height - 8, (width - 4) * double(pos) / span, 6);
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

int CFileDialogPreview::DoModal()
{
    XvtFileChooser fc;
    fc.save = !open_;
    fc.title = title;
    fc.type = default_ext_;
    fc.path = path_;
    const std::vector<std::string> parts = split_filter(filter_);
    // Parts are taken in pairs; a description left without a pattern at the end is dropped.
    for (size_t i = 0; i + 1 < parts.size(); i += 2) fc.filters.push_back({parts[i].c_str(), parts[i + 1].c_str()});
    fc.filter_index = filter_index_;
    if (open_) {
        fc.preview_text = "Vorschau";
        fc.preview_on = preview_enabled_;
    }
    fc.selection_changed = [this](const std::string& path) { OnFileNameChange(path); };
    fc.folder_changed = [this](const std::string& folder) { OnFolderChange(folder); };
    fc.preview_toggled = [this](bool on) { OnPreviewToggled(on); };
    fc.may_close = [this](bool ok) {
        if (ok)
            OnOK();
        else
            OnCancel();
        return true;
    };
    fc.tick = [this] {
        if (painter_) painter_->OnTimer();
    };
    fc.draw_preview = [this](cairo_t* cr, int w, int h) { OnPaint(cr, w, h); };
    // Set before OnInitDone, which reads it to decide whether there is a preview area to repaint.
    chooser_ = &fc;
    OnInitDone();
    const FL_STATUS st = xvt_dm_post_file_chooser(&fc);
    filter_index_ = fc.filter_index;
    chooser_ = nullptr;
    // Afterwards the painter holds no pointer into this dialog, so it may be destroyed later than
    // the dialog.
    if (painter_) painter_->Init(nullptr, nullptr);
    if (st == FL_OK) {
        path_ = fc.path;
        return 1;
    }
    return st == FL_CANCEL ? 2 : 0;
}

int dlg_file_open_preview(int kind, const char* title, const char* filter, int* filter_index, const char* folder,
                          char* name, size_t size)
{
    if (!name || size == 0) return 0;
    std::unique_ptr<CAbstractPreview> painter;
    if (kind == 1)
        painter = std::make_unique<CSnowboundPreview>();
    else if (kind >= 3 && kind <= 5)
        painter = std::make_unique<CMorFilesPreview>();
    else
        return 0;
    std::string start = folder ? folder : "";
    if (!start.empty() && start.back() != '/') start += '/';
    // name is also the starting file, so it must hold a terminated text on entry; it is
    // overwritten only on OK. Folder "/docs" and name "a.bmp" start at "/docs/a.bmp".
    start += name;
    CFileDialogPreview dlg(painter.get(), true, "", start.c_str(), 0, filter, NULL_WIN);
    if (title) dlg.title = title;
    if (filter_index) dlg.SetFilterIndex(*filter_index);
    const int rc = dlg.DoModal();
    if (filter_index) *filter_index = dlg.FilterIndex();
    // DoModal answers 1 for OK and 2 for cancel, while this function answers 2 and 1; the codes
    // are swapped here.
    if (rc == 1) {
        std::snprintf(name, size, "%s", dlg.GetPathName().c_str());
        return 2;
    }
    return rc == 2 ? 1 : 0;
}

int dlg_join_selection(const std::vector<std::string>& paths, char* buffer, size_t size)
{
    if (!buffer || size == 0) return 0;
    std::string joined;
    for (size_t i = 0; i < paths.size(); ++i) {
        if (i > 0) joined += ';';
        // With size 16 and two paths of 8 characters, the first fits (0 + 8 + 2 = 10), but the
        // second does not (9 + 8 + 2 = 19). Its ";" has already been added, so the text ends in
        // ";" and the length is 9.
        if (joined.size() + paths[i].size() + 2 >= size) break;
        joined += paths[i];
    }
    const size_t n = std::min(joined.size(), size - 1);
    std::memcpy(buffer, joined.data(), n);
    buffer[n] = '\0';
    return int(n);
}

int dlg_file_open_multi(const char* title, const char* filter, int* filter_index, const char* folder, char* multi,
                        size_t multi_size)
{
    if (!multi || multi_size == 0) return 0;
    FILE_SPEC spec{};
    if (folder && *folder) xvt_fsys_convert_str_to_dir(folder, &spec.dir);
    FileDialogOptions options;
    options.flags |= FDO_MULTISELECT;
    std::vector<std::string> chosen;
    const int rc = filedlg_open(&spec, FdText(title ? title : ""), FdText(filter ? filter : ""), filter_index,
                                &options, &chosen);
    // The buffer is written only when files were chosen; after a cancel or an error it keeps its
    // old contents.
    if (rc == 2) dlg_join_selection(chosen, multi, multi_size);
    return rc;
}

int dlg_file_save(FILE_SPEC* spec, const char* title, const char* filter, int* filter_index)
{
    // Default options without flags, dropped after the call; only the file record and the filter
    // index carry results back.
    FileDialogOptions options;
    return filedlg_save(spec, FdText(title ? title : ""), FdText(filter ? filter : ""), filter_index, &options);
}
