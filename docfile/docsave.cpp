// Document files: saving a document over its file safely. The document is
// written to a new file beside the old one, flushed to disk and renamed
// over it; until the rename the old file stands untouched, and a failure
// leaves it and the document's modified mark as they were.
#include "docfile/docfile.h"

#include "core/dlg.h"
#include "core/log.h"
#include "document/statusface.h"
#include "platform/os/instance.h"
#include "platform/os/osfile.h"
#include "document/doccontext.h"

namespace {

constexpr int STR_NOT_SAVED = 2004;  // "Die Datei '%s' kann nicht gesichert werden !"

}  // namespace

int doc_remove_save_leftovers(const char* path)
{
    if (!path || !*path || !os_instance_held()) return 0;
    const int removed = os_replace_remove_leftovers(path);
    if (removed > 0) log_printf("doc_save: %d unfinished earlier saves of %s removed", removed, path);
    return removed;
}

int doc_save_quiet(DocContext* doc, const char* path, int flags, int mode)
{
    if (!doc || !path || !*path) return 0;
    doc_remove_save_leftovers(path);
    const bool modified = (doc->doc_flags & DOC_MODIFIED) != 0;
    OsReplace replace;
    bool ok = os_replace_begin(path, &replace);
    if (!ok) log_printf("doc_save: no new file can be made beside %s", path);
    if (ok && doc_write_fd(replace.fd, doc, flags, mode) != 1) {
        log_printf("doc_save: %s could not be written (mode %d)", path, mode);
        os_replace_abandon(&replace);
        ok = false;
    }
    if (ok && !os_replace_commit(&replace)) {
        log_printf("doc_save: %s could not be put in place of the old file", path);
        ok = false;
    }
    if (ok) return 1;
    // The writer clears the mark when it has written everything; the file
    // on disk is still the old one.
    if (modified) doc_set_modified(doc, 1);
    return 0;
}

int doc_save(DocContext* doc, const char* path, int mode)
{
    if (!doc || !path || !*path) return 0;
    if (doc_save_quiet(doc, path, DOC_WRITE_SAVE, mode)) return 1;
    dlg_message_res_value(STR_NOT_SAVED, path);
    return 0;
}
