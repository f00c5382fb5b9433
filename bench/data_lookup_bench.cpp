// Game-data lookup: finding names in a large V3 archive and a large folder
// source, and registering a folder source beside a plain directory walk.
#include "base/reports.h"
#include "data/archive_writer.h"
#include "data/data_lookup.h"
#include "platform/posix/posix_file_system.h"

#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace quoril;

constexpr int kArchiveMembers = 100000;
constexpr int kFolders = 100;
// The product with kFolders is also written out as 20,000 in the ratio line that main prints, so
// change the two together.
constexpr int kFilesPerFolder = 200; // 20,000 files

// Declines every retry and drops every message, so no prompt or printing gets into the timed
// loops.
class SilentReports final : public base::Reports {
public:
    bool askRetry(std::string_view) override { return false; }
    void reportError(std::string_view) override {}
    void reportNotice(std::string_view) override {}
    void reportFatal(std::string_view, int) override {}
};

// Six digits hold every index below kArchiveMembers, so all names have the same length: 42 gives
// m000042.png.
std::string memberName(int i)
{
    char name[32];
    std::snprintf(name, sizeof name, "m%06d.png", i);
    return name;
}

// The folder number is part of the name, so a name occurs once in the whole tree and a lookup by
// bare name has a single answer.
std::string folderFileName(int folder, int file)
{
    char name[32];
    std::snprintf(name, sizeof name, "f%03d_%04d.png", folder, file);
    return name;
}

// The same tree with Japanese names (UTF-8 on disk), which the scan must
// convert to CP932 for its keys.
std::string japaneseFileName(int folder, int file)
{
    char name[64];
    std::snprintf(name, sizeof name, "背景%03d_%04d.png", folder, file);
    return name;
}

// The fixtures: built once in a temp folder, removed at exit.
struct Fixture {
    // The process id in this path keeps two runs at the same time out of each other's files.
    std::string root;
    std::vector<std::string> archiveNames;
    std::vector<std::string> folderNames;

