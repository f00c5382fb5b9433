// The code of one object as it is written: instructions, labels and the
// jumps that wait for their labels.
#pragma once

#include "base/byte_writer.h"
#include "runtime/opcodes.h"

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace quoril::script {

class CodeBuffer {
public:
    using Label = int;

    void op(runtime::Op code) { m_w.writeUint16LE(static_cast<uint16_t>(code)); }
    void u16(uint16_t v) { m_w.writeUint16LE(v); }
    void i32(int32_t v) { m_w.writeInt32LE(v); }
    void u32(uint32_t v) { m_w.writeUint32LE(v); }
    void f32(float v) { m_w.writeFloatLE(v); }
    // A text operand: u16 n, then the bytes and the closing zero.
    void text(std::string_view bytes)
    {
        u16(static_cast<uint16_t>(bytes.size() + 1));
        m_w.writeBytes(bytes);
        m_w.writeUint8(0);
    }
    void varRef(uint16_t flags, uint32_t hash, int16_t slot)
    {
        u16(flags);
        u32(hash);
        u16(static_cast<uint16_t>(slot));
    }
    void types(const std::vector<uint8_t>& list)
    {
        u16(static_cast<uint16_t>(list.size()));
        for (uint8_t t : list)
            m_w.writeUint8(t);
    }

    Label newLabel()
    {
        m_labels.push_back(-1);
        return static_cast<Label>(m_labels.size() - 1);
    }
    void bind(Label l) { m_labels[l] = static_cast<int64_t>(m_w.size()); }
    // A jump operand to `l`, counted from the end of the operand.
    void target(Label l)
    {
        m_fixups.push_back({m_w.size(), l});
        i32(0);
    }
    // An instruction with one jump operand.
    void jump(runtime::Op code, Label l)
    {
        op(code);
        target(l);
    }

    uint32_t here() const { return static_cast<uint32_t>(m_w.size()); }

    // Patches every jump; false when a label was never bound.
    bool finish()
    {
        bool ok = true;
        for (const auto& f : m_fixups) {
            int64_t at = m_labels[f.label];
            if (at < 0) {
                ok = false;
                continue;
            }
            m_w.patchUint32LE(f.at, static_cast<uint32_t>(at - static_cast<int64_t>(f.at + 4)));
        }
        return ok;
    }

    std::vector<uint8_t>& bytes() { return m_w.bytes(); }

private:
    struct Fixup {
        size_t at;
        Label label;
    };
    base::ByteWriter m_w;
    std::vector<int64_t> m_labels;
    std::vector<Fixup> m_fixups;
};

} // namespace quoril::script
