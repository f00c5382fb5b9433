// The plain row kernels and the choice of forms for this processor.
#include "graphics/blend_rows.h"

#include "graphics/blend_rows_plain.h"
#include "graphics/blend_rows_simd.h"

namespace quoril::graphics {

namespace {

constexpr RowKernels kScalar {KernelLevel::Scalar, alphaRow24Plain, translucentRowPlain};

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
