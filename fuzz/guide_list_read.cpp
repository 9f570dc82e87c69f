// Feeds arbitrary bytes to the reader of the guide-line record: once as the
// record's body on its own (a refused body leaves the descriptor where it
// began and an empty list; a read list writes and reads back to the same
// bytes), and once as the 0xE929 record of a minimal document, whose reader
// must go on behind the record.
#include "core/arry.h"
#include "core/bus.h"
#include "core/tempfile.h"
#include "docfile/docfile.h"
#include "docfile/doctable.h"
#include "docfile/doctag.h"
#include "document/object.h"
#include "geometry/layer.h"
#include "platform/os/bytes.h"
#include "platform/toolkit/headless.h"
#include "ui/doccontext.h"
#include "ui/guide.h"

#include "fuzz_file.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

// The fuzzer enters this process again for each input, so the static flag keeps the module setup
// to the first call; later inputs share that module state.
void start_once()
{
    static bool started = false;
    if (started) return;
    started = true;
    xvt_headless_open(800, 600);
    arry_init_module();
    layr_init();
    message_initModule();
    sys_init_temp_dir();
    guide_init();
}

// The record starts zeroed, so last_object and info_note are null until a reader fills them, and
// free_doc can take a document that was only partly read.
DocContext* new_doc()
{
    auto* d = static_cast<DocContext*>(std::calloc(1, sizeof(DocRecord)));
    d->stored_preview = -1;
    d->view.scale_x = d->view.scale_y = 1.0;
    std::strcpy(d->file.name, "fuzz.mor");
    return d;
}

// The loop ends only because obj_unlink_free moves last_object on. The document itself goes last,
// since the steps before it still use it.
void free_doc(DocContext* d)
{
    guide_list_free(d);
    while (d->last_object) obj_unlink_free(d, d->last_object, 0, 1);
    std::free(d->info_note);
    std::free(d);
}

// Leaves the descriptor at the end of the file; pread takes its own offset, so the bytes still
// come from the start. A short read gives an empty vector.
std::vector<uint8_t> contents(int fd)
{
    const off_t n = lseek(fd, 0, SEEK_END);
    std::vector<uint8_t> b(static_cast<size_t>(n > 0 ? n : 0));
    if (n > 0 && pread(fd, b.data(), b.size(), 0) != n) b.clear();
    return b;
}

void body_alone(const uint8_t* data, size_t size)
{
    const int fd = fuzz_memfile("guide-body", data, size);
    if (fd < 0) return;
    DocContext* d = new_doc();
    const int rc = guide_list_read(fd, d);
    const off_t at = lseek(fd, 0, SEEK_CUR);
    if (!d->guides) __builtin_trap();
    if (rc < 0 && (at != 0 || arry_count(d->guides) != 0)) __builtin_trap();
    // An accepted body may end before the input does, but lseek can go past the end of a file
    // without failing, so the position is checked against the size.
    if (rc == 0 && (at < 0 || size_t(at) > size)) __builtin_trap();
    if (rc == 0) {
        const int out = memfd_create("guide-out", 0);
        if (guide_list_write(out, d, 0xE929) != 0) __builtin_trap();
        const std::vector<uint8_t> first = contents(out);
        // The length at offset 4 counts only what follows the 8-byte head: a 28-byte file must say
        // 20.
        if (first.size() < 8 || get_le32(first.data() + 4) != first.size() - 8) __builtin_trap();
        DocContext* e = new_doc();
        // The head is cut off because guide_list_read starts at the body, as in the first call.
        const int again = fuzz_memfile("guide-again", first.data() + 8, first.size() - 8);
        if (guide_list_read(again, e) != 0) __builtin_trap();
        const int out2 = memfd_create("guide-out2", 0);
        guide_list_write(out2, e, 0xE929);
        // Two written files are compared, not the input, which may hold bytes behind the point
        // where the reader stopped.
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
    w.le32(TAG_GUIDES);
    // The stated length is the true one, so the remark starts exactly size bytes further on,
    // whatever the guide reader makes of the body.
    w.le32(uint32_t(size));
    w.bytes(data, size);
    // A remark behind the record: the reader must reach it.
    w.le32(TAG_REMARKS);
    w.le32(4);
    w.bytes("ok\0\0", 4);
    w.le32(TAG_BLOCK_END);
    const int fd = fuzz_memfile("guide-doc", w.data().data(), w.size());
    if (fd < 0) return;
    // The stream gets a duplicate because fclose closes its descriptor, while fd is closed
    // separately below.
    const int copy = dup(fd);
    FILE* f = copy >= 0 ? fdopen(copy, "rb") : nullptr;
    if (f) {
        DocContext* d = new_doc();
        // Even a refused guide body must not fail the document: the read has to succeed and the
        // note behind the record has to arrive.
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
