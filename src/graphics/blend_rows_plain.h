// The plain formulas of the two hot row kernels, shared by the plain form
// and the tails of the SIMD forms.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quoril::graphics {

// w = a + t + 1: w >= 255 leaves the pixel, w <= 2 copies the source,
// otherwise each channel becomes (w * d + (257 - w) * s) >> 8.
inline void alphaRow24Plain(const uint8_t* src, const uint8_t* alpha, uint8_t* dst, int32_t n, int32_t t)
{
    for (int32_t i = 0; i < n; ++i, src += 3, dst += 3) {
        int32_t w = alpha[i] + t + 1;
        if (w >= 255)
            continue;
        if (w <= 2) {
            dst[0] = src[0];
            dst[1] = src[1];
            dst[2] = src[2];
            continue;
        }
        for (int k = 0; k < 3; ++k)
            dst[k] = static_cast<uint8_t>((w * dst[k] + (257 - w) * src[k]) >> 8);
    }
}

// Per byte d = ((t + 1) * d + (256 - t) * s) >> 8.
inline void translucentRowPlain(const uint8_t* src, uint8_t* dst, size_t n, int32_t t)
{
    const int32_t keep = t + 1;
    const int32_t take = 256 - t;
    for (size_t i = 0; i < n; ++i)
        dst[i] = static_cast<uint8_t>((keep * dst[i] + take * src[i]) >> 8);
}

} // namespace quoril::graphics
