// A fresh runtime on the headless platform with a temporary game folder,
// and helpers to assemble script objects into it and run them.
#pragma once

#include "base/cp932.h"
#include "base/name_hash.h"
#include "data/folder_files.h"
#include "platform/headless/headless_clock.h"
#include "platform/headless/headless_dialogs.h"
#include "platform/headless/memory_clipboard.h"
#include "platform/posix/posix_file_system.h"
#include "quoril-asm/script_assembly.h"
#include "runtime/script_runtime.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <unistd.h>
#include <vector>
#include <string>

namespace quoril::testing {

// Settings given by the test; everything else takes its default.
class MapSettings final : public base::SettingsAccess {
public:
    std::map<std::string, int, std::less<>> game;
    std::map<std::string, int, std::less<>> user;
    int gameInt(std::string_view key, int fallback) override
    {
        auto it = game.find(key);
        return it == game.end() ? fallback : it->second;
    }
    std::string gameText(std::string_view, std::string_view fallback) override { return std::string(fallback); }
    int userInt(std::string_view name, int fallback) override
    {
        auto it = user.find(name);
        return it == user.end() ? fallback : it->second;
    }
    void setUserInt(std::string_view name, int value) override { user[std::string(name)] = value; }
};

// Answers what the tests set; the seed decides the scripts' random numbers.
class FixedEnvironment final : public platform::Environment {
public:
    std::string userConfigDirectory() override { return folder + "/config"; }
    std::string userDataDirectory() override { return folder + "/data"; }
    std::string documentsDirectory() override { return folder; }
    std::string desktopDirectory() override { return desktop; }
    std::string runtimeDirectory() override { return folder; }
    std::string localeName() override { return locale; }
    unsigned randomSeed() override { return seed; }

    std::string folder;
    std::string desktop;
    std::string locale = "ja_JP";
    unsigned seed = 1;
};

// Starts nothing; remembers what it was asked to start.
class RecordingProcesses final : public platform::Processes {
public:
    bool spawn(const std::vector<std::string>& argv, const std::string&) override
    {
        spawned.push_back(argv);
        return true;
    }
    int64_t start(const std::vector<std::string>& argv, const std::string&) override
    {
        spawned.push_back(argv);
        return -1;
    }
    bool finished(int64_t) override { return true; }
    bool openWithDefaultHandler(const std::string& target) override
    {
        opened.push_back(target);
        return true;
    }

