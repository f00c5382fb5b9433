// libFuzzer target: the archive header and index reader over arbitrary bytes.
#include "data/archive_format.h"

#include <cstdlib>

using namespace quoril::data;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::span<const uint8_t> bytes(data, size);
    // The head the loader would read must never exceed the file.
    auto head = archiveHeadSize(bytes, size);
    uint64_t headBytes = head ? head.value() : 0;
    if (headBytes > size || (!head && head.problem().what.empty()))
        std::abort();
    // Once from the whole file, once from only the head the loader reads,
    // and once claiming a longer file than the bytes given.
    auto whole = parseArchive(bytes, size);
    auto partial = parseArchive(bytes.first(static_cast<size_t>(headBytes)), size);
    (void)parseArchive(bytes, size + 1);
    if (whole.ok() != partial.ok() || (!whole && whole.problem().what.empty()))
        std::abort();
    if (!whole)
        return 0;
    const ArchiveIndex& index = whole.value();
    if (index.dataEnd != size || index.members.empty())
        std::abort();
    for (const ArchiveMember& m : index.members) {
        if (uint64_t{m.offset} + m.size > size)
            std::abort();
        const ArchiveMember* found = findArchiveMember(index.members, m.hash);
        if (!found || found->hash != m.hash)
            std::abort();
    }
    return 0;
}
