// A growable array of ScriptValue records: the value stack of a thread and
// the variable tables. Grows by 256 entries when an append brings the count
// to within 8 of the capacity, so the fixed-size reads a few entries past
// the top stay inside the block. Sixteen zeroed guard records lie before
// index 0, so that an instruction of damaged code that pops below the
// bottom of a stack touches only them before the interpreter notices.
#pragma once

#include "base/out_of_memory.h"
#include "runtime/value.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace quoril::runtime {

class ValueArray {
public:
    static constexpr int32_t kGrowth = 256;
    static constexpr int32_t kReserve = 8;

    static constexpr int32_t kGuard = 16;

    explicit ValueArray(int32_t capacity = 1024) { reserve(capacity); }
    ~ValueArray() { std::free(m_data - (m_data ? kGuard : 0)); }
    ValueArray(const ValueArray&) = delete;
    ValueArray& operator=(const ValueArray&) = delete;

    ScriptValue* data() { return m_data; }
    const ScriptValue* data() const { return m_data; }
    int32_t capacity() const { return m_capacity; }
    ScriptValue& operator[](int32_t i) { return m_data[i]; }
    const ScriptValue& operator[](int32_t i) const { return m_data[i]; }

    // Makes room so that index `top` is usable and capacity - top > 8.
    void ensure(int32_t top)
    {
        // The steps of 256 that make room, taken in one reallocation.
        if (top >= m_capacity - kReserve)
            reserve(m_capacity + ((top + kReserve - m_capacity) / kGrowth + 1) * kGrowth);
    }

private:
    void reserve(int32_t capacity)
    {
        ScriptValue* raw = m_data ? m_data - kGuard : nullptr;
        void* p = std::realloc(raw, static_cast<size_t>(capacity + kGuard) * sizeof(ScriptValue));
        if (!p)
            base::outOfMemory("realloc");
        raw = static_cast<ScriptValue*>(p);
        if (!m_data)
            std::memset(raw, 0, kGuard * sizeof(ScriptValue));
        m_data = raw + kGuard;
        std::memset(m_data + m_capacity, 0, static_cast<size_t>(capacity - m_capacity) * sizeof(ScriptValue));
        m_capacity = capacity;
    }

public:
    // Exchanges the records (and their memory) with another array.
    void swap(ValueArray& other)
    {
        std::swap(m_data, other.m_data);
        std::swap(m_capacity, other.m_capacity);
    }

    // Zeroes the guard records again after damaged code popped below index
    // 0 and left the top at `top` (-kGuard..0). Records below the top were
    // left on the stack, so they own what they hold and are released; the
    // ones from the top up were popped, and their values were released or
    // handed on already, so they are only overwritten.
    void clearGuard(int32_t top)
    {
        for (int32_t i = -kGuard; i < top && i < 0; ++i)
            release(m_data[i]);
        std::memset(m_data - kGuard, 0, kGuard * sizeof(ScriptValue));
    }

private:

    ScriptValue* m_data = nullptr;
    int32_t m_capacity = 0;
};

} // namespace quoril::runtime
