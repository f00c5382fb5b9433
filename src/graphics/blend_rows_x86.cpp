// SSE2 and AVX2 row kernels. Every sum below stays within 16 bits
// (w * d + (257 - w) * s <= 257 * 255 = 65535), so 16-bit lanes give the
// plain formula's bytes exactly; the choices "leave" and "copy" of the alpha
// copy are byte masks applied after the blend.
#include "graphics/blend_rows_simd.h"

#include "graphics/blend_rows_plain.h"

#if QUORIL_X86_KERNELS

#include <algorithm>
#include <array>
#include <immintrin.h>

namespace quoril::graphics {

namespace {

// One 16-byte step of the alpha blend with per-byte weights w (already
// a + t + 1 saturated at 255).
__attribute__((target("sse2"))) inline __m128i alphaBlend16(__m128i d, __m128i s, __m128i w)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i k257 = _mm_set1_epi16(257);
    __m128i leave = _mm_cmpeq_epi8(w, _mm_set1_epi8(static_cast<char>(0xFF)));
    // SSE2 has no unsigned byte compare, so w <= 2 is tested as min(w, 2) == w.
    __m128i copy = _mm_cmpeq_epi8(_mm_min_epu8(w, _mm_set1_epi8(2)), w);
    __m128i wl = _mm_unpacklo_epi8(w, zero);
    __m128i wh = _mm_unpackhi_epi8(w, zero);
    // The weights pair up as w and 257 - w in 16-bit lanes. With w = 128, d = 200 and s = 100 the
    // sum is 25600 + 12900 = 38500, and 38500 >> 8 gives 150.
    __m128i lo = _mm_add_epi16(_mm_mullo_epi16(wl, _mm_unpacklo_epi8(d, zero)),
        _mm_mullo_epi16(_mm_sub_epi16(k257, wl), _mm_unpacklo_epi8(s, zero)));
    __m128i hi = _mm_add_epi16(_mm_mullo_epi16(wh, _mm_unpackhi_epi8(d, zero)),
        _mm_mullo_epi16(_mm_sub_epi16(k257, wh), _mm_unpackhi_epi8(s, zero)));
    // Sums can pass 32767, so the shift must be the logical one; an arithmetic shift would treat
    // 38500 as negative. After it each lane is at most 255, and the signed-to-unsigned pack
    // saturates nothing.
    __m128i r = _mm_packus_epi16(_mm_srli_epi16(lo, 8), _mm_srli_epi16(hi, 8));
    r = _mm_or_si128(_mm_and_si128(copy, s), _mm_andnot_si128(copy, r));
    // Weight 255 needs this mask because the blend alone would still let the source through: d = 0
    // and s = 255 give 2 * 255 >> 8 = 1 instead of 0.
    return _mm_or_si128(_mm_and_si128(leave, d), _mm_andnot_si128(leave, r));
}

// The same steps as alphaBlend16 on 32 bytes. The unpacks and the pack both work inside each
// 128-bit lane, so the bytes come back in their original order without a permute.
__attribute__((target("avx2"))) inline __m256i alphaBlend32(__m256i d, __m256i s, __m256i w)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i k257 = _mm256_set1_epi16(257);
    __m256i leave = _mm256_cmpeq_epi8(w, _mm256_set1_epi8(static_cast<char>(0xFF)));
    __m256i copy = _mm256_cmpeq_epi8(_mm256_min_epu8(w, _mm256_set1_epi8(2)), w);
    __m256i wl = _mm256_unpacklo_epi8(w, zero);
    __m256i wh = _mm256_unpackhi_epi8(w, zero);
    __m256i lo = _mm256_add_epi16(_mm256_mullo_epi16(wl, _mm256_unpacklo_epi8(d, zero)),
        _mm256_mullo_epi16(_mm256_sub_epi16(k257, wl), _mm256_unpacklo_epi8(s, zero)));
    __m256i hi = _mm256_add_epi16(_mm256_mullo_epi16(wh, _mm256_unpackhi_epi8(d, zero)),
        _mm256_mullo_epi16(_mm256_sub_epi16(k257, wh), _mm256_unpackhi_epi8(s, zero)));
    __m256i r = _mm256_packus_epi16(_mm256_srli_epi16(lo, 8), _mm256_srli_epi16(hi, 8));
    // The byte blend looks at the top bit of each mask byte, which suits compare results of 0x00
    // or 0xFF. The second blend puts d back where the weight is 255.
    r = _mm256_blendv_epi8(r, s, copy);
    return _mm256_blendv_epi8(r, d, leave);
}

