// SSSE3/SSE2 and AVX2 forms of the bilinear row kernels. The horizontal
// pass computes a + ((2 (b - a)) x (2 f)) >> 16 in signed 16-bit lanes,
// which is exactly (a (16384 - f) + b f) >> 14 for bytes a, b and 14-bit f;
// the vertical sums stay within 16 bits ((fy + 1) b + (256 - fy) a <= 257 x
// 255), so both give the plain formula's bytes.
#include "graphics/bilinear_rows.h"
#include "graphics/blend_rows_simd.h"

#if QUORIL_X86_KERNELS

#include <array>
#include <immintrin.h>

namespace quoril::graphics {

namespace {

// Byte shuffles that take, from a 16-byte load at a pair's first pixel,
// the left (a) or right (b) neighbours of both pixels of the pair, the
// second pixel `step` source pixels further on; the first pair fills bytes
// 0..5, the second bytes 6..11.
struct PairMasks {
    alignas(16) std::array<uint8_t, 16> left[2][4];
    alignas(16) std::array<uint8_t, 16> right[2][4];
};

constexpr PairMasks makeMasks()
{
    PairMasks m {};
    for (int pair = 0; pair < 2; ++pair)
        for (int step = 0; step < 4; ++step) {
            for (int k = 0; k < 16; ++k)
                m.left[pair][step][k] = m.right[pair][step][k] = 0x80;
            for (int k = 0; k < 6; ++k) {
                int source = (k < 3 ? k : 3 * step + k - 3);
                m.left[pair][step][6 * pair + k] = static_cast<uint8_t>(source);
                m.right[pair][step][6 * pair + k] = static_cast<uint8_t>(source + 3);
            }
        }
    return m;
}

constexpr PairMasks kMasks = makeMasks();

__attribute__((target("ssse3"))) inline __m128i mask(const std::array<uint8_t, 16>& m)
{
    return _mm_load_si128(reinterpret_cast<const __m128i*>(m.data()));
}

// Twelve bytes of one quad in the low 12 bytes.
__attribute__((target("ssse3"))) inline __m128i quad12(const uint8_t* in, const BilinearQuad& q)
{
    const __m128i zero = _mm_setzero_si128();
    __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + q.first));
    __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + q.third));
    __m128i a = _mm_or_si128(_mm_shuffle_epi8(p, mask(kMasks.left[0][q.secondStep])),
        _mm_shuffle_epi8(r, mask(kMasks.left[1][q.fourthStep])));
    __m128i b = _mm_or_si128(_mm_shuffle_epi8(p, mask(kMasks.right[0][q.secondStep])),
        _mm_shuffle_epi8(r, mask(kMasks.right[1][q.fourthStep])));
    const __m128i* w = reinterpret_cast<const __m128i*>(q.weights);
    __m128i al = _mm_unpacklo_epi8(a, zero), ah = _mm_unpackhi_epi8(a, zero);
    __m128i bl = _mm_unpacklo_epi8(b, zero), bh = _mm_unpackhi_epi8(b, zero);
    __m128i lo = _mm_add_epi16(al, _mm_mulhi_epi16(_mm_slli_epi16(_mm_sub_epi16(bl, al), 1), _mm_load_si128(w)));
    __m128i hi = _mm_add_epi16(ah, _mm_mulhi_epi16(_mm_slli_epi16(_mm_sub_epi16(bh, ah), 1), _mm_load_si128(w + 1)));
    return _mm_packus_epi16(lo, hi);
}

} // namespace

__attribute__((target("ssse3"))) void bilinearHorizontal24Ssse3(
    const uint8_t* in, uint8_t* out, const BilinearQuad* quads, size_t count)
{
    for (size_t q = 0; q < count; ++q, out += 12)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), quad12(in, quads[q]));
}

__attribute__((target("avx2"))) void bilinearHorizontal24Avx2(
    const uint8_t* in, uint8_t* out, const BilinearQuad* quads, size_t count)
{
    // The pair shuffles work within 16-byte lanes, so the SSSE3 steps are
    // already the work; AVX2 adds nothing worth a second form here.
    bilinearHorizontal24Ssse3(in, out, quads, count);
}

__attribute__((target("sse2"))) void bilinearVerticalSse2(
    const uint8_t* upper, const uint8_t* lower, uint8_t* out, size_t n, uint32_t fy)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i wb = _mm_set1_epi16(static_cast<short>(fy + 1)), wa = _mm_set1_epi16(static_cast<short>(256 - fy));
    size_t k = 0;
    for (; k + 16 <= n; k += 16) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + k));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + k));
        __m128i lo = _mm_add_epi16(
            _mm_mullo_epi16(wb, _mm_unpacklo_epi8(b, zero)), _mm_mullo_epi16(wa, _mm_unpacklo_epi8(a, zero)));
        __m128i hi = _mm_add_epi16(
            _mm_mullo_epi16(wb, _mm_unpackhi_epi8(b, zero)), _mm_mullo_epi16(wa, _mm_unpackhi_epi8(a, zero)));
        _mm_storeu_si128(
            reinterpret_cast<__m128i*>(out + k), _mm_packus_epi16(_mm_srli_epi16(lo, 8), _mm_srli_epi16(hi, 8)));
    }
    bilinearVerticalPlain(upper + k, lower + k, out + k, n - k, fy);
}

__attribute__((target("avx2"))) void bilinearVerticalAvx2(
    const uint8_t* upper, const uint8_t* lower, uint8_t* out, size_t n, uint32_t fy)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i wb = _mm256_set1_epi16(static_cast<short>(fy + 1));
    const __m256i wa = _mm256_set1_epi16(static_cast<short>(256 - fy));
    size_t k = 0;
    for (; k + 32 <= n; k += 32) {
        __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(upper + k));
        __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lower + k));
        __m256i lo = _mm256_add_epi16(_mm256_mullo_epi16(wb, _mm256_unpacklo_epi8(b, zero)),
            _mm256_mullo_epi16(wa, _mm256_unpacklo_epi8(a, zero)));
        __m256i hi = _mm256_add_epi16(_mm256_mullo_epi16(wb, _mm256_unpackhi_epi8(b, zero)),
            _mm256_mullo_epi16(wa, _mm256_unpackhi_epi8(a, zero)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k),
            _mm256_packus_epi16(_mm256_srli_epi16(lo, 8), _mm256_srli_epi16(hi, 8)));
    }
    bilinearVerticalSse2(upper + k, lower + k, out + k, n - k, fy);
}

} // namespace quoril::graphics

#endif
