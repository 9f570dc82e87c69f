// Working directories by id and the program's temporary files. Temporary
// files live in a directory private to the user (mode 0700): under
// $XDG_RUNTIME_DIR, else in the system's temporary directory with the user
// id in its name. Their names start with the first three characters of the
// program's temporary-file prefix.
#pragma once

#include <cstdint>

enum {
    DIR_FONTS = 0,    // fonts ("FONTDIR")
    DIR_SYMBOLS = 1,  // symbols and logos ("SYMBOLDIR")
    DIR_TEMP = 2,     // temporary files
    DIR_TABLES = 3,   // colour tables
    DIR_TOOLS = 4,    // tool lists
    DIR_COUNT = 5
};

// The working directories by id; "@" in entries 0 and 1 means "not set".
extern char app_dir_table[DIR_COUNT][256];
// Temporary files created and not yet removed.
extern int32_t sys_temp_count;

// Finds or makes the private temporary directory and puts it, with a
// trailing '/', into entry 2. 0, or -1 when no private directory can be had
// (entry 2 then stays empty).
int sys_init_temp_dir();
// At the end: removes the temporary directory with everything in it when
// this run had to make a fresh one (the usual name was taken by someone
// else); the usual directory stays. Entry 2 is then empty.
void sys_exit_temp_dir();
// Deletes the program's left-over temporary files in entry 2 (plain files
// with the prefix that their owner may write), then makes entry 2 the
// current directory; returns the result of that (1 done, 0 failed).
int sys_clean_temp_files();
// Fills entries 0 ("@" only), 1 ("@" only) and 3 from the data directory;
// with the program's record (app_info) the default font and symbol/logo
// directories are made (mode 0700, with the directories above them) when
// they are missing.
void sys_init_data_dirs();
// Makes a data directory (fonts, symbols, logos, tables) on first use:
// the directory and every missing directory above it are created with mode
// 0700. 0 when the path is a directory afterwards, -1 otherwise (an empty
// or relative path, a file in the way, no permission).
int sys_make_data_dir(const char* path);
// The same for the working directory of entry id (DIR_FONTS, DIR_SYMBOLS,
// DIR_TABLES); -1 while the entry is not set ("@" or empty).
int sys_make_data_dir_of(int id);
// Makes entry id the current directory: 1, or 0 on failure.
int sys_set_dir(int id);
// Creates and opens (read and write) a new temporary file. name_out (at
// least 16 bytes) receives its name without directory. Returns the file
// descriptor, negative when no file could be made.
int sys_create_temp_file(char* name_out);
// Appends "." and the default extension of id when the file name has no
// dot. The buffer needs room for 4 more characters.
void sys_add_default_ext(char* name, int id);
// At most 8 characters before the extension; then, unless bare, "." and
// the name's own extension (id -1, at most 3 characters) or the default
// extension of id. The name's buffer needs room for 12 characters.
void sys_make_short_name(char* name, int id, int bare);
// Appends "/" when the path does not end in one (room for 1 more).
void sys_add_backslash(char* path);
// The default extension of id ("" for an unknown id).
const char* sys_default_ext(int id);
