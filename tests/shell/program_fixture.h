// A game folder made in the test and one headless Program run on it, with
// recorded message boxes, a fixed environment and a stepped clock.
#pragma once

#include "../runtime/script_fixture.h"
#include "base/cp932.h"
#include "config/user_store.h"
#include "platform/headless/headless_window.h"
#include "platform/headless/null_audio_sink.h"
#include "platform/posix/posix_instance_lock.h"
#include "shell/program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace quoril::testing {

// The real files, except that one folder answers that it cannot be written
// (a game installed read-only) and files of the given names cannot be read:
// what file modes cannot show to a test run as root.
class UnwritableFolderFileSystem final : public platform::PosixFileSystem {
public:
    UnwritableFolderFileSystem(
        std::string current, std::filesystem::path unwritable, std::vector<std::string> unreadable = {})
        : PosixFileSystem(std::move(current)), m_unwritable(std::move(unwritable)), m_unreadable(std::move(unreadable))
    {}
    bool canWriteInto(const std::string& folder) override
    {
        std::error_code ec;
        if (std::filesystem::equivalent(folder, m_unwritable, ec))
            return false;
        return PosixFileSystem::canWriteInto(folder);
    }
    std::unique_ptr<platform::InputFile> openRead(const std::string& path) override
    {
        return unreadable(path) ? nullptr : PosixFileSystem::openRead(path);
    }
    bool readInto(const std::string& path, std::vector<uint8_t>& out) override
    {
        return !unreadable(path) && PosixFileSystem::readInto(path, out);
    }

private:
    bool unreadable(const std::string& path) const
    {
        std::string name = std::filesystem::path(path).filename().string();
        return std::find(m_unreadable.begin(), m_unreadable.end(), name) != m_unreadable.end();
    }

    std::filesystem::path m_unwritable;
    std::vector<std::string> m_unreadable;
};

class ProgramFixture : public ::testing::Test {
protected:
    ProgramFixture()
    {
        static int counter = 0;
        m_dir = std::filesystem::temp_directory_path() /
            ("quoril-program-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir / "home");
        m_environment.folder = (m_dir / "home").string();
        m_lock = std::make_unique<platform::PosixInstanceLock>((m_dir / "home").string());
    }
    ~ProgramFixture() override
    {
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

    void write(const std::filesystem::path& rel, const std::string& text)
    {
        std::filesystem::create_directories((m_dir / rel).parent_path());
        std::ofstream(m_dir / rel, std::ios::binary) << text;
    }
    // A development game: the settings file in "fastdata", objects in "scenario".
    void settings(const std::string& text = "TITLEBAR Test|Game\n") { write("fastdata/quoril.env", text); }
    void object(const std::string& name, const std::string& source)
    {
        tools::AsmResult r = tools::assemble(source, runtime::builtInScrambleKey());
        for (const auto& e : r.errors)
            ADD_FAILURE() << name << ":" << e.line << ": " << e.message;
        ASSERT_TRUE(r.ok);
        std::filesystem::create_directories(m_dir / "scenario");
        std::ofstream out(m_dir / "scenario" / (name + ".qro"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(r.bytes.data()), static_cast<std::streamsize>(r.bytes.size()));
    }
    // Replayed events for the next run.
    void events(const std::string& text)
    {
        write("events.txt", text);
        m_options.inputFile = (m_dir / "events.txt").string();
    }

    // Runs the program once; returns its exit status.
    int run()
    {
        m_options.headless = true;
        if (m_options.fixedStepMs < 0)
            m_options.fixedStepMs = 10;
        // Each run starts its game clock afresh, as a new process does; a
        // game that never ends stops at a minute of game time.
        m_clock.set(1);
        if (m_options.maxGameMs < 0)
            m_options.maxGameMs = 60000;
        UnwritableFolderFileSystem files(
            m_dir.string(), m_gameFolderReadOnly ? m_dir : std::filesystem::path(), m_unreadableFiles);
        platform::Platform p {m_clock, files, m_dialogs, m_clipboard, m_processes, m_environment};
        shell::Program program(p, m_window, *m_lock, m_options, &m_clock, &m_audio);
        if (m_inspect)
            m_inspect(program);
        return program.run();
    }

    // The debug log so far, in UTF-8.
    std::string log()
    {
        std::ifstream in(m_dir / "debugout.log", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return base::cp932ToUtf8(s.str());
    }
    size_t count(const std::string& text, const std::string& what)
    {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
            ++n;
        return n;
    }
    // A value of the game's section of the user store ("" when missing).
    std::string stored(const std::string& name, const std::string& global = "QUORIL_SYSTEM",
        const std::string& local = "QUORIL_RUNTIME")
    {
        platform::PosixFileSystem files(m_dir.string());
        config::UserStore store(files, m_environment.userConfigDirectory(), global, local);
        return store.find(name).value_or("");
    }
    std::vector<std::string> boxTexts() const
    {
        std::vector<std::string> out;
        for (const auto& b : m_dialogs.shown())
            out.push_back(b.text);
        return out;
    }
    bool shown(const std::string& text) const
    {
        for (const auto& b : m_dialogs.shown())
            if (b.text == text)
                return true;
        return false;
    }

    std::filesystem::path m_dir;
    platform::HeadlessClock m_clock {platform::HeadlessClock::Mode::Stepped};
    platform::HeadlessDialogs m_dialogs {platform::AnswerPolicy::Retry, false};
    platform::MemoryClipboard m_clipboard;
    RecordingProcesses m_processes;
    FixedEnvironment m_environment;
    platform::HeadlessWindow m_window;
    platform::NullAudioSink m_audio; // the sound device; capture it to measure a run
    std::unique_ptr<platform::PosixInstanceLock> m_lock;
    shell::ProgramOptions m_options;
    std::function<void(shell::Program&)> m_inspect;
    bool m_gameFolderReadOnly = false; // the game folder says it cannot be written
    std::vector<std::string> m_unreadableFiles; // names of files that cannot be read
};

} // namespace quoril::testing
