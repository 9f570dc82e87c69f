// Feeds arbitrary "MOR1" clipboard data and exchange file to the paste of
// the private clipboard: the first four bytes give the length of the
// clipboard data, the bytes after them are the exchange file. Any program
// can put such data on the clipboard; a paste must check them all.
#include "doc_harness.h"

#include "document/clip.h"

#include <cstdint>
#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4) return 0;
    fuzz_doc::start_once();
    const size_t clip_size = std::min<size_t>(get_le32(data), size - 4);
    const uint8_t* clip = data + 4;
    const uint8_t* file = clip + clip_size;
    const size_t file_size = size - 4 - clip_size;
    const std::string path = std::string(app_dir_table[DIR_TEMP]) + "/MORVEK.CLP";
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        if (file_size) std::fwrite(file, 1, file_size, f);
        std::fclose(f);
    }
    if (xvt_cb_open(true)) {
        if (char* p = xvt_cb_alloc(long(clip_size))) {
            if (clip_size) std::memcpy(p, clip, clip_size);
            xvt_cb_put_data(CB_APPL, "MOR1", long(clip_size), nullptr);
        }
        xvt_cb_close();
    }
    DocContext* d = fuzz_doc::new_doc();
    clip_paste(d);
    fuzz_doc::free_doc(d);
    std::remove(path.c_str());
    xvt_headless_clear_shown();
    return 0;
}
