// Feeds arbitrary bytes to the readers of a text's stored records: as
// whole run and line records, and as a stream of tagged document records
// (tag, count, payload) of a text object. Whatever the tagged reader takes
// must be written and read back to the same records.
#include "core/arry.h"
#include "document/object.h"
#include "platform/os/bytes.h"
#include "text/text.h"
#include "text/textstore.h"

#include "fuzz_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace {

void free_text(DocObject* o)
{
    ObjTextTail& t = o->tail.text;
    std::free(t.text);
    std::free(t.line_widths);
    std::free(t.runs);
    std::free(t.lines);
    if (t.tabs) arry_destroy(t.tabs);
    std::free(o);
}

DocObject* new_text()
{
    auto* o = static_cast<DocObject*>(std::calloc(1, sizeof(DocObject)));
    if (o) o->type = OBJ_TEXT;
    return o;
}

// Reads every record of the descriptor into the object, as the document
// reader does.
void read_records(int fd, DocObject* o)
{
    TextTagState st;
    uint8_t head[8];
    while (read(fd, head, sizeof head) == ssize_t(sizeof head)) {
        const int r = text_tags_read(fd, o, &st, get_le32(head), get_le32(head + 4));
        if (r == TEXT_TAG_NOT_TEXT || r == TEXT_TAG_ERR_SHORT) break;
    }
    // What the layout relies on.
    const ObjTextTail& t = o->tail.text;
    if (t.run_count > 0 && t.runs && t.run_count > t.run_capacity) __builtin_trap();
    if (t.line_count > 0 && t.lines && t.line_count > t.line_capacity) __builtin_trap();
    if (t.line_widths) __builtin_trap();
}

std::vector<uint8_t> written(const DocObject* o)
{
    std::vector<uint8_t> out;
    int fd = memfd_create("text-out", 0);
    if (fd < 0) return out;
    if (text_tags_write(fd, o) == 0) {
        const off_t end = lseek(fd, 0, SEEK_END);
        out.resize(size_t(end));
        if (pread(fd, out.data(), out.size(), 0) != ssize_t(out.size())) out.clear();
    }
    close(fd);
    return out;
}

void whole_records(const uint8_t* data, size_t size)
{
    BufferReader r(data, size);
    TextAttr a{};
    while (text_attr_read(r, a)) {
        ByteWriter w;
        text_attr_write(w, a);
        if (w.size() != TEXT_ATTR_STORED_SIZE) __builtin_trap();
    }
    BufferReader l(data, size);
    TextLine line{};
    while (text_line_read(l, line)) {}
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (arry_init_module() != 0) return 0;
    whole_records(data, size);
    int fd = fuzz_memfile("text-in", data, size);
    DocObject* first = new_text();
    DocObject* second = new_text();
    if (fd >= 0 && first && second) {
        read_records(fd, first);
        const std::vector<uint8_t> a = written(first);
        int again = fuzz_memfile("text-again", a.data(), a.size());
        if (again >= 0) {
            read_records(again, second);
            if (written(second) != a) __builtin_trap();
            close(again);
        }
    }
    if (fd >= 0) close(fd);
    if (first) free_text(first);
    if (second) free_text(second);
    arry_cleanup_module();
    return 0;
}
