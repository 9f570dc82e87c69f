/*
 * Passes modified-mark and status-line calls on to one installed set of functions shared by all
 * documents; with a slot empty, the refreshes do nothing and the modified mark falls back to the
 * document's flag.
 */
#include "document/statusface.h"

#include "document/doccontext.h"

namespace {
DocStatusFace installed{};
}

void statusface_install(const DocStatusFace* face)
{
    installed = face ? *face : DocStatusFace{};
}

int doc_set_modified(DocContext* doc, int flag)
{
    if (installed.set_modified) return installed.set_modified(doc, flag);
    if (!doc) return 0;
    // Read before the change, since the previous state is the result.
    const int old = (doc->doc_flags & DOC_MODIFIED) ? 1 : 0;
    if (flag)
        doc->doc_flags |= DOC_MODIFIED;
    else
        doc->doc_flags &= ~static_cast<uint32_t>(DOC_MODIFIED);
    return old;
}

void doc_status_changed(DocContext* doc)
{
    if (installed.status_changed) installed.status_changed(doc);
}

void doc_redraw_status(DocContext* doc)
{
    if (installed.redraw_status) installed.redraw_status(doc);
}
