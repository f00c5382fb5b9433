// Finding faces: the table of the usual face names, fontconfig's own
// families, and the one report for a face that is not installed.
#include "text/face_catalog.h"
#include "text_support.h"

#include <gtest/gtest.h>

namespace quoril::text {
namespace {

using testing::sj;

TEST(FaceCatalog, TheUsualFaceNamesFindTheInstalledFaces)
{
    // Declared before the catalog, so it outlives the callback that holds a reference to it.
    std::vector<std::string> reports;
    FaceCatalog faces([&](std::string_view r) { reports.emplace_back(r); });
    const std::pair<const char*, const char*> cases[] = {
        {"ＭＳ ゴシック", "IPAGothic"},
        {"ＭＳ 明朝", "IPAMincho"},
        {"ＭＳ Ｐゴシック", "IPAPGothic"},
        {"ＭＳ Ｐ明朝", "IPAPMincho"},
        {"IPAGothic", "IPAGothic"},
    };
    for (const auto& [name, family] : cases) {
        SCOPED_TRACE(name);
        auto file = faces.find(sj(name));
        // An assertion, not an expectation, because the next lines dereference the result.
        ASSERT_TRUE(file);
        EXPECT_EQ(file->family, family);
        EXPECT_FALSE(file->path.empty());
    }
    // Checked after all five lookups: neither a mapped name nor one that is already a family name,
    // such as IPAGothic, may count as a fallback.
    EXPECT_TRUE(reports.empty());
}

TEST(FaceCatalog, AFaceThatIsNotInstalledFallsBackWithOneReport)
{
    std::vector<std::string> reports;
    FaceCatalog faces([&](std::string_view r) { reports.emplace_back(r); });
    // One catalog gets the same missing name three times, so a report for each lookup would leave
    // three entries instead of one.
    for (int i = 0; i < 3; ++i) {
        auto file = faces.find(sj("存在しない書体"));
        ASSERT_TRUE(file) << "text is never left without a face";
        EXPECT_FALSE(file->path.empty());
    }
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("存在しない書体"), std::string::npos) << reports[0];
}

TEST(FaceCatalog, TheTableCoversTheDefaultFace)
{
    EXPECT_EQ(FaceCatalog::mappedFamily("ＭＳ ゴシック"), "IPAGothic");
    // An unmapped name gives an empty string here; the fallback face comes only from find.
    EXPECT_EQ(FaceCatalog::mappedFamily("no such"), "");
}

} // namespace
} // namespace quoril::text
