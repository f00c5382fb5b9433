// libFuzzer target: the archive header and index reader over arbitrary bytes.
#include "data/archive_format.h"

#include <cstdlib>

using namespace quoril::data;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::span<const uint8_t> bytes(data, size);
    // The head the loader would read must never exceed the file.
    ArchiveHeadSize head = archiveHeadSize(bytes, size);
    if (head.bytes > size)
        std::abort();
    // Once from the whole file, once from only the head the loader reads,
    // and once claiming a longer file than the bytes given.
    ArchiveRead whole = parseArchive(bytes, size);
    ArchiveRead partial = parseArchive(bytes.first(static_cast<size_t>(head.bytes)), size);
    parseArchive(bytes, size + 1);
    if (whole.index.has_value() != partial.index.has_value() || (!whole.index && whole.problem.empty()))
        std::abort();
    if (!whole.index)
        return 0;
    const ArchiveIndex& index = *whole.index;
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
