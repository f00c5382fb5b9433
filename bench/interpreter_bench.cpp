// Interpreter speed beside Lua 5.4: the same five programs in both, with the
// time ratio of each printed at the end.
#include "base/cp932.h"
#include "base/name_hash.h"
#include "data/folder_files.h"
#include "platform/headless/headless_platform.h"
#include "quoril-asm/script_assembly.h"
#include "runtime/script_runtime.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace quoril;

// What a program leaves in @result@GLOBAL (ours) or returns (Lua).
enum class ResultKind { Int, Float, Text };

// One program in both languages. Both sides do the same work: the same
// iteration counts, the same operations in the same order, locals where the
// other uses locals and globals where it uses globals. Loops are written
// with the test at the top in both (Lua's `while`, our compare and branch).
struct Program {
    const char* name;
    ResultKind kind;
    const char* ours;
    const char* lua;
};

// 10,000,000 iterations of s += i; i += 1 over two locals.
const Program kIntLocals {"int_locals", ResultKind::Int, R"(
.entry main
.function $main@GLOBAL
main:
    locals int int
loop:
    load.i _i:0
    push.i 10000000
    lt.i
    jf done
    load.i _i:0
    put.add.i _s:1
    push.i 1
    put.add.i _i:0
    jmp loop
done:
    load.i _s:1
    put.i @result@GLOBAL
    ret
)",
    R"(
local i, s = 0, 0
while i < 10000000 do
    s = s + i
    i = i + 1
end
return s
)"};

// The same loop over two globals.
const Program kIntGlobals {"int_globals", ResultKind::Int, R"(
.entry main
.function $main@GLOBAL
main:
    push.i 0
    put.i @i@GLOBAL
    push.i 0
    put.i @s@GLOBAL
loop:
    load.i @i@GLOBAL
    push.i 10000000
    lt.i
    jf done
    load.i @i@GLOBAL
    put.add.i @s@GLOBAL
    push.i 1
    put.add.i @i@GLOBAL
    jmp loop
done:
    load.i @s@GLOBAL
    put.i @result@GLOBAL
    ret
)",
    R"(
i = 0
s = 0
while i < 10000000 do
    s = s + i
    i = i + 1
end
return s
)"};

// Recursive calls: fib(27), 635,621 calls. The function is called by name
// in ours (resolved once per call site) and through a local in Lua.
const Program kFib {"fib27", ResultKind::Int, R"(
.entry main
.function $main@GLOBAL
main:
    push.i 27
    call $fib@GLOBAL 1
    put.i @result@GLOBAL
    ret
.function $fib@GLOBAL
    params int
    load.i _n:-2
    push.i 2
    lt.i
    jf recurse
    load.i _n:-2
    ret
recurse:
    load.i _n:-2
    push.i 1
    sub.i
    call $fib@GLOBAL 1
    load.i _n:-2
    push.i 2
    sub.i
    call $fib@GLOBAL 1
    add.i
    ret
)",
    R"(
local function fib(n)
    if n < 2 then return n end
    return fib(n - 1) + fib(n - 2)
end
return fib(27)
)"};

// Float arithmetic on two locals, 5,000,000 iterations of five operations;
// x settles near 500.
const Program kFloat {"float_arith", ResultKind::Float, R"(
.entry main
.function $main@GLOBAL
main:
    locals int float float
    push.f 1.0
    put.f _y:2
loop:
    load.i _i:0
    push.i 5000000
    lt.i
    jf done
    load.f _x:1
    push.f 0.999
    mul.f
    load.f _y:2
    push.f 0.5
    mul.f
    add.f
    put.f _x:1
    load.f _y:2
    push.f 0.9999
    mul.f
    push.f 0.0001
    add.f
    put.f _y:2
    push.i 1
    put.add.i _i:0
    jmp loop
done:
    load.f _x:1
    put.f @result@GLOBAL
    ret
)",
    R"(
local i, x, y = 0, 0.0, 1.0
while i < 5000000 do
    x = x * 0.999 + y * 0.5
    y = y * 0.9999 + 0.0001
    i = i + 1
end
return x
)"};

// String building: 50,000 lines of 20 appended five-letter pieces (100
// bytes each), 1,000,000 appends in all.
const Program kStrings {"string_build", ResultKind::Text, R"(
.entry main
.function $main@GLOBAL
main:
    locals int int string
outer:
    load.i _i:0
    push.i 50000
    lt.i
    jf done
    push.s ""
    put.s _s:2
    push.i 0
    put.i _j:1
inner:
    load.i _j:1
    push.i 20
    lt.i
    jf next
    push.s "abcde"
    put.add.s _s:2
    push.i 1
    put.add.i _j:1
    jmp inner
next:
    push.i 1
    put.add.i _i:0
    jmp outer
done:
    load.s _s:2
    put.s @result@GLOBAL
    ret
)",
    R"(
