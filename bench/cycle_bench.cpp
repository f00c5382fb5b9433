// Cost of one scheduling cycle per thread (idle threads on a timed wait,
// threads running a short loop) at 1, 100 and 1000 threads, and the share of
// a core an idle game uses while its main thread waits for a click.
#include "base/name_hash.h"
#include "data/folder_files.h"
#include "platform/headless/headless_platform.h"
#include "quoril-asm/script_assembly.h"
#include "runtime/input_source.h"
#include "runtime/menu_requests.h"
#include "runtime/script_runtime.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

using namespace quoril;

namespace {

// Every thread waits a long time: a cycle only looks at each wait once.
const char* kIdle = R"(
.entry main
.function $main@GLOBAL
main:
    push.i %d
    call.drop $spawn@GLOBAL 1
    push.i 10000000
    sys.drop 0xCF35F0E3 1
    ret
.function $spawn@GLOBAL
    params int
again:
    load.i _n:-2
    push.i 1
    lt.i
    jt done
    push.i 0x%08X
    sys.drop 0xF2F9DAA8 1
    load.i _n:-2
    push.i 1
    sub.i
    put.i _n:-2
    jmp again
done:
    ret
.function $worker@GLOBAL
    push.i 10000000
    sys.drop 0xCF35F0E3 1
    ret
)";

// Every thread counts to 20 in each of its slices, then waits for the next
// cycle (a zero wait ends in the cycle after it started).
const char* kBusyWorker = R"(
.function $worker@GLOBAL
    locals int
forever:
    push.i 0
    put.i _i:0
count:
    load.i _i:0
    push.i 20
    lt.i
    jf rest
    load.i ++_i:0
    pop
    jmp count
rest:
    push.i 0
    sys.drop 0xCF35F0E3 1
    jmp forever
)";

// Waits for a click forever, as a title screen does.
const char* kClickWait = R"(
.entry main
.function $main@GLOBAL
main:
    sys.drop 0x008ACBC0 0
    jmp main
)";

