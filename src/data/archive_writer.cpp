// Archive layout and folder packing.
#include "data/archive_writer.h"

#include "base/byte_writer.h"
#include "base/cp932.h"
#include "data/folder_scan.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace quoril::data {

namespace {

std::string_view magicOf(ArchiveVersion version)
{
    switch (version) {
    case ArchiveVersion::V1:
        return kArchiveMagicV1;
    case ArchiveVersion::V2:
        return kArchiveMagicV2;
    case ArchiveVersion::V3:
        break;
    }
    return kArchiveMagicV3;
}

// Has to agree with the index size archiveHeadSize works out when reading; otherwise the first
// data offset would not lie directly behind the index.
size_t indexSize(ArchiveVersion version, size_t count)
{
    switch (version) {
    case ArchiveVersion::V1:
        return (count + 1) * kV1EntrySize;
    case ArchiveVersion::V2:
        return count * kV2EntrySize;
    case ArchiveVersion::V3:
        break;
    }
    return count * kV3EntrySize;
}

// Carries each member through the sort; `input` leads back to its key and data, which stay in the
// caller's order.
struct Planned {
    uint64_t hash;
    size_t input; // index into the caller's list
    uint64_t size;
};

// Sorts by hash and assigns offsets; fails on equal hashes or too much data.
struct Plan {
    // Parallel to `offsets`: offsets[i] is the place of order[i], not of the caller's member i.
    // Both are complete only when `error` is empty.
    std::vector<Planned> order;
    std::vector<uint32_t> offsets;
    uint64_t end = 0;
    std::string error;
};

// Shared by buildArchive and packFolder so that both lay out archives alike. `keyOf` and `sizes`
// are indexed by the caller's member number, and `sizes` needs an entry for each of the `count`
// members.
template <typename KeyOf>
Plan plan(ArchiveVersion version, size_t count, KeyOf keyOf, std::span<const uint64_t> sizes)
{
    Plan p;
    if (count == 0) {
        p.error = "nothing to pack (an archive needs at least one member)";
        return p;
    }
    // The header stores the count as a signed 32-bit number, and the reader refuses a negative
    // one.
    if (count > 0x7FFFFFFF) {
        p.error = "too many members";
        return p;
    }
    for (size_t i = 0; i < count; ++i)
        p.order.push_back({archiveKeyHash(version, keyOf(i)), i, sizes[i]});
    // The lookup's binary search needs this order. Sorting also puts equal hashes side by side, so
    // the loop below needs to compare neighbours only.
    std::stable_sort(p.order.begin(), p.order.end(), [](const Planned& a, const Planned& b) { return a.hash < b.hash; });
    // The archive holds hashes and no names, so of two members with one hash the second could not
    // be found.
    for (size_t i = 1; i < p.order.size(); ++i) {
        if (p.order[i].hash == p.order[i - 1].hash) {
            const std::string& a = keyOf(p.order[i - 1].input);
            const std::string& b = keyOf(p.order[i].input);
            // Identical keys mean two inputs for one name. Different keys are a hash collision,
            // which another version can resolve because V3 uses a different hash from V1 and V2.
            p.error = a == b ? "two files have the key \"" + base::cp932ToUtf8(a) + "\""
                             : "the keys \"" + base::cp932ToUtf8(a) + "\" and \"" + base::cp932ToUtf8(b) +
                    "\" have the same hash; use another archive version or rename one";
            return p;
        }
    }
    // Data starts right behind the index. Two V3 members of 100 and 50 bytes start at 28 + 2 * 16
    // = 60 and at 160, and the archive ends at 210.
    uint64_t at = kArchiveHeaderSize + indexSize(version, count);
    for (const auto& m : p.order) {
        // Tests the member's end and not just its start, so that `end` fits in 32 bits too; the
        // closing V1 entry stores it.
        if (at + m.size > 0xFFFFFFFFull) {
            p.error = "the member data exceeds the 4 GiB an archive can address";
            return p;
        }
        p.offsets.push_back(static_cast<uint32_t>(at));
        at += m.size;
    }
    p.end = at;
    return p;
}

// Writes header and index for a plan into the first bytes of `out`.
void writeHead(ArchiveVersion version, const Plan& p, std::vector<uint8_t>& out)
{
    // The head is built separately and then copied to the start of `out`, which must already be
    // large enough. Both callers size it to the plan's end.
    base::ByteWriter w;
    w.writeBytes(magicOf(version));
    w.writeInt32LE(static_cast<int32_t>(p.order.size()));
    w.writeUint32LE(0);
    w.writeUint32LE(0);
    for (size_t i = 0; i < p.order.size(); ++i) {
        const Planned& m = p.order[i];
        switch (version) {
        case ArchiveVersion::V1:
            // For V1 and V2 the planned hash is a widened 32-bit value, so the cast loses nothing.
            w.writeUint32LE(static_cast<uint32_t>(m.hash));
            w.writeUint32LE(p.offsets[i]);
            break;
        case ArchiveVersion::V2:
            w.writeUint32LE(static_cast<uint32_t>(m.hash));
            w.writeUint32LE(p.offsets[i]);
            w.writeUint32LE(static_cast<uint32_t>(m.size));
            break;
        case ArchiveVersion::V3:
            w.writeUint64LE(m.hash);
            w.writeUint32LE(p.offsets[i]);
            w.writeUint32LE(static_cast<uint32_t>(m.size));
            break;
        }
    }
    // Without this entry the reader could not work out the last member's size. Its hash is no
    // member's, and parseArchive does not include it in the order check.
    if (version == ArchiveVersion::V1) {
        // The closing entry: its offset is the end of the data.
        w.writeUint32LE(0);
        w.writeUint32LE(static_cast<uint32_t>(p.end));
    }
    std::memcpy(out.data(), w.bytes().data(), w.size());
}

} // namespace

