// Inside the device contexts: the ternary raster operation on one pixel,
// shared by the block transfers and the masks. Nothing else includes this
// header.
#pragma once

#include <cstdint>

// The result of the operation's truth table (the third byte of its code)
// over the 24 colour bits of brush p, source s and destination d.
inline uint32_t dc_ternary(uint8_t table, uint32_t p, uint32_t s, uint32_t d)
{
    uint32_t out = 0;
    for (int i = 0; i < 8; i++) {
        if (!((table >> i) & 1)) continue;
        uint32_t pp = (i & 4) ? p : ~p, ss = (i & 2) ? s : ~s, dd = (i & 1) ? d : ~d;
        out |= pp & ss & dd;
    }
    return out & 0xFFFFFF;
}
