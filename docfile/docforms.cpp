// Not built yet: the older, big-endian and text forms of the document.
// Until they exist, files of those forms are recognised and reported as
// unreadable.
#include "docfile/docforms.h"

#include "core/pending.h"

const DocReaderHooks* doc_form_hooks(int)
{
    PENDING_COMPONENT("docforms");
    return nullptr;
}
