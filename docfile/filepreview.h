// The open dialog with a preview painter: CFileDialogPreview runs the
// toolkit's file chooser with its preview area and hands the selection to
// a painter (CAbstractPreview). CSnowboundPreview shows bitmap files,
// decoding them through the imaging kit in a worker thread that starts
// 200 ms after the last selection; CMorFilesPreview shows the picture
// stored in one of the program's documents.
//
// Threads: the dialog, the painters' operations and their timers run on
// the user-interface thread (the chooser's tick drives the timers). The
// worker of CSnowboundPreview touches no window and no painter field: it
// works on a load job of its own, which the painter collects on the
// user-interface thread. Stopping is cooperative: the decoder's status
// callback answers "stop" once it is asked for; StopLoading waits at most
// one second and then leaves the worker to end by itself, dropping its late
// result.
#pragma once

#include "platform/imaging/image.h"
#include "platform/toolkit/xvt.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

typedef struct _cairo cairo_t;

// The rectangle an image is drawn in, relative to the preview box.
struct PreviewRect {
    int left = 0, top = 0, width = 0, height = 0;
    bool operator==(const PreviewRect&) const = default;
};

// The dialog's progress bar, which the painter shows, hides and moves; the
// dialog draws it along the bottom of the preview area.
struct PreviewProgress {
    bool visible = false;
    int low = 0, high = 100, pos = 0;
};

class CFileDialogPreview;

// A preview painter. The creator owns it and deletes it after the dialog.
class CAbstractPreview {
  public:
    virtual ~CAbstractPreview() = default;
    // Stores the owner (the dialog; null: none) and its progress bar (may be
    // null); the mode word becomes 0.
    virtual void Init(CFileDialogPreview* owner, PreviewProgress* progress);
    virtual void OnOK() = 0;
    virtual void OnCancel() = 0;
    // A new file is selected; "" means none.
    virtual void SetFile(const std::string& path) = 0;
    // Paints the preview into the rectangle (x, y, width, height).
    virtual void Draw(cairo_t* cr, int x, int y, int width, int height) = 0;
    // Where an image of w x h pixels is drawn in a box of maxw x maxh: the
    // longer side is limited to the box, a small image is never enlarged,
    // and the result is centred (it may stick out of the box, whose
    // clipping cuts it). An empty image gives an empty rectangle.
    virtual PreviewRect FitRect(int w, int h, int maxw, int maxh) const;
    // The painter's timers; the dialog calls this about every 50 ms.
    virtual void OnTimer() {}
    int Mode() const { return mode_; }

  protected:
    // Has the dialog paint the preview area anew (user-interface thread).
    void Invalidate();
    CFileDialogPreview* owner_ = nullptr;
    PreviewProgress* progress_ = nullptr;
    int32_t mode_ = 0;
};

// The bitmap painter.
class CSnowboundPreview : public CAbstractPreview {
  public:
    // What decodes a file: the path, the status callback to register while
    // decoding and its user value; an image handle or a failure code.
    typedef int (*Decoder)(const char* path, ImgStatusFn status, void* user);
    // The clock the timers read, in milliseconds.
    typedef int64_t (*Clock)();

    CSnowboundPreview();
    ~CSnowboundPreview() override;
    CSnowboundPreview(const CSnowboundPreview&) = delete;
    CSnowboundPreview& operator=(const CSnowboundPreview&) = delete;

    void OnOK() override;
    void OnCancel() override;
    void SetFile(const std::string& path) override;
    void Draw(cairo_t* cr, int x, int y, int width, int height) override;
    void OnTimer() override;

    virtual bool IsLoaded();
    // Stops the worker (waiting at most kStopWaitMs for it), frees the
    // image and hides the progress bar. True when no worker is left; false
    // when it did not end in time and was left to drop its result.
    virtual bool StopLoading();
    virtual void StartLoading(const std::string& path);
    virtual void FreeImage();
    virtual void ScheduleLoad();
    virtual void StartProgressTimer();

    // For tests and special callers: another decoder or clock.
    void SetDecoder(Decoder decoder) { decoder_ = decoder; }
    void SetClock(Clock clock) { clock_ = clock; }
    // The loaded image (-1 for none) and the percentage of the running
    // decode (-1 for none).
    int32_t Image();
    int Percent() const;
    // Workers that were given up on and have not ended yet (all painters).
    static int AbandonedWorkers();

    static constexpr int kLoadDelayMs = 200;
    static constexpr int kProgressMs = 500;
    static constexpr int kStopWaitMs = 1000;

    struct Job;

  private:
    // Takes a finished worker's result (user-interface thread).
    void Collect();
    static int DefaultDecoder(const char* path, ImgStatusFn status, void* user);
    static int64_t SteadyClock();

