// The mahjong system calls: each imports the table state, checks it, runs
// one table operation and exports the state again; faults are reported as
// script errors and the call returns its fallback.
#include "mahjong/mahjong_calls.h"

#include "base/cp932.h"
#include "mahjong/table.h"
#include "mahjong/variable_bridge.h"
#include "runtime/call_context.h"
#include "runtime/script_runtime.h"

#include <algorithm>

namespace quoril::mahjong {

using runtime::CallContext;

namespace {

// Connects script system calls to the mahjong table. A bound method reads its arguments and passes
// a small operation to run, which imports the script variables into the shared m_state, checks
// them, performs the operation, reports any fault as a script error, exports the state and returns
// the result. Faults travel through the table's single fault record, so it has to be cleared
// between the state check and the operation and again after reporting. Registration creates the
// one call object, gives it to the runtime and binds each call number to a method.
const char* handFaultText(HandFault f)
{
    switch (f) {
    case HandFault::BadTileCode:
        return "牌コードが範囲外です";
    case HandFault::BadMeldCode:
        return "鳴きフラグが範囲外です";
    case HandFault::MeldMismatch:
        return "鳴きフラグと面子が合いません";
    case HandFault::TooManyCopies:
        return "同じ牌が5枚以上あります";
    case HandFault::None:
        break;
    }
    return "";
}

// How a call treats a damaged state: every call refuses a bad mode; calls
// that read hands refuse damaged hands too.
enum class Needs { Mode, Hands };

// Holds one TableState that successive calls reuse. Operations capture this and work on m_state,
// so they are meaningful only inside run, after the import and before the export.
class MahjongCalls final : public runtime::CallArea {
public:
    MahjongCalls(runtime::ScriptRuntime& runtime, MahjongTable& table)
        : m_runtime(runtime), m_table(table), m_bridge(runtime)
    {
    }

    // Wraps an operation in the import, check, report and export steps. The fallback is returned
    // only when the state is refused; once op has run, its own return value goes to the script
    // even if it recorded a fault, so operations must return a sensible value on failure
    // themselves.
    template <typename Op>
    void run(CallContext& c, const char* name, Needs needs, int32_t fallback, Op op)
    {
        m_bridge.importState(m_state);
        bool sound = m_table.checkState(m_state);
        // Taken before clearFault below, because the decision still needs to know which check
        // failed.
        TableFault fault = m_table.fault().fault;
        int32_t result = fallback;
        // A call that needs only the mode goes ahead despite a bad kan count or a damaged hand.
        // This lets a deal replace a hand that would not pass the check.
        if (sound || (needs == Needs::Mode && fault != TableFault::BadMode)) {
            // Drops a fault the call tolerates, so that report sees only what op itself records.
            m_table.clearFault();
            result = op();
        }
        // Runs for refused calls as well: the fault left by checkState is then the one reported.
        // The export and the return value follow in either case, so a script error does not cut
        // the call short here.
        report(name);
        m_bridge.exportState(m_state);
        c.returnInt(result);
    }

    // Turns the table's fault record into one script error and empties the record. Messages take
    // their numbers from the fault itself, or from m_state for the mode and the kan count, so it
    // must run while m_state still belongs to this call.
    void report(const char* name)
    {
        const FaultReport& f = m_table.fault();
        std::string_view call(name);
        auto& errors = m_runtime.errors();
        switch (f.fault) {
        case TableFault::None:
            return;
        case TableFault::BadMode:
            errors.ScriptError(base::engineText("%s : 麻雀の人数[@M_maj_mode@GLOBAL = %d]は2、3、4のどれかにしてください"),
                               {call, int64_t(m_state.mode)});
            break;
        case TableFault::BadPlayer:
            errors.ScriptError(base::engineText("%s : プレイヤー番号[%d]はこの卓にいません"), {call, int64_t(f.player)});
            break;
        case TableFault::BadHand:
            errors.ScriptError(base::engineText("%s : プレイヤー%dの手牌の%d番目が壊れています（%s）"),
                               {call, int64_t(f.player), int64_t(f.hand.position),
                                std::string_view(base::engineText(handFaultText(f.hand.fault)))});
            break;
        case TableFault::EmptyWall:
            errors.ScriptError(base::engineText("%s : 山に牌が残っていません"), {call});
            break;
        case TableFault::NoTiles:
            errors.ScriptError(base::engineText("%s : プレイヤー%dの手牌に必要な牌がありません"), {call, int64_t(f.player)});
            break;
        case TableFault::HandFull:
            errors.ScriptError(base::engineText("%s : プレイヤー%dの手牌に空きがありません"), {call, int64_t(f.player)});
            break;
        case TableFault::BadKanCount:
            errors.ScriptError(base::engineText("%s : カンの数[@M_kan_kazu@GLOBAL = %d]が範囲外か、これ以上カンできません"),
                               {call, int64_t(m_state.kans)});
            break;
        case TableFault::DiscardListFull:
            errors.ScriptError(base::engineText("%s : 捨て牌の配列に空きがありません"), {call});
            break;
        case TableFault::BadArgument:
            errors.ScriptError(base::engineText("%s : 引数が牌ではありません"), {call});
            break;
        }
        // Without this the fault would still be in the record after the call that caused it.
        m_table.clearFault();
    }

