// Start-up of a large game folder beside a plain recursive walk of the same
// tree, and the share of a core an idle game takes beside a bare loop of
// 1-ms sleeps.
#include "data/archive_writer.h"
#include "platform/headless/headless_platform.h"
#include "platform/headless/headless_window.h"
#include "platform/posix/posix_instance_lock.h"
#include "quoril-asm/script_assembly.h"
#include "runtime/line_listener.h"
#include "runtime/object_file.h"
#include "shell/program.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>
#include <vector>

using namespace quoril;
namespace fs = std::filesystem;

namespace {

// Spread as i % 100 over 100 folders, this gives 200 files to each. timeWalk also takes it as the
// least count a complete walk may find.
constexpr int kLooseFiles = 20000;
// Odd on purpose for median(): with 7 values the middle one is v[3], a run that really took place
// and not one of a middle pair.
constexpr int kRuns = 7;

// Creates the parent folders first, because an ofstream does not make them and would just fail to
// open.
void write(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

void writeObject(const fs::path& path, const std::string& source)
{
    // Assembled with the key from builtInScrambleKey(). A script that fails ends the whole bench
    // before any file is written, so no run can start on a broken object.
    tools::AsmResult r = tools::assemble(source, runtime::builtInScrambleKey());
    if (!r.ok) {
        std::fprintf(stderr, "program_bench: the script does not assemble\n");
        std::exit(1);
    }
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(r.bytes.data()),
        static_cast<std::streamsize>(r.bytes.size()));
}

// 20,000 loose files in 100 folders of "data", and three archives.
fs::path makeGame(const fs::path& root)
{
    // Starts from an empty tree, so leftovers of an earlier run cannot add to the file count or to
    // the times.
    fs::remove_all(root);
    write(root / "fastdata" / "quoril.env", "TITLEBAR Bench\n");
    writeObject(root / "scenario" / "start.qro",
        ".entry main\n.function $init@GLOBAL\n    ret\n.function $main@GLOBAL\nmain:\n    line 1\n"
        "    sys.drop 0x8D8FB32E 0\n    ret\n");
    // File 12345 lands in data/d45/file12345.bmp. One byte of content is enough, since the bench
    // is about finding files and not about reading them.
    for (int i = 0; i < kLooseFiles; ++i)
        write(root / "data" / ("d" + std::to_string(i % 100)) / ("file" + std::to_string(i) + ".bmp"), "x");
    platform::PosixFileSystem files;
    const char* archives[] = {"slowdata", "stream", "voice"};
    for (int a = 0; a < 3; ++a) {
        fs::path from = root / ("pack" + std::to_string(a));
        for (int i = 0; i < 500; ++i)
            write(from / ("entry" + std::to_string(i) + ".ogg"), "y");
        // packFolder reports through its return value: an empty string means the archive was
        // written, any other text is the error.
        std::string error = data::packFolder(files, from.string(), (root / (std::string(archives[a]) + ".arc")).string(),
            data::ArchiveVersion(3));
        if (!error.empty()) {
            std::fprintf(stderr, "program_bench: %s\n", error.c_str());
            std::exit(1);
        }
        // The 500 source files go once they are packed. Left behind, the three pack folders would
        // add 1,500 loose files to what both the walk and the start-up see.
        fs::remove_all(from);
    }
    return root;
}

double seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Takes its own copy, so the sort leaves the caller's order alone. The list must not be empty; an
// even count would give the upper of the two middle values.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Notes when the first line marker runs (the entry function's first
// instruction) and passes every marker on to the scheduler.
class FirstLine final : public runtime::LineListener {
public:
    // Keeps only a reference, so the wrapped listener must outlive this object.
    explicit FirstLine(runtime::LineListener& next) : m_next(next) {}
    void lineReached(runtime::ScriptThread& thread, runtime::ScriptFrame& frame) override
    {
        // Only the first marker sets the time; later ones find m_at filled. The clock is read
        // before the marker is passed on, so the next listener's work stays out of the figure.
        if (!m_at)
            m_at = std::chrono::steady_clock::now();
        m_next.lineReached(thread, frame);
    }
    // Lets timeStartUp put the wrapped listener back when the run is over.
    runtime::LineListener& next() { return m_next; }
    // Empty until a marker arrives, which timeStartUp reads as the entry function never having
    // been reached.
    std::optional<std::chrono::steady_clock::time_point> m_at;

private:
    runtime::LineListener& m_next;
};

// Both times count from the same start, so toEntry is a part of whole and not an addition to it.
struct StartUpTimes {
    double toEntry = 0; // to the entry function's first instruction
    double whole = 0;   // the whole run, the exit sequence included
};

// Start-up to the entry function, which ends the program at once.
StartUpTimes timeStartUp(const fs::path& game)
{
    platform::HeadlessPlatform::Options options;
    options.printBoxes = false;
    options.currentDirectory = game.string();
    platform::HeadlessPlatform host(options);
    platform::HeadlessWindow window;
    platform::PosixInstanceLock lock(game.string());
    shell::ProgramOptions o;
    o.headless = true;
    // A fixed step goes together with the host's own clock, passed to Program below. idleGameShare
    // sets neither and turns the host's clock to real time instead.
    o.fixedStepMs = 1;
    shell::Program program(host.platform(), window, lock, o, &host.clock());
    auto& lines = program.runtime().interpreter().lines();
    // Wraps whatever listener the Program installed, so this has to come after its construction
    // and before run().
    FirstLine first(lines.get());
    lines.set(&first);
    // Read after the host, window, lock and Program are built: their construction is not part of
    // either time.
    auto start = std::chrono::steady_clock::now();
    int status = program.run();
    auto end = std::chrono::steady_clock::now();
    // first is destroyed before program, being declared later. Without this step the interpreter
    // would hold a pointer to a dead listener while program is torn down.
    lines.set(&first.next());
    // A run without a marker has no entry time to give, so the bench stops here instead of reading
    // an empty m_at.
    if (status != 0 || !first.m_at) {
        std::fprintf(stderr, "program_bench: the game ended with %d before its entry function\n", status);
        std::exit(1);
    }
    return {seconds(*first.m_at - start), seconds(end - start)};
}

// Only the data part: sources, settings file, cache and lookup tables.
double timeDataSetup(const fs::path& game)
{
    platform::HeadlessPlatform::Options options;
    options.printBoxes = false;
    options.currentDirectory = game.string();
    platform::HeadlessPlatform host(options);
    // A separate engine, not the one inside a timed Program: the "of which" line in the report is
    // its own measurement, not a slice cut from the start-up run.
    shell::Engine engine(host.platform());
    auto start = std::chrono::steady_clock::now();
    engine.prepareGameData();
    // The clock is read before engine and host are destroyed, so tearing them down does not count.
    return seconds(std::chrono::steady_clock::now() - start);
}

double timeWalk(const fs::path& game)
{
    auto start = std::chrono::steady_clock::now();
    size_t n = 0;
    for (const auto& e : fs::recursive_directory_iterator(game))
        n += e.is_regular_file() ? 1 : 0;
    // Stops the clock before the check below. A complete tree has at least 20,005 regular files:
    // the loose ones, quoril.env, start.qro and three archives.
    double t = seconds(std::chrono::steady_clock::now() - start);
    if (n < kLooseFiles)
        std::exit(1);
    return t;
}

// User and system time of the whole process, all threads together. 1 s and 250,000 us of user time
// with 500,000 us of system time give 1.75. Callers use only the difference of two readings.
double cpuSeconds()
{
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// A game whose only thread waits for a click, run for 3 s of real time.
double idleGameShare(const fs::path& root)
{
    fs::remove_all(root);
    write(root / "fastdata" / "quoril.env", "TITLEBAR Idle\n");
    writeObject(root / "scenario" / "start.qro",
        ".entry main\n.function $init@GLOBAL\n    ret\n.function $main@GLOBAL\nmain:\n    sys 0x008ACBC0 0\n    ret\n");
    platform::HeadlessPlatform::Options options;
    options.printBoxes = false;
    options.clockMode = platform::HeadlessClock::Mode::Real;
    options.currentDirectory = root.string();
    platform::HeadlessPlatform host(options);
    platform::HeadlessWindow window;
    platform::PosixInstanceLock lock(root.string());
    shell::ProgramOptions o;
    o.headless = true;
    // Nothing here sends a click, so this limit is what ends the run.
    o.maxGameMs = 3000;
    shell::Program program(host.platform(), window, lock, o);
    double cpu = cpuSeconds();
    auto start = std::chrono::steady_clock::now();
    program.run();
    // CPU time over elapsed time: 0.03 s of CPU in 3 s gives 0.01, printed as 1.00%. The game's
    // own start-up inside run() is included.
    return (cpuSeconds() - cpu) / seconds(std::chrono::steady_clock::now() - start);
}

// The floor for the idle game. sleep_for waits at least the time asked, so the loop wakes at most
// about 3,000 times in its 3 s.
double sleepLoopShare()
{
    double cpu = cpuSeconds();
    auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(3))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return (cpuSeconds() - cpu) / seconds(std::chrono::steady_clock::now() - start);
}

} // namespace