ArchiveBuild buildArchive(ArchiveVersion version, std::span<const ArchiveInput> members)
{
    ArchiveBuild out;
    std::vector<uint64_t> sizes;
    for (const auto& m : members)
        sizes.push_back(m.data.size());
    Plan p = plan(version, members.size(), [&](size_t i) -> const std::string& { return members[i].key; }, sizes);
    if (!p.error.empty()) {
        out.error = std::move(p.error);
        return out;
    }
    // The plan's end is the exact archive length, which the reader insists on, so nothing may be
    // appended after this.
    out.bytes.resize(static_cast<size_t>(p.end));
    writeHead(version, p, out.bytes);
    for (size_t i = 0; i < p.order.size(); ++i) {
        const auto& data = members[p.order[i].input].data;
        // An empty vector may give a null pointer, which memcpy must not be passed even for zero
        // bytes.
        if (!data.empty())
            std::memcpy(out.bytes.data() + p.offsets[i], data.data(), data.size());
    }
    return out;
}

FolderMembers collectFolderMembers(platform::FileSystem& files, const std::string& folder)
{
    FolderMembers out;
    auto root = files.resolve(folder.empty() || folder[0] == '/' ? folder : files.currentDirectory() + "/" + folder);
    auto info = root ? files.stat(*root) : std::nullopt;
    if (!info || !info->isDirectory) {
        out.error = folder + " is not a folder";
        return out;
    }
    // Trailing slashes go because paths are built as folder + "/" + name; the root "/" itself is
    // kept.
    while (root->size() > 1 && root->back() == '/')
        root->pop_back();
    std::vector<std::string> folders;
    std::unordered_map<std::string, size_t> byKey;
    scanFolder(files, *root, folders, [&](const ScannedFile& file) {
        std::string path = folders[file.folder] + "/" + std::string(file.name);
        // Maps the key to the position the member is about to take. For a repeated key, `it` leads
        // to the earlier file, which the error names next to the new one.
        auto [it, inserted] = byKey.try_emplace(std::string(file.key), out.members.size());
        if (!inserted) {
            out.error = "the key \"" + base::cp932ToUtf8(file.key) + "\" is given by both " +
                out.members[it->second].path + " and " + path;
            return false;
        }
        out.members.push_back({std::string(file.key), std::move(path)});
        return true;
    }, [&](const ScanNotice& notice) { out.notices.push_back(describeScanNotice(notice)); });
    // On a duplicate key the caller gets no partial list, though the notices collected so far are
    // kept.
    if (!out.error.empty())
        out.members.clear();
    return out;
}

