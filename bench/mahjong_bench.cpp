// Mahjong: evaluating winning hands and finding the waits of thirteen-tile
// hands beside the peer scoring library @kobalab/majiang-core (Util.hule and
// Util.tingpai, run under node on the same hands in the same run), and a
// computer player's turn (draw, decide, discard) through the system calls.
//   mahjong_bench [PEER_NODE_MODULES]
// Without node or the peer the ratios are left out; without an argument the
// peer is installed with npm into the build folder when it is not there yet.
#include "../tests/mahjong/random_hands.h"

#include "base/name_hash.h"
#include "data/folder_files.h"
#include "mahjong/evaluator.h"
#include "mahjong/mahjong_calls.h"
#include "mahjong/table.h"
#include "mahjong/variable_bridge.h"
#include "platform/headless/headless_platform.h"
#include "runtime/call_context.h"
#include "runtime/script_runtime.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace quoril;
using namespace quoril::mahjong;
namespace fs = std::filesystem;
namespace sys = quoril::runtime::sys;

namespace {

// The printed table heading spells out 7 passes as text, so it has to change together with
// kPasses.
constexpr int kHands = 2000;
constexpr int kPasses = 7;

// One call of work must process all the items, since the pass time is divided by their number: a 4
// ms pass over 2000 hands counts as 2000 ns each. The fastest pass wins, as interference only adds
// time.
template <typename F>
double bestNanosPerItem(int items, F work)
{
    double best = 1e300;
    for (int p = 0; p < kPasses; ++p) {
        auto start = std::chrono::steady_clock::now();
        work();
        double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
        best = std::min(best, ns / items);
    }
    return best;
}

// Starts a program and waits for it; false when it could not be started.
bool runProgram(platform::Processes& processes, const std::vector<std::string>& argv)
{
    int64_t id = processes.start(argv, "");
    if (id < 0)
        return false;
    // Polling ends when the program does, whatever its exit status. A true result means only that
    // it ran, so callers look for the files it should have left.
    while (!processes.finished(id))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return true;
}

// A file that cannot be opened yields an empty string.
std::string readFile(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A plain text search for the first quoted key followed at once by a colon, not a JSON parser. The
// 3 skips two quotes and the colon, so for hule_ns the number is read 10 characters after the
// match. A missing key gives -1, which the table treats as no peer.
double jsonNumber(const std::string& json, const std::string& key)
{
    size_t at = json.find("\"" + key + "\":");
    return at == std::string::npos ? -1 : std::atof(json.c_str() + at + key.size() + 3);
}

// The peer's times per hand (hule, tingpai), or negative ones when node or
// the peer cannot be had.
std::pair<double, double> peerTimes(const std::vector<testing::RandomHand>& hands, fs::path modules, bool install,
                                    const fs::path& dir)
{
    platform::PosixProcesses processes;
    if (install && !fs::exists(modules / "@kobalab/majiang-core/package.json")) {
        // npm puts node_modules below its prefix, so the prefix is the parent of the modules
        // folder.
        fs::path prefix = modules.parent_path();
        std::printf("installing @kobalab/majiang-core into %s\n", prefix.c_str());
        runProgram(processes, {"npm", "install", "--prefix", prefix.string(), "--no-audit", "--no-fund",
                               "--loglevel=error", "@kobalab/majiang-core@1.4.1"});
    }
    // Tested again whether or not an install was tried, which covers both a failed install and a
    // given folder that lacks the package.
    if (!fs::exists(modules / "@kobalab/majiang-core/package.json"))
        return {-1, -1};
    fs::path input = dir / "hands.txt", output = dir / "peer.json";
    {
        // One JSON object goes on each line. The enclosing block closes the stream, and so flushes
        // it, before node opens the file.
        std::ofstream out(input);
        for (const testing::RandomHand& h : hands) {
            const HandRecord& r = h.record;
            std::string indicators;
            // The indicator list ends at the first -1 or at the end of the array.
            for (int32_t t : r.indicators) {
                if (t == -1)
                    break;
                indicators += std::string(indicators.empty() ? "" : ",") + "\"" +
                    testing::peerTileText(t).substr(0, 2) + "\"";
            }
            // A self-drawn win passes the full hand and a null rongpai. A win on a discard passes
            // the hand without the winning tile, which goes into rongpai instead. The before field
            // always leaves that tile out and serves the waits. For haidi, 0 is no last tile, 1 a
            // last tile drawn and 2 a last tile discarded.
            out << "{\"hand\":\"" << testing::peerHandText(r.tsumo ? r.hand : testing::beforeTheWin(r.hand), r.tsumo != 0)
                << "\",\"before\":\"" << testing::peerHandText(testing::beforeTheWin(r.hand), false) << "\",\"rongpai\":"
                << (r.tsumo ? std::string("null") : "\"" + testing::peerTileText(r.hand.tiles[kDrawPosition]) + "\"")
                << ",\"menfeng\":" << r.seatWind << ",\"zhuangfeng\":" << r.roundWind << ",\"lizhi\":" << r.riichi
                << ",\"yifa\":" << (r.ippatsu ? "true" : "false") << ",\"lingshang\":" << (r.rinshan ? "true" : "false")
                << ",\"haidi\":" << (r.lastTile ? (r.tsumo ? 1 : 2) : 0) << ",\"baopai\":[" << indicators << "]}\n";
        }
    }
    // Removing an old result first makes the file's existence after the run proof that node wrote
    // it.
    fs::remove(output);
    if (!runProgram(processes, {"node", QUORIL_BENCH_DIR "/mahjong_peer_bench.js", input.string(), modules.string(),
                                output.string()}) ||
        !fs::exists(output))
        return {-1, -1};
    std::string json = readFile(output);
    return {jsonNumber(json, "hule_ns"), jsonNumber(json, "tingpai_ns")};
}

// One engine-like runtime with the mahjong calls, for a computer player's
// turn as the scripts make it.
class TurnBench {
public:
    // The members are built in the order they are declared, so the host, files, errors and
    // settings exist before the runtime that refers to them.
    TurnBench(const fs::path& dir)
        : m_host(options()), m_files(m_host.files(), dir.string()), m_errors(m_host.platform()),
          m_runtime({m_host.platform(), m_files, m_settings, m_errors}), m_table(5), m_bridge(m_runtime)
    {
        registerMahjongCalls(m_runtime.syscalls(), m_runtime, m_table);
        // call() works on the current thread's stack, so a thread must exist before the first
        // system call is made.
        m_runtime.createMainThread();
        m_bridge.exportState(m_state); // the scripts' variables, as a game creates them
        for (const char* name : {"#kuitan@CONFIG", "#tumopin@CONFIG", "#uradora@CONFIG", "#kandora@CONFIG",
                                 "#akau@CONFIG", "@ConEn@GLOBAL", "@InSuv@GLOBAL"}) {
            runtime::ScriptValue v = runtime::ScriptValue::makeInt(0);
            // A leading # selects the eternal class and the other names are global. All start at
            // 0.
            uint8_t cls = name[0] == '#' ? runtime::kClassEternal : runtime::kClassGlobal;
            m_runtime.StoreVariable(v, base::nameHash(name), cls, nullptr);
        }
        // array() dereferences the variable it finds, so these lookups must follow exportState.
        // The element pointers are kept, which relies on the arrays staying where they are.
        m_hand = array("@M_com_pre_te#@GLOBAL");
        m_discards = array("@M_com_sute#@GLOBAL");
    }

    // A new hand: wall, targets, thirteen tiles for each computer player.
    void newHand()
    {
        call(sys::mahjong_new_wall);
        call(sys::mahjong_special_deal);
        for (int p = 0; p < 3; ++p) {
            // Each player owns 14 slots, so player 2 has 28 to 41. The first 13 hold the hand and
            // the last the drawn tile, with 600 marking it empty.
            for (int i = 0; i < 14; ++i)
                m_hand[p * 14 + i].i = i < 13 ? call(sys::mahjong_draw) : 600;
            call(sys::mahjong_sort_hand, {p});
            // In the 40 discard slots of each player, -1 means free.
            for (int i = 0; i < 40; ++i)
                m_discards[p * 40 + i].i = -1;
        }
        m_turns = 0;
    }
    // At 36 turns shared by three players each has discarded 12 times, well within the 40 slots.
    bool needsNewHand() const { return m_table.wall().remaining() < 8 || m_turns >= 36; }

    // Draw, decide, discard.
    void turn(int p)
    {
        int32_t tile = call(sys::mahjong_computer_draw, {p});
        m_hand[p * 14 + 13].i = tile;
        int pos = call(sys::mahjong_discard_position, {p});
        // The tile is read before the array changes, because the steps below may overwrite its
        // slot.
        int32_t out = m_hand[p * 14 + pos].i;
        // On a result of 0 the hand is updated here: the drawn tile fills the gap, slot 13 is
        // emptied and the hand is sorted again. If the drawn tile itself goes, pos is 13 and the
        // copy changes nothing. On any other result the array is left as it is.
        if (call(sys::mahjong_target_discard, {p, out}) == 0) {
            m_hand[p * 14 + pos].i = m_hand[p * 14 + 13].i;
            m_hand[p * 14 + 13].i = 600;
            call(sys::mahjong_sort_hand, {p});
        }
        for (int i = 0; i < 40; ++i) {
            if (m_discards[p * 40 + i].i == -1) {
                m_discards[p * 40 + i].i = out;
                break;
            }
        }
        ++m_turns;
    }

private:
    static platform::HeadlessPlatform::Options options()
    {
        platform::HeadlessPlatform::Options o;
        o.printBoxes = false;
        return o;
    }
    runtime::ArrayElement* array(const char* name)
    {
        runtime::ScriptValue* v = m_runtime.FindVariable(base::nameHash(name), runtime::kClassGlobal, nullptr);
        return v->a->elements();
    }
    // Runs a system call's handler without the interpreter, by building the stack it expects. The
    // result is taken from the top slot and the old top is put back, so repeated calls do not grow
    // the stack.
    int32_t call(runtime::SyscallId id, std::vector<int32_t> args = {})
    {
        runtime::ScriptThread& t = *m_runtime.threads().current();
        runtime::ScriptFrame& f = t.current();
        int32_t base = f.top;
        // Room is made for eight slots above the current top, which bounds how many arguments a
        // call here may pass.
        t.stack.ensure(base + 8);
        // Arguments are pushed last to first, so the first one ends up on top.
        for (auto it = args.rbegin(); it != args.rend(); ++it)
            t.stack[f.top++] = runtime::ScriptValue::makeInt(*it);
        const runtime::SyscallEntry* entry = m_runtime.syscalls().find(id.id);
        runtime::CallContext c(m_runtime, t, static_cast<int>(args.size()), false);
        entry->handler(entry->self, c);
        int32_t result = t.stack[f.top - 1].i;
        f.top = base;
        return result;
    }

    platform::HeadlessPlatform m_host;
    data::FolderFiles m_files;
    runtime::ErrorReporter m_errors;
    base::DefaultSettings m_settings;
    runtime::ScriptRuntime m_runtime;
    MahjongTable m_table;
    VariableBridge m_bridge;
    TableState m_state;
    // Both pointers lead into arrays that belong to the runtime's variables and are not owned
    // here.
    runtime::ArrayElement* m_hand = nullptr;
    runtime::ArrayElement* m_discards = nullptr;
    int m_turns = 0;
};

} // namespace

int main(int argc, char** argv)
{
    fs::path modules = argc > 1 ? fs::path(argv[1]) : fs::path(QUORIL_PEER_MODULES);
    fs::path dir = fs::temp_directory_path() / ("quoril-mahjong-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);

    std::mt19937 random(2024);
    std::vector<testing::RandomHand> hands;
    while (hands.size() < kHands) {
        testing::RandomHand h = testing::randomWinningHand(random);
        // The test runs on a copy, so the stored hand stays as it was generated whatever the
        // evaluator writes into its record.
        HandRecord probe = h.record;
        if (evaluateHand(probe, h.rules) > 0)
            hands.push_back(h);
    }

    // Adding up the results and using the sum in the exit code keeps the compiler from dropping
    // the measured calls as unused.
    int64_t sink = 0;
    double evaluate = bestNanosPerItem(kHands, [&] {
        for (testing::RandomHand& h : hands)
            sink += evaluateHand(h.record, h.rules);
    });
    // The shortened hands are built ahead of the timing, so the figure covers findWaits alone.
    std::vector<HandRecord> thirteen;
    for (const testing::RandomHand& h : hands) {
        HandRecord r;
        r.hand = testing::beforeTheWin(h.record.hand);
        thirteen.push_back(r);
    }
    double waits = bestNanosPerItem(kHands, [&] {
        for (HandRecord& r : thirteen)
            sink += findWaits(r);
    });

    TurnBench turns(dir);
    constexpr int kTurns = 3000;
    double turn = 1e300;
    for (int pass = 0; pass < kPasses; ++pass) {
        // Each turn is timed by itself and summed, which keeps dealing new hands out of the
        // figure. The cost of reading the clock stays in.
        double total = 0;
        turns.newHand();
        for (int i = 0; i < kTurns; ++i) {
            if (turns.needsNewHand())
                turns.newHand();
            auto start = std::chrono::steady_clock::now();
            turns.turn(i % 3);
            total += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
        }
        turn = std::min(turn, total / kTurns);
    }

    // Only the build folder's own peer folder is installed into.
    auto [peerHule, peerTingpai] = peerTimes(hands, modules, argc <= 1, dir);
    // The folder must last until the peer has read its input. With an error code, a failed removal
    // does not throw and the results are still printed.
    std::error_code ec;
    fs::remove_all(dir, ec);

    std::printf("%-52s %12s %12s %8s\n", "work (per hand, best of 7 passes)", "quoril", "peer", "ratio");
    // The ratio is peer time over own time, so 500 ns against 5000 ns prints 10.0x. A peer time of
    // 0 or less prints dashes, which is how the computer player's turn, having no counterpart, is
    // shown.
    auto row = [](const char* what, double ours, double peer) {
        if (peer > 0)
            std::printf("%-52s %9.0f ns %9.0f ns %7.1fx\n", what, ours, peer, peer / ours);
        else
            std::printf("%-52s %9.0f ns %12s %8s\n", what, ours, "-", "-");
    };
    row("evaluate a winning hand (Util.hule)", evaluate, peerHule);
    row("waits of a thirteen-tile hand (Util.tingpai)", waits, peerTingpai);
    row("computer player's turn through the calls", turn, -1);
    if (peerHule <= 0)
        std::printf("(no peer figures: node, npm or @kobalab/majiang-core not available)\n");
    return sink == 42 ? 1 : 0;
}
