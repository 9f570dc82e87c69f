// Files of the working directories (core/tempfile.h): removing a temporary
// file, copying a file of a kind's directory into a new one, and plain
// file copies. Documents, undo streams, the clipboard and the converters
// share them for the point files and symbols their objects name.
//
// User-interface thread only.
#pragma once

// Kinds of doc_copy_to_dir: their directories (the entries of
// app_dir_table) and extensions (sys_default_ext).
enum : int { DOC_KIND_FONT = 0, DOC_KIND_SYMBOL = 1, DOC_KIND_TEMP = 2, DOC_KIND_TABLE = 3 };

// Bytes of the name doc_copy_to_dir writes to `dest` (an object's file
// name field).
constexpr int DOC_FILE_NAME_MAX = 256;

// Deletes a temporary file (a name in the temporary directory, or a path
// inside it) and lowers the count of temporary files; nothing for an empty
// name or a path elsewhere.
void doc_remove_tempfile(const char* name);
// Copies a file of a kind's directory (the kind's extension added to a
// name without it) into a new file of that directory: for the temporary
// kind a new temporary file, else `dest` with the extension. The new name
// goes to dest (DOC_FILE_NAME_MAX bytes). 0; -1 no name or the source
// cannot be opened, -2 the destination cannot be made, -3 no memory, -4 a
// write failed.
int doc_copy_to_dir(int kind, const char* source, char* dest);
// Copies a file in pieces of 32767 bytes, creating or truncating the
// target. The number of bytes copied (0 for an empty file), or -1 when a
// file cannot be opened or a piece cannot be read or written.
int doc_copy_file(const char* source, const char* target);
// True when the path is not empty and the file can be opened for reading.
bool doc_file_exists(const char* path);
