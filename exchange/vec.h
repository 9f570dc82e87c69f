// The bitmap vectoriser and point-data objects: the command "Vectorisieren"
// turns a bitmap file or the selected bitmap object into outlines (traced
// by exchange/vectrace.h) and inserts them as a symbol or as point data;
// the dialog of a point-data object edits it.
//
// The module keeps one record (vec_state) from its init to its exit: the
// menu item, the settings "Vector_ImportType", "Vector_BitmapType",
// "Vector_MinPixels", "Vector_CurveFit" and "Vector_LastDir", and the
// bitmap and result of the running command. User-interface thread only.
#pragma once

#include "exchange/vectrace.h"
#include "platform/toolkit/xvt.h"

#include <cstdint>

struct DocContext;
struct DocObject;
struct MsgRecMenu;
struct BusSubscriber;

// Resources of the command.
constexpr int VEC_DLG = 1001;             // "Vectorisieren"
constexpr int VEC_STR_FILE_TITLE = 1002;  // "Bilddatei auswählen"
constexpr int VEC_STR_LEVEL_FIRST = 1003; // "Sehr Weit" .. 1007 "Sehr Eng"
constexpr int VEC_STR_CHOICE = 2169;      // "Vektorisieren als:"
constexpr int VEC_STR_MENU_ITEM = 2203;   // "~Vectorisieren"
constexpr int VEC_STR_CHOICES = 2214;     // "Symbol|Punktdaten|"
constexpr int VEC_STR_ALL_FILES = 2216;   // "Alle Dateien (*.*)|*.*|"
constexpr int VEC_STR_TOO_LARGE = 1008;   // the picture is too large to trace
constexpr int VEC_MENU_ANCHOR = 4;

// Controls of dialog 1001.
enum : int {
    VEC_CTL_OK = 1,
    VEC_CTL_CANCEL = 2,
    VEC_CTL_DEFAULTS = 3,
    VEC_CTL_MIN_PIXELS = 4,
    VEC_CTL_LEVEL = 5,
    VEC_CTL_FADE = 6,
    VEC_CTL_DELETE = 7,
};

constexpr int VEC_MIN_PIXELS_DEFAULT = 20;
constexpr int VEC_MIN_PIXELS_MAX = 1000;
// Resolution assumed for a bitmap that names none (dots per inch).
constexpr int VEC_DEFAULT_DPI = 300;

// Results of vec_load_bitmap.
enum : int {
    VEC_LOADED = 0,
    VEC_LOAD_CANCELLED = -2,
    VEC_LOAD_BAD_DEPTH = -3,
    VEC_LOAD_UNREADABLE = -10,
};

// The module record.
struct VecState {
    MENU_TAG menu_id = 0;
    BusSubscriber* sub = nullptr;
    DocContext* doc = nullptr;  // the document of the running command
    char file_title[128] = "";
    char choice_label[128] = "";
    char choice_items[128] = "";
    // Settings.
    int32_t import_type = 0;  // 0 symbol, 1 point data
    int32_t bitmap_type = 0;  // file type index of the file dialog
    int32_t min_pixels = VEC_MIN_PIXELS_DEFAULT;
    int32_t curve_fit = VEC_LEVEL_DEFAULT;
    char last_dir[1024] = "";
    // The running command.
    bool from_object = false;  // started with a bitmap object selected
    bool delete_object = false;
    bool fade_object = false;
    DocObject* source = nullptr;  // that bitmap object
    char path[1024] = "";
    int image = -1;  // the bitmap's image handle, -1 for none
    int width = 0, height = 0, dpi = 0;
    double scale = 0;  // millimetres per pixel
    PathLayer* layer = nullptr;
};

// The record; null outside init and exit.
VecState* vec_state();

// Module start and end; 0.
int vec_init();
int vec_exit();
// The bus callback: answers 0.
int vec_on_message(uint32_t code, void* data, intptr_t user);
// The command: the insertion's result, 2 when loading or tracing failed
// after a bitmap was chosen, or the file dialog's answer when none was.
int vec_command(MsgRecMenu* rec);
// Dialog 1001: 1 on OK (level and minimum loop size stored), 0 on cancel.
int vec_dlg_run();
// Loads the bitmap of the state, runs the dialog, converts to grey and
// traces: VEC_LOADED or one of the codes above.
int vec_load_bitmap();

// The dialog of the document's current point-data object; nonzero when
// the object was changed (the document is then marked modified).
int16_t vec_edit_object(DocContext* doc);
