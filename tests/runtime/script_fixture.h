// A fresh runtime on the headless platform with a temporary game folder,
// and helpers to assemble script objects into it and run them.
#pragma once

#include "base/cp932.h"
#include "base/name_hash.h"
#include "data/folder_files.h"
#include "platform/headless/headless_platform.h"
#include "quoril-asm/script_assembly.h"
#include "runtime/script_runtime.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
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

class ScriptFixture : public ::testing::Test {
protected:
    ScriptFixture()
    {
        static int counter = 0;
        m_dir = std::filesystem::temp_directory_path() /
            ("quoril-rt-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(m_dir);
        platform::HeadlessPlatform::Options options;
        options.printBoxes = false;
        m_host = std::make_unique<platform::HeadlessPlatform>(options);
        m_files = std::make_unique<data::FolderFiles>(m_host->files(), m_dir.string());
        m_runtime = std::make_unique<runtime::ScriptRuntime>(runtime::RuntimeServices {m_host->platform(), *m_files, m_settings});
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
    platform::HeadlessPlatform& host() { return *m_host; }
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
        for (const auto& b : m_host->dialogs().shown())
            out.push_back(b.text);
        return out;
    }

    MapSettings m_settings;

private:
    std::filesystem::path m_dir;
    std::unique_ptr<platform::HeadlessPlatform> m_host;
    std::unique_ptr<data::FolderFiles> m_files;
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
