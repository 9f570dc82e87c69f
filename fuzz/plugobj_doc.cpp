// Documents with plug-in objects read while no module is loaded: every
// plug-in object, whatever its stored values, is kept as read. Its module
// is asked nothing, it draws as a placeholder, and the document stores
// the same bytes after drawing as before.
#include "document/plugobj.h"

#include "doc_harness.h"

#include <cstdint>
#include <cstdlib>
#include <vector>
#include <unistd.h>

namespace {

// The document as the writer stores it; empty when it cannot be written.
std::vector<uint8_t> stored(DocContext* d)
{
    std::vector<uint8_t> bytes;
    const int out = memfd_create("stored", 0);
    if (out < 0) return bytes;
    if (doc_write_fd(out, d, DOC_WRITE_SAVE, DOC_MODE_CURRENT) == 1) bytes = fuzz_doc::contents(out);
    close(out);
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_doc::start_once();
    const int fd = fuzz_memfile("doc", data, size);
    if (fd < 0) return 0;
    DocContext* d = nullptr;
    if (fuzz_doc::read_fd(fd, DOC_READ_SILENT, &d) == 1) {
        const std::vector<uint8_t> before = stored(d);
        for (DocObject* o = d->first_object; o; o = o->next) {
            if (o->type != OBJ_PLUGIN) continue;
            // No module is loaded here: every plug-in object is one whose
            // module is missing, and must come through untouched.
            if (o->tail.plug.subscription) std::abort();
            if (plugobj_check(d, o) != -10 || plugobj_loaded(d, o) != -10) std::abort();
            plugobj_draw(d, o);
        }
        if (stored(d) != before) std::abort();
    }
    if (d) fuzz_doc::free_doc(d);
    close(fd);
    xvt_headless_clear_shown();
    return 0;
}