    // Evaluation.
    void ronPoints(CallContext& c)
    {
        // Arguments are read before run, and op is called within run, so capturing the local by
        // reference is sound.
        int p = c.argInt(1);
        run(c, "mahjong_ron_points", Needs::Hands, 0, [&] { return m_table.evaluatePlayer(m_state, p); });
    }
    // Evaluates the human player through the same path as ronPoints, so it also replaces the
    // evaluation that publishResult later hands out.
    void isWinning(CallContext& c)
    {
        run(c, "mahjong_is_winning", Needs::Hands, 0,
            [&] { return m_table.evaluatePlayer(m_state, kHuman) > 0 ? 1 : 0; });
    }
    // Publishes the record kept by the latest evaluatePlayer call that got past its player check.
    // A script therefore has to call ronPoints or isWinning first; a refused evaluation leaves the
    // earlier record in place, and that one is published.
    void publishResult(CallContext& c)
    {
        run(c, "mahjong_publish_result", Needs::Mode, 0, [&] {
            m_bridge.publish(m_table.lastEvaluation());
            return 0;
        });
    }
    // Returns how many kinds complete the hand. The waits go to a temporary record, so the
    // evaluation kept for publishResult is not disturbed.
    void waitKinds(CallContext& c)
    {
        int p = c.argInt(1);
        run(c, "mahjong_wait_kinds", Needs::Hands, 0, [&] { return m_table.waitCount(m_state, p); });
    }

    // The wall and the deal.
    void newWall(CallContext& c)
    {
        run(c, "mahjong_new_wall", Needs::Mode, 0, [&] {
            m_table.newWall(m_state);
            return 0;
        });
    }
    void specialDeal(CallContext& c)
    {
        run(c, "mahjong_special_deal", Needs::Mode, 0, [&] {
            // The setting is read again for each special deal, so a change made in the menu takes
            // effect at the next one.
            m_table.setDifficulty(difficulty());
            m_table.specialDeal(m_state);
            return 0;
        });
    }
    void seatWinds(CallContext& c)
    {
        run(c, "mahjong_seat_winds", Needs::Mode, 0, [&] {
            m_table.seatWinds(m_state);
            return 0;
        });
    }
    // Asks only for a sound mode, since all fourteen positions of the human hand are overwritten
    // and its old contents do not matter.
    void deal(CallContext& c)
    {
        run(c, "mahjong_deal", Needs::Mode, 0, [&] {
            m_table.dealHuman(m_state);
            return 0;
        });
    }
    void sortHand(CallContext& c)
    {
        int p = c.argInt(1);
        run(c, "mahjong_sort_hand", Needs::Hands, 0, [&] {
            m_table.sortHand(m_state, p);
            return 0;
        });
    }
    // The drawing calls fall back to -1 because 0 is already the code of an empty position.
    void draw(CallContext& c) { run(c, "mahjong_draw", Needs::Mode, -1, [&] { return m_table.plainDraw(m_state); }); }
    void humanDraw(CallContext& c)
    {
        run(c, "mahjong_human_draw", Needs::Hands, -1, [&] { return m_table.humanDraw(m_state); });
    }
    void computerDraw(CallContext& c)
    {
        int p = c.argInt(1);
        run(c, "mahjong_computer_draw", Needs::Hands, -1, [&] { return m_table.computerDraw(m_state, p); });
    }
    // The argument is a kind, not a tile code; a number that is no kind gives -1 and a script
    // error.
    void drawKind(CallContext& c)
    {
        int k = c.argInt(1);
        run(c, "mahjong_draw_kind", Needs::Mode, -1, [&] { return m_table.drawKind(m_state, k); });
    }
    void returnTile(CallContext& c)
    {
        int32_t t = c.argInt(1);
        run(c, "mahjong_return_tile", Needs::Mode, 0, [&] {
            m_table.putBack(m_state, t);
            return 0;
        });
    }
    void addDora(CallContext& c)
    {
        run(c, "mahjong_add_dora", Needs::Mode, 0, [&] {
            m_table.addDoraIndicators(m_state);
            return 0;
        });
    }

