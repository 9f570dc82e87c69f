// Feeds arbitrary bytes to the document reader as a file: read in full
// (with every question answered "go on"), peeked with the stored preview,
// and, when it was read, written again and that read back, so that a
// document made of odd values still writes and reads.
#include "core/bus.h"
#include "core/tempfile.h"
#include "docfile/docfile.h"
#include "document/moddata.h"
#include "document/object.h"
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    start_once();
    const int fd = fuzz_memfile("doc", data, size);
    if (fd < 0) return 0;

    DocContext* peeked = nullptr;
    read_fd(fd, DOC_READ_PEEK | DOC_READ_PREVIEW | DOC_READ_SILENT, &peeked);
    free_doc(peeked);

    DocContext* d = nullptr;
    if (read_fd(fd, 0, &d) == 1) {
        for (int mode : {DOC_MODE_CURRENT, DOC_MODE_POINTFILE}) {
            const int out = memfd_create("again", 0);
            if (out < 0) break;
            DocContext* back = nullptr;
            if (doc_write_fd(out, d, DOC_WRITE_SAVE, mode) == 1 && read_fd(out, 0, &back) != 1) std::abort();
            if (back) free_doc(back);
            close(out);
        }
    }
    if (d) free_doc(d);
    close(fd);
    xvt_headless_clear_shown();
    return 0;
}
