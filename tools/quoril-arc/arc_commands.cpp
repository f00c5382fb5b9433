// quoril-arc: pack a folder into an archive, list, extract and verify.
#include "arc_commands.h"

#include "base/cp932.h"
#include "data/archive_format.h"
#include "data/archive_writer.h"
#include "data/name_key.h"

#include <cstdio>
#include <unordered_map>

namespace quoril::tools {

namespace {

// Runs the archive commands on top of the data library and turns its results into text and an exit
// status. runArcCommand picks the command by the first argument and hands it the rest together
// with a Context, which carries the file system and the two output streams. The commands that read
// an archive go through openArchive, so an unreadable or broken one is reported there once and the
// command just returns 1. Members are found by the hash of their name, and the archive version
// decides which hash that is.
constexpr const char* kUsage = "usage: quoril-arc pack [--version 1|2|3] FOLDER ARCHIVE\n"
                               "       quoril-arc list ARCHIVE [--names FOLDER]\n"
                               "       quoril-arc extract ARCHIVE NAME\n"
                               "       quoril-arc verify ARCHIVE\n";

struct Context {
    platform::FileSystem& files;
    std::ostream& out;
    std::ostream& err;

    // Returns the exit status, so a command can report and leave in one statement.
    int fail(const std::string& message)
    {
        err << "quoril-arc: " << message << "\n";
        return 1;
    }
    int usage()
    {
        err << kUsage;
        return 1;
    }
};

// Opens and checks an archive; on failure reports and returns nullopt.
std::optional<data::ArchiveIndex> openArchive(Context& c, const std::string& path,
    std::unique_ptr<platform::InputFile>* keep = nullptr)
{
    auto file = c.files.openRead(path);
    if (!file) {
        c.fail(path + ": cannot open");
        return std::nullopt;
    }
    base::ParseResult<data::ArchiveIndex> read = data::readArchiveIndex(*file);
    if (!read) {
        c.fail(path + ": broken archive: " + read.problem().text());
        return std::nullopt;
    }
    // Handed over only once the index has been read, so on failure the caller's pointer stays as
    // it was. Without `keep` the file is closed on return.
    if (keep)
        *keep = std::move(file);
    return std::move(read).value();
}

int pack(Context& c, std::span<const std::string> args)
{
    data::ArchiveVersion version = data::ArchiveVersion::V3;
    std::vector<std::string> positional;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--version") {
            if (i + 1 >= args.size())
                return c.usage();
            const std::string& v = args[++i];
            if (v == "1")
                version = data::ArchiveVersion::V1;
            else if (v == "2")
                version = data::ArchiveVersion::V2;
            else if (v == "3")
                version = data::ArchiveVersion::V3;
            else
                return c.fail("unknown archive version " + v + " (1, 2 or 3)");
        } else {
            // Any argument other than --version counts as a path, even one that starts with a
            // dash. The count check below then catches leftovers.
            positional.push_back(args[i]);
        }
    }
    if (positional.size() != 2)
        return c.usage();
    std::vector<std::string> notices;
    std::string error = data::packFolder(c.files, positional[0], positional[1], version, &notices);
    // Notices are printed before the error is looked at, so they appear whether packing succeeded
    // or not.
    for (const auto& line : notices)
        c.err << "quoril-arc: " << line << "\n";
    if (!error.empty())
        return c.fail(positional[1] + ": " + error);
    return 0;
}

