// Helpers of the text tests: CP932 literals from UTF-8 and a renderer on the
// installed IPA faces.
#pragma once

#include "base/cp932.h"
#include "text/face_catalog.h"
#include "text/glyph_cache.h"
#include "text/text_renderer.h"

#include <string>
#include <string_view>

namespace quoril::testing {

inline std::string sj(std::string_view utf8) { return base::utf8ToCp932(utf8); }
inline std::string u8(std::string_view cp932) { return base::cp932ToUtf8(cp932); }

// The default face "ＭＳ ゴシック" at height 20 and width 10, on a fresh
// face catalog and an empty glyph cache.
struct RendererFixture {
    text::FaceCatalog faces;
    text::GlyphCache cache;
    text::TextRenderer renderer {faces, cache};
    text::FontState state = text::FontState::defaults();
};

} // namespace quoril::testing
