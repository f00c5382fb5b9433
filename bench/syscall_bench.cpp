// System-call dispatch: a loop calling a cheap system call (absolute value)
// beside the same loop calling a one-line script function and one doing a
// bare integer add, all assembled and run through the runtime; and the
// number of heap allocations each system call makes (none expected).
#include "data/folder_files.h"
#include "platform/headless/headless_platform.h"
#include "quoril-asm/script_assembly.h"
#include "runtime/script_runtime.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <unistd.h>

// Every allocation of this program is counted, so a run can show what the
// dispatch allocates.
namespace {
std::atomic<uint64_t> allocationCount {0};
}

void* operator new(size_t n)
{
    allocationCount.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](size_t n) { return ::operator new(n); }
// The replaced operator new takes its memory from malloc, so free is the
// matching release; the compiler cannot see that pairing.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

using namespace quoril;
namespace fs = std::filesystem;

constexpr int kIterations = 100000;

struct Loop {
    const char* name;
    const char* body; // one iteration's work, leaving the stack as it found it
};

constexpr Loop kLoops[] = {
    {"syscall", "    push.i -5\n    sys.drop 0x959B0A16 1\n"},
    {"script_call", "    push.i -5\n    call.drop $one@GLOBAL 1\n"},
    {"integer_add", "    push.i -5\n    push.i 1\n    add.i\n    pop\n"},
    {"empty_loop", ""},
};

// `count` iterations of the body, counted down in a local.
std::string loopSource(const Loop& loop, int count)
{
    return ".entry main\n.function $main@GLOBAL\nmain:\n    locals int\n    push.i " + std::to_string(count) +
        "\n    put.i _i:0\nagain:\n" + loop.body +
        "    load.i --_i:0\n    jt again\n    ret\n"
        ".function $one@GLOBAL\n    load.i _n:-2\n    ret\n";
}

// One runtime on the headless platform with every loop assembled into a
// temporary folder, built once and removed at exit.
class Bench {
public:
    Bench()
        : m_dir(makeFolder()), m_host(options()), m_files(m_host.files(), m_dir.string()), m_errors(m_host.platform()),
          m_runtime({m_host.platform(), m_files, m_settings, m_errors})
    {
        for (const Loop& loop : kLoops)
            for (int count : {kIterations, 2 * kIterations})
                write(name(loop, count), loopSource(loop, count));
    }
    ~Bench()
    {
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }

    // Runs the loop's object once on a fresh main thread.
    void run(const Loop& loop, int count)
    {
        runtime::ScriptObject* object = m_runtime.objects().GetScriptObject(name(loop, count));
        if (!object)
            std::abort();
        m_runtime.createMainThread();
        m_runtime.runFunction({object->code.get() + object->entry, object});
    }

private:
    static platform::HeadlessPlatform::Options options()
    {
        platform::HeadlessPlatform::Options o;
        o.printBoxes = false;
        return o;
    }
    static fs::path makeFolder()
    {
        fs::path dir = fs::temp_directory_path() / ("quoril-syscall-bench-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        return dir;
    }
    static std::string name(const Loop& loop, int count) { return std::string(loop.name) + std::to_string(count); }
    void write(const std::string& name, const std::string& source)
    {
        tools::AsmResult r = tools::assemble(source, runtime::builtInScrambleKey());
        if (!r.ok) {
            std::fprintf(stderr, "%s: %s\n", name.c_str(), r.errors.empty() ? "?" : r.errors[0].message.c_str());
            std::abort();
        }
        std::ofstream(m_dir / (name + ".qro"), std::ios::binary)
            .write(reinterpret_cast<const char*>(r.bytes.data()), static_cast<std::streamsize>(r.bytes.size()));
    }

    fs::path m_dir;
    platform::HeadlessPlatform m_host;
    data::FolderFiles m_files;
    runtime::ErrorReporter m_errors;
    base::DefaultSettings m_settings;
    runtime::ScriptRuntime m_runtime;
};

Bench& bench()
{
    static Bench instance;
    return instance;
}

void runLoop(benchmark::State& state, const Loop& loop)
{
    Bench& b = bench();
    b.run(loop, kIterations); // loads the object before timing
    for (auto _ : state)
        b.run(loop, kIterations);
    state.SetItemsProcessed(state.iterations() * kIterations);
}

void BM_Syscall(benchmark::State& state) { runLoop(state, kLoops[0]); }
void BM_ScriptCall(benchmark::State& state) { runLoop(state, kLoops[1]); }
void BM_IntegerAdd(benchmark::State& state) { runLoop(state, kLoops[2]); }
void BM_EmptyLoop(benchmark::State& state) { runLoop(state, kLoops[3]); }

BENCHMARK(BM_Syscall)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScriptCall)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IntegerAdd)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EmptyLoop)->Unit(benchmark::kMicrosecond);

// Allocations per iteration: the difference between a run of 2N and one of
// N iterations, over N, so the thread and the run itself drop out.
void reportAllocations()
{
    Bench& b = bench();
    std::printf("heap allocations per loop iteration (run of %d vs %d iterations):\n", 2 * kIterations, kIterations);
    for (const Loop& loop : kLoops) {
        b.run(loop, kIterations);
        b.run(loop, 2 * kIterations);
        uint64_t start = allocationCount.load();
        b.run(loop, kIterations);
        uint64_t single = allocationCount.load() - start;
        start = allocationCount.load();
        b.run(loop, 2 * kIterations);
        uint64_t twice = allocationCount.load() - start;
        double perIteration = (static_cast<double>(twice) - static_cast<double>(single)) / kIterations;
        // What a run costs besides its iterations (thread, frames): shows
        // that the counter does count.
        uint64_t perRun = single - (twice - single);
        std::printf("  %-12s %.4f   (each run besides: %llu)\n", loop.name, perIteration,
            static_cast<unsigned long long>(perRun));
    }
}

} // namespace

int main(int argc, char** argv)
{
    reportAllocations();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
