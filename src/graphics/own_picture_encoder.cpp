// The LZ compressor of ".rc8" and ".rct" pictures: at each pixel it takes
// the longest copy any neighbour offers, else extends a literal run.
#include "graphics/own_picture_encoder.h"

#include "graphics/own_picture_format.h"

#include <algorithm>
#include <cstring>

namespace quoril::graphics {

namespace {

// Compresses a page into a complete picture file held in memory. The page's rows are packed
// without padding, pixels equal to an optional base are replaced by the reserved red, and the
// result goes through a greedy search that hands literal runs and neighbour copies to a writer of
// command bytes. Scrambling follows compression, and the header comes last because it states the
// final data size. Failures return an error text and leave the bytes empty.
struct Limits {
    size_t minCopy;   // shortest copy worth a command
    size_t shortMax;  // longest copy of the one-byte form
    size_t longBase;  // count of the long form = u16 + longBase
};

// Turns runs and copies, counted in pixels, into command bytes. Calls must come in picture order,
// because a command carries no position.
class Writer {
public:
    explicit Writer(int pixelBytes) : m_pixelBytes(pixelBytes) {}

    // Splits long runs into commands of at most 65663 pixels; zero pixels write nothing. A run of
    // 127 becomes the byte 126, while 128 becomes 0x7F with a count of 0, which keeps 0x7F free as
    // the long form's mark.
    void literals(const uint8_t* from, size_t n)
    {
        while (n > 0) {
            size_t run = std::min<size_t>(n, 65535 + 128);
            if (run >= 128) {
                out.push_back(0x7F);
                u16(run - 128);
            } else {
                out.push_back(static_cast<uint8_t>(run - 1));
            }
            out.insert(out.end(), from, from + run * m_pixelBytes);
            from += run * m_pixelBytes;
            n -= run;
        }
    }
    // The count must lie between minCopy and 65535 + longBase, or the subtractions wrap or the u16
    // loses bits. For 8-bit pixels, index 2 and n = 5 give 0x80 | 0x10 | 2 = 0x92.
    void copy(int index, size_t n)
    {
        if (m_pixelBytes == 1) {
            if (n <= 9) {
                out.push_back(static_cast<uint8_t>(0x80 | index << 3 | (n - 3)));
            } else {
                out.push_back(static_cast<uint8_t>(0x80 | index << 3 | 7));
                u16(n - 10);
            }
        } else {
            if (n <= 3) {
                out.push_back(static_cast<uint8_t>(0x80 | index << 2 | (n - 1)));
            } else {
                out.push_back(static_cast<uint8_t>(0x80 | index << 2 | 3));
                u16(n - 4);
            }
        }
    }

