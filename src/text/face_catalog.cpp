// Face lookup through fontconfig with the table of the engine's face names.
#include "text/face_catalog.h"

#include "base/cp932.h"

#include <fontconfig/fontconfig.h>

#include <array>
#include <strings.h>
#include <utility>

namespace quoril::text {

namespace {

// The face names games ask for, with the installed face that stands in for
// each. Proportional names go to the proportional IPA faces.
constexpr std::array<std::pair<std::string_view, std::string_view>, 11> kFaceTable = {{
    {"ＭＳ ゴシック", "IPAGothic"},
    {"ＭＳゴシック", "IPAGothic"},
    {"ＭＳ Ｐゴシック", "IPAPGothic"},
    {"ＭＳＰゴシック", "IPAPGothic"},
    {"ＭＳ 明朝", "IPAMincho"},
    {"ＭＳ明朝", "IPAMincho"},
    {"ＭＳ Ｐ明朝", "IPAPMincho"},
    {"ＭＳＰ明朝", "IPAPMincho"},
    {"ゴシック", "IPAGothic"},
    {"明朝", "IPAMincho"},
    {"", "IPAGothic"},
}};

std::string patternText(FcPattern* p, const char* object)
{
    FcChar8* value = nullptr;
    if (FcPatternGetString(p, object, 0, &value) != FcResultMatch || !value)
        return {};
    return reinterpret_cast<const char*>(value);
}

} // namespace

FaceCatalog::FaceCatalog(Report report) : m_report(std::move(report)) {}

FaceCatalog::~FaceCatalog()
{
    if (m_config)
        FcConfigDestroy(m_config);
}

std::string_view FaceCatalog::mappedFamily(std::string_view utf8Face)
{
    for (const auto& [name, family] : kFaceTable) {
        if (name == utf8Face)
            return family;
    }
    return {};
}

_FcConfig* FaceCatalog::config()
{
    // Each catalog has its own configuration, so fonts added for one run
    // never reach another engine in the same process.
    if (!m_config)
        m_config = FcInitLoadConfigAndFonts();
    return m_config;
}

std::optional<FaceFile> FaceCatalog::match(const std::string& family, bool exactFamily)
{
    FcConfig* cfg = config();
    if (!cfg)
        return std::nullopt;
    FcPattern* pattern = FcPatternCreate();
    if (!family.empty())
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
    FcConfigSubstitute(cfg, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* found = FcFontMatch(cfg, pattern, &result);
    FcPatternDestroy(pattern);
    if (!found)
        return std::nullopt;
    FaceFile file;
    file.path = patternText(found, FC_FILE);
    int index = 0;
    if (FcPatternGetInteger(found, FC_INDEX, 0, &index) == FcResultMatch)
        file.index = index;
    bool familyMatches = false;
    FcChar8* name = nullptr;
    for (int i = 0; FcPatternGetString(found, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
        if (i == 0)
            file.family = reinterpret_cast<const char*>(name);
        if (strcasecmp(reinterpret_cast<const char*>(name), family.c_str()) == 0)
            familyMatches = true;
    }
    FcPatternDestroy(found);
    if (file.path.empty() || (exactFamily && !familyMatches))
        return std::nullopt;
    return file;
}

std::optional<FaceFile> FaceCatalog::find(std::string_view face)
{
    if (auto it = m_found.find(face); it != m_found.end())
        return it->second;
    const std::string utf8 = base::cp932ToUtf8(face);
    std::string family(mappedFamily(utf8));
    if (family.empty())
        family = utf8;
    std::optional<FaceFile> file = match(family, true);
    if (!file) {
        // fontconfig's own substitution for a Japanese text, else the
        // default face.
        file = match(family, false);
        if (!file)
            file = match(std::string(kDefaultFamily), true);
        if (m_report) {
            m_report("font \"" + utf8 + "\" is not installed; using " +
                     (file ? "\"" + file->family + "\"" : std::string("no font")));
        }
    }
    m_found.emplace(std::string(face), file);
    return file;
}

bool FaceCatalog::addFontFile(const std::string& path)
{
    FcConfig* cfg = config();
    if (!cfg || !FcConfigAppFontAddFile(cfg, reinterpret_cast<const FcChar8*>(path.c_str())))
        return false;
    // Names that fell back before may now be found.
    m_found.clear();
    return true;
}

} // namespace quoril::text
