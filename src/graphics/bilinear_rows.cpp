// The plain bilinear row kernels, the quads of a row, and the choice of
// forms for this processor.
#include "graphics/bilinear_rows.h"

#include "graphics/blend_rows_simd.h"

namespace quoril::graphics {

#if QUORIL_X86_KERNELS
// Supplies the bilinear scaler with its row kernels and prepares the input of the fast horizontal
// pass. bilinearQuads packs per-pixel offsets and fractions into groups of four, which a table's
// horizontal24 then consumes. bilinearKernels hands out the table picked for this processor,
// bilinearKernelsFor the one of a requested level. The tables are constants that callers refer to
// and do not own.
void bilinearHorizontal24Ssse3(const uint8_t* in, uint8_t* out, const BilinearQuad* quads, size_t count);
void bilinearVerticalSse2(const uint8_t* upper, const uint8_t* lower, uint8_t* out, size_t n, uint32_t fy);
void bilinearHorizontal24Avx2(const uint8_t* in, uint8_t* out, const BilinearQuad* quads, size_t count);
void bilinearVerticalAvx2(const uint8_t* upper, const uint8_t* lower, uint8_t* out, size_t n, uint32_t fy);
#endif

namespace {

// The plain form's horizontal pass is the scaler's own loop per pixel.
constexpr BilinearKernels kPlain {KernelLevel::Scalar, nullptr, bilinearVerticalPlain};
#if QUORIL_X86_KERNELS
// The level says Sse2, but the horizontal pass uses SSSE3 shuffles, so this table is given out
// only after an ssse3 test.
constexpr BilinearKernels kSse {KernelLevel::Sse2, bilinearHorizontal24Ssse3, bilinearVerticalSse2};
constexpr BilinearKernels kAvx2 {KernelLevel::Avx2, bilinearHorizontal24Avx2, bilinearVerticalAvx2};
#endif

const BilinearKernels& choose()
{
#if QUORIL_X86_KERNELS
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2"))
        return kAvx2;
    if (__builtin_cpu_supports("ssse3"))
        return kSse;
#endif
    return kPlain;
}

} // namespace

std::vector<BilinearQuad> bilinearQuads(
    const int32_t* offsets, const uint16_t* fractions, int32_t count, int32_t rowBytes)
{
    std::vector<BilinearQuad> quads;
    quads.reserve(static_cast<size_t>(count / 4));
    // Stops at the first group that does not fit, so the quads cover an unbroken run from pixel 0
    // and the caller resumes at four times their number.
    for (int32_t j = 0; j + 4 <= count; j += 4) {
        // At the limit of 9 the second pixel's right neighbour takes bytes 12 to 14, still inside
        // the 16 loaded.
        const int32_t second = offsets[j + 1] - offsets[j], fourth = offsets[j + 3] - offsets[j + 2];
        // Each pair is read with one 16-byte load from its first pixel.
        if (second < 0 || second > 9 || fourth < 0 || fourth > 9 || offsets[j] + 16 > rowBytes ||
            offsets[j + 2] + 16 > rowBytes)
            break;
        BilinearQuad q;
        q.first = offsets[j];
        q.third = offsets[j + 2];
        q.secondStep = static_cast<uint8_t>(second / 3);
        q.fourthStep = static_cast<uint8_t>(fourth / 3);
        // Three channels share each pixel's fraction; the largest, 16383, doubles to 32766 and
        // still fits int16_t.
        for (int k = 0; k < 12; ++k)
            q.weights[k] = static_cast<int16_t>(2 * fractions[j + k / 3]);
        quads.push_back(q);
    }
    return quads;
}

void bilinearVerticalPlain(const uint8_t* upper, const uint8_t* lower, uint8_t* out, size_t n, uint32_t fy)
{
    // The weights add up to 257, and 257 * 255 >> 8 is 255, so white stays white.
    const uint32_t wb = fy + 1, wa = 256 - fy;
    for (size_t k = 0; k < n; ++k)
        out[k] = static_cast<uint8_t>((wb * lower[k] + wa * upper[k]) >> 8);
}

const BilinearKernels& bilinearKernels()
{
    // The static is initialised once, even when several threads make the first call.
    static const BilinearKernels& chosen = choose();
    return chosen;
}

const BilinearKernels* bilinearKernelsFor(KernelLevel level)
{
    switch (level) {
    case KernelLevel::Scalar:
        return &kPlain;
#if QUORIL_X86_KERNELS
    case KernelLevel::Sse2:
        return __builtin_cpu_supports("ssse3") ? &kSse : nullptr;
    case KernelLevel::Avx2:
        return __builtin_cpu_supports("avx2") ? &kAvx2 : nullptr;
#endif
    default:
        return nullptr;
    }
}

} // namespace quoril::graphics
