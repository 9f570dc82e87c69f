// Not built yet: the document window. Until it exists the modified mark is
// kept in the document flags and nothing is shown.
#include "ui/docwin.h"

#include "core/pending.h"
#include "ui/doccontext.h"
#include "ui/view.h"

int docwin_set_modified(DocContext* doc, int flag)
{
    PENDING_COMPONENT("docwin");
    if (!doc) return 0;
    const int old = (doc->doc_flags & DOC_MODIFIED) ? 1 : 0;
    if (flag)
        doc->doc_flags |= DOC_MODIFIED;
    else
        doc->doc_flags &= ~DOC_MODIFIED;
    return old;
}

void docwin_invalidate_rect(DocContext*, const int16_t*)
{
    PENDING_COMPONENT("docwin");
}