    std::vector<std::vector<std::string>> spawned;
    std::vector<std::string> opened;
};

// The platform of a test: stepped clock, recorded boxes answered by policy,
// in-memory clipboard, the real file system, recorded processes.
class TestPlatform {
public:
    platform::HeadlessClock& clock() { return m_clock; }
    platform::HeadlessDialogs& dialogs() { return m_dialogs; }
    const platform::HeadlessDialogs& dialogs() const { return m_dialogs; }
    platform::MemoryClipboard& clipboard() { return m_clipboard; }
    platform::PosixFileSystem& files() { return m_files; }
    RecordingProcesses& processes() { return m_processes; }
    FixedEnvironment& environment() { return m_environment; }
    platform::Platform& platform() { return m_platform; }

private:
    platform::HeadlessClock m_clock {platform::HeadlessClock::Mode::Stepped};
    platform::HeadlessDialogs m_dialogs {platform::AnswerPolicy::Retry, false};
    platform::MemoryClipboard m_clipboard;
    platform::PosixFileSystem m_files;
    RecordingProcesses m_processes;
    FixedEnvironment m_environment;
    platform::Platform m_platform {m_clock, m_files, m_dialogs, m_clipboard, m_processes, m_environment};
};

class ScriptFixture : public ::testing::Test {
protected:
    explicit ScriptFixture(unsigned seed = 1)
    {
        static int counter = 0;
        m_dir = std::filesystem::temp_directory_path() /
            ("quoril-rt-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(m_dir);
        m_host.environment().folder = m_dir.string();
        m_host.environment().desktop = m_dir.string();
        m_host.environment().seed = seed;
        m_host.clock().setLocalTime({2012, 11, 3, 18, 56, 7});
        m_files = std::make_unique<data::FolderFiles>(m_host.files(), m_dir.string());
        m_errors = std::make_unique<runtime::ErrorReporter>(m_host.platform());
        m_runtime = std::make_unique<runtime::ScriptRuntime>(
            runtime::RuntimeServices {m_host.platform(), *m_files, m_settings, *m_errors});
        m_runtime->errors().setLogFolder(m_dir.string());
    }
    ~ScriptFixture() override
    {
        m_runtime.reset();
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

    // Assembles `source` and writes it as NAME.qro; fails the test on errors.
    void addObject(const std::string& name, const std::string& source, bool scrambled = false)
    {
        tools::AsmResult r = tools::assemble(source, runtime::builtInScrambleKey(), scrambled);
        for (const auto& e : r.errors)
            ADD_FAILURE() << name << ":" << e.line << ": " << e.message;
        ASSERT_TRUE(r.ok);
        writeFile(name + ".qro", r.bytes);
    }

    void writeFile(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        std::ofstream out(m_dir / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // Loads NAME and runs its entry function on a new main thread until the
    // run ends; returns RunScripts' result.
    int32_t run(const std::string& name)
    {
        runtime::ScriptObject* object = rt().objects().GetScriptObject(name);
        EXPECT_NE(object, nullptr);
        if (!object)
            return -1;
        rt().createMainThread();
        return rt().runFunction({object->code.get() + object->entry, object});
    }

    // Loads NAME and puts a new main thread at its entry without running it;
    // tests then drive the cycles one by one with cycle().
    void start(const std::string& name)
    {
        runtime::ScriptObject* object = rt().objects().GetScriptObject(name);
        ASSERT_NE(object, nullptr);
        runtime::ScriptThread& t = rt().createMainThread();
        t.current().position = object->code.get() + object->entry;
        t.current().object = object;
    }
    // One scheduling cycle after moving the stepped clock on by `ms`.
    int32_t cycle(uint32_t ms = 0)
    {
        host().clock().advance(ms);
        return rt().scheduler().runCycle();
    }

    // Assembles a one-object program and runs it.
    int32_t runSource(const std::string& source, const std::string& name = "test")
    {
        addObject(name, source);
        return run(name);
    }

    runtime::ScriptRuntime& rt() { return *m_runtime; }
    TestPlatform& host() { return m_host; }
    std::filesystem::path dir() const { return m_dir; }

    const runtime::ScriptValue* global(const std::string& name)
    {
        return rt().FindVariable(base::nameHash(base::utf8ToCp932(name)), runtime::kClassGlobal, nullptr);
    }
    int32_t globalInt(const std::string& name)
    {
        const runtime::ScriptValue* v = global(name);
        EXPECT_NE(v, nullptr) << name;
        return v ? v->i : 0;
    }
    float globalFloat(const std::string& name)
    {
        const runtime::ScriptValue* v = global(name);
        EXPECT_NE(v, nullptr) << name;
        return v ? v->f : 0;
    }
    std::string globalText(const std::string& name)
    {
        const runtime::ScriptValue* v = global(name);
        EXPECT_NE(v, nullptr) << name;
        return v ? base::cp932ToUtf8(v->text()) : "";
    }

    // Texts (UTF-8) of the message boxes shown so far.
    std::vector<std::string> boxes() const
    {
        std::vector<std::string> out;
        for (const auto& b : m_host.dialogs().shown())
            out.push_back(b.text);
        return out;
    }

    MapSettings m_settings;

private:
    std::filesystem::path m_dir;
    TestPlatform m_host;
    std::unique_ptr<data::FolderFiles> m_files;
    std::unique_ptr<runtime::ErrorReporter> m_errors;
    std::unique_ptr<runtime::ScriptRuntime> m_runtime;
};

// "0x89ABCDEF": the hash of a script name, for pushing function hashes.
inline std::string hashOf(const std::string& name)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%08X", base::nameHash(name));
    return buffer;
}

// Replaces every {name} in the text with hashOf(name).
inline std::string withHashes(std::string text)
{
    for (size_t open = text.find('{'); open != std::string::npos; open = text.find('{', open)) {
        size_t close = text.find('}', open);
        text.replace(open, close - open + 1, hashOf(text.substr(open + 1, close - open - 1)));
    }
    return text;
}

// True when some box text contains `part` (UTF-8).
inline bool anyContains(const std::vector<std::string>& texts, const std::string& part)
{
    for (const auto& t : texts)
        if (t.find(part) != std::string::npos)
            return true;
    return false;
}

} // namespace quoril::testing