    // The human player's decisions and calls.
    void riichiCheck(CallContext& c)
    {
        run(c, "mahjong_riichi_check", Needs::Hands, 0, [&] { return m_table.riichiCheck(m_state); });
    }
    // A nonzero flag asks about a kan with any kind in the hand, zero only about the tile just
    // drawn.
    void mayKan(CallContext& c)
    {
        int32_t flag = c.argInt(1);
        run(c, "mahjong_may_kan", Needs::Hands, 0, [&] { return m_table.mayKan(m_state, flag); });
    }
    // Returns 1 for a closed kan only; an open kan, an added kan and a refused one all return 0,
    // so the result does not tell success from failure.
    void kan(CallContext& c)
    {
        int p = c.argInt(1);
        int32_t t = c.argInt(2);
        run(c, "mahjong_kan", Needs::Hands, 0, [&] { return m_table.kan(m_state, p, t); });
    }
    void pon(CallContext& c)
    {
        int p = c.argInt(1);
        int32_t t = c.argInt(2);
        run(c, "mahjong_pon", Needs::Hands, 0, [&] {
            m_table.pon(m_state, p, t);
            return 0;
        });
    }
    // The third argument is the lowest kind of the sequence, needed because one called tile can
    // fit up to three sequences: a 5 completes 3-4-5, 4-5-6 and 5-6-7.
    void chi(CallContext& c)
    {
        int p = c.argInt(1);
        int32_t t = c.argInt(2);
        int start = c.argInt(3);
        run(c, "mahjong_chi", Needs::Hands, 0, [&] {
            m_table.chi(m_state, p, t, start);
            return 0;
        });
    }
    void furiten(CallContext& c)
    {
        int p = c.argInt(1);
        run(c, "mahjong_is_furiten", Needs::Hands, 0, [&] { return m_table.furiten(m_state, p); });
    }

    // The computer players.
    void discardPosition(CallContext& c)
    {
        int p = c.argInt(1);
        // The fallback 13 is the position of the drawn tile, so a refused call still names a valid
        // index into the hand.
        run(c, "mahjong_discard_position", Needs::Hands, 13, [&] { return m_table.discardPosition(m_state, p); });
    }
    void targetDiscard(CallContext& c)
    {
        int p = c.argInt(1);
        int32_t t = c.argInt(2);
        run(c, "mahjong_target_discard", Needs::Hands, 0, [&] { return m_table.targetDiscard(m_state, p, t); });
    }
    void takeTarget(CallContext& c)
    {
        int p = c.argInt(1);
        run(c, "mahjong_take_target", Needs::Hands, 0, [&] { return m_table.takeTarget(m_state, p); });
    }
    void showTarget(CallContext& c)
    {
        int p = c.argInt(1);
        run(c, "mahjong_show_target", Needs::Hands, 0, [&] {
            m_table.showTarget(m_state, p);
            return 0;
        });
    }
    void computerPon(CallContext& c)
    {
        int p = c.argInt(1);
        run(c, "mahjong_computer_pon", Needs::Hands, 0, [&] { return m_table.computerPon(m_state, p); });
    }
    void computerChi(CallContext& c)
    {
        int p = c.argInt(1);
        run(c, "mahjong_computer_chi", Needs::Hands, 0, [&] { return m_table.computerChi(m_state, p); });
    }
    // Moves the payments between the players' scores and returns 1 when the dealer's hand is
    // ready, 0 otherwise.
    void exhaustiveDraw(CallContext& c)
    {
        run(c, "mahjong_exhaustive_draw", Needs::Hands, 0, [&] { return m_table.exhaustiveDraw(m_state); });
    }
    // Performs no table operation, yet still goes through run, so a bad mode is reported and the
    // variables are imported and exported.
    void nothing(CallContext& c)
    {
        run(c, "mahjong_nothing", Needs::Mode, 0, [] { return 0; });
    }

