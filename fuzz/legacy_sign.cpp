// Feeds arbitrary bytes to the reader of 2.x signs as a file: the sign
// test on its path, then the conversion into a fresh document (objects,
// point data addressed anywhere in the file, texts with their
// continuation records), and the converted document written again.
#include "doc_harness.h"

#include "platform/fontsys/fontsys.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The program keeps one font configuration (its texts measure through
    // it); without it each lookup would load and drop one.
    fuzz_doc::start_once([] { fontsys_init(); });
    const int fd = fuzz_memfile("sign", data, size);
    if (fd < 0) return 0;
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    doc_is_legacy_sign(path.c_str());
    const int copy = dup(fd);
    FILE* f = copy >= 0 ? fdopen(copy, "rb") : nullptr;
    if (f) {
        DocContext* d = fuzz_doc::new_doc();
        doc_read_legacy(f, d);
        std::fclose(f);
        const int out = memfd_create("again", 0);
        if (out >= 0) {
            doc_write_fd(out, d, DOC_WRITE_SAVE, DOC_MODE_CURRENT);
            close(out);
        }
        fuzz_doc::free_doc(d);
    } else if (copy >= 0) {
        close(copy);
    }
    close(fd);
    xvt_headless_clear_shown();
    return 0;
}
