// Feeds arbitrary bytes to the document reader as a file: read in full
// (with every question answered "go on"), peeked with the stored preview,
// and, when it was read, written again in both modes (its preview in the
// first) and that read back, so that a document made of odd values still
// writes and reads.
#include "doc_harness.h"

#include <cstdint>
#include <cstdlib>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_doc::start_once();
    const int fd = fuzz_memfile("doc", data, size);
    if (fd < 0) return 0;

    DocContext* peeked = nullptr;
    fuzz_doc::read_fd(fd, DOC_READ_PEEK | DOC_READ_PREVIEW | DOC_READ_SILENT, &peeked);
    fuzz_doc::free_doc(peeked);

    DocContext* d = nullptr;
    if (fuzz_doc::read_fd(fd, 0, &d) == 1) {
        for (int mode : {DOC_MODE_CURRENT, DOC_MODE_POINTFILE}) {
            // The preview is the same in both modes: it is rendered once.
            if (mode == DOC_MODE_POINTFILE) d->doc_flags &= ~uint32_t(DOC_PREVIEW);
            const int out = memfd_create("again", 0);
            if (out < 0) break;
            DocContext* back = nullptr;
            if (doc_write_fd(out, d, DOC_WRITE_SAVE, mode) == 1 && fuzz_doc::read_fd(out, 0, &back) != 1) std::abort();
            if (back) fuzz_doc::free_doc(back);
            close(out);
        }
    }
    if (d) fuzz_doc::free_doc(d);
    close(fd);
    xvt_headless_clear_shown();
    return 0;
}
