// The font converter's application: start and end, its own settings file,
// the four languages of its user interface, the target directories read
// from the main program's settings, the main dialog with the list of
// source files and the list of items to convert, the rename dialog and the
// progress bar. Type detection and the conversion loop are in
// fontconv/fconvtype.h, the file dialogs in fontconv/fconvdlg.h.
//
// Settings: the converter's own file "MORVEK5.INI" in the program's
// settings directory keeps "Language" (0 English, 1 German, 2 French,
// 3 Dutch) and "SourceDir" in section "Morvek-FontConverter". The target
// directories come from the main program's settings file and main section
// ("FONTDIR", "SYMBOLDIR"), read only; without them the main program's own
// default directories are taken.
//
// Resources: the converter's dialogs, strings and menu (fontconv/*.res)
// replace the main program's in the toolkit from fconv_main on. A string
// or dialog of a language is numbered base + offset, the base being
// 1000 x (language + 1).
//
// The conversion loop talks to the main dialog through private events
// (1000-1007) and an exchange word and record, so that the loop runs the
// same with the dialog on the desktop and in the headless toolkit.
//
// Directory paths in the state always end in '/'. User-interface thread
// only.
#pragma once

#include "core/arry.h"
#include "platform/toolkit/xvt.h"

#include <cstdint>
#include <initializer_list>
#include <string>

enum {
    FCONV_LANG_ENGLISH = 0,
    FCONV_LANG_GERMAN = 1,
    FCONV_LANG_FRENCH = 2,
    FCONV_LANG_DUTCH = 3,
    FCONV_LANGUAGES = 4,
};

// Menu bar and commands.
enum : MENU_TAG {
    FCONV_MENU_BAR = 9001,
    FCONV_M_FILE = 256,
    FCONV_M_START = 257,
    FCONV_M_QUIT = 258,
    FCONV_M_EDIT = 512,
    FCONV_M_EDIT_BLANK = 513,
    FCONV_M_LANGUAGE = 768,
    FCONV_M_ENGLISH = 769,  // ..772: one item per language
};

