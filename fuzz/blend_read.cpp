// Feeds arbitrary bytes to the blend file readers: as a blend read into an
// editor's working copy, and as the file whose picture the open dialog
// shows. A refused file must leave the working copy as it was, an accepted
// one may hold no more stops than its bytes can describe, and the working
// copy must stay drawable either way.
#include "colour/blend.h"

#include "fuzz_file.h"
#include "platform/os/bytes.h"

#include <cstdio>
#include <string>

namespace {

std::string header_of(const GradWork& w)
{
    ByteWriter out;
    grad_header_write(out, w.head);
    const std::vector<uint8_t>& d = out.data();
    return std::string(d.begin(), d.end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool once = (IMG_set_decode_limit(uint64_t(64) << 20), true);
    (void)once;
    if (size > 1 << 20) return 0;
    int fd = fuzz_memfile("blend", data, size);
    if (fd < 0) return 0;
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    ImageHandle picture = grad_read_blend_preview(path.c_str());
    bmp_free(picture);

    FILE* f = fdopen(fd, "rb");
    if (!f) {
        close(fd);
        return 0;
    }
    GradWork w;
    grad_default(&w, 0x0000FF);
    w.head.mode = GRAD_CONICAL;
    const std::string before = header_of(w);
    int32_t selected = -1;
    if (grad_read_blend(f, &w, &selected) == 1) {
        if (w.head.mode != GRAD_CONICAL || uint64_t(w.count()) > size) __builtin_trap();
    } else if (header_of(w) != before || w.count() != 1) {
        __builtin_trap();
    }
    std::fclose(f);
    picture = grad_blend_picture(nullptr, &w);
    bmp_free(picture);
    return 0;
}