// Shuffle patterns that spread 32 pixel weights over the 96 bytes of 32
// pixels: byte g of the run takes weight g / 3. Vector 0 reads the first 16
// weights in both lanes, vector 1 the first 16 in its low lane and the last
// 16 in its high lane, vector 2 the last 16 in both.
struct SpreadMasks {
    // The aligned loads in alphaRow24Avx2 depend on this alignment; each array is 32 bytes long,
    // so the second and third are aligned as well.
    alignas(32) std::array<uint8_t, 32> v[3];
};
constexpr SpreadMasks makeSpreadMasks()
{
    SpreadMasks m {};
    for (int k = 0; k < 3; ++k) {
        for (int j = 0; j < 32; ++j) {
            int g = 32 * k + j;
            int lane = j / 16;
            // The byte shuffle indexes within one 16-byte lane, so weights 16 to 31 are counted
            // from 16. For k = 1, j = 20: g = 52, weight 17, stored index 1. Indices stay within
            // 0..15, which keeps the top bit clear; a set top bit would make the shuffle write
            // zero.
            int base = (k == 0 || (k == 1 && lane == 0)) ? 0 : 16;
            m.v[k][j] = static_cast<uint8_t>(g / 3 - base);
        }
    }
    return m;
}
constexpr SpreadMasks kSpread = makeSpreadMasks();

} // namespace

// Works on 16 pixels, or 48 bytes, at a time. Pixels straddle the 16-byte vectors (pixel 5 covers
// bytes 15 to 17), which does no harm because each byte carries its own copy of the pixel's
// weight.
__attribute__((target("sse2"))) void alphaRow24Sse2(
    const uint8_t* src, const uint8_t* alpha, uint8_t* dst, int32_t n, int32_t t)
{
    alignas(16) uint8_t weights[48];
    int32_t i = 0;
    const int32_t add = t + 1;
    for (; i + 16 <= n; i += 16) {
        // SSE2 has no byte shuffle, so the weights are tripled in plain code. Capping at 255 keeps
        // "leave" intact in a byte: alpha 250 with t = 20 gives 271, which would otherwise wrap to
        // 15 and blend.
        for (int j = 0; j < 16; ++j) {
            auto w = static_cast<uint8_t>(std::min(255, alpha[i + j] + add));
            weights[3 * j] = weights[3 * j + 1] = weights[3 * j + 2] = w;
        }
        uint8_t* dp = dst + 3 * i;
        const uint8_t* sp = src + 3 * i;
        for (int k = 0; k < 3; ++k) {
            __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dp + 16 * k));
            __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sp + 16 * k));
            __m128i w = _mm_load_si128(reinterpret_cast<const __m128i*>(weights + 16 * k));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dp + 16 * k), alphaBlend16(d, s, w));
        }
    }
    // The plain form finishes the last 0 to 15 pixels and does the whole row when n is below 16.
    alphaRow24Plain(src + 3 * i, alpha + i, dst + 3 * i, n - i, t);
}

// No masks are needed here, since the formula is exact at both ends: t = 0 gives (d + 256 * s) >>
// 8 = s, and t = 255 gives (256 * d + s) >> 8 = d.
__attribute__((target("sse2"))) void translucentRowSse2(const uint8_t* src, uint8_t* dst, size_t n, int32_t t)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i keep = _mm_set1_epi16(static_cast<short>(t + 1));
    // Both weights can reach 256, which does not fit a byte, so they are held in 16-bit lanes.
    // They add up to 257, which bounds the sum at 65535.
    const __m128i take = _mm_set1_epi16(static_cast<short>(256 - t));
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        __m128i lo = _mm_add_epi16(
            _mm_mullo_epi16(keep, _mm_unpacklo_epi8(d, zero)), _mm_mullo_epi16(take, _mm_unpacklo_epi8(s, zero)));
        __m128i hi = _mm_add_epi16(
            _mm_mullo_epi16(keep, _mm_unpackhi_epi8(d, zero)), _mm_mullo_epi16(take, _mm_unpackhi_epi8(s, zero)));
        _mm_storeu_si128(
            reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(_mm_srli_epi16(lo, 8), _mm_srli_epi16(hi, 8)));
    }
    translucentRowPlain(src + i, dst + i, n - i, t);
}

