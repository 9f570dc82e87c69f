// Feeds arbitrary bytes to the reader of the dimension-line record: once
// as the record's body on its own (a failed read must put the descriptor
// back at the body's start, a good one leaves it inside the file, and what
// was read must write and read back to the same bytes), and once as the
// 0xE92E record of a minimal document, which must read and whose reader
// must go on behind the record.
#include "tools/measset.h"

#include "doc_harness.h"

#include <cstdint>
#include <unistd.h>
#include <vector>

namespace {

void body_alone(const uint8_t* data, size_t size)
{
    const int fd = fuzz_memfile("meas-body", data, size);
    if (fd < 0) return;
    DocContext* d = fuzz_doc::new_doc();
    const int rc = meas_doc_read(fd, d);
    const off_t at = lseek(fd, 0, SEEK_CUR);
    if (rc < 0 && at != 0) __builtin_trap();
    if (rc == 0 && (at < 0 || size_t(at) > size)) __builtin_trap();
    if (rc == 0 && d->measurements && d->measurements->list->size() > 0) {
        // Written and read back, the set writes the same bytes again.
        const int out = memfd_create("meas-out", 0);
        if (meas_doc_write(out, d, 0xE92E) != 0) __builtin_trap();
        const std::vector<uint8_t> first = fuzz_doc::contents(out);
        DocContext* e = fuzz_doc::new_doc();
        const std::vector<uint8_t> body(first.begin() + 8, first.end());
        const int again = fuzz_memfile("meas-again", body.data(), body.size());
        if (meas_doc_read(again, e) != 0) __builtin_trap();
        const int out2 = memfd_create("meas-out2", 0);
        meas_doc_write(out2, e, 0xE92E);
        if (fuzz_doc::contents(out2) != first) __builtin_trap();
        close(out2);
        close(again);
        fuzz_doc::free_doc(e);
        close(out);
    }
    fuzz_doc::free_doc(d);
    close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_doc::start_once();
    body_alone(data, size);
    fuzz_doc::record_in_document(TAG_MEASUREMENTS, data, size, "meas-doc");
    return 0;
}
