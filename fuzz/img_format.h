// Shared by the image decoder targets: hands the bytes to the kit's
// decoding from memory, led by the format's signature when they lack it,
// and exercises what the program does with a decoded image.
#pragma once

#include "platform/imaging/image.h"

#include <cstdint>
#include <cstring>
#include <vector>

inline void fuzz_image_bytes(const uint8_t* data, size_t size, const char* magic, size_t magic_len)
{
    // a small limit keeps each run within the fuzzer's memory; the kit's
    // own ratio checks are what is tried here
    static bool once = (IMG_set_decode_limit(uint64_t(64) << 20), true);
    (void)once;
    std::vector<uint8_t> buf;
    if (size < magic_len || std::memcmp(data, magic, magic_len) != 0) {
        buf.assign(magic, magic + magic_len);
        buf.insert(buf.end(), data, data + size);
        data = buf.data();
        size = buf.size();
    }
    int h = IMG_decompress_bitmap_mem(data, size);
    if (h < 0) return;
    int w = 0, ht = 0, bits = 0;
    IMG_bitmap_info(h, &w, &ht, &bits);
    if (bits == 32) IMG_cmyk_to_rgb(h);
    IMG_flip_bitmapx(h);
    if (size_t(w) * size_t(ht) < 200000) IMG_rotate_bitmap(h, 9000);
    std::vector<uint8_t> out(IMG_save_size(h));
    int n = IMG_save_bitmap_mem(h, out.data(), out.size(), 1);
    IMG_delete_bitmap(h);
    if (n > 0) {
        int back = IMG_create_handle(out.data(), size_t(n));
        if (back >= 0) IMG_delete_bitmap(back);
    }
}
