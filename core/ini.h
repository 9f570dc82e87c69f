// The settings file: a private-profile text file of sections ("[name]") and
// "key=value" lines. Section and key names compare without case; the first
// section and the first key of a name count. Reads take the file as it is
// on disk at the time of the call; every write replaces the file as a whole
// (new file in the same directory, then rename), so a crash never leaves a
// half-written file. The file is UTF-8 on disk; a file that is not valid
// UTF-8 is read as Windows-1252 (a settings file brought over from Windows).
//
// A missing value is detected by reading it with the default text "NONE":
// the typed reads then answer -1 and leave the caller's default in place.
#pragma once

#include <cstdint>

struct DIRECTORY;
struct FILE_SPEC;

// Chooses the settings file. 0, or -1 when the block cannot be allocated.
int ini_set_file(const char* path);
// Forgets the settings file; 0.
int ini_free_file();
// ini_set_file with the program's settings path. When the user has no
// settings file yet, the one the program ships is copied into place first.
int ini_open();
int ini_close();
// Removes what interrupted saves of the settings file left beside it:
// files named after it with "." and six letters or digits, plain files of
// ours changed before the running program started. Returns how many went.
// Called at start once this is the only instance of the program.
int ini_remove_leftovers();

// 0, or -10 before ini_set_file. A null default reads as ""; the buffer
// receives at most size - 1 characters.
int ini_read_string(const char* section, const char* key, char* buffer, int size, const char* def);
// 0, or -10 before ini_set_file. An empty or null text removes the key.
int ini_write_string(const char* section, const char* key, const char* text);

// The value's leading integer, the default when the key is missing.
// 0, or -1 for a null out pointer.
int ini_read_int(const char* section, const char* key, int* out, int def);
int ini_write_int(const char* section, const char* key, int value);
int ini_write_long(const char* section, const char* key, int32_t value);

// 0 when the key exists, -1 when it is missing (out = def). A flag becomes
// 1 for a number above 0, else 0; a long or double that is no number leaves
// out unchanged.
int ini_read_bool(const char* section, const char* key, int16_t* out, int16_t def);
int ini_read_long(const char* section, const char* key, int32_t* out, int32_t def);
int ini_read_double(const char* section, const char* key, double* out, double def);
int ini_write_bool(const char* section, const char* key, int16_t flag);
int ini_write_double(const char* section, const char* key, double value);

// A directory as its path. 0 when the key exists and names a directory
// path; otherwise out becomes a copy of def (all zero without one) and -1.
int ini_read_dir(const char* section, const char* key, DIRECTORY* out, const DIRECTORY* def);
// Writes a directory's path. Unless the section's "SAVE_ALL_PATH" is set,
// a directory on removable media or an optical disc is not remembered: the
// program's save directory takes its place, in the caller's record too.
// Returns 0.
int ini_write_dir(const char* section, const char* key, DIRECTORY* dir);
// A file specification as its full path; as ini_read_dir.
int ini_read_filespec(const char* section, const char* key, FILE_SPEC* out, const FILE_SPEC* def);
int ini_write_filespec(const char* section, const char* key, const FILE_SPEC* fs);

// Groups the writes until the matching ini_batch_end into one replacement
// of the file (reads in between see them). Pairs nest. 0, or -10 without a
// settings file (or an end without a begin).
int ini_batch_begin();
int ini_batch_end();

// The settings file in use, null when none is set.
const char* ini_get_file();
