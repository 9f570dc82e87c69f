// A record's stored form written once: one layout function names each
// field with its byte offset, and the same function encodes the record
// (StoredPut) or decodes it (StoredGet). Little-endian; a field takes the
// width of its type: float 4 bytes, a 16-bit integer 2, a 32-bit one 4.
//
//   template <class Io, class R> void layout(Io& io, R& r)
//   { io.at(4, r.version); io.at(8, r.count); }
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "platform/os/bytes.h"

struct StoredPut {
    uint8_t* out;

    template <class T>
    void at(size_t offset, T v)
    {
        static_assert(std::is_same_v<T, float> || sizeof(T) == 2 || sizeof(T) == 4);
        if constexpr (std::is_same_v<T, float>)
            put_le_f32(out + offset, v);
        else if constexpr (sizeof(T) == 2)
            put_le16(out + offset, uint16_t(v));
        else
            put_le32(out + offset, uint32_t(v));
    }
};

struct StoredGet {
    const uint8_t* in;

    template <class T>
    void at(size_t offset, T& v)
    {
        static_assert(std::is_same_v<T, float> || sizeof(T) == 2 || sizeof(T) == 4);
        if constexpr (std::is_same_v<T, float>)
            v = get_le_f32(in + offset);
        else if constexpr (sizeof(T) == 2)
            v = T(get_le16(in + offset));
        else
            v = T(get_le32(in + offset));
    }
};
