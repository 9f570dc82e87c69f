// File dialogs of the program and the task window's native messages: the
// open dialog (optional preview area with the "Vorschau" check box, an
// optional extra choice list, optional multiple selection), the save
// dialog and the folder dialog, all on the toolkit's file chooser
// (xvt_dm_post_file_chooser), and the bitmap preview worker that decodes
// a chosen picture beside the user-interface thread.
//
// Threads: everything here runs on the user-interface thread except the
// preview worker's loading. The worker owns nothing shared without the
// request's lock; it never touches a window: its result is taken and drawn
// by the user-interface thread (preview_worker_poll).
#pragma once

#include "platform/toolkit/xvt.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct FILE_SPEC;
typedef struct _cairo cairo_t;

// The file dialogs' start: installs the application's native message hook
// (docfile/nativehook.h); 0.
int filedlg_init();

// ---------------------------------------------------------------- texts

// A text of a dialog: a string resource id or a text of the caller. -1
// stands for none (no extra list; a filter from the file record's type).
struct FdText {
    int id = -1;
    const char* text = nullptr;
    constexpr FdText(int rid) : id(rid) {}
    constexpr FdText(const char* t) : id(0), text(t) {}
};

// Builds a filter in the common form: description, pattern, ..., each
// ended by a zero byte, a second zero at the end. Source -1: from the
// file record's type ("(*.MOR)", "*.MOR"), or "(*.*)", "*.*" without one. The
// last character of the source text is its separator. The output is cut
// to size (always ended by two zeros when size >= 2).
void filedlg_make_filter(FdText source, char* out, size_t size, const FILE_SPEC* spec);
// The built filter as the list of its strings.
std::vector<std::string> filedlg_filter_strings(const char* filter);

// ---------------------------------------------------------------- options

enum : uint32_t {
    FDO_PREVIEW = 0x1,          // the preview check box "Vorschau" is offered
    FDO_PREVIEW_ON = 0x2,       // the preview is switched on (in and out)
    FDO_OK_TEXT = 0x400,        // OK reads "OK"
    FDO_EXPORT_TEXT = 0x800,    // OK reads "Export"
    FDO_OPEN_TEXTS = 0x1000,    // OK reads "Öffnen"
    FDO_SAVE_TEXTS = 0x2000,    // OK reads "Speichern"; no preview
    FDO_FOLDER_ONLY = 0x4000,   // folder choice
    FDO_MULTISELECT = 0x10000,  // several files may be chosen
};

// What a preview callback answers to have the file decoded by the preview
// worker.
constexpr int32_t PREVIEW_ASYNC = 0x55555555;
// A preview callback: the selected file's full path and the dialog (null
// on this toolkit); an image (ImageHandle) to draw at once and free, a
// negative value for none (the crossed-out frame), or PREVIEW_ASYNC.
typedef int32_t (*FileDialogPreviewFn)(const char* path, WINDOW dlg);

// The caller's wishes and the user's choices.
struct FileDialogOptions {
    uint32_t flags = 0;
    FdText extra_label = -1;  // the extra list's label; -1 for no list
    FdText extra_items = -1;  // its items separated by "|"; -1 for no list
    int extra_selection = 0;  // in and out
    FileDialogPreviewFn preview = nullptr;
};

// One open file dialog: the caller's options, the chooser and the preview
// being loaded (docfile/filedlg.cpp).
struct FileDialogHook;
// Lays the chooser's added controls out and labels its parts in the
// program's language from the options: OK by the flags, Cancel, the name,
// type and folder labels, the path row; the preview check box (not while
// saving) and its state; the extra list with its label and items, or
// neither when either is -1.
void filedlg_hook(XvtFileChooser* chooser, const FileDialogOptions& options);
// OK or Cancel pressed: true when the dialog may close now. While the
// preview worker still runs it is asked to stop and the answer is false
// until about half a second later, when the stopped worker has ended (the
// chooser asks again).
bool filedlg_dlgproc(FileDialogHook* hook);

// The open dialog on the file record (directory and name to start with, the chosen
// file out), titled `title`, offering the filter of `filter`; filter
// index 0-based in and out (may be null). With FDO_MULTISELECT and a
// `multi` list every chosen path goes there (spec gets the first). 2 when
// a file was chosen, 1 when the user cancelled (spec unchanged), 0 after a
// dialog error ("Fehler %lx" was shown).
int filedlg_open(FILE_SPEC* spec, FdText title, FdText filter, int* filter_index, FileDialogOptions* options,
                 std::vector<std::string>* multi);
// The save dialog: the same without preview; it asks before it replaces a
// file.
int filedlg_save(FILE_SPEC* spec, FdText title, FdText filter, int* filter_index, FileDialogOptions* options);
// The name chosen in a save dialog made the name of a file of its type:
// the extension added as sys_name_with_ext (core/sysutil.h) adds it. The
// chooser asked about replacing the name as the user left it; a name that
// changed here and names a file that exists is asked about again. False
// (spec unchanged) when the name grows too long or the user keeps the
// file.
bool filedlg_save_extension(FILE_SPEC* spec, const char* ext, const char* replaced = nullptr);
// The same without filter index and options.
int filedlg_open(FILE_SPEC* spec, int title, int filter);
int filedlg_save(FILE_SPEC* spec, int title, int filter);
// The folder dialog: the file record's directory in and out; folder (may be null)
// receives its text without a trailing '/'. Results as above.
int filedlg_open_plain(FILE_SPEC* spec, FdText title, char* folder, size_t size);

