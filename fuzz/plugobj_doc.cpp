// Documents with plug-in objects read while no module is loaded: every
// plug-in object, whatever its stored values, is kept as read. Its module
// is asked nothing, it draws as a placeholder, and the document stores
// the same bytes after drawing as before.
#include "core/bus.h"
#include "core/tempfile.h"
#include "docfile/docfile.h"
#include "document/moddata.h"
#include "document/object.h"
#include "document/plugobj.h"
#include "geometry/layer.h"
#include "platform/toolkit/headless.h"
#include "render/bitmaps/bmpimage.h"
#include "render/vcache.h"
#include "tools/meas.h"
#include "ui/doccontext.h"

#include "fuzz_file.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

void start_once()
{
    static bool started = false;
    if (started) return;
    started = true;
    xvt_headless_open(800, 600);
    layr_init();
    message_initModule();
    sys_init_temp_dir();
}

DocContext* new_doc()
{
    auto* d = static_cast<DocContext*>(std::calloc(1, sizeof(DocRecord)));
    d->stored_preview = -1;
    d->page_width = d->page_height = -1;
    d->view.scale_x = d->view.scale_y = 1.0;
    xform_init(&d->xform);
    d->object_defaults.width_factor = 1.0;
    return d;
}

void free_doc(DocContext* d)
{
    while (d->last_object) {
        DocObject* o = d->last_object;
        obj_unlink_free(d, o, 0, (o->flags & OBJF_MEMBER) ? 0 : 1);
    }
    if (d->sheet_object) {
        vcache_detach(d, d->sheet_object);
        std::free(d->sheet_object);
    }
    std::free(d->info_note);
    for (char* t : d->info_texts) std::free(t);
    module_data_free_all(&d->module_data);
    meas_doc_free(d);
    if (d->stored_preview >= 0) bmp_free(d->stored_preview);
    std::free(d);
}

// Reads the file held by fd from its start into a fresh document.
int read_fd(int fd, int flags, DocContext** out)
{
    lseek(fd, 0, SEEK_SET);
    const int copy = dup(fd);
    FILE* f = copy >= 0 ? fdopen(copy, "rb") : nullptr;
    if (!f) {
        if (copy >= 0) close(copy);
        return 0;
    }
    DocContext* d = new_doc();
    const int rc = doc_read(f, d, flags);
    std::fclose(f);
    *out = d;
    return rc;
}


// The document as the writer stores it; empty when it cannot be written.
std::string stored(DocContext* d)
{
    std::string bytes;
    const int out = memfd_create("stored", 0);
    if (out < 0) return bytes;
    if (doc_write_fd(out, d, DOC_WRITE_SAVE, DOC_MODE_CURRENT) == 1) {
        const off_t n = lseek(out, 0, SEEK_END);
        bytes.resize(size_t(n > 0 ? n : 0));
        if (n > 0 && pread(out, bytes.data(), bytes.size(), 0) != n) bytes.clear();
    }
    close(out);
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    start_once();
    const int fd = fuzz_memfile("doc", data, size);
    if (fd < 0) return 0;
    DocContext* d = nullptr;
    if (read_fd(fd, DOC_READ_SILENT, &d) == 1) {
        const std::string before = stored(d);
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
    if (d) free_doc(d);
    close(fd);
    xvt_headless_clear_shown();
    return 0;
}