// Offsets of strings and dialogs from the language's base.
enum {
    FCONV_STR_OK = 1,
    FCONV_STR_CANCEL = 2,
    FCONV_STR_SKIP = 3,
    FCONV_STR_LOCATE_AFM = 5,
    FCONV_STR_RENAME = 7,
    FCONV_STR_EXISTS = 8,
    FCONV_STR_NEW_NAME = 9,
    FCONV_STR_SELECT_DIR = 10,
    FCONV_STR_UNKNOWN_TYPE = 11,
    FCONV_STR_AFM_FILTER = 13,
    FCONV_STR_NOT_CONVERTED = 20,   // the list of items that failed
    FCONV_STR_NOT_YET = 21,         // a type without converter
    FCONV_STR_UNREADABLE = 22,      // a target that exists but cannot be read
    FCONV_STR_DIALOG_ERROR = 23,    // a chooser gave no usable path
    FCONV_STR_SOURCE_MISSING = 24,  // a source file that is gone
    FCONV_STR_NOTED = 25,           // the list of items converted with a note
    FCONV_STR_REPLACE = 26,         // whether an existing target is replaced
    FCONV_STR_FINISHED = 27,        // a conversion that ran to its end, and the files written
    FCONV_STR_STOPPED = 28,         // a conversion stopped with Cancel, and the files written
    FCONV_STR_CLAIMED = 29,
    // The reasons, notes and damages a conversion tells (fconv_text).
    FCONV_WHY_CANNOT_READ = 200,
    FCONV_WHY_TOO_LARGE = 201,
    FCONV_WHY_NO_MEMORY_READ = 202,
    FCONV_WHY_CANNOT_WRITE = 203,
    FCONV_WHY_DAMAGED = 204,
    FCONV_WHY_NO_MEMORY_GLYPHS = 205,
    FCONV_WHY_GLYPHS_TOO_MANY_POINTS = 206,
    FCONV_WHY_POINT_FILE = 207,
    FCONV_WHY_NO_TEMP = 208,
    FCONV_WHY_NO_MEMORY_CONTOURS = 209,
    FCONV_WHY_NO_MEMORY_ARCS = 210,
    FCONV_WHY_SEGMENT_HEADER = 211,
    FCONV_WHY_SEGMENT_BEYOND = 212,
    FCONV_WHY_TEMP_WRITE = 213,
    FCONV_WHY_FONT_READ = 214,
    FCONV_WHY_LONG_INPUT = 215,
    FCONV_WHY_CHARSTRING_BEYOND = 216,
    FCONV_WHY_TEMP_READ_WRITE = 217,
    FCONV_WHY_SUBR_INDEX = 218,
    FCONV_WHY_SUBRS_COUNT = 219,
    FCONV_WHY_POINT_RANGE = 220,
    FCONV_WHY_LONG_LINE = 221,
    FCONV_WHY_TEMP_READ = 222,
    FCONV_WHY_GLYPH = 223,
    FCONV_WHY_WIDTH_RANGE = 224,
    FCONV_WHY_FONT_TOO_MANY_POINTS = 225,
    FCONV_WHY_MEASURES_RANGE = 226,
    FCONV_WHY_NO_SLOT_GLYPH = 227,
    FCONV_WHY_FONT_WRITE = 228,
    FCONV_WHY_NOTHING_GIVEN = 229,
    FCONV_WHY_TOO_MANY_GLYPH_POINTS = 230,
    FCONV_WHY_NESTED = 231,
    FCONV_WHY_ENDLESS = 232,
    FCONV_WHY_SYMBOLS_LEFT_OUT = 233,
    FCONV_WHY_NO_AFM = 234,
    FCONV_WHY_OUTSIDE_SET = 235,
    FCONV_WHY_AND_MORE = 236,
    FCONV_WHY_SUBR_MISSING = 237,
    FCONV_DAMAGE_DIRECTORY_SHORT = 240,
    FCONV_DAMAGE_POINTS_BEYOND_CHAR = 241,
    FCONV_DAMAGE_PAIRS_SHORT = 242,
    FCONV_DAMAGE_ARC_SHORT = 243,
    FCONV_DAMAGE_ARC_SWEEP = 244,
    FCONV_DAMAGE_SEGMENT_POINTS = 245,
    FCONV_DAMAGE_OBJECT_COUNT = 246,
    FCONV_DAMAGE_OBJECT_BEYOND = 247,
    FCONV_DAMAGE_SEGMENT_BEYOND = 248,
    FCONV_DAMAGE_NO_OUTLINE = 249,
    FCONV_DAMAGE_GLYPH_DIRECTORY_SHORT = 250,
    FCONV_DAMAGE_DIRECTORY_CUT = 251,
    FCONV_DAMAGE_RECORD_BEYOND = 252,
    FCONV_DAMAGE_NEGATIVE_COUNT = 253,
    FCONV_DAMAGE_GLYPH_POINTS_BEYOND = 254,
    FCONV_DAMAGE_KERNING_BEYOND = 255,
    FCONV_DAMAGE_NO_CONTOUR = 256,
    FCONV_DAMAGE_KERNING_SHORT = 257,
    FCONV_DAMAGE_TOO_MANY_POINTS = 258,
    FCONV_DAMAGE_RECORDS_SHORT = 259,
    FCONV_DAMAGE_POINT_COUNT = 260,
    FCONV_DAMAGE_SHORT_HEADER = 261,
    FCONV_DAMAGE_POINTS_BEYOND = 262,
    FCONV_STR_MENU_FILE = 50,
    FCONV_STR_MENU_START = 51,
    FCONV_STR_MENU_QUIT = 52,
    FCONV_STR_MENU_EDIT = 60,
    FCONV_STR_MENU_LANGUAGE = 70,
    FCONV_DLG_MAIN = 130,
    FCONV_DLG_RENAME = 131,
    FCONV_DLG_YES_NO = 142,
};

