// The SSE2 and AVX2 forms of the row kernels (x86-64 only); each gives the
// same bytes as the plain form.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#define QUORIL_X86_KERNELS 1
#else
#define QUORIL_X86_KERNELS 0
#endif

#if QUORIL_X86_KERNELS
namespace quoril::graphics {

void alphaRow24Sse2(const uint8_t* src, const uint8_t* alpha, uint8_t* dst, int32_t n, int32_t t);
void translucentRowSse2(const uint8_t* src, uint8_t* dst, size_t n, int32_t t);
void alphaRow24Avx2(const uint8_t* src, const uint8_t* alpha, uint8_t* dst, int32_t n, int32_t t);
void translucentRowAvx2(const uint8_t* src, uint8_t* dst, size_t n, int32_t t);

} // namespace quoril::graphics
#endif