local i, j, s = 0, 0, ""
while i < 50000 do
    s = ""
    j = 0
    while j < 20 do
        s = s .. "abcde"
        j = j + 1
    end
    i = i + 1
end
return s
)"};

const Program* const kPrograms[] = {&kIntLocals, &kIntGlobals, &kFib, &kFloat, &kStrings};

struct Result {
    int64_t integer = 0;
    double number = 0;
    std::string text;
};

// Our side: one runtime on the headless platform (stepped clock, so the
// cycle never sleeps) with every program loaded from a temp folder.
class OurSide {
public:
    OurSide()
    {
        m_dir = fs::temp_directory_path() / ("quoril-interp-bench-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
        platform::HeadlessPlatform::Options options;
        options.printBoxes = true; // a script error would show; none is expected
        m_host = std::make_unique<platform::HeadlessPlatform>(options);
        m_files = std::make_unique<data::FolderFiles>(m_host->files(), m_dir.string());
        m_errors = std::make_unique<runtime::ErrorReporter>(m_host->platform());
        m_runtime = std::make_unique<runtime::ScriptRuntime>(
            runtime::RuntimeServices {m_host->platform(), *m_files, m_settings, *m_errors});
        m_runtime->errors().setLogFolder(m_dir.string());
    }
    ~OurSide()
    {
        m_runtime.reset();
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }

    void load(const Program& p)
    {
        tools::AsmResult r = tools::assemble(p.ours, runtime::builtInScrambleKey());
        if (!r.ok) {
            for (const auto& e : r.errors)
                std::fprintf(stderr, "%s:%d: %s\n", p.name, e.line, e.message.c_str());
            std::exit(1);
        }
        std::ofstream out(m_dir / (std::string(p.name) + ".qro"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(r.bytes.data()), static_cast<std::streamsize>(r.bytes.size()));
        out.close();
        runtime::ScriptObject* object = m_runtime->objects().GetScriptObject(p.name);
        if (!object) {
            std::fprintf(stderr, "%s: does not load\n", p.name);
            std::exit(1);
        }
        m_objects[p.name] = object;
    }

    void run(const Program& p)
    {
        runtime::ScriptObject* object = m_objects.at(p.name);
        m_runtime->createMainThread();
        m_runtime->runFunction({object->code.get() + object->entry, object});
    }

    Result result(const Program& p)
    {
        Result r;
        const runtime::ScriptValue* v =
            m_runtime->FindVariable(base::nameHash("@result@GLOBAL"), runtime::kClassGlobal, nullptr);
        if (!v)
            return r;
        if (p.kind == ResultKind::Int)
            r.integer = v->i;
        else if (p.kind == ResultKind::Float)
            r.number = v->f;
        else
            r.text = std::string(v->text());
        return r;
    }

private:
    fs::path m_dir;
    base::DefaultSettings m_settings;
    std::unique_ptr<platform::HeadlessPlatform> m_host;
    std::unique_ptr<data::FolderFiles> m_files;
    std::unique_ptr<runtime::ErrorReporter> m_errors;
    std::unique_ptr<runtime::ScriptRuntime> m_runtime;
    std::map<std::string, runtime::ScriptObject*> m_objects;
};

// The peer: Lua 5.4 embedded, each program compiled once and called per run.
class LuaSide {
public:
    LuaSide() : m_state(luaL_newstate()) { luaL_openlibs(m_state); }
    ~LuaSide() { lua_close(m_state); }

    void load(const Program& p)
    {
        if (luaL_loadstring(m_state, p.lua) != LUA_OK) {
            std::fprintf(stderr, "%s (Lua): %s\n", p.name, lua_tostring(m_state, -1));
            std::exit(1);
        }
        m_chunks[p.name] = luaL_ref(m_state, LUA_REGISTRYINDEX);
    }

    // Runs the chunk and leaves its result on the Lua stack.
    void call(const Program& p)
    {
        lua_rawgeti(m_state, LUA_REGISTRYINDEX, m_chunks.at(p.name));
        if (lua_pcall(m_state, 0, 1, 0) != LUA_OK) {
            std::fprintf(stderr, "%s (Lua): %s\n", p.name, lua_tostring(m_state, -1));
            std::exit(1);
        }
    }
    void run(const Program& p)
    {
        call(p);
        lua_pop(m_state, 1);
    }

    Result result(const Program& p)
    {
        Result r;
        call(p);
        if (p.kind == ResultKind::Int)
            r.integer = lua_tointeger(m_state, -1);
        else if (p.kind == ResultKind::Float)
            r.number = lua_tonumber(m_state, -1);
        else {
            size_t n = 0;
            const char* s = lua_tolstring(m_state, -1, &n);
            r.text.assign(s ? s : "", n);
        }
        lua_pop(m_state, 1);
        return r;
    }

private:
    lua_State* m_state;
    std::map<std::string, int> m_chunks;
};

// Both sides must compute the same thing: integers agree modulo 2^32 (ours
// wraps in 32 bits, Lua has 64), floats closely (ours are single precision),
// texts exactly.
bool sameResult(const Program& p, const Result& ours, const Result& lua)
{
    switch (p.kind) {
    case ResultKind::Int:
        return static_cast<uint32_t>(ours.integer) == static_cast<uint32_t>(lua.integer);
    case ResultKind::Float:
        return std::fabs(ours.number - lua.number) <= 1e-3 * std::fabs(lua.number);
    default:
        return ours.text == lua.text;
    }
}

// Collects the CPU time per iteration of every run beside the usual output;
// with repetitions, the fastest one (the machine's noise only adds time).
class TableReporter final : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred || r.run_type != Run::RT_Iteration)
                continue;
            std::string name = r.run_name.function_name; // without the repetition suffix
            double ms = r.GetAdjustedCPUTime(); // in the unit of the benchmark: ms
            auto it = m_ms.find(name);
            if (it == m_ms.end() || ms < it->second)
                m_ms[name] = ms;
        }
    }
    double ms(const std::string& name) const
    {
        auto it = m_ms.find(name);
        return it == m_ms.end() ? 0 : it->second;
    }

