// The system-call tests' view of the runtime fixture.
#pragma once

#include "script_fixture.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace quoril::testing {

// The runtime fixture with the names the system-call tests use: direct
// references to the platform parts, boxes as shown, text-file helpers.
class CallsFixture : public ScriptFixture {
protected:
    explicit CallsFixture(unsigned seed = 1) : ScriptFixture(seed) {}

    void writeFile(const std::string& name, const std::string& bytes)
    {
        ScriptFixture::writeFile(name, std::vector<uint8_t>(bytes.begin(), bytes.end()));
    }

    std::string readFile(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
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

    // The debug log as UTF-8.
    std::string logText() { return base::cp932ToUtf8(readFile(dir() / "debugout.log")); }
    const std::vector<platform::ShownBox>& boxes() const { return m_dialogs.shown(); }

    platform::HeadlessClock& m_clock = host().clock();
    platform::HeadlessDialogs& m_dialogs = host().dialogs();
    platform::MemoryClipboard& m_clipboard = host().clipboard();
    RecordingProcesses& m_processes = host().processes();
    FixedEnvironment& m_environment = host().environment();
};

} // namespace quoril::testing
