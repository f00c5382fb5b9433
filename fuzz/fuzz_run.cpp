// libFuzzer target: loads each input as the script object FUZZ.QRO in a
// fresh bare runtime on the headless platform and runs its entry function
// (else its first function) for a bounded number of scheduling cycles, so
// damaged code is executed, not only parsed. Nothing outside the process is
// touched: the object comes from memory, the file system holds nothing and
// refuses every write, no program can be started and nothing recompiles.
#include "base/game_files.h"
#include "base/settings_access.h"
#include "platform/headless/headless_clock.h"
#include "platform/headless/headless_dialogs.h"
#include "platform/headless/memory_clipboard.h"
#include "runtime/object_file.h"
#include "runtime/script_runtime.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <new>
#include <span>
#include <vector>

using namespace quoril;

namespace {

constexpr const char* kObjectName = "FUZZ.QRO";
constexpr int kCycles = 48;
constexpr uint32_t kStepMs = 17;
// Jumps per slice: enough for loops to run a while, few enough that an
// endless one costs little.
constexpr uint64_t kJumpBudget = 2000;

class MemoryInput final : public platform::InputFile {
public:
    explicit MemoryInput(std::span<const uint8_t> bytes) : m_bytes(bytes) {}
    size_t read(std::span<uint8_t> out) override
    {
        size_t n = std::min(out.size(), m_bytes.size() - m_at);
        if (n)
            std::memcpy(out.data(), m_bytes.data() + m_at, n);
        m_at += n;
        m_end = n < out.size();
        return n;
    }
    bool seek(int64_t offset, platform::SeekOrigin origin) override
    {
        int64_t from = origin == platform::SeekOrigin::Begin ? 0
            : origin == platform::SeekOrigin::Current        ? int64_t(m_at)
                                                             : int64_t(m_bytes.size());
        int64_t to = from + offset;
        if (to < 0 || to > int64_t(m_bytes.size()))
            return false;
        m_at = static_cast<size_t>(to);
        m_end = false;
        return true;
    }
    int64_t tell() override { return int64_t(m_at); }
    bool atEnd() override { return m_end; }

private:
    std::span<const uint8_t> m_bytes;
    size_t m_at = 0;
    bool m_end = false;
};

// The game data: the one object, as if it lay in an archive (time 0, so it
// is never reloaded).
class OneObject final : public base::GameFiles {
public:
    explicit OneObject(std::span<const uint8_t> bytes) : m_bytes(bytes) {}
    std::unique_ptr<platform::InputFile> probe(std::string_view name) override
    {
        return matches(name) ? std::make_unique<MemoryInput>(m_bytes) : nullptr;
    }
    uint64_t lookupSize(std::string_view name) override { return matches(name) ? m_bytes.size() : 0; }
    std::optional<std::string> path(std::string_view name) override
    {
        return matches(name) ? std::optional<std::string>("/nonexistent/fuzz.arc") : std::nullopt;
    }
    uint64_t time(std::string_view) override { return 0; }
    int addSource(std::string_view, bool) override { return -1; }

private:
    static bool matches(std::string_view name)
    {
        if (name.size() != std::strlen(kObjectName))
            return false;
        for (size_t i = 0; i < name.size(); ++i)
            if (std::toupper(static_cast<unsigned char>(name[i])) != kObjectName[i])
                return false;
        return true;
    }
    std::span<const uint8_t> m_bytes;
};

// Holds nothing and writes nothing.
class NoFiles final : public platform::FileSystem {
public:
    std::string currentDirectory() override { return "/nonexistent"; }
    std::optional<std::string> resolve(const std::string&) override { return std::nullopt; }
    std::unique_ptr<platform::InputFile> openRead(const std::string&) override { return nullptr; }
    std::optional<platform::FileInfo> stat(const std::string&) override { return std::nullopt; }
    std::optional<std::vector<platform::DirectoryEntry>> listDirectory(const std::string&) override
    {
        return std::nullopt;
    }
    std::unique_ptr<platform::OutputFile> openWrite(const std::string&, platform::WriteMode) override
    {
        return nullptr;
    }
    bool writeFileAtomic(const std::string&, std::span<const uint8_t>, bool) override { return false; }
    bool removeFile(const std::string&) override { return false; }
    bool createDirectories(const std::string&) override { return false; }
    bool copyFile(const std::string&, const std::string&) override { return false; }
};

class NoProcesses final : public platform::Processes {
public:
    bool spawn(const std::vector<std::string>&, const std::string&) override { return false; }
    int64_t start(const std::vector<std::string>&, const std::string&) override { return -1; }
    bool finished(int64_t) override { return true; }
    bool openWithDefaultHandler(const std::string&) override { return false; }
};

class FixedEnvironment final : public platform::Environment {
public:
    std::string userConfigDirectory() override { return "/nonexistent/config"; }
    std::string userDataDirectory() override { return "/nonexistent/data"; }
    std::string documentsDirectory() override { return "/nonexistent"; }
    std::string desktopDirectory() override { return ""; }
    std::string runtimeDirectory() override { return "/nonexistent"; }
    std::string localeName() override { return "ja_JP"; }
    unsigned randomSeed() override { return 1; }
};

// The program ends at a failed allocation (the out-of-memory report); here
// the input ends instead: the new-handler unwinds out of the run, and the
// runtime's destruction frees what it holds (the interpreter keeps its
// frame's top written wherever it allocates, so every stack record is
// released and leak checks stay on). An allocation above kAllocationLimit
// counts as failed, so inputs that grow strings or arrays without end stay
// within the fuzzer's memory, and reach the runtime's own refusals as they
// would on a machine that ran out.
struct AllocationRefused {};
constexpr size_t kAllocationLimit = size_t(64) << 20;

void* allocate(size_t size, size_t alignment, bool nothrow)
{
    while (true) {
        void* p = nullptr;
        if (size <= kAllocationLimit)
            p = alignment > alignof(std::max_align_t) ? std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment)
                                                      : std::malloc(size ? size : 1);
        if (p)
            return p;
        std::new_handler handler = std::get_new_handler();
        if (!handler) {
            if (nothrow)
                return nullptr;
            throw std::bad_alloc();
        }
        handler();
    }
}

