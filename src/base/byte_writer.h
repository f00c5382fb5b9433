// Growing little-endian byte writer, used by the tools and by file writers.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace quoril::base {

// Appends integers, floats and raw bytes to one growing buffer, low byte first on any host; a
// field whose value is known only later can be written as a placeholder and patched.
class ByteWriter {
public:
    void writeUint8(uint8_t v) { m_bytes.push_back(v); }
    void writeUint16LE(uint16_t v) { writeLE(v, 2); }
    void writeUint32LE(uint32_t v) { writeLE(v, 4); }
    void writeInt32LE(int32_t v) { writeLE(static_cast<uint32_t>(v), 4); }
    void writeUint64LE(uint64_t v) { writeLE(v, 8); }
    void writeFloatLE(float f)
    {
        // The bit pattern is copied, not the number converted: 1.0f is stored as 00 00 80 3F.
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        writeUint32LE(bits);
    }
    void writeBytes(const void* data, size_t n)
    {
        auto p = static_cast<const uint8_t*>(data);
        // The source must not lie inside m_bytes, which insert may reallocate.
        m_bytes.insert(m_bytes.end(), p, p + n);
    }
    void writeBytes(std::string_view s) { writeBytes(s.data(), s.size()); }
    // Overwrites without growing, so offset + 4 must not exceed size().
    void patchUint32LE(size_t offset, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            m_bytes[offset + i] = static_cast<uint8_t>(v >> (8 * i));
    }

    size_t size() const { return m_bytes.size(); }
    const std::vector<uint8_t>& bytes() const { return m_bytes; }
    std::vector<uint8_t>& bytes() { return m_bytes; }

private:
    void writeLE(uint64_t v, int n)
    {
        // 0x1234 with n = 2 appends 34, then 12.
        for (int i = 0; i < n; ++i)
            m_bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    std::vector<uint8_t> m_bytes;
};

} // namespace quoril::base
