// Row kernels of the two hot copies (alpha copy 24->24, translucent copy),
// in a plain form and in SSE2 and AVX2 forms that give the same bytes. The
// processor is asked once which forms it can run; the table never changes
// after that.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quoril::graphics {

enum class KernelLevel { Scalar, Sse2, Avx2 };

struct RowKernels {
    KernelLevel level;
    // n pixels of 3 bytes; alpha holds n transparency bytes; 0 <= t < 255.
    void (*alphaRow24)(const uint8_t* src, const uint8_t* alpha, uint8_t* dst, int32_t n, int32_t t);
    // n bytes; 0 <= t <= 255.
    void (*translucentRow)(const uint8_t* src, uint8_t* dst, size_t n, int32_t t);
};

// The best forms this processor runs.
const RowKernels& rowKernels();
// The forms of one level, or nullptr when the processor lacks it.
const RowKernels* rowKernelsFor(KernelLevel level);

} // namespace quoril::graphics
