// Row kernels of the bilinear scaler: the horizontal pass of 24-bit rows
// and the vertical pass, in a plain form and in SSSE3/SSE2 and AVX2 forms
// that give the same bytes. The processor is asked once.
#pragma once

#include "graphics/blend_rows.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quoril::graphics {

// Four destination pixels of a horizontal pass: the byte offsets of the
// left neighbours of pixels 0 and 2 in the source row, how many source
// pixels pixels 1 and 3 lie beyond them (0..3), and the weights (twice the
// 14-bit fraction) of the twelve bytes.
struct BilinearQuad {
    int32_t first = 0;
    int32_t third = 0;
    uint8_t secondStep = 0;
    uint8_t fourthStep = 0;
    alignas(16) int16_t weights[16] = {};
};

struct BilinearKernels {
    KernelLevel level;
    // out[3q..3q+11] for each quad from the source row `in`; writes up to
    // 4 bytes past the last quad's twelve. nullptr in the plain form, whose
    // pass is the scaler's loop per pixel.
    void (*horizontal24)(const uint8_t* in, uint8_t* out, const BilinearQuad* quads, size_t count);
    // n bytes: out = ((fy + 1) * lower + (256 - fy) * upper) >> 8.
    void (*vertical)(const uint8_t* upper, const uint8_t* lower, uint8_t* out, size_t n, uint32_t fy);
};

// The quads of a row with these left-neighbour offsets and fractions, as
// many from the start as the fast forms can take: each pair's source
// pixels lie within 16 bytes, and no load reaches past `rowBytes`.
std::vector<BilinearQuad> bilinearQuads(
    const int32_t* offsets, const uint16_t* fractions, int32_t count, int32_t rowBytes);

// The plain vertical form.
void bilinearVerticalPlain(const uint8_t* upper, const uint8_t* lower, uint8_t* out, size_t n, uint32_t fy);

// The best forms this processor runs, and those of one level (nullptr when
// the processor lacks it).
const BilinearKernels& bilinearKernels();
const BilinearKernels* bilinearKernelsFor(KernelLevel level);

} // namespace quoril::graphics
