// The read marks: one bit per text position of each script object, kept by
// object name in "savedata\quoril_readmark.qss", and the always-read filter.
#pragma once

#include "runtime/read_marks.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quoril::persist {

inline constexpr char kReadMarkFileName[] = "savedata\\quoril_readmark.qss";
inline constexpr size_t kReadMarkHeadSize = 148;

class ReadMarkStore final : public runtime::ReadMarks {
public:
    struct Record {
        std::string name; // upper-cased "BASE.QRO"
        int32_t count = 0;
        std::vector<uint8_t> marks; // ceil(count / 8) + 16 bytes
    };

    // Takes the records of a read-mark file, replacing any held. A record
    // cut short at the end is dropped; a record whose counts disagree, or
    // a name without its closing zero, refuses the whole file (false, no
    // records, `error` says why).
    bool load(std::span<const uint8_t> bytes, std::string& error);
    // The file's bytes, front record first; empty when there are none.
    std::vector<uint8_t> serialise() const;

    void* attach(const std::string& name, int32_t count) override;
    bool lineAlreadyRead(const runtime::ScriptFrame& frame) override;
    bool alwaysRead(const runtime::ScriptFrame& frame) override;

    // Whether a record exists for the object file name: reduced to its base
    // name, given ".qro" and upper-cased.
    bool has(std::string_view objectFileName) const;
    void setAlwaysRead(std::string_view filter);
    size_t size() const { return m_records.size(); }

private:
    Record* find(std::string_view name) const;
    void remove(Record* record);

    // Records keep their address while the store lives: loaded objects and
    // frames point at them.
    std::deque<std::unique_ptr<Record>> m_records;
    std::vector<std::unique_ptr<Record>> m_retired;
    std::string m_alwaysRead;
};

} // namespace quoril::persist