    Fixture()
    {
        root = (fs::temp_directory_path() / ("quoril-data-bench-" + std::to_string(getpid()))).string();
        fs::create_directories(root + "/tree");
        std::vector<data::ArchiveInput> inputs;
        for (int i = 0; i < kArchiveMembers; ++i) {
            inputs.push_back({memberName(i), std::vector<uint8_t>(16, static_cast<uint8_t>(i))});
            // 7919 shares no factor with 100,000, so each member is asked for once per round, in
            // scattered order: 0, 7919, 15838 and so on. The product fits an int up to about
            // 271,000 members.
            archiveNames.push_back(memberName((i * 7919) % kArchiveMembers));
        }
        auto build = data::buildArchive(data::ArchiveVersion::V3, inputs);
        // The temporary stream is closed at the end of this statement, so the archive is complete
        // on disk before any lookup opens it.
        std::ofstream(root + "/big.arc", std::ios::binary)
            .write(reinterpret_cast<const char*>(build.bytes.data()), static_cast<std::streamsize>(build.bytes.size()));
        for (int d = 0; d < kFolders; ++d) {
            char folder[32];
            std::snprintf(folder, sizeof folder, "/tree/d%03d", d);
            fs::create_directories(root + folder);
            // Skips the five characters of "/tree", so "/tree/d007" gives "/japanese/d007" and
            // both trees have the same shape.
            fs::create_directories(root + "/japanese" + (folder + 5));
            for (int f = 0; f < kFilesPerFolder; ++f) {
                std::ofstream(root + folder + "/" + folderFileName(d, f)) << "x";
                std::ofstream(root + "/japanese" + (folder + 5) + "/" + japaneseFileName(d, f)) << "x";
                // 37 and 53 share no factor with 100 and 200, so every file comes up once. For d =
                // 1 and f = 1 the name is f037_0053.png; 200 lookups in a row stay in one folder.
                folderNames.push_back(folderFileName((d * 37) % kFolders, (f * 53) % kFilesPerFolder));
            }
        }
    }
    ~Fixture()
    {
        // The overload with an error code does not throw when removal fails, which would end the
        // program from inside a destructor.
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
};

Fixture& fixture()
{
    // Built on the first call and destroyed at normal exit. std::abort skips the destructor, so
    // after a failed check the temp folder stays behind.
    static Fixture f;
    return f;
}

// A lookup over the fixture with one source registered. With `base` the
// fixture folder (a few entries, as a game folder has) is the base folder,
// so every non-sound lookup first misses a loose file there; without it the
// figure is the source lookup alone.
struct Lookup {
    // The file system is rooted at the fixture, so sources are named relative to it. It and
    // reports come before lookup because lookup is constructed from them.
    platform::PosixFileSystem files{fixture().root};
    SilentReports reports;
    data::DataLookup lookup{files, reports};
    Lookup(const char* source, bool base)
    {
        if (base)
            lookup.SetBaseFolder(fixture().root);
        // A source that fails to register stops the program, as the figures would otherwise time
        // lookups that find nothing.
        if (lookup.AddDataSource(source, false) < 0)
            std::abort();
    }
};

void ArchiveFfsize(benchmark::State& state)
{
    // Registering the source happens before the loop and is not timed. The benchmark's argument
    // decides whether the base folder is set.
    Lookup l("big", state.range(0) != 0);
    const auto& names = fixture().archiveNames;
    size_t i = 0;
    // The index wraps round the name list, so the run can be longer than the list, and every name
    // asked for exists in the source.
    for (auto _ : state)
        benchmark::DoNotOptimize(l.lookup.Ffsize(names[i++ % names.size()]));
}

void ArchiveFfprobe(benchmark::State& state)
{
    Lookup l("big", state.range(0) != 0);
    const auto& names = fixture().archiveNames;
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(l.lookup.Ffprobe(names[i++ % names.size()], "rb"));
}

void FolderFfpath(benchmark::State& state)
{
    Lookup l("tree", state.range(0) != 0);
    const auto& names = fixture().folderNames;
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(l.lookup.Ffpath(names[i++ % names.size()]));
}

void FolderFfprobe(benchmark::State& state)
{
    Lookup l("tree", state.range(0) != 0);
    const auto& names = fixture().folderNames;
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(l.lookup.Ffprobe(names[i++ % names.size()], "rb"));
}

// The name serves both as the source to register and as the folder to walk, so both sides of the
// ratio cover the same tree.
const char* treeOf(benchmark::State& state) { return state.range(0) != 0 ? "japanese" : "tree"; }

void RegisterFolderSource(benchmark::State& state)
{
    platform::PosixFileSystem files{fixture().root};
    SilentReports reports;
    for (auto _ : state) {
        // A fresh lookup for each pass, so every pass registers from nothing. Its construction and
        // destruction are part of the time.
        data::DataLookup lookup(files, reports);
        if (lookup.AddDataSource(treeOf(state), false) != data::kKindFolder)
            std::abort();
    }
    state.SetItemsProcessed(state.iterations() * kFolders * kFilesPerFolder);
}

// The peer: the standard library's recursive walk of the same tree,
// counting the files.
void PlainRecursiveWalk(benchmark::State& state)
{
    for (auto _ : state) {
        size_t files = 0;
        // The walk also yields the 100 folders themselves, which add 0. The check below then
        // expects exactly 20,000 files.
        for (const auto& entry : fs::recursive_directory_iterator(fixture().root + "/" + treeOf(state)))
            files += entry.is_regular_file();
        if (files != kFolders * kFilesPerFolder)
            std::abort();
    }
    state.SetItemsProcessed(state.iterations() * kFolders * kFilesPerFolder);
}

BENCHMARK(ArchiveFfsize)->ArgName("base")->Arg(0)->Arg(1);
BENCHMARK(ArchiveFfprobe)->ArgName("base")->Arg(0)->Arg(1);
BENCHMARK(FolderFfpath)->ArgName("base")->Arg(0)->Arg(1);
BENCHMARK(FolderFfprobe)->ArgName("base")->Arg(0)->Arg(1);
// The argument name becomes part of the benchmark's name, as in RegisterFolderSource/japanese:0.
// main looks the times up under that text, and both benchmarks need the same unit for their ratio.
BENCHMARK(RegisterFolderSource)->ArgName("japanese")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainRecursiveWalk)->ArgName("japanese")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Builds the files before any benchmark runs; otherwise a run filtered down to the plain walk
    // would build them inside its first timed pass.
    fixture();
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* names : {"0", "1"}) {
        auto reg = reporter.times.find(std::string("RegisterFolderSource/japanese:") + names);
        auto walk = reporter.times.find(std::string("PlainRecursiveWalk/japanese:") + names);
        // A command-line filter can leave out either benchmark, and then no ratio is printed. 30
        // ms against 20 ms prints 1.50x, just within the goal.
        if (reg != reporter.times.end() && walk != reporter.times.end() && walk->second > 0)
            std::printf("register 20,000-file folder source / plain recursive walk, %s names: %.2fx (goal <= 1.5x)\n",
                names[0] == '1' ? "Japanese" : "ASCII", reg->second / walk->second);
    }
    benchmark::Shutdown();
    return 0;
}
