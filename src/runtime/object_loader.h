// The list of loaded script objects: finding, loading, reloading, function
// lookup and the development freshness check that recompiles sources.
#pragma once

#include "base/service_slot.h"
#include "runtime/code_address.h"
#include "runtime/compiler_notices.h"
#include "runtime/object_file.h"
#include "runtime/read_marks.h"
#include "runtime/script_object.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quoril::base {
class GameFiles;
}
namespace quoril::platform {
class Clock;
class FileSystem;
class Processes;
struct Platform;
} // namespace quoril::platform

namespace quoril::runtime {

class ErrorReporter;


class ObjectLoader {
public:
    // `readMarks` is the runtime's slot for the read marks: each loaded
    // object gets its record from whatever is set there when it loads.
    ObjectLoader(base::GameFiles& files, ErrorReporter& errors, platform::Platform& platform,
        const base::ServiceSlot<ReadMarks>& readMarks);
    ~ObjectLoader();

    // The window's notice that the script compiler finished; none until set.
    base::ServiceSlot<CompilerNotices>& compilerNotices() { return m_compiler; }
    void setScrambleKey(const ScrambleKey& key) { m_key = key; }
    void setReleaseMode(bool on) { m_releaseMode = on; }
    // Whether LoadObject may recompile (on by default: the game program in
    // a development setup). Tools that run folders they did not write turn
    // it off; release mode never recompiles either way.
    void setRecompile(bool on) { m_recompile = on; }

    // The loaded object of this name, loading or reloading it as needed.
    // Returns nullptr only when the user cancelled the error box in a setting
    // where the program could not end (tools, tests).
    ScriptObject* GetScriptObject(std::string_view name);
    // Development freshness check: recompiles the object from its source when
    // the source is newer or the object missing. Nothing in release mode.
    void LoadObject(std::string_view name);
    // The function's address: own object first, then the most recently
    // loaded. Empty only when the user cancelled where the program can't end.
    CodeAddress FindFunction(uint32_t hash, const ScriptObject* own);
    // The same search without the error box: empty when no loaded object
    // has the function (optional hooks that native code calls).
    CodeAddress lookupFunction(uint32_t hash, const ScriptObject* own) const;
    // For the jump calls: GetScriptObject and the entry function's address;
    // the caller then resets the current thread and makes the address its
    // position. An object without entry function is reported
    // ("[%s]実行関数が設定されていません。") before the reset, while the report
    // can still name the position of the jump; the result is then empty, as
    // when the object could not be loaded.
    CodeAddress StartObject(std::string_view name);
    // The object whose code (current or retired) holds the address.
    ScriptObject* ObjectAt(const uint8_t* address) const;
    void FreeAllObjects();

    // Objects from the most recently loaded to the first.
    template <typename F>
    void forEachNewestFirst(F f) const
    {
        for (auto it = m_objects.rbegin(); it != m_objects.rend(); ++it)
            f(**it);
    }
    size_t count() const { return m_objects.size(); }

    // The loader's name for a request: file-name part, extension .QRO,
    // ASCII upper-cased.
    static std::string objectName(std::string_view request);

    // Starts the compiler on a source without waiting: the QuorilCompile
    // beside the source, in the source's folder. Returns the process to
    // watch, or -1 when it could not be started (both are logged).
    int64_t startCompiler(const std::string& sourcePath);

private:
    bool readObject(ScriptObject& into, const std::string& name);
    void registerScenarioSources();
    void compile(const std::string& sourcePath);

    base::GameFiles& m_files;
    ErrorReporter& m_errors;
    platform::Processes& m_processes;
    platform::Clock& m_clock;
    platform::FileSystem& m_fs;
    const base::ServiceSlot<ReadMarks>& m_readMarks;
    base::ServiceSlot<CompilerNotices> m_compiler;
    ScrambleKey m_key;
    bool m_releaseMode = false;
    bool m_recompile = true;
    // Oldest first; walks "from the head" go from the back.
    std::vector<std::unique_ptr<ScriptObject>> m_objects;
};

} // namespace quoril::runtime
