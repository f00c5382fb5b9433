// Compile speed: a generated 100,000-line script through our compiler
// beside `luac5.4 -p` on an equivalent generated Lua source of the same size.
// Both programs are started the same way (through the shell), so the ratio
// compares like with like; the in-process figure shows the compiler alone.
#include "script/compiler.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace quoril;

constexpr int kLines = 100000;
constexpr int kTurns = 9;

// One function of 16 lines in each language, doing the same: locals,
// arithmetic, a branch, a loop, a call of the function before, story text.
void appendOurs(std::string& s, int k)
{
    std::string n = std::to_string(k), prev = std::to_string(k > 0 ? k - 1 : 0);
    s += "function int $f" + n + "(int _a, int _b) {\n"
         "    int _x = _a * 3 + _b\n"
         "    int _y = (_x - 7) / 2\n"
         "    if _x > _y && _a != 0 {\n"
         "        _x += _y * 2\n"
         "    } else {\n"
         "        _y -= 1\n"
         "    }\n"
         "    while _y < 100 {\n"
         "        _y = _y * 2 + 1\n"
         "    }\n"
         "    @total += $f" + prev + "(_x, _y)\n"
         "    花子 \"今日は{d _x}日目。{n}いい天気だね。\"\n"
         "    @names[" + n + " % 8] = \"name" + n + "\"\n"
         "    return _x + _y\n"
         "}\n";
}

void appendLua(std::string& s, int k)
{
    std::string n = std::to_string(k), prev = std::to_string(k > 0 ? k - 1 : 0);
    s += "function f" + n + "(a, b)\n"
         "    local x = a * 3 + b\n"
         "    local y = (x - 7) // 2\n"
         "    if x > y and a ~= 0 then\n"
         "        x = x + y * 2\n"
         "    else\n"
         "        y = y - 1\n"
         "    end\n"
         "    while y < 100 do\n"
         "        y = y * 2 + 1\n"
         "    end\n"
         "    total = total + f" + prev + "(x, y)\n"
         "    say(\"花子\", \"今日は\" .. x .. \"日目。\\nいい天気だね。\")\n"
         "    names[" + n + " % 8] = \"name" + n + "\"\n"
         "    return x + y\n"
         "end\n";
}

struct Sources {
    std::string ours;
    std::string lua;
    std::string luaPath;
    std::string oursPath;
    int functions = 0;
};

const Sources& sources()
{
    static const Sources s = [] {
        Sources out;
        out.ours = "int @total\nstring[] @names\n";
        out.lua = "total = 0\nnames = {}\nfunction say(who, text) end\n";
        // Two lines of declarations, then functions of 16 lines each.
        for (int k = 0, lines = 2; lines < kLines; ++k, lines += 16) {
            appendOurs(out.ours, k);
            appendLua(out.lua, k);
            ++out.functions;
        }
        out.luaPath = (fs::temp_directory_path() / ("quoril-compile-bench-" + std::to_string(::getpid()) + ".lua")).string();
        std::ofstream(out.luaPath, std::ios::binary) << out.lua;
        out.oursPath = out.luaPath.substr(0, out.luaPath.size() - 4) + ".qrs";
        std::ofstream(out.oursPath, std::ios::binary) << out.ours;
        return out;
    }();
    return s;
}

double oursMs()
{
    auto start = std::chrono::steady_clock::now();
    script::CompileResult r = script::compile("bench.qrs", sources().ours, {});
    auto end = std::chrono::steady_clock::now();
    if (!r.ok) {
        std::fprintf(stderr, "the generated script does not compile:\n%s", r.messages.empty() ? "" : r.messages[0].c_str());
        std::exit(1);
    }
    return std::chrono::duration<double, std::milli>(end - start).count();
}

// Runs a command through the shell; wall time in ms.
double commandMs(const std::string& command)
{
    auto start = std::chrono::steady_clock::now();
    int status = std::system(command.c_str());
    auto end = std::chrono::steady_clock::now();
    if (status != 0) {
        std::fprintf(stderr, "'%s' failed (status %d)\n", command.c_str(), status);
        std::exit(1);
    }
    return std::chrono::duration<double, std::milli>(end - start).count();
}

double luacMs() { return commandMs("luac5.4 -p '" + sources().luaPath + "'"); }

// quoril-cc beside this program, as a program like luac: reads the file,
// compiles, writes the object.
std::string g_quorilCc;
double quorilCcMs() { return commandMs("'" + g_quorilCc + "' '" + sources().oursPath + "' -o '" + sources().oursPath + ".qro'"); }

void CompileOurs(benchmark::State& state)
{
    for (auto _ : state)
        state.SetIterationTime(oursMs() / 1000.0);
    state.SetItemsProcessed(state.iterations() * kLines);
}

void ParseLuac(benchmark::State& state)
{
    for (auto _ : state)
        state.SetIterationTime(luacMs() / 1000.0);
    state.SetItemsProcessed(state.iterations() * kLines);
}

BENCHMARK(CompileOurs)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(ParseLuac)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    g_quorilCc = (fs::path(argv[0]).parent_path() / "quoril-cc").string();
    const Sources& s = sources();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Both sides in turns, one run each, so both see the same moment of a
    // shared machine; the median of the pairs (wall time; luac's includes
    // starting the process through the shell).
    std::vector<double> ours, program, lua, ratio, programRatio;
    for (int t = 0; t < kTurns; ++t) {
        ours.push_back(oursMs());
        program.push_back(quorilCcMs());
        lua.push_back(luacMs());
        ratio.push_back(ours.back() / lua.back());
        programRatio.push_back(program.back() / lua.back());
    }
    std::printf("\n%d lines (%d functions, %zu bytes ours, %zu bytes Lua), median of %d runs in turns (wall time):\n",
        kLines, s.functions, s.ours.size(), s.lua.size(), kTurns);
    std::printf("%-34s %9.1f ms\n", "compile in this process", median(ours));
    std::printf("%-34s %9.1f ms\n", "quoril-cc (a program, like luac)", median(program));
    std::printf("%-34s %9.1f ms\n", "luac5.4 -p", median(lua));
    std::printf("%-34s %9.2fx (goal: at most 2x)\n", "ratio quoril-cc / luac5.4 -p", median(programRatio));
    std::printf("%-34s %9.2fx\n", "ratio in-process / luac5.4 -p", median(ratio));
    std::error_code ec;
    fs::remove(s.luaPath, ec);
    fs::remove(s.oursPath, ec);
    fs::remove(s.oursPath + ".qro", ec);
    return 0;
}
