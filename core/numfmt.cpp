#include "core/numfmt.h"

#include <cmath>
#include <cstring>
#include <limits>

double sys_mbf_to_double(const uint8_t* p)
{
    const int exponent = p[3];
    if (exponent == 0) return 0.0;
    const uint32_t mantissa = (uint32_t(p[2] & 0x7F) << 16) | (uint32_t(p[1]) << 8) | p[0];
    // 0.1mmm... in binary: the implicit leading 1 sits right behind the point
    double v = std::ldexp(0.5 + mantissa / 16777216.0, exponent - 128);
    if (p[2] & 0x80) v = -v;
    return static_cast<double>(static_cast<float>(v));
}

void sys_be_extended_to_double(const uint8_t* p, double* dest)
{
    const bool negative = (p[0] & 0x80) != 0;
    const int exponent = ((p[0] & 0x7F) << 8) | p[1];
    uint64_t mantissa = 0;
    for (int i = 4; i < 12; ++i) mantissa = (mantissa << 8) | p[i];

    double v;
    if (exponent == 0) {
        v = 0.0;
    } else if (exponent == 0x7FFF) {
        // infinity, or not a number when any fraction bit is set
        v = (mantissa << 1) ? std::numeric_limits<double>::quiet_NaN() : std::numeric_limits<double>::infinity();
    } else {
        const int e = exponent - 15360;                   // the biases 16383 and 1023
        const uint64_t fraction = (mantissa << 1) >> 12;  // the 52 bits behind the integer bit
        if (e >= 1 && e <= 2046) {
            const uint64_t bits = (uint64_t(e) << 52) | fraction;
            std::memcpy(&v, &bits, sizeof v);
        } else if (e > 2046) {
            v = std::numeric_limits<double>::infinity();  // beyond the double's range
        } else {
            // below the double's normal range: as near as a double gets
            v = std::ldexp(double((uint64_t(1) << 52) | fraction), e - 1023 - 52);
        }
    }
    if (negative) v = -v;
    std::memcpy(dest, &v, sizeof v);
}
