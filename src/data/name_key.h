// The key a data-file name is looked up by, and the small name rules of lookup.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quoril::data {

// The file-name part of a requested name (drive and folders dropped) with
// ASCII letters lower-cased; double-byte characters stay as they are. Both
// hashes are computed on first use only, so a lookup pays for the ones the
// sources it visits need, once per call.
class NameKey {
public:
    // `name` is an engine name (CP932, '\\' or '/' separators).
    explicit NameKey(std::string_view name);

    const std::string& text() const { return m_text; }
    // CRC-32 of the key: V1 and V2 archives.
    uint32_t hash32();
    // NameHash64 of the key: V3 archives and folder indexes.
    uint64_t hash64();

private:
    std::string m_text;
    std::optional<uint32_t> m_hash32;
    std::optional<uint64_t> m_hash64;
};

// The key text of `name` (see NameKey).
std::string nameKeyText(std::string_view name);

// True when the last extension is ".ogg" or ".wav", ignoring case: sound
// files prefer the sources to a loose copy.
bool isAudioName(std::string_view name);

// True when the name holds a folder separator ('\\' or '/', never a trail
// byte of a double-byte character). Such names are loose files only.
bool hasFolderPart(std::string_view name);

// A file-system name (UTF-8) in the engine's CP932 form; ASCII passes
// through without a conversion.
std::string engineNameOf(std::string_view fileSystemName);

} // namespace quoril::data
