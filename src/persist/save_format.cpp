// Writing and checked reading of save files.
#include "persist/save_format.h"

#include "base/byte_reader.h"
#include "persist/value_block.h"

#include <algorithm>
#include <cstring>

namespace quoril::persist {

namespace {

// Offsets of the header fields.
constexpr size_t kTitleAt = 16;
// Holds the number of call frames less one: three frames are stored as 2.
constexpr size_t kFramesAt = 144;
// A width of 0 means the file has no picture.
constexpr size_t kThumbWidthAt = 148;
constexpr size_t kThumbHeightAt = 152;
constexpr size_t kGlobalsAt = 156;
constexpr size_t kThreadGlobalsAt = 160;
constexpr size_t kStackAt = 164;
// A size in bytes, unlike the three entry counts before it.
constexpr size_t kBlockAt = 168;
constexpr size_t kMusicAt = 172;
constexpr size_t kMusic2At = 428;
constexpr size_t kSoundAt = 684; // channel c: first name at 684 + 256c, second 128 later
// The sound names start at 684 and take 256 bytes a channel, so four channels end exactly here
// (684 + 4 * 256 = 1708); a fifth would run over the volumes.
constexpr size_t kMusicVolumeAt = 1708;
constexpr size_t kMusicLoopAt = 1716;
constexpr size_t kLastVoiceAt = 1740;
constexpr size_t kSoundVolumeAt = 1844;
constexpr size_t kWindowOpenAt = 1948;
constexpr size_t kHistoryAt = 1952;

// Does no bounds check of its own: the caller must know that four bytes are present at `at`.
uint32_t get32(std::span<const uint8_t> b, size_t at) { return base::loadUint32LE(b.data() + at); }

void set32(std::span<uint8_t> b, size_t at, uint32_t v) { base::storeUint32LE(b.data() + at, v); }

// A NUL-terminated field of `size` bytes: the text is cut so that its zero fits.
void setText(std::span<uint8_t> b, size_t at, size_t size, std::string_view text)
{
    // Only the text is copied, at most 127 bytes into a field of 128. The closing zero comes from
    // encodeSaveInto, which clears the header and the frame records before any text is set.
    size_t n = std::min(text.size(), size - 1);
    std::memcpy(b.data() + at, text.data(), n);
}

std::string getText(std::span<const uint8_t> b, size_t at, size_t size)
{
    const char* p = reinterpret_cast<const char*>(b.data() + at);
    // A field without a zero is read to its full size and no further.
    return std::string(p, strnlen(p, size));
}

} // namespace

// Drops the script values only; header, frames and thumbnail stay, and decodeSave clears the
// latter two itself.
void releaseContents(SaveContents& contents)
{
    contents.globals.clear();
    contents.threadGlobals.clear();
    releaseValues(contents.stack);
}

bool hasSaveMagic(std::span<const uint8_t> bytes)
{
    // The size is compared first so that memcmp never reads past a short buffer.
    return bytes.size() >= sizeof kSaveMagic && std::memcmp(bytes.data(), kSaveMagic, sizeof kSaveMagic) == 0;
}

std::string titleOf(std::span<const uint8_t> header)
{
    // Needs 144 bytes, just the amount savedTitle reads from a file.
    if (header.size() < kTitleAt + 128)
        return {};
    return getText(header, kTitleAt, 128);
}

void encodeSaveInto(std::vector<uint8_t>& out, const SaveHeader& header, const Thumbnail& thumbnail,
    std::span<const FrameRecord> frames, std::span<const runtime::ScriptValue> globals,
    std::span<const runtime::ScriptValue> threadGlobals, std::span<const runtime::ScriptValue> stack)
{
    // The writer collects all values first, because the sizes it then reports decide where each
    // part of the file begins. The order of globals, thread globals and stack is the one
    // decodeSave cuts them apart in.
    ValueBlockWriter values;
    values.add(globals);
    values.add(threadGlobals);
    values.add(stack);

    // A picture whose pixel bytes do not match its sides is left out and its size written as 0 x
    // 0, since a reader finds the frames by computing width * height * 3.
    bool thumb = thumbnail.held() && thumbnail.pixels.size() == size_t(thumbnail.width) * thumbnail.height * 3;
    size_t thumbBytes = thumb ? thumbnail.pixels.size() : 0;
    // The parts follow one another without gaps: header, pixels, frame records, value entries,
    // value block. With a 160 x 120 picture the frames begin 57600 bytes after the header.
    size_t framesAt = kSaveHeaderSize + thumbBytes;
    size_t entriesAt = framesAt + frames.size() * kFrameRecordSize;
    size_t blockAt = entriesAt + values.entriesSize();
    // The bytes `out` held before are written over, not cleared first: the
    // header and the frame records are zeroed, everything after them is
    // written whole.
    out.resize(blockAt + values.blockSize());
    // Taken only after the resize, which may move the buffer.
    std::span<uint8_t> b(out);
    std::memset(b.data(), 0, kSaveHeaderSize);
    std::memset(b.data() + framesAt, 0, entriesAt - framesAt);
    std::memcpy(b.data(), kSaveMagic, sizeof kSaveMagic);
    setText(b, kTitleAt, 128, header.title);
    // At least one frame is required: with none, the subtraction would wrap round to 0xFFFFFFFF.
    set32(b, kFramesAt, static_cast<uint32_t>(frames.size()) - 1);
    set32(b, kThumbWidthAt, thumb ? thumbnail.width : 0);
    set32(b, kThumbHeightAt, thumb ? thumbnail.height : 0);
    set32(b, kGlobalsAt, static_cast<uint32_t>(globals.size()));
    set32(b, kThreadGlobalsAt, static_cast<uint32_t>(threadGlobals.size()));
    set32(b, kStackAt, static_cast<uint32_t>(stack.size()));
    set32(b, kBlockAt, static_cast<uint32_t>(values.blockSize()));
    const SavedChannels& s = header.sound;
    setText(b, kMusicAt, 256, s.music);
    setText(b, kMusic2At, 256, s.music2);
    // Channel 1, for example, has its names at 940 and 1068 and its volume at 1848.
    for (int c = 0; c < kSoundChannels; ++c) {
        setText(b, kSoundAt + 256 * c, 128, s.sound[c]);
        setText(b, kSoundAt + 256 * c + 128, 128, s.sound2[c]);
        set32(b, kSoundVolumeAt + 4 * c, static_cast<uint32_t>(s.soundVolume[c]));
    }
    set32(b, kMusicVolumeAt, static_cast<uint32_t>(s.musicVolume));
    set32(b, kMusicLoopAt, static_cast<uint32_t>(s.musicLoop));
    set32(b, kLastVoiceAt, static_cast<uint32_t>(s.lastVoiceVolume));
    set32(b, kWindowOpenAt, static_cast<uint32_t>(header.messageWindowOpen));
    std::memcpy(b.data() + kHistoryAt, header.history.data(), kHistoryBytes);

    if (thumb)
        std::memcpy(b.data() + kSaveHeaderSize, thumbnail.pixels.data(), thumbBytes);
    size_t at = framesAt;
    for (const FrameRecord& f : frames) {
        setText(b, at, 128, f.object);
        for (size_t w = 0; w < f.words.size(); ++w)
            set32(b, at + 128 + 4 * w, f.words[w]);
        at += kFrameRecordSize;
    }
    // Entries and block go to separate areas, sized by the same writer as above; no value may be
    // added between the sizing and this call.
    values.write(b.subspan(entriesAt, values.entriesSize()), b.subspan(blockAt, values.blockSize()));
}

// For a single save; a caller that saves repeatedly can hand encodeSaveInto the same buffer and
// reuse its memory.
std::vector<uint8_t> encodeSave(const SaveHeader& header, const Thumbnail& thumbnail,
    std::span<const FrameRecord> frames, std::span<const runtime::ScriptValue> globals,
    std::span<const runtime::ScriptValue> threadGlobals, std::span<const runtime::ScriptValue> stack)
{
    std::vector<uint8_t> out;
    encodeSaveInto(out, header, thumbnail, frames, globals, threadGlobals, stack);
    return out;
}

// Checks run from cheap to costly: header length, magic, the single counts, then their sum against
// the file size. Only after that is `out` filled. TooShort and Foreign tell a file that is no save
// of this format from a Damaged one, and `error` gets the reason in each of these cases.
SaveRead decodeSave(std::span<const uint8_t> bytes, SaveContents& out, std::string& error)
{
    // What `out` held is released; the memory of its lists is kept for
    // this read (a game keeps one SaveContents for its loads).
    releaseContents(out);
    out.frames.clear();
    out.thumbnail.width = 0;
    out.thumbnail.height = 0;
    out.thumbnail.pixels.clear();
    if (bytes.size() < kSaveHeaderSize) {
        error = "the file is shorter than a save header";
        return SaveRead::TooShort;
    }
    if (!hasSaveMagic(bytes)) {
        error = "the file has another magic";
        return SaveRead::Foreign;
    }
    uint32_t frames = get32(bytes, kFramesAt);
    uint32_t width = get32(bytes, kThumbWidthAt);
    uint32_t height = get32(bytes, kThumbHeightAt);
    uint32_t globals = get32(bytes, kGlobalsAt);
    uint32_t threadGlobals = get32(bytes, kThreadGlobalsAt);
    uint32_t stack = get32(bytes, kStackAt);
    uint32_t blockSize = get32(bytes, kBlockAt);

    // Every count against the bytes present, in 64 bits, before anything
    // is allocated for it.
    if (frames >= kMaxSavedFrames) {
        error = "the file counts " + std::to_string(uint64_t(frames) + 1) + " call frames";
        return SaveRead::Damaged;
    }
    uint64_t frameCount = uint64_t(frames) + 1;
    // The height matters only when the width is not 0; a file with width 0 has no picture whatever
    // its height says.
    if (width != 0 && (width > kMaxThumbnailSide || height == 0 || height > kMaxThumbnailSide)) {
        error = "the thumbnail measures " + std::to_string(width) + " x " + std::to_string(height);
        return SaveRead::Damaged;
    }
    if (globals > kMaxSavedVariables || threadGlobals > kMaxSavedVariables || stack > kMaxSavedVariables) {
        error = "the file counts more variables than a table holds";
        return SaveRead::Damaged;
    }
    uint64_t thumbBytes = width != 0 ? uint64_t(width) * height * 3 : 0;
    uint64_t need = kSaveHeaderSize + thumbBytes + frameCount * kFrameRecordSize +
        (uint64_t(globals) + threadGlobals + stack) * kEntrySize + blockSize;
    // A file longer than needed is accepted, and the bytes after the value block are ignored.
    if (need > bytes.size()) {
        error = "the file is shorter than its counts say (" + std::to_string(need) + " bytes needed, " +
            std::to_string(bytes.size()) + " present)";
        return SaveRead::Damaged;
    }

    // Read straight into `out`: its values come last, and a fault there
    // takes back what was read before it.
    SaveContents& c = out;
    SaveHeader& h = c.header;
    h.title = getText(bytes, kTitleAt, 128);
    SavedChannels& s = h.sound;
    s.music = getText(bytes, kMusicAt, 256);
    s.music2 = getText(bytes, kMusic2At, 256);
    for (int i = 0; i < kSoundChannels; ++i) {
        s.sound[i] = getText(bytes, kSoundAt + 256 * i, 128);
        s.sound2[i] = getText(bytes, kSoundAt + 256 * i + 128, 128);
        s.soundVolume[i] = static_cast<int32_t>(get32(bytes, kSoundVolumeAt + 4 * i));
    }
    s.musicVolume = static_cast<int32_t>(get32(bytes, kMusicVolumeAt));
    s.musicLoop = static_cast<int32_t>(get32(bytes, kMusicLoopAt));
    s.lastVoiceVolume = static_cast<int32_t>(get32(bytes, kLastVoiceAt));
    h.messageWindowOpen = static_cast<int32_t>(get32(bytes, kWindowOpenAt));
    std::memcpy(h.history.data(), bytes.data() + kHistoryAt, kHistoryBytes);

    // From here `at` walks through the parts in the order encodeSaveInto lays them out; skipping
    // an advance would shift everything after it.
    size_t at = kSaveHeaderSize;
    if (width != 0) {
        c.thumbnail.width = width;
        c.thumbnail.height = height;
        c.thumbnail.pixels.assign(
            bytes.begin() + static_cast<ptrdiff_t>(at), bytes.begin() + static_cast<ptrdiff_t>(at + thumbBytes));
        at += thumbBytes;
    }
    c.frames.resize(frameCount);
    for (FrameRecord& f : c.frames) {
        f.object = getText(bytes, at, 128);
        for (size_t w = 0; w < f.words.size(); ++w)
            f.words[w] = get32(bytes, at + 128 + 4 * w);
        at += kFrameRecordSize;
    }
    // The three entry lists lie back to back. With 3 globals, 1 thread global and 2 stack values
    // they start at entries 0, 3 and 4, and the block follows entry 5.
    std::span<const uint8_t> globalEntries = bytes.subspan(at, size_t(globals) * kEntrySize);
    at += globalEntries.size();
    std::span<const uint8_t> threadEntries = bytes.subspan(at, size_t(threadGlobals) * kEntrySize);
    at += threadEntries.size();
    std::span<const uint8_t> stackEntries = bytes.subspan(at, size_t(stack) * kEntrySize);
    at += stackEntries.size();
    std::span<const uint8_t> block = bytes.subspan(at, blockSize);
    // Every count was checked against the bytes above: the room is made.
    c.stack.resize(stack);
    // Each section pairs its entries with the class its values belong to and the place they are
    // read into. All three share one block, so they are read in a single call.
    const ValueSection sections[] = {
        {globalEntries, globals, runtime::kClassGlobal, c.globals.room(static_cast<int32_t>(globals))},
        {threadEntries, threadGlobals, runtime::kClassThreadGlobal,
            c.threadGlobals.room(static_cast<int32_t>(threadGlobals))},
        {stackEntries, stack, runtime::kClassStack, c.stack.data()},
    };
    if (readValueSections(sections, block, error)) {
        // The two tables were only given room so far; they grow to their new counts once every
        // section has been read without fault.
        c.globals.grow(static_cast<int32_t>(globals));
        c.threadGlobals.grow(static_cast<int32_t>(threadGlobals));
    } else {
        // The stack was already resized for reading, so it has to be emptied here, while the
        // tables have not grown yet.
        c.stack.clear();
        out.header = SaveHeader {};
        out.frames.clear();
        out.thumbnail.width = 0;
        out.thumbnail.height = 0;
        out.thumbnail.pixels.clear();
        return SaveRead::Damaged;
    }
    return SaveRead::Loaded;
}

} // namespace quoril::persist
