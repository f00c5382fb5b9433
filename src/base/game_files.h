// The narrow view of game data that every subsystem uses to open game
// files: find a data file by its bare engine name (CP932; '\\' or '/'
// separators), open it, ask its size and time. The game-data lookup
// implements it; subsystems see only this, so none of them links the data
// library. (Only the stream interface of the platform is named here.)
#pragma once

#include "platform/file_system.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quoril::base {

class GameFiles {
public:
    virtual ~GameFiles() = default;

    // Opens the file for binary reading, nullptr when it is not found. For a
    // member of an archive the stream is the archive itself positioned at
    // the member's first byte: read at most the member's length from it.
    virtual std::unique_ptr<platform::InputFile> probe(std::string_view name) = 0;
    // Length in bytes by the lookup's rules, 0 when not found. The lookup
    // skips the stream and voice folders here for names that are not sound
    // files, so this may be another file than probe() opens; probeWithSize()
    // answers for the file opened.
    virtual uint64_t lookupSize(std::string_view name) = 0;

    // The file as probe() opens it, with the number of bytes that are its
    // own: an archive member's length, or the whole length of the loose file
    // that was opened. The default combines probe() and lookupSize().
    struct Opened {
        std::unique_ptr<platform::InputFile> stream;
        uint64_t size = 0;
    };
    virtual std::optional<Opened> probeWithSize(std::string_view name)
    {
        auto stream = probe(name);
        if (!stream)
            return std::nullopt;
        return Opened {std::move(stream), lookupSize(name)};
    }
    // The real file that holds the name (UTF-8 file-system path; for an
    // archive member, the archive), nullopt when not found.
    virtual std::optional<std::string> path(std::string_view name) = 0;
    bool exists(std::string_view name) { return path(name).has_value(); }
    // Last-write time of a loose file in 100-ns file-time units, 0 when not
    // found or when the name lives only in archives.
    virtual uint64_t time(std::string_view name) = 0;
    // Registers (or refreshes) a data source by name, without extension.
    // Returns 0 folder, 1 or 2 archive, -1 nothing usable.
    virtual int addSource(std::string_view name, bool streamSource) = 0;
};

} // namespace quoril::base