    // The two menu settings; they touch no variable.
    void difficultySetting(CallContext& c) { c.returnInt(difficulty()); }
    // Clamped because the stored setting may hold any integer; scripts can rely on 0..3, with 1
    // when nothing is stored.
    void speedSetting(CallContext& c) { c.returnInt(std::clamp(m_runtime.settings().userInt("GameSpeed", 1), 0, 3)); }

private:
    // Shared by the setting call and the special deal, so both see the same value, limited to
    // 0..4.
    int32_t difficulty() { return std::clamp(m_runtime.settings().userInt("NANIDO", 1), 0, 4); }

    runtime::ScriptRuntime& m_runtime;
    MahjongTable& m_table;
    VariableBridge m_bridge;
    TableState m_state;
};

} // namespace

void registerMahjongCalls(runtime::SyscallTable& table, runtime::ScriptRuntime& runtime, MahjongTable& mahjong)
{
    // The runtime takes ownership of the object; the returned plain pointer is what the bindings
    // below use, so they depend on the runtime keeping the call area alive.
    auto* calls = runtime.adoptCallArea(std::make_unique<MahjongCalls>(runtime, mahjong));
    using M = MahjongCalls;
    namespace sys = runtime::sys;
    runtime::SyscallBinder evaluation(table, runtime::SyscallOwner::Mahjong);
    evaluation.bind<&M::ronPoints>(sys::mahjong_ron_points, calls);
    evaluation.bind<&M::isWinning>(sys::mahjong_is_winning, calls);
    evaluation.bind<&M::publishResult>(sys::mahjong_publish_result, calls);
    evaluation.bind<&M::waitKinds>(sys::mahjong_wait_kinds, calls);

    // The four evaluation calls are registered under one owner and the remaining calls under
    // another, while both groups share the same object and therefore the same state.
    runtime::SyscallBinder t = evaluation.forOwner(runtime::SyscallOwner::MahjongTable);
    t.bind<&M::newWall>(sys::mahjong_new_wall, calls);
    t.bind<&M::specialDeal>(sys::mahjong_special_deal, calls);
    t.bind<&M::seatWinds>(sys::mahjong_seat_winds, calls);
    t.bind<&M::deal>(sys::mahjong_deal, calls);
    t.bind<&M::sortHand>(sys::mahjong_sort_hand, calls);
    t.bind<&M::draw>(sys::mahjong_draw, calls);
    t.bind<&M::humanDraw>(sys::mahjong_human_draw, calls);
    t.bind<&M::computerDraw>(sys::mahjong_computer_draw, calls);
    t.bind<&M::drawKind>(sys::mahjong_draw_kind, calls);
    t.bind<&M::returnTile>(sys::mahjong_return_tile, calls);
    t.bind<&M::addDora>(sys::mahjong_add_dora, calls);
    t.bind<&M::riichiCheck>(sys::mahjong_riichi_check, calls);
    t.bind<&M::mayKan>(sys::mahjong_may_kan, calls);
    t.bind<&M::kan>(sys::mahjong_kan, calls);
    t.bind<&M::pon>(sys::mahjong_pon, calls);
    t.bind<&M::chi>(sys::mahjong_chi, calls);
    t.bind<&M::furiten>(sys::mahjong_is_furiten, calls);
    t.bind<&M::discardPosition>(sys::mahjong_discard_position, calls);
    t.bind<&M::targetDiscard>(sys::mahjong_target_discard, calls);
    t.bind<&M::takeTarget>(sys::mahjong_take_target, calls);
    t.bind<&M::showTarget>(sys::mahjong_show_target, calls);
    t.bind<&M::computerPon>(sys::mahjong_computer_pon, calls);
    t.bind<&M::computerChi>(sys::mahjong_computer_chi, calls);
    t.bind<&M::exhaustiveDraw>(sys::mahjong_exhaustive_draw, calls);
    t.bind<&M::nothing>(sys::mahjong_nothing, calls);
    // A second call number for the same method; errors from either carry the same call name.
    t.bind<&M::nothing>(sys::mahjong_nothing_alt, calls);
    t.bind<&M::difficultySetting>(sys::mahjong_difficulty_setting, calls);
    t.bind<&M::speedSetting>(sys::mahjong_speed_setting, calls);
}

} // namespace quoril::mahjong