// Private events of the main dialog.
enum : long {
    FCONV_EV_CLOSE = 1000,     // close the dialog
    FCONV_EV_SELECT = 1001,    // select row (word)
    FCONV_EV_DESELECT = 1002,  // deselect row (word); -1 all
    FCONV_EV_COUNT = 1003,     // word := rows of the item list
    FCONV_EV_READ = 1004,      // row (word) into the exchange record
    FCONV_EV_RUNNING = 1005,   // word 1: a conversion starts, 0: it ended
    FCONV_EV_REMOVE = 1006,    // remove row (word)
    FCONV_EV_REPLACE = 1007,   // replace row (word) from the exchange record
};

// Controls of the main dialog.
enum {
    FCONV_CTL_CANCEL = 3,
    FCONV_CTL_ADD_SELECTED = 4,
    FCONV_CTL_ADD_ALL = 5,
    FCONV_CTL_REMOVE_SELECTED = 6,
    FCONV_CTL_REMOVE_ALL = 7,
    FCONV_CTL_RENAME = 8,
    FCONV_CTL_SET_SOURCE = 9,
    FCONV_CTL_SET_FONTS = 10,
    FCONV_CTL_DEFAULT_FONTS = 11,
    FCONV_CTL_SET_LOGOS = 12,
    FCONV_CTL_DEFAULT_LOGOS = 13,
    FCONV_CTL_SOURCE_DIR = 14,
    FCONV_CTL_FONTS_DIR = 15,
    FCONV_CTL_LOGOS_DIR = 16,
    FCONV_CTL_SOURCE_COUNT = 17,
    FCONV_CTL_ITEM_COUNT = 18,
    FCONV_CTL_BAR = 19,
    FCONV_CTL_BAR_FRAME = 100,
    FCONV_CTL_SOURCE_LIST = 1001,
    FCONV_CTL_ITEM_LIST = 1002,
};

// Controls of the rename dialog.
enum {
    FCONV_REN_BUTTON1 = 1,
    FCONV_REN_BUTTON2 = 2,
    FCONV_REN_TYPE = 4,
    FCONV_REN_SOURCE = 5,
    FCONV_REN_TARGET = 6,
    FCONV_REN_PROMPT = 7,
};

constexpr int FCONV_NAME_SIZE = 256;
constexpr int FCONV_MAX_SOURCES = 5000;   // files listed of a source directory
constexpr int FCONV_COLUMN = 18;          // characters of a name column in the item list
constexpr int FCONV_PATH_SHOWN = 40;      // characters of a directory shown in full
constexpr long FCONV_SWITCH_MARK = 4711;  // exchange word while the language changes

// One item to convert (an element of the item array, one per row).
struct FconvItem {
    int32_t source_index;             // 1-based position in the source list when added
    char source[FCONV_NAME_SIZE];     // file name without directory
    char target[FCONV_NAME_SIZE];     // base name of the file to write
    char type_name[FCONV_NAME_SIZE];  // short name of the detected type
};

// What events 1004 and 1007 exchange.
struct FconvExchange {
    char source[FCONV_NAME_SIZE];
    char target[FCONV_NAME_SIZE];
    int type;  // -1 when the type name matches none
};

// The rename dialog's data block.
struct FconvRename {
    char source[FCONV_NAME_SIZE];
    char target[FCONV_NAME_SIZE];
    int16_t type;
    int16_t result;  // 1: button 1, 0: button 2
    char button1[FCONV_NAME_SIZE];
    char button2[FCONV_NAME_SIZE];
    char prompt[FCONV_NAME_SIZE];
};