// Moves one file into the desktop's trash, from where the user can restore
// it. 0, -10 for an empty path, -20 when it cannot be moved.
int filedlg_recycle_files(const char* path);

// ---------------------------------------------------------------- the delete-files dialog

// The kinds of files the delete-files dialog offers, one filter each.
enum : int { DELKIND_FONTS = 1, DELKIND_DOCUMENTS = 2, DELKIND_LOGOS = 3, DELKIND_BITMAPS = 4 };

struct DelFilesKind {
    std::string name;    // the filter's description (the bitmaps': the whole filter)
    std::string filter;  // "(patterns)|patterns|"; empty for the bitmaps
    std::string folder;  // the directory shown for the kind
    int kind = 0;        // DELKIND_*
};

// The dialog's state from setup to free. Settings: section "DelFiles",
// keys "SHOWPREVIEW" and "Type" (1-based index into the kinds).
struct DelFilesState {
    std::vector<DelFilesKind> kinds;  // font directories, logo directories, documents, bitmaps
    std::string confirm_text;         // string 2348, "%i" the count
    std::string confirm_caption;      // string 2349
    int type = 1;
    int no_warning = 0;    // "Keine Warnung!" at the start
    int show_preview = 0;  // "SHOWPREVIEW"
};

// The delete-files dialog (File 279): set up (the kinds from the font
// manager's directories, the document and bitmap folders), run until
// "&Beenden", free. Each returns 0 (arguments 0).
int filedlg_delfiles_setup(int a, int b);
int filedlg_delfiles_run(int a);
int filedlg_delfiles_free(int a, int b);
// The state between setup and free, else null.
const DelFilesState* filedlg_delfiles_state();
// The dialog's filter: every kind's name, a blank and its filter part,
// the trailing blanks removed ("|" separated, as filedlg_make_filter
// takes it).
std::string filedlg_delfiles_filter(const DelFilesState& state);
// Deletes the files (full paths) of the current kind, after asking unless
// no_warning: fonts and logos through the font manager, documents and
// bitmaps into the trash. A document open in a window is kept, and so is
// a font or logo that an open document uses (its name compared without
// case); the user is told so with the windows' names. The number deleted; -1 when the user
// said no or no file was left to delete.
int filedlg_delfiles_delete(const std::vector<std::string>& paths, bool no_warning);

// ---------------------------------------------------------------- preview worker

// The bitmap decoder the worker calls: the file, the load flags and the
// stop flag it checks between rows (a stopped load answers -1). By default
// the image services' bmp_load, which is checked only before and after.
typedef int32_t (*PreviewLoader)(const FILE_SPEC* fs, int flags, const std::atomic<bool>* stop);
extern PreviewLoader preview_loader;

// One preview: the file to load and the worker that loads it. The
// user-interface thread fills it and starts the worker; the worker writes
// only `loaded` and `done` (under the lock); the user-interface thread
// takes the result.
struct PreviewRequest {
    WINDOW owner = NULL_WIN;
    FILE_SPEC file{};
    int load_flags = 0x13;
    uint32_t pending = 0;           // 0x1: a worker was started for this file
    std::thread worker;             // joinable until the user-interface thread joins it
    std::atomic<bool> stop{false};  // asked to stop; the loader checks it
    std::atomic<bool> done{false};  // the worker has ended
    std::mutex lock;
    int32_t loaded = -1;       // the decoded image (ImageHandle), -1 for none
    int32_t generation = 0;    // counts the files asked for
    int32_t stops_waited = 0;  // stops that had to wait beyond 100 ms
    ~PreviewRequest();
};

// Fills the request for the file at path: 1; 0 when the name has no "."
// (no extension: no preview) or the path does not fit a file spec.
int preview_request_fill(const char* path, WINDOW owner, PreviewRequest* request);
// Starts the worker unless one still runs; 0.
int preview_worker_start(PreviewRequest* request);
// The worker's routine: loads the file and leaves the image for the
// user-interface thread; 0.
int preview_worker_main(PreviewRequest* request);
// Asks the worker to stop and waits for it at most 100 ms. 0 when no
// worker is left (it ended and was joined; its image was freed); 1 when it
// is still decoding: nothing is ended by force, the caller asks again.
int preview_worker_stop(PreviewRequest* request);
// On the user-interface thread: when the worker has ended, joins it and
// hands over its image (the caller owns it) in *image: 1. 0 while it runs
// or when none was started.
int preview_worker_poll(PreviewRequest* request, int32_t* image);


// The progress-class subscriber of the open dialog: progress windows that
// other work opens while it is up count as the dialog's. 1 for the three
// progress messages, 0 otherwise.
int filedlg_progress_cb(uint32_t code, void* data, intptr_t user);
