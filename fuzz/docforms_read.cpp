// Feeds arbitrary bytes to the document reader in the forms other than the
// current one: the first byte chooses the form (the older 16-bit form, the
// big-endian form, the exchange text or its scrambled lines), whose magic
// or header lines go before the rest. A document that was read is written
// in the current form and read back.
#include "doc_harness.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    fuzz_doc::start_once();
    static const std::string heads[] = {
        "WWQQ",
        "QQMM",
        "; Morvek-Exchange-File\r\n; Version-1.0\r\n",
        "MOXB",
    };
    const std::string& head = heads[data[0] % 4];
    std::vector<uint8_t> file(head.begin(), head.end());
    file.insert(file.end(), data + 1, data + size);
    const int fd = fuzz_memfile("doc", file.data(), file.size());
    if (fd < 0) return 0;

    DocContext* d = nullptr;
    if (fuzz_doc::read_fd(fd, 0, &d) == 1) {
        const int out = memfd_create("again", 0);
        DocContext* back = nullptr;
        if (out >= 0 && doc_write_fd(out, d, DOC_WRITE_SAVE, DOC_MODE_CURRENT) == 1 &&
            fuzz_doc::read_fd(out, 0, &back) != 1)
            std::abort();
        if (back) fuzz_doc::free_doc(back);
        if (out >= 0) close(out);
    }
    if (d) fuzz_doc::free_doc(d);
    close(fd);
    xvt_headless_clear_shown();
    return 0;
}
