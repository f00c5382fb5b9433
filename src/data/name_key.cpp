// Lookup keys of requested names and the name tests of lookup.
#include "data/name_key.h"

#include "base/cp932.h"
#include "base/name_hash.h"
#include "base/sjis_text.h"

#include <algorithm>

namespace quoril::data {

// Builds the text a requested name is looked up by and answers lookup's questions about names. The
// constructor fixes the text once through nameKeyText; hash32 and hash64 derive their values from
// it.
NameKey::NameKey(std::string_view name) : m_text(nameKeyText(name)) {}

uint32_t NameKey::hash32()
{
    // The empty optional means not computed yet, so a hash of 0 is kept as well.
    if (!m_hash32)
        m_hash32 = base::nameHash(m_text);
    return *m_hash32;
}

uint64_t NameKey::hash64()
{
    if (!m_hash64)
        m_hash64 = base::nameHash64(m_text);
    return *m_hash64;
}

std::string nameKeyText(std::string_view name) { return base::toLowerAscii(base::fileNamePart(name)); }

bool isAudioName(std::string_view name)
{
    std::string_view ext = base::extensionPart(name);
    return base::equalsNoCase(ext, ".ogg") || base::equalsNoCase(ext, ".wav");
}

bool hasFolderPart(std::string_view name)
{
    // Steps by whole characters, because 0x5C, the backslash code, can also be a double-byte
    // character's second byte.
    for (size_t i = 0; i < name.size(); i += base::charLength(name, i))
        if (base::charLength(name, i) == 1 && (name[i] == '\\' || name[i] == '/'))
            return true;
    return false;
}

std::string engineNameOf(std::string_view fileSystemName)
{
    bool ascii = std::all_of(fileSystemName.begin(), fileSystemName.end(),
        [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    return ascii ? std::string(fileSystemName) : base::utf8ToCp932(fileSystemName);
}

} // namespace quoril::data
