// The font dialogs: the directory list of fonts or logos (dialog 145,
// "Pfade einstellen") and the choice of a font for the spacing editor
// (dialog 161, "Schrift auswählen"). Both are modal and remember where the
// user left them ("DialogPos"). User-interface thread only.
#pragma once

#include "core/arry.h"
#include "fonts/fontmgr.h"
#include "platform/toolkit/xvt.h"

#include <cstdint>

// Dialog resources and the ids of their controls.
enum {
    FONT_DLG_OK = 1,
    FONT_DLG_CANCEL = 2,
    DLG_FONT_PATHS = 145,
    FPD_LIST = 110,
    FPD_PATH = 112,
    FPD_NAME = 113,
    FPD_CACHED = 119,
    FPD_UP = 120,
    FPD_DOWN = 121,
    FPD_NEW = 122,
    FPD_DELETE = 125,
    FPD_SET = 126,
    DLG_FONT_SELECT = 161,
    FSD_LIST = 4,
    FSD_PREVIEW = 5,
    FSD_MODE_PAIRS = 8,
    FSD_MODE_FONT = 9,
    FSD_MODE_LETTER = 10,
    FSD_LETTER = 11,
    FSD_MODE_LABEL = 12,
    FSD_NAME = 13,
    FSD_DIRS = 14,
};
constexpr int STR_NO_FONT_NAME = 2010;
constexpr int STR_CHOOSE_DIR = 2316;
// Kind bit of the fonts whose spacing can be edited (dialog 161 lists them).
constexpr int16_t FONT_KIND_EDITABLE = 8;
// Delay of the preview after dialog 161 is shown.
constexpr long FONT_SELECT_PREVIEW_MS = 200;

// Edits the directory list of a list (FONT_LIST_FONTS or FONT_LIST_LOGOS)
// in place; the drivers' own directories are taken out while the dialog is
// open and appended again on OK. 1 after OK; after cancel 0 and dirs as
// they were. The caller stores the result with font_dirs_set.
int font_paths_dlg(int list, ArryHeader* dirs);
// FPD_NAME when the name is empty, FPD_PATH when the path is not an
// existing directory, else 0; a refusal sounds the beep.
int font_dir_check(FontDir dir);
// Chooses a font of list 0: dir_name (FONT_DIRNAME_MAX + 1 bytes) and
// font_name (FONT_NAME_MAX + 1 bytes) in and out; with a mode (null: the
// dialog offers none) also the spacing mode (0 pairs, 1 font, 2 letter)
// and the letter. 1 after OK, 0 after cancel.
int font_select_dlg(char* dir_name, char* font_name, void* unused, int* mode, char* letter);
// The caption (a string resource) of the next font_select_dlg only.
void font_select_dlg_title(int string_id);
// Fills a dialog's list with the names of the font directories, selecting
// those for which picked(index, name) is true.
template <class Picked>
void font_dirs_fill_list(WINDOW list, Picked picked)
{
    ArryHeader* dirs = font_dirs_get(FONT_LIST_FONTS);
    for (int i = 0; i < arry_count(dirs); ++i) {
        FontDir f{};
        arry_get(dirs, i, &f);
        xvt_list_add(list, -1, f.name);
        if (picked(i, f.name)) xvt_list_set_sel(list, i, true);
    }
}