    std::vector<uint8_t> out;

private:
    void u16(size_t v)
    {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    }
    int m_pixelBytes;
};

// Bytes in which a and b agree from the start, up to `limit`.
size_t commonBytes(const uint8_t* a, const uint8_t* b, size_t limit)
{
    size_t i = 0;
    while (i + 8 <= limit) {
        uint64_t x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        // The words must differ before counting zeros, which is undefined for 0. On a
        // little-endian machine the lowest set bit lies in the first differing byte: a difference
        // of 0x50000 has 16 trailing zeros, so 2 more bytes agree.
        if (x != y)
            return i + static_cast<size_t>(__builtin_ctzll(x ^ y) / 8);
        i += 8;
    }
    while (i < limit && a[i] == b[i])
        ++i;
    return i;
}

} // namespace

// Greedy search: the longest copy at each pixel is taken at once, without trying a later start.
// The picture needs at least one pixel, as the first is stored without a command.
std::vector<uint8_t> encodeOwnPixels(const uint8_t* pixels, int32_t width, int32_t height, int pixelBytes)
{
    const size_t total = static_cast<size_t>(width) * static_cast<size_t>(height);
    const size_t P = static_cast<size_t>(pixelBytes);
    const Limits limits = P == 1 ? Limits {3, 9, 10} : Limits {1, 3, 4};
    const size_t maxCopy = 65535 + limits.longBase;
    const Neighbour* table = P == 1 ? kIndexedNeighbours.data() : kTrueColourNeighbours.data();
    const int tableSize = P == 1 ? 16 : 32;

    Writer w(pixelBytes);
    w.out.insert(w.out.end(), pixels, pixels + P);
    size_t p = 1;
    size_t literalStart = 1;
    while (p < total) {
        size_t best = 0;
        int bestIndex = 0;
        size_t limit = std::min(maxCopy, total - p) * P;
        for (int i = 0; i < tableSize; ++i) {
            int64_t back = table[i].back(width);
            // Narrow pictures can push a neighbour to or past the current pixel: at width 2, {3,
            // -1} lies 2 - 3 = -1 back. The decoder rejects such copies, and those from before the
            // first pixel.
            if (back <= 0 || static_cast<size_t>(back) > p)
                continue;
            // The two ranges may overlap, since the decoder repeats its own output in the same
            // way. The division drops a partly matching last pixel.
            size_t n = commonBytes(pixels + p * P, pixels + (p - back) * P, limit) / P;
            if (n > best) {
                best = n;
                bestIndex = i;
            }
        }
        // The pixel joins the pending literal run, which is written only when a copy or the end of
        // the picture closes it.
        if (best < limits.minCopy) {
            ++p;
            continue;
        }
        w.literals(pixels + literalStart * P, p - literalStart);
        w.copy(bestIndex, best);
        p += best;
        literalStart = p;
    }
    w.literals(pixels + literalStart * P, p - literalStart);
    return std::move(w.out);
}

// Packing has to come first, because neighbour distances count in widths and not in page strides.
OwnEncodeResult encodeOwnPicture(const Page& page, const OwnEncodeOptions& options)
{
    OwnEncodeResult result;
    const int P = page.bytesPerPixel();
    const size_t rowBytes = static_cast<size_t>(page.width) * P;
    std::vector<uint8_t> packed(rowBytes * page.height);
    for (int32_t y = 0; y < page.height; ++y)
        std::memcpy(packed.data() + y * rowBytes, page.row(y), rowBytes);

    const bool difference = !options.baseName.empty();
    if (difference && (page.is8bit || options.baseName.size() + 1 > kMaxBaseNameBytes)) {
        result.error = page.is8bit ? "only true-colour pictures can have a base" : "the base name is longer than 259 bytes";
        return result;
    }
    if (options.base) {
        const Page& base = *options.base;
        if (page.is8bit || base.is8bit || !difference) {
            result.error = "a difference picture needs a base name, and it and its base must be true colour";
            return result;
        }
        // Pixels outside the base stay as they are, pure red included, because the reader replaces
        // only those inside it.
        int32_t w = std::min(page.width, base.width);
        int32_t h = std::min(page.height, base.height);
        for (int32_t y = 0; y < h; ++y) {
            for (int32_t x = 0; x < w; ++x) {
                uint8_t* px = packed.data() + y * rowBytes + 3 * x;
                const uint8_t* bx = base.at(x, y);
                bool reserved = px[0] == 0 && px[1] == 0 && px[2] == 0xFF;
                // Equality is tested before the reserved colour: a red pixel over the same red in
                // the base is harmless, as the reader fetches that red from the base.
                if (std::memcmp(px, bx, 3) == 0) {
                    px[0] = 0;
                    px[1] = 0;
                    px[2] = 0xFF;
                } else if (reserved) {
                    result.error = "pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                        ") is pure red where the base differs; a difference picture cannot hold it";
                    return result;
                }
            }
        }
    }
    std::vector<uint8_t> data = encodeOwnPixels(packed.data(), page.width, page.height, P);
    if (options.scramble) {
        // The mark goes in before scrambling, so it reappears only under the right key, and the
        // stated data size includes its two bytes.
        data.insert(data.end(), kCheckMark.begin(), kCheckMark.end());
        options.scramble->apply(data);
    }

    const std::array<uint8_t, 8>* signature = &kIndexedSignature;
    if (!page.is8bit) {
        if (difference)
            signature = options.scramble ? &kScrambledDifferenceSignature : &kDifferenceSignature;
        else
            signature = options.scramble ? &kScrambledSignature : &kTrueColourSignature;
    }
    if (page.is8bit && options.scramble) {
        result.error = "only true-colour pictures can be scrambled";
        return result;
    }
    if (data.size() > static_cast<size_t>(INT32_MAX)) {
        result.error = "the compressed picture is larger than the format can hold";
        return result;
    }
    std::vector<uint8_t>& out = result.bytes;
    out.insert(out.end(), signature->begin(), signature->end());
    auto put32 = [&out](uint32_t v) {
        for (int k = 0; k < 4; ++k)
            out.push_back(static_cast<uint8_t>(v >> (8 * k)));
    };
    put32(static_cast<uint32_t>(page.width));
    put32(static_cast<uint32_t>(page.height));
    put32(static_cast<uint32_t>(data.size()));
    if (page.is8bit) {
        for (const PaletteEntry& e : *page.palette) {
            out.push_back(e.blue);
            out.push_back(e.green);
            out.push_back(e.red);
        }
    } else if (difference) {
        // The length counts the closing zero: a 5-byte name is stored as 6, 0, the name and a
        // zero.
        size_t length = options.baseName.size() + 1;
        out.push_back(static_cast<uint8_t>(length));
        out.push_back(static_cast<uint8_t>(length >> 8));
        out.insert(out.end(), options.baseName.begin(), options.baseName.end());
        out.push_back(0);
    }
    out.insert(out.end(), data.begin(), data.end());
    return result;
}

} // namespace quoril::graphics