int list(Context& c, std::span<const std::string> args)
{
    std::string archive;
    std::string names;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--names") {
            if (i + 1 >= args.size())
                return c.usage();
            names = args[++i];
        } else if (archive.empty()) {
            archive = args[i];
        } else {
            return c.usage();
        }
    }
    if (archive.empty())
        return c.usage();
    auto index = openArchive(c, archive);
    if (!index)
        return 1;
    std::unordered_map<uint64_t, std::string> nameOf;
    if (!names.empty()) {
        data::FolderMembers originals = data::collectFolderMembers(c.files, names);
        if (!originals.error.empty())
            return c.fail(originals.error);
        // The folder's names are hashed the way this archive's version does it, otherwise no entry
        // would match. If two names share a hash, emplace keeps the first.
        for (const auto& m : originals.members)
            nameOf.emplace(data::archiveKeyHash(index->version, m.key), base::cp932ToUtf8(m.key));
    }
    const bool wide = index->version == data::ArchiveVersion::V3;
    for (const auto& m : index->members) {
        // Room for the 16 hex digits of a 64-bit hash and the closing zero; the 32-bit form needs
        // only 8 digits.
        char hash[17];
        if (wide)
            std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(m.hash));
        else
            std::snprintf(hash, sizeof hash, "%08x", static_cast<unsigned>(m.hash));
        c.out << hash << ' ' << m.offset << ' ' << m.size;
        if (!names.empty()) {
            auto it = nameOf.find(m.hash);
            // A member whose hash belongs to no file in the folder is shown as "?".
            c.out << ' ' << (it != nameOf.end() ? it->second : "?");
        }
        c.out << '\n';
    }
    return 0;
}

int extract(Context& c, std::span<const std::string> args)
{
    if (args.size() != 2)
        return c.usage();
    std::unique_ptr<platform::InputFile> file;
    auto index = openArchive(c, args[0], &file);
    if (!index)
        return 1;
    // Command-line names are UTF-8; keys are CP932.
    data::NameKey key(base::utf8ToCp932(args[1]));
    // V3 archives are searched by the 64-bit hash, V1 and V2 by the 32-bit one. The wrong width
    // would miss members that are there.
    uint64_t hash = index->version == data::ArchiveVersion::V3 ? key.hash64() : key.hash32();
    const data::ArchiveMember* member = data::findArchiveMember(index->members, hash);
    if (!member)
        return c.fail(args[0] + ": no member " + args[1]);
    if (!file->seek(member->offset, platform::SeekOrigin::Begin))
        return c.fail(args[0] + ": cannot read");
    std::vector<uint8_t> buffer(65536);
    uint64_t left = member->size;
    while (left > 0) {
        // Copies at most 64 KiB at a time and never past the member's end: 150000 bytes go out as
        // 65536, 65536 and 18928. An empty member skips the loop and succeeds with no output.
        size_t n = file->read(std::span(buffer).first(static_cast<size_t>(std::min<uint64_t>(left, buffer.size()))));
        // The file ended or failed before the member was complete. What was already written stays
        // in the output, so callers must go by the exit status.
        if (n == 0)
            return c.fail(args[0] + ": cannot read");
        c.out.write(reinterpret_cast<const char*>(buffer.data()), static_cast<std::streamsize>(n));
        left -= n;
    }
    c.out.flush();
    // A failed write leaves the stream in its error state, so one check after the flush covers all
    // the writes in the loop.
    if (!c.out)
        return c.fail("cannot write the output");
    return 0;
}

int verify(Context& c, std::span<const std::string> args)
{
    if (args.size() != 1)
        return c.usage();
    // Nothing is checked beyond this: "ok" means that readArchiveIndex accepted the archive.
    if (!openArchive(c, args[0]))
        return 1;
    c.out << "ok\n";
    return 0;
}

} // namespace

int runArcCommand(std::span<const std::string> args, platform::FileSystem& files, std::ostream& out,
    std::ostream& err)
{
    Context c{files, out, err};
    if (args.empty())
        return c.usage();
    std::span<const std::string> rest = args.subspan(1);
    if (args[0] == "pack")
        return pack(c, rest);
    if (args[0] == "list")
        return list(c, rest);
    if (args[0] == "extract")
        return extract(c, rest);
    if (args[0] == "verify")
        return verify(c, rest);
    // Help that was asked for goes to the normal output with status 0; the same text after a
    // mistake goes to `err` with status 1.
    if (args[0] == "--help" || args[0] == "-h") {
        out << kUsage;
        return 0;
    }
    c.err << "quoril-arc: unknown command " << args[0] << "\n";
    return c.usage();
}

} // namespace quoril::tools
