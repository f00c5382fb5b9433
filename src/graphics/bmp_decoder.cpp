// The BMP reader: file header "BM", bitmap header, colour table, rows.
#include "graphics/bmp_decoder.h"

#include "base/byte_reader.h"
#include "base/parse_result.h"
#include "graphics/own_picture_format.h"

#include <cstring>

namespace quoril::graphics {

namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr uint32_t kCoreHeaderSize = 12;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kRgb = 0;
constexpr uint32_t kBitFields = 3;

// What readLayout has checked about a file. The offsets count from the start of the file, and
// decodeBmp reads through them without further bounds checks.
struct BmpLayout {
    int32_t width = 0;
    int32_t height = 0; // always positive here
    bool topDown = false;
    int bits = 0;
    // Stays 0 for 24 and 32 bits, so a colour count given in such a file does not move the pixels.
    size_t tableEntries = 0;
    size_t tableEntrySize = 4;
    size_t tableOffset = 0;
    size_t pixelOffset = 0;
    size_t rowBytes = 0;
};

// Checks the headers, the colour table and the extent of the pixel rows before a page is made. The
// reads follow the order of the fields, so adding or dropping one shifts the fields after it.
base::ParseResult<BmpLayout> readLayout(std::span<const uint8_t> file)
{
    BmpLayout l;
    base::ByteReader r(file);
    // The bytes 'B' (0x42) and 'M' (0x4D) read as one little-endian number.
    if (r.readUint16LE() != 0x4D42)
        return base::parseProblem(0, "not a BMP file");
    // Passes the file size and the reserved fields, which are not checked, to reach the pixel
    // offset at byte 10.
    r.skip(8);
    uint32_t pixelStart = r.readUint32LE();
    uint32_t headerSize = r.readUint32LE();
    if (r.failed())
        return base::parseProblem(0, "file header cut short");
    int64_t width = 0, height = 0;
    uint32_t compression = kRgb;
    uint32_t coloursUsed = 0;
    size_t masks = 0;
    if (headerSize == kCoreHeaderSize) {
        // The core header's sides are unsigned 16-bit numbers, so these files are always
        // bottom-up; their colour entries have three bytes instead of four.
        width = r.readUint16LE();
        height = r.readUint16LE();
        r.readUint16LE();
        l.bits = r.readUint16LE();
        l.tableEntrySize = 3;
    } else if (headerSize >= kInfoHeaderSize) {
        width = r.readInt32LE();
        height = r.readInt32LE();
        r.readUint16LE();
        l.bits = r.readUint16LE();
        compression = r.readUint32LE();
        // Skips the image size and the two resolution fields; the colour count follows at byte 32
        // of the header.
        r.skip(12);
        coloursUsed = r.readUint32LE();
        // Bit-field masks follow a 40-byte header; longer headers hold them.
        if (compression == kBitFields && headerSize == kInfoHeaderSize)
            masks = 12;
    } else {
        return base::parseProblem(kFileHeaderSize, "unknown bitmap header size");
    }
    if (r.failed())
        return base::parseProblem(kFileHeaderSize, "bitmap header cut short");
    if (l.bits != 8 && l.bits != 24 && l.bits != 32)
        return base::parseProblem(kFileHeaderSize + 14, "only 8, 24 and 32 bits per pixel are read");
    // Bit fields are accepted for 32-bit files in the usual byte order only.
    if (compression != kRgb && !(compression == kBitFields && l.bits == 32))
        return base::parseProblem(kFileHeaderSize + 16, "compressed BMP files are not read");
    if (compression == kBitFields) {
        // Both cases give byte 54: the masks stand right after a 40-byte header, or at the same
        // place inside a longer one.
        size_t at = kFileHeaderSize + (headerSize == kInfoHeaderSize ? headerSize : kInfoHeaderSize);
        base::ByteReader m = base::ByteReader(file).sub(at, 12);
        uint32_t red = m.readUint32LE(), green = m.readUint32LE(), blue = m.readUint32LE();
        if (m.failed() || red != 0x00FF0000 || green != 0x0000FF00 || blue != 0x000000FF)
            return base::parseProblem(at, "bit fields other than blue, green, red bytes are not read");
    }
    l.topDown = height < 0;
    // The height is held in 64 bits, so negating even the lowest 32-bit value does not overflow.
    if (height < 0)
        height = -height;
    if (width < 1 || height < 1 || width > kMaxPictureSide || height > kMaxPictureSide ||
        width * height > kMaxPicturePixels)
        return base::parseProblem(kFileHeaderSize + 4, "picture size out of range");
    l.width = static_cast<int32_t>(width);
    l.height = static_cast<int32_t>(height);
    if (l.bits == 8) {
        // A count of 0 stands for the full 256. The limit below keeps the table loop of decodeBmp
        // within the palette.
        l.tableEntries = coloursUsed ? coloursUsed : 256;
        if (l.tableEntries > 256)
            return base::parseProblem(kFileHeaderSize + 32, "more than 256 colours in the table");
    }
    l.tableOffset = kFileHeaderSize + headerSize + masks;
    // The pixels follow the header and its table; a file that says they
    // start later is taken at its word.
    size_t after = l.tableOffset + l.tableEntries * l.tableEntrySize;
    // A pixel start inside the headers or table, or past the end of the file, is ignored. With a
    // 40-byte header and 256 colours, after is 14 + 40 + 1024 = 1078, so a stated start of 54
    // becomes 1078.
    l.pixelOffset = pixelStart > after && pixelStart < file.size() ? pixelStart : after;
    // Rows are padded to four bytes: 5 pixels of 24 bits take 15 bytes and are stored in 16.
    l.rowBytes = (static_cast<size_t>(l.width) * (l.bits / 8) + 3) / 4 * 4;
    // The first test keeps the subtraction from wrapping, and dividing avoids a large product. As
    // pixelOffset is not before the table's end, this also shows that the table lies inside the
    // file. The last row must have its padding too.
    if (l.pixelOffset > file.size() || (file.size() - l.pixelOffset) / l.rowBytes < static_cast<size_t>(l.height))
        return base::parseProblem(l.pixelOffset, "pixel rows cut short");
    return l;
}

} // namespace

