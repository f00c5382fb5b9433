// The save file ".sav": its 41952-byte header, the thumbnail, the frame
// records of the main thread and the three sections of variables, written
// from a snapshot and read back with every count checked first.
#pragma once

#include "runtime/value.h"
#include "runtime/variable_table.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quoril::persist {

inline constexpr char kSaveMagic[16] = "QuorilSavV1.103";
inline constexpr size_t kSaveHeaderSize = 41952;
inline constexpr size_t kHistoryBytes = 40000;
inline constexpr size_t kFrameRecordSize = 168;
inline constexpr size_t kMaxTitleBytes = 127;
inline constexpr int kSoundChannels = 4;
// The most frames a thread has; a file that claims more is damaged.
inline constexpr uint32_t kMaxSavedFrames = 256;
// A thumbnail larger than this on a side is not one the engine captures.
inline constexpr uint32_t kMaxThumbnailSide = 4096;
// The most variables of one section a table takes (its counts are 32-bit
// signed); a file that counts more is damaged.
inline constexpr uint32_t kMaxSavedVariables = uint32_t(1) << 28;

// The sound part of the header: what the music and effect channels played.
struct SavedChannels {
    std::string music;
    std::string music2;
    int32_t musicVolume = 1000;
    int32_t musicLoop = 0;
    int32_t lastVoiceVolume = 1000; // stored, not used when loading
    std::array<std::string, kSoundChannels> sound;
    std::array<std::string, kSoundChannels> sound2;
    std::array<int32_t, kSoundChannels> soundVolume {1000, 1000, 1000, 1000};
};

// The header fields that are not counts (those follow from the sections).
struct SaveHeader {
    std::string title; // CP932, at most 127 bytes
    SavedChannels sound;
    int32_t messageWindowOpen = 0;
    std::array<uint8_t, kHistoryBytes> history {};
};

// One call frame: the object's loader name and the ten frame words, the
// code positions (words 0 and 5-9) as offsets from the object's code start.
struct FrameRecord {
    std::string object;
    std::array<uint32_t, 10> words {};
};

// 24-bit pixels, blue-green-red, rows top first, no padding.
struct Thumbnail {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> pixels;
    bool held() const { return width != 0 && height != 0; }
};

// Everything a save file holds. The values hold references of their own;
// releaseContents releases them. The globals and thread-globals are read
// straight into tables, which a load swaps with the game's own.
struct SaveContents {
    SaveHeader header;
    Thumbnail thumbnail;
    std::vector<FrameRecord> frames; // outermost first
    runtime::VariableTable globals {0};
    runtime::VariableTable threadGlobals {0};
    std::vector<runtime::ScriptValue> stack;
};

void releaseContents(SaveContents& contents);

// The file's bytes in `out`, sized to them; memory `out` holds from an
// earlier save is used again. The values are written as the value-block
// rules say: each object once, later references carrying its offset.
void encodeSaveInto(std::vector<uint8_t>& out, const SaveHeader& header, const Thumbnail& thumbnail,
    std::span<const FrameRecord> frames, std::span<const runtime::ScriptValue> globals,
    std::span<const runtime::ScriptValue> threadGlobals, std::span<const runtime::ScriptValue> stack);

// The same in a new buffer.
std::vector<uint8_t> encodeSave(const SaveHeader& header, const Thumbnail& thumbnail,
    std::span<const FrameRecord> frames, std::span<const runtime::ScriptValue> globals,
    std::span<const runtime::ScriptValue> threadGlobals, std::span<const runtime::ScriptValue> stack);

enum class SaveRead {
    Loaded,
    TooShort, // no complete header
    Foreign,  // another magic
    Damaged,  // a count, an offset or an object does not fit the bytes
};

// Reads a whole file into `out`. Nothing is allocated for a count before it
// has been checked against the bytes present; on anything but Loaded `out`
// holds no values and `error` says what was wrong.
SaveRead decodeSave(std::span<const uint8_t> bytes, SaveContents& out, std::string& error);

// Whether the bytes start with the save magic (16 bytes).
bool hasSaveMagic(std::span<const uint8_t> bytes);

// The title field of a header (the 128 bytes after the magic, cut at the
// first zero).
std::string titleOf(std::span<const uint8_t> header);

} // namespace quoril::persist
