// Not built yet: the document files' temporary-file services.
#include "docfile/docfile.h"

#include "core/pending.h"

void doc_remove_tempfile(const char*)
{
    PENDING_COMPONENT("docfile");
}

int doc_copy_to_dir(int, const char*, char* dest)
{
    PENDING_COMPONENT("docfile");
    if (dest) dest[0] = 0;
    return -1;
}