// Runs the same checks as decodeBmp, so a file with its pixel rows cut short gives false as well.
// Both outputs keep their values on failure.
bool readBmpSize(std::span<const uint8_t> file, int32_t& width, int32_t& height)
{
    base::ParseResult<BmpLayout> l = readLayout(file);
    if (!l)
        return false;
    width = l->width;
    height = l->height;
    return true;
}

DecodedPicture decodeBmp(std::span<const uint8_t> file, PageList& pages)
{
    DecodedPicture out;
    base::ParseResult<BmpLayout> layout = readLayout(file);
    if (!layout) {
        out.code = 7;
        out.error = layout.problem().text();
        return out;
    }
    const BmpLayout& l = layout.value();
    const uint8_t* base = file.data();
    auto fileRow = [&](int32_t y) {
        // Turns a page row into a stored row: in a bottom-up file of height 3, row 0 is stored row
        // 2.
        int32_t stored = l.topDown ? y : l.height - 1 - y;
        return base + l.pixelOffset + static_cast<size_t>(stored) * l.rowBytes;
    };
    if (l.bits == 8) {
        // An uncleared page will do because the row copies below overwrite all its pixels.
        Page* page = pages.createUncleared(l.width, l.height, true);
        Palette& p = *page->palette;
        // Entries past the file's colour count are black.
        p.fill({});
        for (size_t i = 0; i < l.tableEntries; ++i) {
            const uint8_t* e = base + l.tableOffset + i * l.tableEntrySize;
            // Entries are stored blue, green, red; a fourth byte in the file is dropped and 0 is
            // kept in its place.
            p[i] = {e[0], e[1], e[2], 0};
        }
        for (int32_t y = 0; y < l.height; ++y)
            std::memcpy(page->row(y), fileRow(y), static_cast<size_t>(l.width));
        out.colour = page;
        return out;
    }
    Page* page = pages.createUncleared(l.width, l.height, false);
    // The file's blue, green, red order is the page's own, so rows are copied whole, without their
    // padding.
    if (l.bits == 24) {
        for (int32_t y = 0; y < l.height; ++y)
            std::memcpy(page->row(y), fileRow(y), static_cast<size_t>(l.width) * 3);
        out.colour = page;
        return out;
    }
    // Whether the alpha bytes carry anything is known only after the last row, so the page is
    // filled on trial and released again if all were zero.
    Page* alpha = pages.createUncleared(l.width, l.height, true);
    bool anyAlpha = false;
    for (int32_t y = 0; y < l.height; ++y) {
        const uint8_t* s = fileRow(y);
        uint8_t* c = page->row(y);
        uint8_t* a = alpha->row(y);
        for (int32_t x = 0; x < l.width; ++x, s += 4, c += 3) {
            c[0] = s[0];
            c[1] = s[1];
            c[2] = s[2];
            // The page holds transparency: a file alpha of 255 becomes 0, and 0 becomes 255.
            // Without the anyAlpha test, a file that leaves these bytes at zero would come out
            // fully transparent.
            a[x] = static_cast<uint8_t>(255 - s[3]);
            anyAlpha |= s[3] != 0;
        }
    }
    out.colour = page;
    if (anyAlpha)
        out.alpha = alpha;
    else
        pages.release(alpha, true);
    return out;
}

} // namespace quoril::graphics
