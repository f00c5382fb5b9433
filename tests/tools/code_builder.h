// Test helper: expected script code and object files written field by field.
#pragma once

#include "base/byte_writer.h"
#include "base/name_hash.h"
#include "runtime/object_file.h"

#include <string_view>
#include <vector>

namespace quoril::tools::test {

class Code {
public:
    Code& u8(uint8_t v) { return m_w.writeUint8(v), *this; }
    Code& u16(uint16_t v) { return m_w.writeUint16LE(v), *this; }
    Code& u32(uint32_t v) { return m_w.writeUint32LE(v), *this; }
    Code& i32(int32_t v) { return m_w.writeInt32LE(v), *this; }
    // A variable reference: flags, hash of `name`, slot.
    Code& var(uint16_t flags, std::string_view name, int16_t slot)
    {
        return u16(flags).u32(base::nameHash(name)).u16(static_cast<uint16_t>(slot));
    }
    Code& text(std::string_view bytes)
    {
        m_w.writeBytes(bytes);
        return *this;
    }
    operator std::vector<uint8_t>() const { return m_w.bytes(); }

private:
    base::ByteWriter m_w;
};

// An object file with `code`, as the runtime's writer makes it, plus any
// bytes after the code.
inline std::vector<uint8_t> objectFile(const std::vector<uint8_t>& code,
    std::vector<runtime::FunctionEntry> functions = {}, uint32_t entry = runtime::kNoEntry,
    const std::vector<uint8_t>& trailing = {}, bool scrambled = false, int32_t readMarks = 0)
{
    runtime::ObjectImage image;
    image.code = code;
    image.functions = std::move(functions);
    image.entry = entry;
    image.scrambled = scrambled;
    image.readMarkCount = readMarks;
    auto bytes = runtime::writeObject(image, runtime::builtInScrambleKey());
    bytes.insert(bytes.end(), trailing.begin(), trailing.end());
    return bytes;
}

} // namespace quoril::tools::test
