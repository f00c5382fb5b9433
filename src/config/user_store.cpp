// Loading, reading and atomic rewriting of the per-user store file.
#include "config/user_store.h"

#include "base/decimal_text.h"
#include "config/text_cut.h"
#include "config/store_location.h"

#include <algorithm>

namespace quoril::config {

// Keeps named text values in a vector, in file order, with an index from the normalized name to
// the position. The first access parses the file; a write then changes memory, formats all
// entries, checks the size and replaces the file. m_writable bars replacing a file that was not
// read whole, and m_inSync lets an unchanged value skip the rewrite.
UserStore::UserStore(platform::FileSystem& files, std::string_view configRoot, std::string_view globalName,
    std::string_view localName)
    : m_files(files), m_folderPath(storeFolderPath(configRoot, globalName)),
      m_filePath(storeFilePath(configRoot, globalName, localName))
{
}

void UserStore::ensureLoaded()
{
    if (m_loaded)
        return;
    // Set before the read, so a file that fails to open is not tried again at each access.
    m_loaded = true;
    auto file = m_files.openRead(m_filePath);
    if (!file) {
        // No file means a fresh store that may be written; one that exists but cannot be opened
        // must not be replaced.
        m_writable = !m_files.stat(m_filePath).has_value();
        return;
    }
    std::vector<uint8_t> bytes;
    uint8_t buffer[65536];
    // One byte past the limit tells a file that is too large.
    while (bytes.size() <= kMaxFileBytes) {
        // With full reads, 256 rounds of 65536 bytes reach the limit of 16777216, and the next
        // asks for just 1 byte.
        size_t want = std::min(sizeof buffer, kMaxFileBytes + 1 - bytes.size());
        size_t n = file->read(std::span<uint8_t>(buffer, want));
        if (n == 0)
            break;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    if (bytes.size() > kMaxFileBytes) {
        // Not written by this store: keep what lies before the limit, up to
        // the last whole line, and never replace the file, which holds more.
        bytes.resize(kMaxFileBytes);
        auto lineEnd = std::find(bytes.rbegin(), bytes.rend(), uint8_t('\n'));
        // The distance counts the bytes up to and including the last newline: "a=1\nb=" keeps 4.
        // Without a newline nothing is kept.
        bytes.resize(static_cast<size_t>(bytes.rend() - lineEnd));
        m_writable = false;
    }
    m_entries = parseStoreText(bytes);
    // emplace does not overwrite, so if names repeat, lookups find the first entry.
    for (size_t i = 0; i < m_entries.size(); ++i)
        m_index.emplace(storeNameKey(m_entries[i].name), i);
}

// The pointer goes into m_entries and is valid only until an entry is added or the list is
// cleared.
StoreEntry* UserStore::entry(std::string_view name)
{
    ensureLoaded();
    auto it = m_index.find(storeNameKey(name));
    return it == m_index.end() ? nullptr : &m_entries[it->second];
}

std::optional<std::string> UserStore::find(std::string_view name)
{
    if (StoreEntry* e = entry(name))
        return e->value;
    return std::nullopt;
}

int UserStore::readInt(std::string_view name, int fallback)
{
    StoreEntry* e = entry(name);
    return e ? base::decimalValue(e->value) : fallback;
}

std::string UserStore::readText(std::string_view name, std::string_view fallback, size_t bufferSize)
{
    StoreEntry* e = entry(name);
    return cutText(e ? std::string_view(e->value) : fallback, bufferSize);
}

bool UserStore::writeInt(std::string_view name, int value, bool flush)
{
    return writeText(name, std::to_string(value), flush);
}

bool UserStore::writeText(std::string_view name, std::string_view value, bool flush)
{
    // False covers both KeptInMemory and TooLarge; write() tells them apart.
    return write(name, value, flush) == Write::Written;
}

UserStore::Write UserStore::write(std::string_view name, std::string_view value, bool flush)
{
    StoreEntry* e = entry(name);
    // A flush request goes through even for an equal value, because the earlier write may not have
    // been flushed.
    if (e && e->value == value && m_inSync && m_writable && !flush)
        return Write::Written;
    std::optional<std::string> previous;
    if (e) {
        previous = std::move(e->value);
        e->value = std::string(value);
    } else {
        // The size before push_back is the position the new entry will get.
        m_index.emplace(storeNameKey(name), m_entries.size());
        m_entries.push_back({std::string(name), std::string(value)});
    }
    std::string text = formatStoreText(m_entries);
    if (text.size() > kMaxFileBytes) {
        // The next load could not read it whole: the old value stays.
        if (previous) {
            e->value = std::move(*previous);
        } else {
            // The new entry is the last one, so removing it leaves all other positions in the
            // index valid.
            m_index.erase(storeNameKey(name));
            m_entries.pop_back();
        }
        return Write::TooLarge;
    }
    // Cleared before the attempt, so after a failure even an equal value is written again.
    m_inSync = false;
    return saveText(text, flush) ? Write::Written : Write::KeptInMemory;
}

bool UserStore::save(bool flush)
{
    ensureLoaded();
    return saveText(formatStoreText(m_entries), flush);
}

bool UserStore::saveText(const std::string& text, bool flush)
{
    if (!m_writable)
        return false;
    bool ok = m_files.createDirectories(m_folderPath) &&
        m_files.writeFileAtomic(m_filePath,
            std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()), flush);
    if (ok)
        m_inSync = true;
    return ok;
}

void UserStore::removeSection()
{
    // Loading first sets m_loaded, so a file that could not be deleted is not read back in later.
    ensureLoaded();
    m_files.removeFile(m_filePath);
    m_files.removeEmptyDirectory(m_folderPath);
    m_entries.clear();
    m_index.clear();
    m_inSync = true;
    // Checked afresh: once the file is gone, a store barred by an unreadable or oversized file can
    // be written again.
    m_writable = !m_files.stat(m_filePath).has_value();
}

std::vector<StoreEntry> UserStore::entries()
{
    ensureLoaded();
    return m_entries;
}

} // namespace quoril::config
