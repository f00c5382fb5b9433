// The development recompile end to end: the runtime's loader finds a source
// newer than its object, starts our QuorilCompile beside the source, and
// loads the object it writes.
#include "compile_fixture.h"

#include "platform/posix/posix_processes.h"

#include <filesystem>
#include <fstream>

namespace {

using namespace quoril;
namespace fs = std::filesystem;

// A runtime like the script fixture's, but starting real processes, over
// a game folder with the sources at its top and the objects in "scenario".
class DevRecompile : public ::testing::Test {
protected:
    DevRecompile()
    {
        static int counter = 0;
        m_game = fs::temp_directory_path() / ("quoril-dev-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::create_directories(m_game / "scenario");
        fs::create_symlink(fs::path(QUORIL_TOOLS_DIR) / "QuorilCompile", m_game / "QuorilCompile");
        m_environment.folder = m_game.string();
        m_folder = std::make_unique<data::FolderFiles>(m_files, (m_game / "scenario").string());
        m_errors = std::make_unique<runtime::ErrorReporter>(m_platform);
        m_runtime = std::make_unique<runtime::ScriptRuntime>(
            runtime::RuntimeServices {m_platform, *m_folder, m_settings, *m_errors});
        m_runtime->errors().setLogFolder(m_game.string());
    }
    ~DevRecompile() override
    {
        m_runtime.reset();
        std::error_code ec;
        fs::remove_all(m_game, ec);
    }

    void writeSource(const std::string& text, fs::file_time_type when)
    {
        std::ofstream(m_game / "start.qrs", std::ios::binary) << text;
        fs::last_write_time(m_game / "start.qrs", when);
    }

    int32_t runStart()
    {
        runtime::ScriptRuntime& rt = *m_runtime;
        rt.objects().LoadObject("start");
        runtime::ScriptObject* object = rt.objects().GetScriptObject("start");
        if (!object)
            return -1;
        rt.createMainThread();
        return rt.runFunction({object->code.get() + object->entry, object});
    }
    int32_t globalInt(const std::string& name)
    {
        const runtime::ScriptValue* v = m_runtime->FindVariable(base::nameHash(name), runtime::kClassGlobal, nullptr);
        return v ? v->i : -999;
    }

    fs::path m_game;
    platform::HeadlessClock m_clock {platform::HeadlessClock::Mode::Real};
    platform::HeadlessDialogs m_dialogs {platform::AnswerPolicy::Cancel, false};
    platform::MemoryClipboard m_clipboard;
    platform::PosixFileSystem m_files;
    platform::PosixProcesses m_processes;
    quoril::testing::FixedEnvironment m_environment;
    platform::Platform m_platform {m_clock, m_files, m_dialogs, m_clipboard, m_processes, m_environment};
    quoril::testing::MapSettings m_settings;
    std::unique_ptr<data::FolderFiles> m_folder;
    std::unique_ptr<runtime::ErrorReporter> m_errors;
    std::unique_ptr<runtime::ScriptRuntime> m_runtime;
};

constexpr const char* kVersion = "int @version\nentry function $main() {\n    @version = %d\n}\n";

std::string version(int n)
{
    char buf[128];
    std::snprintf(buf, sizeof buf, kVersion, n);
    return buf;
}

TEST_F(DevRecompile, AChangedSourceIsRecompiledByQuorilCompileAndReloaded)
{
    auto now = fs::file_time_type::clock::now();
    // The object of version 1, older than the source of version 2.
    std::vector<uint8_t> old = quoril::testing::compiled(version(1));
    std::ofstream(m_game / "scenario" / "start.qro", std::ios::binary)
        .write(reinterpret_cast<const char*>(old.data()), static_cast<std::streamsize>(old.size()));
    fs::last_write_time(m_game / "scenario" / "start.qro", now - std::chrono::seconds(10));
    writeSource(version(2), now);

    ASSERT_EQ(runStart(), 5);
    EXPECT_EQ(globalInt("@version@GLOBAL"), 2);
    EXPECT_TRUE(fs::exists(m_game / "scenario" / "start.qro"));
}

TEST_F(DevRecompile, ASourceWithErrorsWritesNoObject)
{
    auto now = fs::file_time_type::clock::now();
    std::vector<uint8_t> old = quoril::testing::compiled(version(1));
    std::ofstream(m_game / "scenario" / "start.qro", std::ios::binary)
        .write(reinterpret_cast<const char*>(old.data()), static_cast<std::streamsize>(old.size()));
    fs::last_write_time(m_game / "scenario" / "start.qro", now - std::chrono::seconds(10));
    writeSource("entry function $main() {\n    @undeclared = 1\n}\n", now);

    // The loader deletes a stale object before it compiles; a failed
    // compile writes none in its place.
    m_runtime->objects().LoadObject("start");
    EXPECT_FALSE(fs::exists(m_game / "scenario" / "start.qro"));
}

} // namespace
