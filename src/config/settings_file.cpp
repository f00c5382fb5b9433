// Parsing of the settings file, line by line as a 512-byte line reader sees it.
#include "config/settings_file.h"

#include <algorithm>

namespace quoril::config {

namespace {

bool isSeparator(unsigned char c) { return c <= 32; }

// Yields the lines a C `fgets(buffer, 512, stream)` loop returns for a
// text-mode stream over `bytes`: "\r\n" reads as "\n"; each line ends after
// its '\n' or after 511 bytes, whichever comes first.
class LineReader {
public:
    explicit LineReader(std::span<const uint8_t> bytes) : m_bytes(bytes) {}

    bool next(std::string& line)
    {
        line.clear();
        while (line.size() < SettingsFile::kLineBuffer - 1 && m_pos < m_bytes.size()) {
            uint8_t c = m_bytes[m_pos++];
            if (c == '\r' && m_pos < m_bytes.size() && m_bytes[m_pos] == '\n') {
                c = '\n';
                ++m_pos;
            }
            line.push_back(static_cast<char>(c));
            if (c == '\n')
                break;
        }
        return !line.empty();
    }

private:
    std::span<const uint8_t> m_bytes;
    size_t m_pos = 0;
};

} // namespace

SettingsFile SettingsFile::parse(std::span<const uint8_t> bytes)
{
    SettingsFile file;
    LineReader reader(bytes);
    std::string line;
    for (int count = 0; count < kMaxLines && reader.next(line); ++count) {
        // The line's text ends at a NUL byte, as a C string does.
        std::string_view text(line);
        text = text.substr(0, text.find('\0'));
        if (text.starts_with("[EOF]"))
            break;
        if (text.empty() || static_cast<unsigned char>(text[0]) < 33 || text[0] == '/')
            continue;
        file.addLine(text);
    }
    return file;
}

void SettingsFile::addLine(std::string_view line)
{
    auto sep = [](char c) { return isSeparator(static_cast<unsigned char>(c)); };
    size_t keyEnd = std::find_if(line.begin(), line.end(), sep) - line.begin();
    size_t valueStart = keyEnd;
    while (valueStart < line.size() && sep(line[valueStart]))
        ++valueStart;
    if (valueStart >= line.size() || valueStart - keyEnd >= kValueReach)
        return;
    size_t valueEnd = std::find_if(line.begin() + valueStart, line.end(), sep) - line.begin();

    std::string_view key = line.substr(0, keyEnd);
    if (find(key))
        return;
    std::string value(line.substr(valueStart, valueEnd - valueStart));
    std::replace(value.begin(), value.end(), '|', ' ');
    m_entries.push_back({std::string(key), std::move(value)});
}

std::optional<size_t> SettingsFile::indexOf(std::string_view key) const
{
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].key == key)
            return i;
    return std::nullopt;
}

const std::string* SettingsFile::find(std::string_view key) const
{
    auto index = indexOf(key);
    return index ? &m_entries[*index].value : nullptr;
}

} // namespace quoril::config
