// Finding font files by face name: the engine's face names mapped to the
// installed Japanese faces, fontconfig's own matching as the fallback, and
// the font files a game adds for the run.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

struct _FcConfig;

namespace quoril::text {

struct FaceFile {
    std::string path; // UTF-8 file-system path
    int index = 0;    // face index inside a collection
    std::string family;
};

class FaceCatalog {
public:
    // Reports go to `report` in UTF-8 (the debug log); one per face that
    // cannot be found.
    using Report = std::function<void(std::string_view utf8)>;
    explicit FaceCatalog(Report report = {});
    ~FaceCatalog();
    FaceCatalog(const FaceCatalog&) = delete;
    FaceCatalog& operator=(const FaceCatalog&) = delete;

    // The file of a face (CP932 name). A name of the table maps to its
    // installed face; any other is matched by family through fontconfig.
    // A face that is not installed takes what fontconfig substitutes for a
    // Japanese text, else the default face, with one report per name;
    // nullopt only when no font is installed at all.
    std::optional<FaceFile> find(std::string_view face);

    // Adds a font file for this run only; its families become findable.
    bool addFontFile(const std::string& path);

    // The installed family the table gives for a UTF-8 face name, or "".
    static std::string_view mappedFamily(std::string_view utf8Face);
    static constexpr std::string_view kDefaultFamily = "IPAGothic";

private:
    _FcConfig* config();
    std::optional<FaceFile> match(const std::string& family, bool exactFamily);

    Report m_report;
    _FcConfig* m_config = nullptr;
    std::map<std::string, std::optional<FaceFile>, std::less<>> m_found;
};

} // namespace quoril::text
