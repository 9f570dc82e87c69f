// Document files: the services other components use of the document reader
// and writer. The point files of objects are in docfile/pointfile.h.
#pragma once

#include "docfile/pointfile.h"

#include <cstdio>

struct DocContext;

// Reads a native document from the open file into the context (flags 0);
// nonzero on success.
int doc_read(FILE* file, DocContext* doc, int flags);
// Nonzero when the file at path is a sign of the old 2.x format.
int doc_is_legacy_sign(const char* path);
// Reads such a sign into the context; nonzero on success.
int doc_read_legacy(FILE* file, DocContext* doc);