// The program's state, from start to end.
struct FconvState {
    std::string settings_path;  // the converter's own settings file
    std::string start_dir;      // current directory at the start
    std::string source_dir;
    std::string fonts_dir;
    std::string logos_dir;
    int language = FCONV_LANG_ENGLISH;
    // The language was chosen in the converter (its "Language" key); until
    // then the converter speaks the main program's language.
    bool language_chosen = false;
    int base = 1000;  // 1000 x (language + 1)
    XVT_FNTID fixed_font = nullptr;
    int32_t item_count = 0;
    ArryHeader* items = nullptr;  // FconvItem elements
    WINDOW task = NULL_WIN;
    WINDOW main_dlg = NULL_WIN;
    bool main_exists = false;
    long exchange = 0;
    FconvExchange record = {};
    bool abort = false;
    int progress = -1;  // -1: the bar is hidden
};

FconvState* fconv_state();

// The program: opens the converter's resources and runs the application on
// the toolkit that is open (the desktop, or headless: it returns at once
// with the program running). 0, or 1 when the start failed.
int fconv_main(int argc, char** argv);

// Puts the converter's resources in place of the main program's in the
// toolkit (fconv_main does it first).
void fconv_use_resources();

long fconv_task_handler(WINDOW win, EVENT* ep);
// The start (the task window's creation): state, settings, language,
// target directories and the main dialog.
void fconv_on_create(WINDOW task);
// The end (the task window's destruction): frees what the start made and
// releases the settings file.
void fconv_shutdown();
void fconv_command(WINDOW win, MENU_TAG id);
// Sets the language (-1: language and source directory from the settings
// file; without a language chosen in the converter the main program's
// "LANGUAGESET"), the menu texts, and writes the source directory and a
// chosen language.
void fconv_set_language(WINDOW task, int language);
// Dialog base + offset of the language (modal: runs it, NULL_WIN); the
// English dialog when the language has none.
WINDOW fconv_dialog(WIN_TYPE kind, int offset, EVENT_HANDLER handler, long data);
// The resource number of that dialog.
int fconv_dialog_id(int offset);
// String base + offset, the English string when the language has none.
std::string fconv_string(int offset);
// The same with its "%s" filled by the values in order ("%%" is "%"; the
// text never serves as a format).
std::string fconv_text(int offset, std::initializer_list<std::string> values);
// The fonts (kind 1) or logos (kind 2) directory, ending in '/'.
std::string fconv_read_target_dirs(int kind);
// 0..100 shows the bar, -1 hides it; every call lets pending events run.
void fconv_progress(int value);
// Hides the bar without letting events run (the main dialog's activation).
void fconv_hide_progress();
// Draws the bar (or the empty place of the hidden bar) into the main dialog.
void fconv_draw_progress(WINDOW dlg);
// Sends a private event to the main dialog with the exchange word; returns
// the exchange word afterwards (-1 without the dialog).
long fconv_send(long event, long word);

long fconv_main_dlg_cb(WINDOW dlg, EVENT* ep);
long fconv_rename_dlg_cb(WINDOW dlg, EVENT* ep);
// Runs the rename dialog on the block; its result.
int fconv_rename_dialog(FconvRename* data);

// Fills the list with the files of a directory: no directories, names
// with any of the excluded parts (without regard to case) left out, sorted,
// at most 5000. The number listed.
int fconv_list_source_files(WINDOW list, const std::string& dir, const char* pattern, bool cut_extensions,
                            const char* const* excluded, int excluded_count);
void fconv_add_items(WINDOW dlg, bool all);
void fconv_remove_items(WINDOW list, bool all);
void fconv_rename_items(WINDOW list);

// The row text of an item: two name columns of 18 characters, then the
// short type name ("---" for none).
std::string fconv_row_text(const char* source, const char* target, const char* type_name);
// A directory as the dialog shows it: without its final '/', a path
// longer than 40 characters as its first 31 characters, "..." and its end.
std::string fconv_shown_path(const std::string& dir);
