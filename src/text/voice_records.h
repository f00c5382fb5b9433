// The voice records of the current page: which vertical stretch of the page
// a replayed voice belongs to, for a back-log screen.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace quoril::text {

struct VoiceRecord {
    int32_t y = 0;      // pen y of the line where the record opened
    int32_t height = 0; // 0 until closed
    int32_t open = 0;   // the quotation that opened it is not closed yet
    std::string voice1; // first voice file name
    std::string voice2; // further names, joined with ","
};

class VoiceRecords {
public:
    static constexpr int kMaxRecords = 20;
    static constexpr size_t kMaxName = 259; // each name field holds 260 bytes

    void clear();
    int count() const { return m_count; }
    // Index 0 .. kMaxRecords - 1; others give an empty record.
    const VoiceRecord& at(int i) const;

    // A line with an opening quote was drawn at pen y: the record at the
    // count opens, and counts once it names a voice.
    void openAt(int32_t y);
    // A line with the closing quote was drawn at pen y.
    void closeLast(int32_t y, int32_t linePitch);
    // A replayed voice command: the name goes to the open record.
    void addVoice(std::string_view name);
    // The end of a replay: a record without height reaches one line down.
    void finishLast(int32_t y, int32_t linePitch);

private:
    std::array<VoiceRecord, kMaxRecords> m_records;
    int m_count = 0;
};

} // namespace quoril::text
