// Document files: the services other components use of the document reader
// and writer (temporary point files of objects).
#pragma once

// Deletes a temporary file by its name (without directory) in the
// temporary directory; nothing for a null or empty name.
void doc_remove_tempfile(const char* name);
// Copies a file into the directory of a file kind (2: point files), adding
// the kind's extension; the new file's name goes to dest (256 bytes).
int doc_copy_to_dir(int kind, const char* source, char* dest);
