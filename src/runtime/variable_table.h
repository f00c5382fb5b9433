// A table of named variables of one storage class: eternal, global, or one
// thread's thread-globals. Entries are found by NameHash and never removed
// while the game runs.
#pragma once

#include "runtime/value_array.h"

#include <span>
#include <utility>

namespace quoril::runtime {

class VariableTable {
public:
    explicit VariableTable(int32_t capacity = 1024) : m_values(capacity) {}
    ~VariableTable() { clear(); }

    int32_t count() const { return m_count; }
    ScriptValue& at(int32_t i) { return m_values[i]; }
    const ScriptValue& at(int32_t i) const { return m_values[i]; }

    // The entry with the hash, or -1. `hint` is tried first.
    int32_t find(uint32_t hash, int32_t hint = -1) const
    {
        if (hint >= 0 && hint < m_count && m_values[hint].hash == hash)
            return hint;
        for (int32_t i = 0; i < m_count; ++i)
            if (m_values[i].hash == hash)
                return i;
        return -1;
    }

    // Appends an integer 0 with the hash and class; returns its index.
    int32_t append(uint32_t hash, uint8_t cls)
    {
        int32_t i = m_count++;
        m_values.ensure(m_count);
        ScriptValue& v = m_values[i];
        v = ScriptValue::makeInt(0);
        v.hash = hash;
        v.cls = cls;
        return i;
    }

    // Room for `n` records past those held, for a reader that writes them
    // in place (a loaded game's table); grow(n) then counts them as held.
    // Records past the count are never released by the table.
    ScriptValue* room(int32_t n)
    {
        m_values.ensure(m_count + n);
        return m_values.data() + m_count;
    }
    void grow(int32_t n) { m_count += n; }

    // Exchanges the entries (and their memory) with another table.
    void swap(VariableTable& other)
    {
        m_values.swap(other.m_values);
        std::swap(m_count, other.m_count);
    }

    // The entries in order.
    std::span<const ScriptValue> values() const { return {m_values.data(), static_cast<size_t>(m_count)}; }

    // Releases every value and empties the table.
    void clear()
    {
        for (int32_t i = 0; i < m_count; ++i)
            release(m_values[i]);
        m_count = 0;
    }

private:
    ValueArray m_values;
    int32_t m_count = 0;
};

} // namespace quoril::runtime
