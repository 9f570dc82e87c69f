// Not built yet: the reader of signs of the 2.x program.
#include "docfile/docfile.h"

#include "core/pending.h"

int doc_is_legacy_sign(const char*)
{
    PENDING_COMPONENT("legacysign");
    return 0;
}

int doc_read_legacy(FILE*, DocContext*)
{
    PENDING_COMPONENT("legacysign");
    return 0;
}