__attribute__((target("avx2"))) void alphaRow24Avx2(
    const uint8_t* src, const uint8_t* alpha, uint8_t* dst, int32_t n, int32_t t)
{
    // The addend must fit a byte, hence t < 255: with t = 255 it would wrap to 0 and the weights
    // would lose their offset.
    const __m256i add = _mm256_set1_epi8(static_cast<char>(t + 1));
    const __m256i m0 = _mm256_load_si256(reinterpret_cast<const __m256i*>(kSpread.v[0].data()));
    const __m256i m1 = _mm256_load_si256(reinterpret_cast<const __m256i*>(kSpread.v[1].data()));
    const __m256i m2 = _mm256_load_si256(reinterpret_cast<const __m256i*>(kSpread.v[2].data()));
    const __m256i opaque = _mm256_set1_epi8(static_cast<char>(0xFF));
    int32_t i = 0;
    for (; i + 32 <= n; i += 32) {
        // The saturating add does the capping at 255 that alphaRow24Sse2 does with std::min.
        __m256i w = _mm256_adds_epu8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(alpha + i)), add);
        uint8_t* dp = dst + 3 * i;
        const uint8_t* sp = src + 3 * i;
        // Runs that the source leaves untouched, common around a sprite's
        // outline, cost one compare.
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi8(w, opaque)) == -1)
            continue;
        // The shuffle cannot reach across 128-bit lanes, so the low 16 weights are first copied
        // into both lanes for w0 and the high 16 for w2. The middle vector needs the low half in
        // its low lane and the high half in its high lane, which is how w already lies.
        __m256i w0 = _mm256_shuffle_epi8(_mm256_permute2x128_si256(w, w, 0x00), m0);
        __m256i w1 = _mm256_shuffle_epi8(w, m1);
        __m256i w2 = _mm256_shuffle_epi8(_mm256_permute2x128_si256(w, w, 0x11), m2);
        const __m256i ws[3] = {w0, w1, w2};
        for (int k = 0; k < 3; ++k) {
            __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dp + 32 * k));
            __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sp + 32 * k));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dp + 32 * k), alphaBlend32(d, s, ws[k]));
        }
    }
    // Up to 31 pixels remain for the plain form.
    alphaRow24Plain(src + 3 * i, alpha + i, dst + 3 * i, n - i, t);
}

__attribute__((target("avx2"))) void translucentRowAvx2(const uint8_t* src, uint8_t* dst, size_t n, int32_t t)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i keep = _mm256_set1_epi16(static_cast<short>(t + 1));
    const __m256i take = _mm256_set1_epi16(static_cast<short>(256 - t));
    size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
        __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        // lo holds the products of bytes 0..7 and 16..23, hi those of 8..15 and 24..31; the pack
        // below joins them lane by lane into the order of dst.
        __m256i lo = _mm256_add_epi16(_mm256_mullo_epi16(keep, _mm256_unpacklo_epi8(d, zero)),
            _mm256_mullo_epi16(take, _mm256_unpacklo_epi8(s, zero)));
        __m256i hi = _mm256_add_epi16(_mm256_mullo_epi16(keep, _mm256_unpackhi_epi8(d, zero)),
            _mm256_mullo_epi16(take, _mm256_unpackhi_epi8(s, zero)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i),
            _mm256_packus_epi16(_mm256_srli_epi16(lo, 8), _mm256_srli_epi16(hi, 8)));
    }
    // i is a multiple of 32 here, so the plain form gets the last 0 to 31 bytes.
    translucentRowPlain(src + i, dst + i, n - i, t);
}

} // namespace quoril::graphics

#endif
