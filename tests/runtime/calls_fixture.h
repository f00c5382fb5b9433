// A runtime for the system-call tests: headless dialogs, clipboard and
// stepped clock, a fixed environment and recorded processes, a temporary
// game folder, and helpers to assemble and run script objects in it.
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
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace quoril::testing {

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

class CallsFixture : public ::testing::Test {
protected:
    explicit CallsFixture(unsigned seed = 1)
    {
        static int counter = 0;
        m_dir = std::filesystem::temp_directory_path() /
            ("quoril-calls-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(m_dir);
        m_environment.folder = m_dir.string();
        m_environment.desktop = m_dir.string();
        m_environment.seed = seed;
        m_files = std::make_unique<data::FolderFiles>(m_fs, m_dir.string());
        m_runtime = std::make_unique<runtime::ScriptRuntime>(runtime::RuntimeServices {m_platform, *m_files, m_settings});
        m_runtime->errors().setLogFolder(m_dir.string());
        m_clock.setLocalTime({2012, 11, 3, 18, 56, 7});
    }
    ~CallsFixture() override
    {
        m_runtime.reset();
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

    // Assembles `source` and writes it as NAME.qro; fails the test on errors.
    void addObject(const std::string& name, const std::string& source)
    {
        tools::AsmResult r = tools::assemble(source, runtime::builtInScrambleKey());
        for (const auto& e : r.errors)
            ADD_FAILURE() << name << ":" << e.line << ": " << e.message;
        ASSERT_TRUE(r.ok);
        writeFile(name + ".qro", std::string(r.bytes.begin(), r.bytes.end()));
    }

    void writeFile(const std::string& name, const std::string& bytes)
    {
        std::ofstream out(m_dir / name, std::ios::binary);
        out << bytes;
    }

    std::string readFile(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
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

    // ".entry main" with the body as the entry function, then `extra`.
    static std::string program(const std::string& body, const std::string& extra = "")
    {
        return ".entry main\n.function $main@GLOBAL\nmain:\n" + body + "\n    ret\n" + extra;
    }

    int32_t runBody(const std::string& body, const std::string& extra = "", const std::string& name = "test")
    {
        addObject(name, program(body, extra));
        return run(name);
    }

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
    // UTF-8 text of a global string.
    std::string globalText(const std::string& name)
    {
        const runtime::ScriptValue* v = global(name);
        EXPECT_NE(v, nullptr) << name;
        return v ? base::cp932ToUtf8(v->text()) : "";
    }

    // The debug log as UTF-8.
    std::string logText() { return base::cp932ToUtf8(readFile(m_dir / "debugout.log")); }
    const std::vector<platform::ShownBox>& boxes() const { return m_dialogs.shown(); }

    runtime::ScriptRuntime& rt() { return *m_runtime; }
    std::filesystem::path dir() const { return m_dir; }

    platform::HeadlessClock m_clock {platform::HeadlessClock::Mode::Stepped};
    platform::HeadlessDialogs m_dialogs {platform::AnswerPolicy::Retry, false};
    platform::MemoryClipboard m_clipboard;
    platform::PosixFileSystem m_fs;
    RecordingProcesses m_processes;
    FixedEnvironment m_environment;
    platform::Platform m_platform {m_clock, m_fs, m_dialogs, m_clipboard, m_processes, m_environment};
    base::DefaultSettings m_settings;

private:
    std::filesystem::path m_dir;
    std::unique_ptr<data::FolderFiles> m_files;
    std::unique_ptr<runtime::ScriptRuntime> m_runtime;
};

} // namespace quoril::testing