private:
    std::map<std::string, double> m_ms;
};

double threadCpuMs()
{
    timespec ts {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The ratio as printed: the two sides run in turns, one run each, so both
// see the same state of a machine shared with other work; the median of
// the pairs' ratios is robust against a busy moment on either side.
struct Paired {
    double ours = 0;
    double lua = 0;
    double ratio = 0;
};

Paired paired(OurSide& ours, LuaSide& lua, const Program& p, int pairs)
{
    std::vector<double> a, b, r;
    for (int i = 0; i < pairs; ++i) {
        double t0 = threadCpuMs();
        ours.run(p);
        double t1 = threadCpuMs();
        lua.run(p);
        double t2 = threadCpuMs();
        a.push_back(t1 - t0);
        b.push_back(t2 - t1);
        r.push_back((t1 - t0) / (t2 - t1));
    }
    return {median(a), median(b), median(r)};
}

} // namespace

int main(int argc, char** argv)
{
    OurSide ours;
    LuaSide lua;
    // --profile=NAME[:lua]: run that one program once on one side and stop,
    // for profilers (valgrind --tool=callgrind) that make everything slow.
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a.rfind("--profile=", 0) != 0)
            continue;
        std::string name = a.substr(10);
        bool onLua = name.size() > 4 && name.compare(name.size() - 4, 4, ":lua") == 0;
        if (onLua)
            name.resize(name.size() - 4);
        for (const Program* p : kPrograms) {
            if (name != p->name)
                continue;
            if (onLua) {
                lua.load(*p);
                lua.run(*p);
            } else {
                ours.load(*p);
                ours.run(*p);
            }
            return 0;
        }
        std::fprintf(stderr, "no program %s\n", name.c_str());
        return 1;
    }
    for (const Program* p : kPrograms) {
        ours.load(*p);
        lua.load(*p);
        ours.run(*p);
        Result a = ours.result(*p);
        Result b = lua.result(*p);
        if (!sameResult(*p, a, b)) {
            std::fprintf(stderr, "%s: results differ (ours %lld %g \"%.20s\", Lua %lld %g \"%.20s\")\n", p->name,
                static_cast<long long>(a.integer), a.number, a.text.c_str(), static_cast<long long>(b.integer),
                b.number, b.text.c_str());
            return 1;
        }
    }

    for (const Program* p : kPrograms) {
        benchmark::RegisterBenchmark((std::string(p->name) + "/ours").c_str(), [&ours, p](benchmark::State& state) {
            for (auto _ : state)
                ours.run(*p);
        })->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string(p->name) + "/lua").c_str(), [&lua, p](benchmark::State& state) {
            for (auto _ : state)
                lua.run(*p);
        })->Unit(benchmark::kMillisecond);
    }

    int pairs = 15;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::string(argv[i]).rfind("--pairs=", 0) == 0)
            pairs = std::max(1, std::atoi(argv[i] + 8));
        else
            args.push_back(argv[i]);
    }
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\n%-14s %10s %10s %7s   (median of %d runs in turns; CPU time)\n", "case", "ours ms", "lua ms",
        "ratio", pairs);
    for (const Program* p : kPrograms) {
        if (reporter.ms(std::string(p->name) + "/ours") == 0)
            continue; // filtered out
        Paired m = paired(ours, lua, *p, pairs);
        std::printf("%-14s %10.2f %10.2f %6.2fx\n", p->name, m.ours, m.lua, m.ratio);
    }
    return 0;
}
