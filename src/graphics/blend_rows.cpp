// The plain row kernels and the choice of forms for this processor.
#include "graphics/blend_rows.h"

#include "graphics/blend_rows_simd.h"

namespace quoril::graphics {

namespace {

void alphaRow24Scalar(const uint8_t* src, const uint8_t* alpha, uint8_t* dst, int32_t n, int32_t t)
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

void translucentRowScalar(const uint8_t* src, uint8_t* dst, size_t n, int32_t t)
{
    const int32_t keep = t + 1;
    const int32_t take = 256 - t;
    for (size_t i = 0; i < n; ++i)
        dst[i] = static_cast<uint8_t>((keep * dst[i] + take * src[i]) >> 8);
}

constexpr RowKernels kScalar {KernelLevel::Scalar, alphaRow24Scalar, translucentRowScalar};

#if QUORIL_X86_KERNELS
constexpr RowKernels kSse2 {KernelLevel::Sse2, alphaRow24Sse2, translucentRowSse2};
constexpr RowKernels kAvx2 {KernelLevel::Avx2, alphaRow24Avx2, translucentRowAvx2};
#endif

const RowKernels& chooseKernels()
{
#if QUORIL_X86_KERNELS
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2"))
        return kAvx2;
    if (__builtin_cpu_supports("sse2"))
        return kSse2;
#endif
    return kScalar;
}

} // namespace

const RowKernels& rowKernels()
{
    // Decided once; the processor does not change under a running program.
    static const RowKernels& chosen = chooseKernels();
    return chosen;
}

const RowKernels* rowKernelsFor(KernelLevel level)
{
    switch (level) {
    case KernelLevel::Scalar:
        return &kScalar;
#if QUORIL_X86_KERNELS
    case KernelLevel::Sse2:
        return __builtin_cpu_supports("sse2") ? &kSse2 : nullptr;
    case KernelLevel::Avx2:
        return __builtin_cpu_supports("avx2") ? &kAvx2 : nullptr;
#endif
    default:
        return nullptr;
    }
}

} // namespace quoril::graphics
