// Picture loading: from a picture name to a page. Resolves the name to a
// file of one of the five formats, decodes it (with the difference step for
// true-colour pictures with a base), and keeps recent pictures in the
// byte-bounded cache. Each library decoder remembers its last file, so the
// frequent "size, then load" and "X, then its companion X_" read once.
#pragma once

#include "base/reports.h"
#include "base/service_slot.h"
#include "base/game_files.h"
#include "graphics/page_list.h"
#include "graphics/picture_cache.h"
#include "graphics/picture_key.h"
#include "graphics/script_errors.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quoril::graphics {

struct ResolvedPicture {
    std::string baseName;  // without folder and extension
    std::string extension; // with its dot; empty when not found
    bool found = false;
    // The file name with extension (the bare base name when not found).
    std::string fileName() const { return baseName + extension; }
};

struct LoadedPicture {
    // Load: a new page owned by the caller. Borrow: hand it back with
    // PictureLoader::giveBack. nullptr when the file cannot be decoded.
    Page* page = nullptr;
    std::string error;     // why not (for the caller's report)
    bool reported = false; // the loader has shown its own report already
};

class PictureLoader {
public:
    PictureLoader(PageList& pages, base::GameFiles& files, base::Reports& reports);
    ~PictureLoader();
    PictureLoader(const PictureLoader&) = delete;
    PictureLoader& operator=(const PictureLoader&) = delete;

    void setScriptErrors(ScriptErrors* errors) { m_errors.set(errors); }
    PictureCache& cache() { return m_cache; }
    PictureKey& key() { return m_key; }

    // "bg01", "bg01.png" and "cg\\bg01.bmp" all name the picture bg01. The
    // cache's entry decides first, then the last probe, then the files
    // "%s.png", "%s.bmp", "%s.jpg", "%s.rct", "%s.rc8" in that order. A name
    // ending in "_" also resolves to the PNG or BMP of the name without it
    // when that file has an alpha channel (its implicit companion).
    ResolvedPicture resolve(std::string_view name);

    // A page of its own for the caller (a copy when the cache has it).
    LoadedPicture load(const ResolvedPicture& picture);
    // The cache's page itself, or a fresh one; give it back when done.
    LoadedPicture borrow(const ResolvedPicture& picture);
    void giveBack(Page* page);

    // Whether the picture decodes to a 24-bit page; nullopt when it cannot be
    // decoded.
    std::optional<bool> isTrueColour(const ResolvedPicture& picture);
    // The size from the cache, else from the file's header where the format
    // allows (BMP files are decoded and remembered); false when unreadable.
    bool pictureSize(const ResolvedPicture& picture, int32_t& width, int32_t& height);

    // The page of a missing or undecodable picture: 1x1, 8-bit when the
    // base name ends in "_" (an alpha companion), else 24-bit.
    Page* placeholder(std::string_view baseName);

    // A new page from a picture file for a script call (page and sprite
    // creation from files): the picture, with its companion X_ attached as
    // an owned alpha page when asked and when it fits (8-bit, same size).
    // A missing or undecodable picture is reported under `call` and gives
    // the placeholder. Never nullptr.
    Page* pageFromFile(std::string_view name, bool withCompanion, std::string_view call);
    // Reports a picture that exists but cannot be decoded, unless the
    // decoder has shown its own report already.
    void reportDamaged(std::string_view call, const ResolvedPicture& picture, const LoadedPicture& loaded);

private:
    struct Memo {
        std::string key; // upper-case file name
        Page* colour = nullptr;
        Page* alpha = nullptr;
        std::string error;
        int code = 0;
    };

    LoadedPicture decode(const ResolvedPicture& picture);
    LoadedPicture decodeLibrary(const ResolvedPicture& picture, bool png);
    LoadedPicture decodeOwn(const ResolvedPicture& picture);
    void applyBase(Page& page, const std::string& baseName);
    // The memo of the PNG or BMP file, decoding it when it is not the last.
    const Memo& libraryMemo(const std::string& fileName, bool png);
    bool hasImplicitAlpha(const std::string& fileName, bool png);
    std::optional<std::vector<uint8_t>> readFile(std::string_view name, size_t limit = SIZE_MAX);
    void forget(Memo& memo);
    void report(std::string_view utf8Format, std::string_view name);

    PageList& m_pages;
    base::GameFiles& m_files;
    base::Reports& m_reports;
    base::ServiceSlot<ScriptErrors> m_errors;
    PictureCache m_cache;
    PictureKey m_key;
    // The last successful probe.
    std::string m_probeName;
    ResolvedPicture m_probeResult;
    bool m_probeValid = false;
    Memo m_png;
    Memo m_bmp;
    // The last JPEG header and own-format header that were read.
    struct SizeMemo {
        std::string key;
        int32_t width = 0;
        int32_t height = 0;
    };
    SizeMemo m_jpegHeader {"NonCached"};
    SizeMemo m_ownHeader;
    // Base pictures being decoded, so that a chain of difference pictures
    // that leads back to itself is reported instead of recursing forever.
    std::vector<std::string> m_decodingBases;
};

} // namespace quoril::graphics