// `other` matters only for a linked folder. The final return covers a kind outside the
// enumeration.
std::string describeScanNotice(const ScanNotice& notice)
{
    switch (notice.kind) {
    case ScanNotice::Kind::LinkedFolder:
        return "skipped " + notice.path + ": it leads to " + notice.other + ", which is scanned already";
    case ScanNotice::Kind::TooDeep:
        return "skipped " + notice.path + ": deeper than " + std::to_string(kMaxScanDepth) + " folders";
    case ScanNotice::Kind::NotARegularFile:
        return "skipped " + notice.path + ": not a regular file";
    case ScanNotice::Kind::UnconvertibleName:
        return notice.path + ": the name does not convert to CP932 exactly; bytes that are not UTF-8 stay as they are";
    }
    return notice.path;
}

std::string packFolder(platform::FileSystem& files, const std::string& folder, const std::string& archivePath,
    ArchiveVersion version, std::vector<std::string>* notices)
{
    FolderMembers collected = collectFolderMembers(files, folder);
    // Replaces whatever the caller's list held, and does so before the error check, so the notices
    // are available when packing fails as well.
    if (notices)
        *notices = collected.notices;
    if (!collected.error.empty())
        return collected.error;
    // An archive written into the folder it packs would take its own last
    // version in as a member: the file at the archive's path is left out.
    if (auto target = files.stat(archivePath); target && target->inode != 0) {
        auto& list = collected.members;
        for (auto it = list.begin(); it != list.end();) {
            auto info = files.stat(it->path);
            // Compares device and inode instead of paths, since one file can be reached under
            // several paths and inode numbers are unique only within a device.
            if (info && info->device == target->device && info->inode == target->inode) {
                if (notices)
                    notices->push_back("skipped " + it->path + ": it is the archive being written");
                it = list.erase(it);
            } else {
                ++it;
            }
        }
    }
    const auto& members = collected.members;
    // All sizes are needed before any data is read, because each offset depends on the sizes
    // placed before it.
    std::vector<uint64_t> sizes;
    for (const auto& m : members) {
        auto info = files.stat(m.path);
        if (!info)
            return "cannot read " + m.path;
        sizes.push_back(info->size);
    }
    Plan p = plan(version, members.size(), [&](size_t i) -> const std::string& { return members[i].key; }, sizes);
    // If the archive itself was the only file in the folder, the list is empty by now and this
    // returns the "nothing to pack" error.
    if (!p.error.empty())
        return p.error;
    // Each file is read straight into its place in the archive image.
    std::vector<uint8_t> bytes(static_cast<size_t>(p.end));
    writeHead(version, p, bytes);
    for (size_t i = 0; i < p.order.size(); ++i) {
        const FolderMember& m = members[p.order[i].input];
        auto file = files.openRead(m.path);
        if (!file)
            return "cannot read " + m.path;
        // Exactly the planned size, so a file that has grown cannot overwrite the next member's
        // place.
        std::span<uint8_t> place(bytes.data() + p.offsets[i], static_cast<size_t>(p.order[i].size));
        size_t done = 0;
        while (done < place.size()) {
            size_t n = file->read(place.subspan(done));
            if (n == 0)
                break;
            done += n;
        }
        // One more byte is requested to notice growth. For a planned size of 100, stopping at 90
        // means the file shrank, and getting a 101st byte means it grew.
        uint8_t extra;
        if (done != place.size() || file->read(std::span(&extra, 1)) != 0)
            return m.path + " changed while it was packed";
    }
    // The target is first written here, after each file has been read in full, so an earlier error
    // leaves an existing archive as it was.
    if (!files.writeFileAtomic(archivePath, bytes, true))
        return "cannot write " + archivePath;
    return {};
}

} // namespace quoril::data
