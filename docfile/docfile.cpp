// Not built yet: the document reader.
#include "docfile/docfile.h"

#include "core/pending.h"

int doc_read(FILE*, DocContext*, int)
{
    PENDING_COMPONENT("docfile");
    return 0;
}

int doc_is_legacy_sign(const char*)
{
    PENDING_COMPONENT("docfile");
    return 0;
}

int doc_read_legacy(FILE*, DocContext*)
{
    PENDING_COMPONENT("docfile");
    return 0;
}
