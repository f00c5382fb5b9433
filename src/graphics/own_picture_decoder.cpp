// The LZ decoders of ".rc8" and ".rct" pictures.
//
// Commands (c = command byte; counts are pixels):
//   c < 0x80, c != 0x7F  literal run of c + 1 pixels, which follow
//   c = 0x7F             literal run of u16 + 128 pixels
//   8-bit,  c >= 0x80    copy from neighbour (c >> 3) & 15 of (c & 7) + 3
//                        pixels, or u16 + 10 when (c & 7) = 7
//   24-bit, c >= 0x80    copy from neighbour (c >> 2) & 31 of (c & 3) + 1
//                        pixels, or u16 + 4 when (c & 3) = 3
// A copy runs one element at a time in increasing order, so a copy that
// overlaps its own output repeats the pattern.
#include "graphics/own_picture_decoder.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace quoril::graphics {

namespace {

template <int P>
base::ParseResult<size_t> decodeStream(std::span<const uint8_t> data, uint8_t* out, int32_t width, size_t pixels)
{
    const size_t size = data.size();
    const uint8_t* in = data.data();
    if (size < P)
        return base::parseProblem(0, "data ends before the first pixel");
    std::memcpy(out, in, P);
    size_t p = 1;
    size_t q = P;
    while (p < pixels) {
        if (q >= size)
            return base::parseProblem(q, "data ends before the picture is complete");
        const size_t at = q;
        const uint8_t c = in[q++];
        size_t n;
        if (c < 0x80) {
            if (c == 0x7F) {
                if (size - q < 2)
                    return base::parseProblem(at, "run length cut short");
                n = size_t(in[q] | in[q + 1] << 8) + 128;
                q += 2;
            } else {
                n = size_t(c) + 1;
            }
            n = std::min(n, pixels - p);
            if ((size - q) / P < n)
                return base::parseProblem(at, "literal run past the end of the data");
            std::memcpy(out + p * P, in + q, n * P);
            p += n;
            q += n * P;
            continue;
        }
        Neighbour from;
        bool longForm;
        if constexpr (P == 1) {
            from = kIndexedNeighbours[(c >> 3) & 15];
            longForm = (c & 7) == 7;
            n = size_t(c & 7) + 3;
        } else {
            from = kTrueColourNeighbours[(c >> 2) & 31];
            longForm = (c & 3) == 3;
            n = size_t(c & 3) + 1;
        }
        if (longForm) {
            if (size - q < 2)
                return base::parseProblem(at, "copy length cut short");
            n = size_t(in[q] | in[q + 1] << 8) + (P == 1 ? 10 : 4);
            q += 2;
        }
        int64_t back = from.back(width);
        if (back <= 0)
            return base::parseProblem(at, "copy from the pixel being written or after it");
        if (static_cast<size_t>(back) > p)
            return base::parseProblem(at, "copy from before the first pixel");
        n = std::min(n, pixels - p);
        // Copying in chunks of the distance gives the element-by-element
        // result: each chunk reads only bytes already written.
        uint8_t* dst = out + p * P;
        size_t distance = static_cast<size_t>(back) * P;
        size_t remaining = n * P;
        while (remaining > 0) {
            size_t chunk = std::min(distance, remaining);
            std::memcpy(dst, dst - distance, chunk);
            dst += chunk;
            remaining -= chunk;
        }
        p += n;
    }
    return q;
}

// Moves packed rows apart to the page stride, last row first.
void spreadRows(Page& page, size_t rowBytes)
{
    if (rowBytes == static_cast<size_t>(page.stride))
        return;
    for (int32_t r = page.height - 1; r > 0; --r)
        std::memmove(page.bits + static_cast<size_t>(r) * page.stride, page.bits + r * rowBytes, rowBytes);
}

} // namespace

base::ParseResult<size_t> decodeOwnPixels(
    std::span<const uint8_t> data, uint8_t* out, int32_t width, int32_t height, int pixelBytes)
{
    size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    return pixelBytes == 1 ? decodeStream<1>(data, out, width, pixels) : decodeStream<3>(data, out, width, pixels);
}

OwnDecodeResult decodeOwnPicture(std::span<const uint8_t> file, OwnKind kind, PageList& pages, const PictureKey& key)
{
    OwnDecodeResult result;
    base::ParseResult<OwnHeader> parsed = parseOwnHeader(file);
    if (!parsed) {
        result.error = parsed.problem().text();
        return result;
    }
    result.header = std::move(parsed).value();
    const OwnHeader& h = result.header;
    if ((kind == OwnKind::Indexed && h.trueColour()) || (kind == OwnKind::TrueColour && !h.trueColour())) {
        result.error = h.trueColour() ? "offset 0: a true-colour picture where an 8-bit one is expected"
                                      : "offset 0: an 8-bit picture where a true-colour one is expected";
        return result;
    }
    result.baseName = h.baseName;
    std::span<const uint8_t> data = file.subspan(h.dataOffset, static_cast<size_t>(h.dataSize));

    std::vector<uint8_t> plain;
    if (h.scrambled()) {
        plain.assign(data.begin(), data.end());
        key.apply(plain);
        if (plain.size() < kCheckMark.size() ||
            !std::equal(kCheckMark.begin(), kCheckMark.end(), plain.end() - kCheckMark.size())) {
            // The wrong key: a black picture of the stated size, no report.
            result.page = pages.create(h.width, h.height, false);
            result.wrongKey = true;
            return result;
        }
        data = std::span<const uint8_t>(plain.data(), plain.size() - kCheckMark.size());
    }

    const int pixelBytes = h.trueColour() ? 3 : 1;
    Page* page = pages.createUncleared(h.width, h.height, !h.trueColour());
    base::ParseResult<size_t> decoded = decodeOwnPixels(data, page->bits, h.width, h.height, pixelBytes);
    if (!decoded) {
        pages.release(page, true);
        // Offsets in the file, so the message points at the damaged byte.
        result.error = base::parseProblem(h.dataOffset + decoded.problem().offset, decoded.problem().what).text();
        return result;
    }
    spreadRows(*page, static_cast<size_t>(h.width) * pixelBytes);
    if (!h.trueColour()) {
        for (int i = 0; i < 256; ++i)
            (*page->palette)[i] = {h.palette[3 * i], h.palette[3 * i + 1], h.palette[3 * i + 2], 0};
    }
    result.page = page;
    return result;
}

} // namespace quoril::graphics

namespace quoril::graphics {

void applyDifference(Page& picture, const Page& base)
{
    if (picture.is8bit || base.is8bit)
        return;
    int32_t w = std::min(picture.width, base.width);
    int32_t h = std::min(picture.height, base.height);
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* p = picture.row(y);
        const uint8_t* b = base.row(y);
        for (int32_t x = 0; x < w; ++x, p += 3, b += 3) {
            if (p[0] == 0 && p[1] == 0 && p[2] == 0xFF) {
                p[0] = b[0];
                p[1] = b[1];
                p[2] = b[2];
            }
        }
    }
}

} // namespace quoril::graphics