[[noreturn]] void refuseAllocation() { throw AllocationRefused {}; }

void run(std::span<const uint8_t> bytes);

} // namespace

void* operator new(size_t size) { return allocate(size, 0, false); }
void* operator new[](size_t size) { return allocate(size, 0, false); }
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    try {
        return allocate(size, 0, true);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void* operator new(size_t size, std::align_val_t a) { return allocate(size, size_t(a), false); }
void* operator new[](size_t size, std::align_val_t a) { return allocate(size, size_t(a), false); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { std::free(p); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::span<const uint8_t> bytes(data, size);
    // Objects the reader refuses are the parsing target's business; here
    // they would only show the load failure.
    if (!runtime::parseObject(bytes, runtime::builtInScrambleKey()))
        return 0;

    std::new_handler previous = std::set_new_handler(refuseAllocation);
    try {
        run(bytes);
    } catch (const AllocationRefused&) {
    }
    std::set_new_handler(previous);
    return 0;
}

namespace {

void run(std::span<const uint8_t> bytes)
{
    platform::HeadlessClock clock(platform::HeadlessClock::Mode::Stepped);
    platform::HeadlessDialogs dialogs(platform::AnswerPolicy::Retry, false);
    platform::MemoryClipboard clipboard;
    NoFiles files;
    NoProcesses processes;
    FixedEnvironment environment;
    platform::Platform host {clock, files, dialogs, clipboard, processes, environment};
    OneObject gameFiles(bytes);
    base::DefaultSettings settings;
    runtime::ErrorReporter errors(host);
    runtime::ScriptRuntime rt(runtime::RuntimeServices {host, gameFiles, settings, errors});
    rt.objects().setRecompile(false);
    rt.interpreter().setJumpBudget(kJumpBudget);

    runtime::ScriptObject* object = rt.objects().GetScriptObject(kObjectName);
    if (!object)
        return;
    uint32_t start;
    if (object->entry >= 0 && static_cast<uint32_t>(object->entry) < object->codeSize)
        start = static_cast<uint32_t>(object->entry);
    else if (!object->functions.empty() && object->functions.front().offset < object->codeSize)
        start = object->functions.front().offset;
    else
        return;
    runtime::ScriptThread& main = rt.createMainThread();
    main.current().position = object->code.get() + start;
    main.current().object = object;
    for (int i = 0; i < kCycles; ++i) {
        clock.advance(kStepMs);
        if (rt.scheduler().runCycle() != 0)
            break;
        // The headless dialogs record every box; a long run needs none of them.
        dialogs.clearShown();
    }
}

} // namespace
