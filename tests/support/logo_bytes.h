// Logo files of the old layouts made byte by byte, for the tests of the
// logo readers and the logo glyph driver.
#pragma once

#include "exchange/logo.h"
#include "platform/os/bytes.h"

#include <cstdint>

namespace logo_bytes {

// Layout 0x300 (46-byte header) or, with another version, the old layout
// (18 bytes).
inline ByteWriter short_head(int16_t version, uint32_t count, int16_t min_x, int16_t min_y, int16_t max_x,
                             int16_t max_y)
{
    ByteWriter w;
    w.bytes("ssQQ", 4);
    w.le16(uint16_t(version));
    w.le32(count);
    for (int16_t v : {min_x, min_y, max_x, max_y}) w.le16(uint16_t(v));
    if (version == LOGO_VERSION_OLD16) w.zeros(28);
    return w;
}

}  // namespace logo_bytes
