// Feeds arbitrary bytes to the reader of the guide-line record: once as the
// record's body on its own (a refused body leaves the descriptor where it
// began and an empty list; a read list writes and reads back to the same
// bytes), and once as the 0xE929 record of a minimal document, whose reader
// must go on behind the record.
#include "core/arry.h"
#include "ui/guide.h"

#include "doc_harness.h"

#include <cstdint>
#include <unistd.h>
#include <vector>

namespace {

void start_more()
{
    arry_init_module();
    guide_init();
}

void free_extra(DocContext* d)
{
    guide_list_free(d);
}

void free_one(DocContext* d)
{
    free_extra(d);
    fuzz_doc::free_doc(d);
}

void body_alone(const uint8_t* data, size_t size)
{
    const int fd = fuzz_memfile("guide-body", data, size);
    if (fd < 0) return;
    DocContext* d = fuzz_doc::new_doc();
    const int rc = guide_list_read(fd, d);
    const off_t at = lseek(fd, 0, SEEK_CUR);
    if (!d->guides) __builtin_trap();
    if (rc < 0 && (at != 0 || arry_count(d->guides) != 0)) __builtin_trap();
    if (rc == 0 && (at < 0 || size_t(at) > size)) __builtin_trap();
    if (rc == 0) {
        const int out = memfd_create("guide-out", 0);
        if (guide_list_write(out, d, 0xE929) != 0) __builtin_trap();
        const std::vector<uint8_t> first = fuzz_doc::contents(out);
        if (first.size() < 8 || get_le32(first.data() + 4) != first.size() - 8) __builtin_trap();
        DocContext* e = fuzz_doc::new_doc();
        const int again = fuzz_memfile("guide-again", first.data() + 8, first.size() - 8);
        if (guide_list_read(again, e) != 0) __builtin_trap();
        const int out2 = memfd_create("guide-out2", 0);
        guide_list_write(out2, e, 0xE929);
        if (fuzz_doc::contents(out2) != first) __builtin_trap();
        close(out2);
        close(again);
        free_one(e);
        close(out);
    }
    free_one(d);
    close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_doc::start_once(start_more);
    body_alone(data, size);
    fuzz_doc::record_in_document(TAG_GUIDES, data, size, "guide-doc", free_extra);
    return 0;
}