int main()
{
    // The process id keeps two benches running at once out of each other's folder.
    fs::path work = fs::temp_directory_path() / ("quoril-program-bench-" + std::to_string(::getpid()));
    fs::create_directories(work);
    // The per-user store and the instance lock stay in the scratch folder.
    ::setenv("XDG_CONFIG_HOME", (work / "config").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", work.c_str(), 1);

    fs::path game = makeGame(work / "game");
    timeWalk(game); // the first walk brings the tree into the cache for both
    std::vector<double> startUp, whole, walk, dataSetup;
    // Each round measures the walk, the start-up and the data part one after another, so a slow
    // spell of the machine touches all three and not just one.
    for (int i = 0; i < kRuns; ++i) {
        walk.push_back(timeWalk(game));
        StartUpTimes t = timeStartUp(game);
        startUp.push_back(t.toEntry);
        whole.push_back(t.whole);
        dataSetup.push_back(timeDataSetup(game));
    }
    double s = median(startUp), w = median(walk);
    std::printf("start-up of %d loose files and 3 archives to the entry function, median of %d: %.1f ms\n", kLooseFiles,
        kRuns, s * 1e3);
    std::printf("  of which the data sources and lookup tables:        %.1f ms\n", median(dataSetup) * 1e3);
    std::printf("  the whole run with the exit sequence:               %.1f ms\n", median(whole) * 1e3);
    std::printf("recursive walk of the same tree:                      %.1f ms\n", w * 1e3);
    std::printf("ratio start-up / walk: %.2f\n\n", s / w);

    double idle = idleGameShare(work / "idle");
    double bare = sleepLoopShare();
    std::printf("idle game waiting for a click (3 s, real clock): %.2f%% of one core\n", idle * 100);
    std::printf("bare loop of 1-ms sleeps (3 s):                  %.2f%% of one core\n", bare * 100);
    std::printf("ratio idle game / sleep loop: %.2f\n", bare > 0 ? idle / bare : 0.0);
    std::error_code ec;
    // The error_code form does not throw, so a scratch folder that cannot be removed leaves the
    // results and the exit status as they are.
    fs::remove_all(work, ec);
    return 0;
}
