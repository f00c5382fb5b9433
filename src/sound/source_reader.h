// Reading the bytes of one sound file by position. The stream thread keeps
// no file open between steps, so every read opens the file again.
#pragma once

#include "platform/file_system.h"

#include <cstdint>
#include <span>
#include <string>

namespace quoril::sound {

class SourceReader {
public:
    virtual ~SourceReader() = default;
    // Reads up to out.size() bytes at `offset` of the sound file (0 is its
    // first byte); returns how many were read. Never reads past size().
    virtual size_t readAt(uint64_t offset, std::span<uint8_t> out) = 0;
    // Bytes of the sound file.
    virtual uint64_t size() const = 0;
};

// A sound file inside a real file (loose, or a member of an archive at
// `base`), reopened for each read.
class PathReader final : public SourceReader {
public:
    PathReader(platform::FileSystem& files, std::string path, uint64_t base, uint64_t size)
        : m_files(files), m_path(std::move(path)), m_base(base), m_size(size)
    {
    }
    size_t readAt(uint64_t offset, std::span<uint8_t> out) override;
    uint64_t size() const override { return m_size; }

private:
    platform::FileSystem& m_files;
    std::string m_path;
    uint64_t m_base;
    uint64_t m_size;
};

// A sound file held in memory (tests, fuzzing).
class MemoryReader final : public SourceReader {
public:
    explicit MemoryReader(std::span<const uint8_t> bytes) : m_bytes(bytes) {}
    size_t readAt(uint64_t offset, std::span<uint8_t> out) override;
    uint64_t size() const override { return m_bytes.size(); }

private:
    std::span<const uint8_t> m_bytes;
};

} // namespace quoril::sound
