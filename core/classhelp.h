// Helpers the class dialogs and the output channels share: the strict
// exchange of a number between an edit field and a variable, number texts,
// directories, the folder chooser, free disk space, menu tidying, unit
// snapping, reading a text line and copying bit runs.
//
// User-interface thread for everything that shows a message or a chooser;
// the rest keeps no state except the list of directories dir_clear may
// clear.
#pragma once

#include "platform/toolkit/res.h"
#include "platform/toolkit/xvt.h"

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

// The message of a number the exchange refuses ("Geben Sie eine Zahl ein.").
constexpr int STR_PARSE_REAL = 61713;

// The exchange of a double with `decimals` places between the dialog's
// edit `ctl` and *value. save false: the field gets double_to_text (value,
// decimals, ".", trim). save true: the field's text is checked strictly
// ("12,5" is 12.5, "007" is 7, "12.5678" with 3 decimals is 12.567 -- cut,
// not rounded; "1e5", "12abc", "1..2" are refused); a refused text shows
// STR_PARSE_REAL, takes the focus and leaves *value as it was. True when
// the exchange succeeded.
bool ddx_double_text(WINDOW dlg, bool save, int ctl, double* value, int decimals, bool trim);
// The check of ddx_double_text on a text: true with *value set, or false.
bool ddx_double_parse(const char* text, int decimals, double* value);
// The plain exchange of a double (any text strtod reads whole, blanks
// around it allowed), with the same refusal.
bool ddx_double(WINDOW dlg, bool save, int ctl, double* value);
// A number field of a dialog and the variable it shows.
struct DdxDoubleField {
    int ctl;
    double* value;
};
// ddx_double over several fields. On save every field is read before any
// variable changes: one refused text leaves them all as they were.
bool ddx_doubles(WINDOW dlg, bool save, std::initializer_list<DdxDoubleField> fields);

// The value rounded to `decimals` places: sign, integer part ("0" below 1),
// the point (the C locale's when null) and the fraction; trimmed, the
// fraction's trailing zeros and then a bare point go.
std::string double_to_text(double value, int decimals, const char* point, bool trim);
// The value in the radix (2 to 36; other radixes give ""): a "-" for a
// negative value in radix 10, the two's complement in the others.
std::string i64_to_text(int64_t value, int radix);
// The text with the C locale's thousands separator replaced by its decimal
// point, read with atof.
double parse_double_locale(const char* text);
// An empty path or one beginning with "/" as it stands; any other is put
// behind the value of "StartDir" in the section ("Settings" when empty) of
// the settings file (the program's own when null or empty).
std::string resolve_start_dir(const char* path, const char* section, const char* settings_file);

// Makes every missing directory of the path, from the top down. 0.
int dir_create_all(const char* path);
// Deletes the files in the directory (with `recursive` also its
// subdirectories, cleared and then removed); the directory itself stays.
// A symbolic link is removed itself, never what it points to. Only the
// program's own directories are cleared: the data directory, the
// temporary directory and those allowed with dir_clear_allow (spool
// directories); an empty path, "/", a relative path or any other directory
// is refused. 0 when cleared (files that cannot be deleted stay), -1 when
// refused.
int dir_clear(const char* path, bool recursive);
// Lets dir_clear clear directories at or below root.
void dir_clear_allow(const char* root);
// Forgets the roots dir_clear_allow added.
void dir_clear_forget_allowed();
// The folder chooser with its title, starting at `initial` (or at `root`
// when no initial folder is given): 0 with the chosen folder in *result,
// -1 when nothing was chosen.
int dlg_browse_folder(WINDOW owner, std::string* result, const char* root, const char* initial, const char* title);
// The space left to the caller on the path's file system in megabytes, 0
// when it cannot be read.
long long disk_free_mb(const char* path);
// Reads up to size - 1 bytes, ends the text at the first carriage return
// or line feed, and leaves the file just behind the line breaks that
// follow within what was read: the line's length (the bytes read when no
// line break came). The buffer is zero-terminated.
int file_read_line(FILE* file, char* buffer, int size);

// Menus (the toolkit's menu trees), searched from the last entry to the
// first and into submenus.
typedef std::vector<ResMenuNode> MenuList;
MenuList* menu_find_id(MenuList* menu, MENU_TAG tag, int* position);
MenuList* menu_find_text(MenuList* menu, const char* text, int* position);
// The menu that holds the entry opening `submenu`, with its position.
MenuList* menu_find_parent(MenuList* menu, const MenuList* submenu, int* position);
// Removes the entry that opens `submenu`; 1 when found.
int menu_remove_submenu(MenuList* menu, const MenuList* submenu);
// Removes, until nothing changes, every entry whose submenu is empty; 1
// when the menu still has entries (and for a null menu), else 0.
int menu_prune_empty(MenuList* menu);
// Removes separators at the end, at the start and after another
// separator, in all submenus too. 1.
int menu_prune_separators(MenuList* menu);

// Unit conversions snapped to `step` when it is above 0: the integer part
// is kept and the fraction rounded to a multiple of the step.
double mm_to_inch_snap(double mm, double step);
double inch_to_mm_snap(double inch, double step);
double value_snap(double value, double step);

enum : int { BITS_COPY = 1, BITS_OR = 2 };
// Copies count bits (counted from each byte's most significant bit) from
// bit src_pos of src to bit dst_pos of dst: BITS_COPY sets and clears,
// BITS_OR only sets, other modes do nothing. A negative position is moved
// up to 0, each step using one bit of the count. 0.
int bits_copy(int mode, uint8_t* dst, const uint8_t* src, int dst_pos, int src_pos, int count);
