// Signatures and headers of the engine's own picture formats.
#include "graphics/own_picture_format.h"

#include "base/byte_reader.h"

#include <algorithm>
#include <cstring>

namespace quoril::graphics {

namespace {

// Recognises the picture formats by their first eight bytes and reads their headers, checking
// every size before it is used. The full parser identifies the format, reads the fixed fields,
// then the palette or base name that the format calls for, and finally notes where the data
// starts. A lighter reader returns only width and height under the same size limits. Bytes shorter
// than a signature match none.
bool startsWith(std::span<const uint8_t> bytes, const std::array<uint8_t, 8>& signature)
{
    return bytes.size() >= signature.size() && std::equal(signature.begin(), signature.end(), bytes.begin());
}

} // namespace

// On false, format keeps the value it had.
bool ownFormatOf(std::span<const uint8_t> bytes, OwnFormat& format)
{
    struct Known {
        const std::array<uint8_t, 8>& signature;
        OwnFormat format;
    };
    const Known known[] = {
        {kIndexedSignature, OwnFormat::Indexed},
        {kTrueColourSignature, OwnFormat::TrueColour},
        {kScrambledSignature, OwnFormat::Scrambled},
        {kDifferenceSignature, OwnFormat::Difference},
        {kScrambledDifferenceSignature, OwnFormat::ScrambledDifference},
    };
    for (const Known& k : known) {
        if (startsWith(bytes, k.signature)) {
            format = k.format;
            return true;
        }
    }
    return false;
}

base::ParseResult<OwnHeader> parseOwnHeader(std::span<const uint8_t> bytes)
{
    OwnHeader out;
    if (!ownFormatOf(bytes, out.format))
        return base::parseProblem(0, "not a picture of the engine's own formats");
    base::ByteReader r(bytes);
    r.skip(kSignatureSize);
    out.width = r.readInt32LE();
    out.height = r.readInt32LE();
    out.dataSize = r.readInt32LE();
    if (r.failed())
        return base::parseProblem(r.size(), "header cut short");
    // The side limits alone would still let through 32768 x 32768; the pixel limit allows 32768 x
    // 2048 and refuses one row more. Offset 8 is the width field.
    if (out.width < 1 || out.height < 1 || out.width > kMaxPictureSide || out.height > kMaxPictureSide ||
        int64_t(out.width) * out.height > kMaxPicturePixels)
        return base::parseProblem(8, "picture size out of range");
    // The first pixel is a literal, so even a 1x1 picture needs its bytes.
    size_t pixelBytes = out.trueColour() ? 3 : 1;
    // Negative sizes are refused before the cast, which would turn -1 into a huge count.
    if (out.dataSize < 0 || static_cast<size_t>(out.dataSize) < pixelBytes)
        return base::parseProblem(16, "data size out of range");
    out.baseName.clear();
    if (out.format == OwnFormat::Indexed) {
        auto palette = r.take(out.palette.size());
        if (r.failed())
            return base::parseProblem(r.size(), "palette cut short");
        std::memcpy(out.palette.data(), palette.data(), palette.size());
    } else if (out.format == OwnFormat::Difference || out.format == OwnFormat::ScrambledDifference) {
        // Kept from before the read, so that both name errors point at the length field.
        size_t lengthAt = r.offset();
        uint16_t length = r.readUint16LE();
        auto name = r.take(length);
        if (r.failed())
            return base::parseProblem(lengthAt, "base name cut short");
        if (length > kMaxBaseNameBytes)
            return base::parseProblem(lengthAt, "base name too long");
        // The name ends at its first zero; without one, all of the stated bytes are kept.
        auto zero = std::find(name.begin(), name.end(), uint8_t(0));
        out.baseName.assign(name.begin(), zero);
    }
    out.dataOffset = r.offset();
    // Only a shortage is an error; bytes after the data are accepted.
    if (static_cast<size_t>(out.dataSize) > r.remaining())
        return base::parseProblem(out.dataOffset, "data cut short");
    return out;
}

} // namespace quoril::graphics

namespace quoril::graphics {

// The outputs change only on success. Sixteen bytes are enough, because the data size is not read.
bool readOwnSize(std::span<const uint8_t> bytes, int32_t& width, int32_t& height)
{
    OwnFormat format;
    if (!ownFormatOf(bytes, format) || bytes.size() < 16)
        return false;
    base::ByteReader r(bytes.subspan(8, 8));
    int32_t w = r.readInt32LE();
    int32_t h = r.readInt32LE();
    if (w < 1 || h < 1 || w > kMaxPictureSide || h > kMaxPictureSide || int64_t(w) * h > kMaxPicturePixels)
        return false;
    width = w;
    height = h;
    return true;
}

} // namespace quoril::graphics
