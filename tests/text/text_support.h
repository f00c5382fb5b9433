// Helpers of the text tests: CP932 literals from UTF-8, a renderer on the
// installed IPA faces, and a text subsystem on a temporary game folder with
// a console host that records what the console asks of the runtime.
#pragma once

#include "base/cp932.h"
#include "base/reports.h"
#include "base/settings_access.h"
#include "data/folder_files.h"
#include "graphics/graphics.h"
#include "platform/posix/posix_file_system.h"
#include "text/console_host.h"
#include "text/face_catalog.h"
#include "text/glyph_cache.h"
#include "text/text_renderer.h"
#include "text/text_system.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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

// Settings the test sets; everything else takes its default.
class TestSettings final : public base::SettingsAccess {
public:
    std::map<std::string, int, std::less<>> game;
    std::map<std::string, std::string, std::less<>> gameTexts;
    std::map<std::string, int, std::less<>> user;
    int gameInt(std::string_view key, int fallback) override
    {
        auto it = game.find(key);
        return it == game.end() ? fallback : it->second;
    }
    std::string gameText(std::string_view key, std::string_view fallback) override
    {
        auto it = gameTexts.find(key);
        return it == gameTexts.end() ? std::string(fallback) : it->second;
    }
    int userInt(std::string_view name, int fallback) override
    {
        auto it = user.find(name);
        return it == user.end() ? fallback : it->second;
    }
    void setUserInt(std::string_view name, int value) override { user[std::string(name)] = value; }
};

struct HookCall {
    uint32_t hash = 0;
    std::vector<text::HookArg> args;
};

// Records rewinds, hooks, reports, waits and voices.
class RecordingHost final : public text::ConsoleHost {
public:
    void rewind(int length) override { rewinds.push_back(length); }
    bool callHook(uint32_t hash, std::span<const text::HookArg> args) override
    {
        hooks.push_back({hash, {args.begin(), args.end()}});
        return true;
    }
    bool choiceSkip() override { return choice; }
    bool lineAlreadyRead() override { return alreadyRead; }
    bool releaseMode() override { return false; }
    void scriptError(std::string_view text) override { errors.push_back(u8(text)); }
    void debugLog(std::string_view text) override { logs.push_back(u8(text)); }
    void updateWindowTitle() override { ++titleUpdates; }
    void setFrameWait(int32_t ms) override { waits.push_back(ms); }
    void playVoice(int loops, std::string_view name, bool fromLog) override
    {
        voices.push_back(std::to_string(loops) + ":" + std::string(name) + (fromLog ? ":log" : ""));
    }
    const void* codePosition() override { return position; }

    // Hashes of the hooks called so far, and forgetting them.
    std::vector<uint32_t> hookHashes() const
    {
        std::vector<uint32_t> out;
        for (const auto& h : hooks)
            out.push_back(h.hash);
        return out;
    }
    void clear()
    {
        rewinds.clear();
        hooks.clear();
        errors.clear();
        logs.clear();
        waits.clear();
        voices.clear();
    }

    bool choice = false;
    bool alreadyRead = false;
    const void* position = this;
    std::vector<int> rewinds;
    std::vector<HookCall> hooks;
    std::vector<std::string> errors;
    std::vector<std::string> logs;
    std::vector<int32_t> waits;
    std::vector<std::string> voices;
    int titleUpdates = 0;
};

// Reports nobody answers: boxes are counted and refused.
class CountingReports final : public base::Reports {
public:
    bool askRetry(std::string_view) override { return ++boxes, false; }
    void reportError(std::string_view) override { ++boxes; }
    void reportNotice(std::string_view) override { ++boxes; }
    void reportFatal(std::string_view, int) override { ++boxes; }
    int boxes = 0;
};

// A text subsystem on a temporary game folder with a 640 x 480 front page.
class TextFixture {
public:
    TextFixture();
    ~TextFixture();

    text::TextSystem& text() { return *m_text; }
    text::Console& console() { return m_text->console(); }
    graphics::Graphics& graphics() { return *m_graphics; }
    graphics::Page& front() { return *m_front; }
    std::filesystem::path dir() const { return m_dir; }
    std::filesystem::path saveFolder() const { return m_dir / "savedata"; }
    // A fresh text subsystem on the same folder and settings (a new run).
    void restart();
    // A new run that finds game data through `files` (it must outlive the
    // run) instead of the game folder alone; nullptr: the folder again.
    void useGameFiles(base::GameFiles* files)
    {
        m_otherGameFiles = files;
        restart();
    }

    TestSettings settings;
    RecordingHost host;
    bool skipping = false;
    std::vector<std::string> log;

private:
    std::filesystem::path m_dir;
    platform::PosixFileSystem m_files;
    std::unique_ptr<data::FolderFiles> m_gameFiles;
    base::GameFiles* m_otherGameFiles = nullptr;
    CountingReports m_reports;
    std::unique_ptr<graphics::Graphics> m_graphics;
    graphics::Page* m_front = nullptr;
    std::unique_ptr<text::TextSystem> m_text;
};

// Ink of a 24-bit page inside a rectangle: pixels that are not black.
int inkPixels(const graphics::Page& page, int x, int y, int w, int h);

} // namespace quoril::testing
