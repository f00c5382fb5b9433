// Positioned reads of sound files.
#include "sound/source_reader.h"

#include <algorithm>
#include <cstring>

namespace quoril::sound {

// Both readers clip a request to the sound's size and return the count read. The path reader opens
// its file anew for each call, so a short or zero count can also mean a failed open, seek or read.
size_t PathReader::readAt(uint64_t offset, std::span<uint8_t> out)
{
    if (offset >= m_size)
        return 0;
    // With m_size 100, asking for 64 bytes at offset 80 reads 20.
    size_t want = static_cast<size_t>(std::min<uint64_t>(out.size(), m_size - offset));
    auto file = m_files.openRead(m_path);
    if (!file || !file->seek(static_cast<int64_t>(m_base + offset), platform::SeekOrigin::Begin))
        return 0;
    size_t got = 0;
    while (got < want) {
        size_t n = file->read(out.subspan(got, want - got));
        if (n == 0)
            break;
        got += n;
    }
    return got;
}

size_t MemoryReader::readAt(uint64_t offset, std::span<uint8_t> out)
{
    if (offset >= m_bytes.size())
        return 0;
    size_t n = static_cast<size_t>(std::min<uint64_t>(out.size(), m_bytes.size() - offset));
    std::memcpy(out.data(), m_bytes.data() + offset, n);
    return n;
}

} // namespace quoril::sound