    Decoder decoder_ = DefaultDecoder;
    Clock clock_ = SteadyClock;
    std::mutex request_lock_;  // requested_, load_due_
    std::string requested_;
    int64_t load_due_ = -1;  // the load timer: when it fires, -1 when off
    bool progress_timer_ = false;
    int64_t progress_due_ = 0;
    std::mutex image_lock_;  // image_, loaded_, loading_
    int32_t image_ = -1;
    bool loaded_ = false;
    std::string loading_;
    std::shared_ptr<Job> job_;
    std::thread worker_;
};

// The painter of the program's own documents: the picture stored in the
// document.
class CMorFilesPreview : public CAbstractPreview {
  public:
    CMorFilesPreview();
    ~CMorFilesPreview() override;
    CMorFilesPreview(const CMorFilesPreview&) = delete;
    CMorFilesPreview& operator=(const CMorFilesPreview&) = delete;

    void OnOK() override;
    void OnCancel() override;
    void SetFile(const std::string& path) override;
    void Draw(cairo_t* cr, int x, int y, int width, int height) override;
    virtual void FreeImage();
    int32_t Image() const { return image_; }

  private:
    int32_t image_ = -1;
    std::string path_;
};

// The open (or save) dialog with a preview area beside the file list.
class CFileDialogPreview {
  public:
    // painter (not owned; may be null), open or save (a save dialog has no
    // preview area), the default extension, the file to start with, flags
    // (kept for the caller), the filter in the form "text|pattern|...|" and
    // the parent window.
    CFileDialogPreview(CAbstractPreview* painter, bool open, const char* default_ext, const char* file_name,
                       uint32_t flags, const char* filter, WINDOW parent);
    // Runs the dialog: 1 (OK) with the chosen path, 2 (cancelled), 0 when
    // the chooser failed.
    int DoModal();
    const std::string& GetPathName() const { return path_; }
    int FilterIndex() const { return filter_index_; }
    void SetFilterIndex(int index) { filter_index_ = index; }
    // The frame's title when the dialog opens; empty: the toolkit's.
    std::string title;
    // The folder shown in the "Pfad" line.
    const std::string& FolderText() const { return folder_; }

    // The chooser's notifications (public for the toolkit's callbacks).
    void OnInitDone();
    void OnFileNameChange(const std::string& path);
    void OnFolderChange(const std::string& folder);
    void OnPreviewToggled(bool on);
    void OnOK();
    void OnCancel();
    void OnPaint(cairo_t* cr, int width, int height);
    // The preview area is painted anew.
    void InvalidatePreview();
    bool PreviewEnabled() const { return preview_enabled_; }

  private:
    CAbstractPreview* painter_;
    bool open_;
    std::string default_ext_, path_, filter_, folder_;
    uint32_t flags_;
    WINDOW parent_;
    PreviewProgress progress_;
    XvtFileChooser* chooser_ = nullptr;
    bool folder_changing_ = false;
    bool rect_measured_ = false;
    bool preview_enabled_ = true;
    int filter_index_ = 0;
};

// The open dialog with the painter of a file kind: 1 bitmaps (the bitmap
// painter), 3 to 5 the program's own files (the document painter); kind 2
// has no painter and returns 0 without a dialog. The dialog starts in
// folder (may be empty) with name (may be empty) and the filter (form
// "text|pattern|...|") at *filter_index (may be null; in and out); the
// chosen path goes to name (size bytes, cut to fit). 2 on OK, 1 when
// cancelled, 0 when the chooser failed.
int dlg_file_open_preview(int kind, const char* title, const char* filter, int* filter_index, const char* folder,
                          char* name, size_t size);
// The open dialog with multiple selection: the chosen files joined into
// `multi` (multi_size bytes) as dlg_join_selection does. Starts in folder
// with the filter at *filter_index (may be null; 0-based in and out). 2
// when files were chosen, 1 when cancelled, 0 when the chooser failed.
int dlg_file_open_multi(const char* title, const char* filter, int* filter_index, const char* folder, char* multi,
                        size_t multi_size);
// The files of a multiple selection joined into the buffer (size bytes):
// before every path after the first a ";" is added, and a path goes in
// only while the text, the path and 2 stay below the size; the first that
// does not fit ends the list. The text always ends inside the buffer,
// whatever the buffer held before. Returns its length.
int dlg_join_selection(const std::vector<std::string>& paths, char* buffer, size_t size);
// The save dialog on the file record (folder, name and default extension
// in, the chosen file out), filter "text|patterns|...|", *filter_index
// (may be null) 0-based in and out: 2 when a name was chosen, 1 when the
// user cancelled (spec unchanged), 0 after a dialog error.
int dlg_file_save(FILE_SPEC* spec, const char* title, const char* filter, int* filter_index);
