// Document files: the services other components use of the document reader
// and writer (temporary point files of objects).
#pragma once

#include <cstdio>

struct DocContext;

// Deletes a temporary file by its name (without directory) in the
// temporary directory; nothing for a null or empty name.
void doc_remove_tempfile(const char* name);
// Copies a file into the directory of a file kind (2: point files), adding
// the kind's extension; the new file's name goes to dest (256 bytes).
int doc_copy_to_dir(int kind, const char* source, char* dest);
// Copies a file in pieces of 32767 bytes, creating or truncating the
// target. The number of bytes copied (0 for an empty file), or -1 when a
// file cannot be opened or a piece cannot be read or written.
int doc_copy_file(const char* source, const char* target);

struct DocObject;
// Writes the point data of one point-file reference of an object (its
// point file, or its outline container when it has none) at the
// descriptor's position; reads them back into the object's point file of
// that reference. 0, negative on failure.
int doc_save_object_points(DocObject* obj, int fd, int ref);
int doc_load_object_points(DocObject* obj, int fd, int ref);

// Reads a native document from the open file into the context (flags 0);
// nonzero on success.
int doc_read(FILE* file, DocContext* doc, int flags);
// Nonzero when the file at path is a sign of the old 2.x format.
int doc_is_legacy_sign(const char* path);
// Reads such a sign into the context; nonzero on success.
int doc_read_legacy(FILE* file, DocContext* doc);