class Game {
public:
    Game(const std::string& source, platform::HeadlessClock::Mode mode)
    {
        m_dir = std::filesystem::temp_directory_path() / ("quoril-cycle-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir);
        tools::AsmResult r = tools::assemble(source, runtime::builtInScrambleKey());
        if (!r.ok) {
            std::fprintf(stderr, "assembly failed: %s\n", r.errors.empty() ? "?" : r.errors[0].message.c_str());
            std::abort();
        }
        std::ofstream(m_dir / "bench.qro", std::ios::binary)
            .write(reinterpret_cast<const char*>(r.bytes.data()), static_cast<std::streamsize>(r.bytes.size()));
        platform::HeadlessPlatform::Options options;
        options.clockMode = mode;
        options.printBoxes = true;
        m_host = std::make_unique<platform::HeadlessPlatform>(options);
        m_files = std::make_unique<data::FolderFiles>(m_host->files(), m_dir.string());
        m_errors = std::make_unique<runtime::ErrorReporter>(m_host->platform());
        m_runtime = std::make_unique<runtime::ScriptRuntime>(
            runtime::RuntimeServices {m_host->platform(), *m_files, m_settings, *m_errors});
        runtime::ScriptObject* o = m_runtime->objects().GetScriptObject("bench");
        runtime::ScriptThread& t = m_runtime->createMainThread();
        t.current().position = o->code.get() + o->entry;
        t.current().object = o;
    }
    ~Game()
    {
        m_runtime.reset();
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

    runtime::ScriptRuntime& rt() { return *m_runtime; }
    platform::HeadlessClock& clock() { return m_host->clock(); }

private:
    std::filesystem::path m_dir;
    base::DefaultSettings m_settings;
    std::unique_ptr<platform::HeadlessPlatform> m_host;
    std::unique_ptr<data::FolderFiles> m_files;
    std::unique_ptr<runtime::ErrorReporter> m_errors;
    std::unique_ptr<runtime::ScriptRuntime> m_runtime;
};

std::string gameSource(int threads, bool busy)
{
    char buffer[2048];
    std::snprintf(buffer, sizeof buffer, kIdle, threads - 1, base::nameHash("$worker@GLOBAL"));
    std::string source = buffer;
    if (busy) {
        // The busy worker replaces the idle one, and the main thread runs it too.
        source = source.substr(0, source.find(".function $worker@GLOBAL")) + kBusyWorker;
        size_t wait = source.find("    push.i 10000000\n    sys.drop 0xCF35F0E3 1\n");
        source.replace(wait, std::string("    push.i 10000000\n    sys.drop 0xCF35F0E3 1\n").size(),
            "    call.drop $worker@GLOBAL 0\n");
    }
    return source;
}

// Starts the game and lets every thread reach its steady state.
std::unique_ptr<Game> startGame(int threads, bool busy)
{
    auto game = std::make_unique<Game>(gameSource(threads, busy), platform::HeadlessClock::Mode::Stepped);
    for (int i = 0; i < 3; ++i) {
        game->clock().advance(1);
        game->rt().scheduler().runCycle();
    }
    if (game->rt().threads().count() != static_cast<size_t>(threads)) {
        std::fprintf(stderr, "expected %d threads, have %zu\n", threads, game->rt().threads().count());
        std::abort();
    }
    return game;
}

void cycleBenchmark(benchmark::State& state, bool busy)
{
    int threads = static_cast<int>(state.range(0));
    auto game = startGame(threads, busy);
    for (auto _ : state) {
        game->clock().advance(1);
        benchmark::DoNotOptimize(game->rt().scheduler().runCycle());
    }
    state.counters["ns_per_thread"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * threads, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_CycleIdleThreads(benchmark::State& state) { cycleBenchmark(state, false); }
void BM_CycleBusyThreads(benchmark::State& state) { cycleBenchmark(state, true); }

BENCHMARK(BM_CycleIdleThreads)->Arg(1)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CycleBusyThreads)->Arg(1)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Ends the run once the wall time is up; otherwise an idle host.
class StopAfter final : public runtime::MenuRequests, public runtime::InputSource {
public:
    explicit StopAfter(std::chrono::steady_clock::time_point end) : m_end(end) {}
    bool titleRequested() override { return std::chrono::steady_clock::now() >= m_end; }
    long cycles = 0;
    void pumpMessages() override { ++cycles; }

private:
    std::chrono::steady_clock::time_point m_end;
};

struct CpuTimes {
    double user = 0;
    double system = 0;
};

CpuTimes cpuTimes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return {static_cast<double>(usage.ru_utime.tv_sec) + static_cast<double>(usage.ru_utime.tv_usec) / 1e6,
        static_cast<double>(usage.ru_stime.tv_sec) + static_cast<double>(usage.ru_stime.tv_usec) / 1e6};
}

// Per-thread cost table at 1, 100 and 1000 threads, timed by hand so the
// figures can be compared in one line each.
void printLinearity()
{
    std::printf("\ncycle cost per thread (stepped clock)\n%-6s %8s %14s %14s\n", "kind", "threads", "us/cycle",
        "ns/thread");
    for (bool busy : {false, true}) {
        for (int threads : {1, 100, 1000}) {
            auto game = startGame(threads, busy);
            int cycles = threads >= 1000 ? 2000 : 20000;
            auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < cycles; ++i) {
                game->clock().advance(1);
                game->rt().scheduler().runCycle();
            }
            double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            double perCycle = seconds / cycles;
            std::printf("%-6s %8d %14.3f %14.1f\n", busy ? "busy" : "idle", threads, perCycle * 1e6,
                perCycle / threads * 1e9);
        }
    }
}

// An idle game on the real clock with real sleeping: the share of one core
// used while the main thread waits for a click.
void printIdleCpu()
{
    Game game(kClickWait, platform::HeadlessClock::Mode::Real);
    auto wallStart = std::chrono::steady_clock::now();
    StopAfter host(wallStart + std::chrono::seconds(3));
    game.rt().scheduler().services().requests.set(&host);
    game.rt().scheduler().services().input.set(&host);
    CpuTimes before = cpuTimes();
    game.rt().scheduler().RunScripts();
    CpuTimes after = cpuTimes();
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    game.rt().scheduler().services().requests.set(nullptr);
    game.rt().scheduler().services().input.set(nullptr);
    double user = after.user - before.user;
    double system = after.system - before.system;
    std::printf("\nidle game waiting for a click (real clock, %.1f s): %.2f%% of one core "
                "(user %.2f%%, system %.2f%%), %.0f cycles/s\n",
        wall, 100.0 * (user + system) / wall, 100.0 * user / wall, 100.0 * system / wall, host.cycles / wall);
}

// The same wall time spent in nothing but the platform's 1-ms sleeps: the
// floor that any loop waking a thousand times a second pays on this machine.
void printSleepFloor()
{
    platform::HeadlessClock clock(platform::HeadlessClock::Mode::Real);
    auto wallStart = std::chrono::steady_clock::now();
    auto end = wallStart + std::chrono::seconds(3);
    CpuTimes before = cpuTimes();
    long wakeups = 0;
    while (std::chrono::steady_clock::now() < end) {
        clock.sleepMs(1);
        ++wakeups;
    }
    CpuTimes after = cpuTimes();
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    std::printf("bare 1-ms sleeps for comparison: %.2f%% of one core, %.0f wakeups/s\n",
        100.0 * (after.user - before.user + after.system - before.system) / wall, wakeups / wall);
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printLinearity();
    printIdleCpu();
    printSleepFloor();
    return 0;
}
