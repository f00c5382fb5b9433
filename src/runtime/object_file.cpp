// Object file reading and writing.
#include "runtime/object_file.h"

#include "base/byte_reader.h"
#include "base/byte_writer.h"

#include <cstring>

namespace quoril::runtime {

namespace {

// Each shift-and-XOR step is reversible, so a nonzero seed can never lead to a zero word. The
// seed, the shifts and their order fix the key: changing one makes objects already scrambled with
// it unreadable.
ScrambleKey makeBuiltInKey()
{
    // A fixed xorshift sequence: stable across builds, and no all-zero words
    // that would leave parts of the code readable.
    ScrambleKey key {};
    uint32_t x = 0x51A7C0DEu;
    for (auto& word : key) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        word = x;
    }
    return key;
}

// Filled during static initialization, so initializers of statics in other source files must not
// rely on it.
const ScrambleKey kBuiltInKey = makeBuiltInKey();

} // namespace

const ScrambleKey& builtInScrambleKey() { return kBuiltInKey; }

// On a wrong size `out` keeps its old contents.
bool scrambleKeyFromBytes(std::span<const uint8_t> bytes, ScrambleKey& out)
{
    if (bytes.size() != 1024)
        return false;
    for (size_t i = 0; i < 256; ++i)
        out[i] = base::loadUint32LE(bytes.data() + 4 * i);
    return true;
}

void scrambleCode(std::span<uint8_t> code, const ScrambleKey& key)
{
    // Rounds down to full blocks: 2500 bytes give 2048, leaving 452 for the byte loop.
    size_t whole = code.size() / 1024 * 1024;
    for (size_t block = 0; block < whole; block += 1024) {
        for (size_t w = 0; w < 256; ++w) {
            uint8_t* p = code.data() + block + 4 * w;
            base::storeUint32LE(p, base::loadUint32LE(p) ^ key[w]);
        }
    }
    for (size_t i = whole; i < code.size(); ++i) {
        size_t k = i - whole;
        // Picks the byte a little-endian load would pair with this position: k = 5 takes bits 8 to
        // 15 of key[1].
        code[i] ^= static_cast<uint8_t>(key[k / 4] >> (8 * (k % 4)));
    }
}

base::ParseResult<ObjectImage> parseObject(std::span<const uint8_t> bytes, const ScrambleKey& key)
{
    base::ByteReader r(bytes);
    ObjectImage out;
    auto fail = [](size_t offset, const char* what) { return base::parseProblem(offset, what); };
    auto magic = r.take(16);
    // Must come before the comparisons, which read 16 bytes.
    if (r.failed())
        return fail(0, "file too short for the magic");
    // The 16 bytes compared are 15 characters and the closing NUL.
    if (std::memcmp(magic.data(), kPlainObjectMagic, 16) == 0)
        out.scrambled = false;
    else if (std::memcmp(magic.data(), kScrambledObjectMagic, 16) == 0)
        out.scrambled = true;
    else
        return fail(0, "not a script object (wrong magic)");
    // Entry and function offsets are passed on as read; the loader compares them with the code
    // size before it forms an address.
    out.entry = r.readUint32LE();
    out.readMarkCount = r.readInt32LE();
    int32_t count = r.readInt32LE();
    if (r.failed())
        return fail(16, "header is cut short");
    if (out.readMarkCount < 0)
        return fail(20, "negative read-mark count");
    if (count < 0)
        return fail(24, "negative function count");
    // Bound the count by the bytes present before allocating anything.
    if (static_cast<uint64_t>(count) * 8 > r.remaining())
        return fail(28, "function table runs past the end of the file");
    // The check above multiplies in 64 bits, since 0x20000000 entries of 8 bytes would wrap to 0
    // in 32.
    out.functions.resize(static_cast<size_t>(count));
    for (auto& f : out.functions) {
        f.hash = r.readUint32LE();
        f.offset = r.readUint32LE();
    }
    // Taken before the read so that both errors below point at the size field, at 44 for two
    // functions.
    size_t sizeOffset = r.offset();
    uint32_t codeSize = r.readUint32LE();
    if (r.failed())
        return fail(sizeOffset, "code size is missing");
    if (codeSize > r.remaining())
        return fail(sizeOffset, "code runs past the end of the file");
    auto code = r.take(codeSize);
    out.code.assign(code.begin(), code.end());
    if (out.scrambled)
        scrambleCode(out.code, key);
    return out;
}

std::vector<uint8_t> writeObject(const ObjectImage& image, const ScrambleKey& key)
{
    base::ByteWriter w;
    w.writeBytes(image.scrambled ? kScrambledObjectMagic : kPlainObjectMagic, 16);
    // Field order and widths must match what parseObject reads.
    w.writeUint32LE(image.entry);
    w.writeInt32LE(image.readMarkCount);
    w.writeInt32LE(static_cast<int32_t>(image.functions.size()));
    for (const auto& f : image.functions) {
        w.writeUint32LE(f.hash);
        w.writeUint32LE(f.offset);
    }
    w.writeUint32LE(static_cast<uint32_t>(image.code.size()));
    // Scrambles a copy, because the caller's image stays plain.
    std::vector<uint8_t> code = image.code;
    if (image.scrambled)
        scrambleCode(code, key);
    w.writeBytes(code.data(), code.size());
    return std::move(w.bytes());
}

} // namespace quoril::runtime
