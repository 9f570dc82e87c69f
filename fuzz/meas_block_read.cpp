// Feeds arbitrary bytes to the reader of the dimension-line record: once
// as the record's body on its own (a failed read must put the descriptor
// back at the body's start, a good one leaves it inside the file, and what
// was read must write and read back to the same bytes), and once as the
// 0xE92E record of a minimal document, which must read and whose reader
// must go on behind the record.
#include "core/bus.h"
#include "core/tempfile.h"
#include "docfile/docfile.h"
#include "docfile/doctable.h"
#include "docfile/doctag.h"
#include "document/object.h"
#include "geometry/layer.h"
#include "platform/os/bytes.h"
#include "platform/toolkit/headless.h"
#include "tools/meas.h"
#include "tools/measset.h"
#include "ui/doccontext.h"

#include "fuzz_file.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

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
    d->view.scale_x = d->view.scale_y = 1.0;
    return d;
}

void free_doc(DocContext* d)
{
    meas_doc_free(d);
    while (d->last_object) obj_unlink_free(d, d->last_object, 0, 1);
    std::free(d->info_note);
    std::free(d);
}

std::vector<uint8_t> contents(int fd)
{
    const off_t n = lseek(fd, 0, SEEK_END);
    std::vector<uint8_t> b(static_cast<size_t>(n > 0 ? n : 0));
    if (n > 0 && pread(fd, b.data(), b.size(), 0) != n) b.clear();
    return b;
}

void body_alone(const uint8_t* data, size_t size)
{
    const int fd = fuzz_memfile("meas-body", data, size);
    if (fd < 0) return;
    DocContext* d = new_doc();
    const int rc = meas_doc_read(fd, d);
    const off_t at = lseek(fd, 0, SEEK_CUR);
    if (rc < 0 && at != 0) __builtin_trap();
    if (rc == 0 && (at < 0 || size_t(at) > size)) __builtin_trap();
    if (rc == 0 && d->measurements && d->measurements->list->size() > 0) {
        // Written and read back, the set writes the same bytes again.
        const int out = memfd_create("meas-out", 0);
        if (meas_doc_write(out, d, 0xE92E) != 0) __builtin_trap();
        const std::vector<uint8_t> first = contents(out);
        DocContext* e = new_doc();
        const std::vector<uint8_t> body(first.begin() + 8, first.end());
        const int again = fuzz_memfile("meas-again", body.data(), body.size());
        if (meas_doc_read(again, e) != 0) __builtin_trap();
        const int out2 = memfd_create("meas-out2", 0);
        meas_doc_write(out2, e, 0xE92E);
        if (contents(out2) != first) __builtin_trap();
        close(out2);
        close(again);
        free_doc(e);
        close(out);
    }
    free_doc(d);
    close(fd);
}

void in_document(const uint8_t* data, size_t size)
{
    ByteWriter w;
    w.bytes(DOC_MAGIC_CURRENT, 4);
    w.le32(uint32_t(DOC_FORMAT_VERSION));
    w.le32(1);
    w.le32(0);
    w.le32(TAG_BLOCK_BEGIN);
    w.le32(TAG_PAGE_WIDTH), w.le32(1), w.le_f64(300);
    w.le32(TAG_PAGE_HEIGHT), w.le32(1), w.le_f64(200);
    w.le32(TAG_MEASUREMENTS);
    w.le32(uint32_t(size));
    w.bytes(data, size);
    // A remark behind the record: the reader must reach it.
    w.le32(TAG_REMARKS);
    w.le32(4);
    w.bytes("ok\0\0", 4);
    w.le32(TAG_BLOCK_END);
    const int fd = fuzz_memfile("meas-doc", w.data().data(), w.size());
    if (fd < 0) return;
    const int copy = dup(fd);
    FILE* f = copy >= 0 ? fdopen(copy, "rb") : nullptr;
    if (f) {
        DocContext* d = new_doc();
        if (doc_read(f, d, DOC_READ_SILENT) != 1 || !d->info_note || std::strcmp(d->info_note, "ok") != 0)
            __builtin_trap();
        std::fclose(f);
        free_doc(d);
    }
    close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    start_once();
    body_alone(data, size);
    in_document(data, size);
    return 0;
}
