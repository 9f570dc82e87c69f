// What the fuzz targets of the document reader and its records share: the
// modules a document needs, started once; a fresh document as the reader
// expects one and its full release; reading the file a descriptor holds;
// a descriptor's bytes; and a record's body placed in a minimal document
// whose reader must go on behind it.
#pragma once

#include "core/bus.h"
#include "core/tempfile.h"
#include "docfile/docfile.h"
#include "docfile/doctable.h"
#include "docfile/doctag.h"
#include "document/moddata.h"
#include "document/object.h"
#include "geometry/layer.h"
#include "platform/os/bytes.h"
#include "platform/toolkit/headless.h"
#include "render/bitmaps/bmpimage.h"
#include "render/vcache.h"
#include "tools/meas.h"
#include "ui/doccontext.h"
#include "ui/floorserve.h"

#include "fuzz_file.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace fuzz_doc {

// The headless toolkit, layers, messages and the temporary directory, once;
// then more, once, for a target that needs more modules.
inline void start_once(void (*more)() = nullptr)
{
    static bool started = false;
    if (started) return;
    started = true;
    xvt_headless_open(800, 600);
    layr_init();
    floors_serve_document();
    message_initModule();
    sys_init_temp_dir();
    if (more) more();
}

inline DocContext* new_doc()
{
    auto* d = static_cast<DocContext*>(std::calloc(1, sizeof(DocContext)));
    d->stored_preview = -1;
    d->page_width = d->page_height = -1;
    d->view.scale_x = d->view.scale_y = 1.0;
    xform_init(&d->xform);
    d->object_defaults.width_factor = 1.0;
    return d;
}

// Everything a read document holds, then the document.
inline void free_doc(DocContext* d)
{
    if (!d) return;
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

// Reads the file held by fd from its start into a fresh document (*out);
// the reader's answer, 0 when the file cannot be opened.
inline int read_fd(int fd, int flags, DocContext** out)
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

// The whole content of the file held by fd (empty when it cannot be read).
inline std::vector<uint8_t> contents(int fd)
{
    const off_t n = lseek(fd, 0, SEEK_END);
    std::vector<uint8_t> b(static_cast<size_t>(n > 0 ? n : 0));
    if (n > 0 && pread(fd, b.data(), b.size(), 0) != n) b.clear();
    return b;
}

// The bytes as the body of record tag in a minimal document (a page, the
// record, then a remark "ok"): the document must read, and its reader must
// reach the remark behind the record. free_extra releases what the record
// adds to a document beyond free_doc.
inline void record_in_document(uint32_t tag, const uint8_t* data, size_t size, const char* name,
                               void (*free_extra)(DocContext*) = nullptr)
{
    ByteWriter w;
    w.bytes(DOC_MAGIC_CURRENT, 4);
    w.le32(uint32_t(DOC_FORMAT_VERSION));
    w.le32(1);
    w.le32(0);
    w.le32(TAG_BLOCK_BEGIN);
    w.le32(TAG_PAGE_WIDTH), w.le32(1), w.le_f64(300);
    w.le32(TAG_PAGE_HEIGHT), w.le32(1), w.le_f64(200);
    w.le32(tag);
    w.le32(uint32_t(size));
    w.bytes(data, size);
    w.le32(TAG_REMARKS);
    w.le32(4);
    w.bytes("ok\0\0", 4);
    w.le32(TAG_BLOCK_END);
    const int fd = fuzz_memfile(name, w.data().data(), w.size());
    if (fd < 0) return;
    DocContext* d = nullptr;
    const int rc = read_fd(fd, DOC_READ_SILENT, &d);
    if (d) {
        if (rc != 1 || !d->info_note || std::strcmp(d->info_note, "ok") != 0) __builtin_trap();
        if (free_extra) free_extra(d);
        free_doc(d);
    }
    close(fd);
}

}  // namespace fuzz_doc
