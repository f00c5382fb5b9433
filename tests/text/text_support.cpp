// Helpers of the text tests.
#include "text_support.h"

#include <unistd.h>

namespace quoril::testing {

// Gives a test its own text system on a new temporary folder and counts lit pixels, so that
// drawing can be checked. The constructor builds folder, game files, graphics and front page in
// that order, since each step uses an earlier one; restart then makes the text system and can
// later replace it alone.
TextFixture::TextFixture()
{
    static int counter = 0;
    m_dir = std::filesystem::temp_directory_path() /
        ("quoril-text-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(m_dir);
    m_gameFiles = std::make_unique<data::FolderFiles>(m_files, m_dir.string());
    m_graphics = std::make_unique<graphics::Graphics>(*m_gameFiles, m_reports);
    m_front = m_graphics->pages().create(640, 480, false, true);
    restart();
}

TextFixture::~TextFixture()
{
    m_text.reset();
    // Takes the error of a failed removal, which remove_all would otherwise throw out of the
    // destructor.
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
}

void TextFixture::restart()
{
    m_text.reset();
    text::TextServices services {
        *m_graphics,
        m_files,
        m_otherGameFiles ? *m_otherGameFiles : *m_gameFiles,
        settings,
        [this] { return saveFolder().string(); },
        [this] { return m_front->handle; },
        [this] { return skipping; },
        [this](std::string_view line) { log.emplace_back(line); },
    };
    m_text = std::make_unique<text::TextSystem>(services);
}

int inkPixels(const graphics::Page& page, int x, int y, int w, int h)
{
    int n = 0;
    // Clips the rectangle to the page: x = -5 with w = 10 counts columns 0 to 4.
    for (int j = std::max(y, 0); j < std::min(y + h, page.height); ++j)
        for (int i = std::max(x, 0); i < std::min(x + w, page.width); ++i) {
            const uint8_t* p = page.at(i, j);
            n += (p[0] | p[1] | p[2]) != 0;
        }
    return n;
}

} // namespace quoril::testing
