// The bridged variables, their native places, and the copy in and out.
#include "mahjong/variable_bridge.h"

#include "base/cp932.h"
#include "base/name_hash.h"
#include "mahjong/scoring.h"
#include "runtime/script_runtime.h"

#include <algorithm>

namespace quoril::mahjong {

using runtime::ScriptValue;

namespace {

using B = VariableBridge::Binding;
using S = TableState;

using At = int32_t* (*)(S&, int, int);

using Row = int32_t* (*)(S&, int);

B scalar(const char* name, At at, bool importOnly = false) { return {name, importOnly, 1, 1, at, nullptr, nullptr}; }
// One element per computer player, each in its own record.
B array(const char* name, int rows, int cols, At at) { return {name, false, rows, cols, at, nullptr, nullptr}; }
// Rows that lie in one native array each.
B rowArray(const char* name, int rows, int cols, Row row) { return {name, false, rows, cols, nullptr, row, nullptr}; }
B list(const char* name, int rows, int cols, Row row, int32_t* (*cap)(S&, int))
{
    return {name, false, rows, cols, nullptr, row, cap};
}

std::vector<B> tableBindings()
{
    return {
        scalar("@M_my_score@GLOBAL", [](S& s, int, int) { return &s.human.score; }),
        rowArray("@M_my_pre_te#@GLOBAL", 1, 14, [](S& s, int) { return s.human.hand.tiles.data(); }),
        rowArray("@M_my_naki_flag#@GLOBAL", 1, 14, [](S& s, int) { return s.human.hand.melds.data(); }),
        rowArray("@M_my_naki_flag2#@GLOBAL", 1, 14, [](S& s, int) { return s.human.fromDiscarder.data(); }),
        list("@M_my_sute#@GLOBAL", 1, kDiscardCapacity, [](S& s, int) { return s.human.discards.v.data(); },
             [](S& s, int) { return &s.human.discards.capacity; }),
        scalar("@M_my_is_reach@GLOBAL", [](S& s, int, int) { return &s.human.riichi; }),
        scalar("@M_my_reach_cyokugo@GLOBAL", [](S& s, int, int) { return &s.human.ippatsu; }),
        scalar("@M_my_kaze@GLOBAL", [](S& s, int, int) { return &s.human.seatWind; }),
        scalar("@M_my_luck@GLOBAL", [](S& s, int, int) { return &s.human.luck; }),
        scalar("@M_my_unluck@GLOBAL", [](S& s, int, int) { return &s.human.unluck; }),
        scalar("@M_tatioya@GLOBAL", [](S& s, int, int) { return &s.firstDealer; }),
        scalar("@M_ba_kaze@GLOBAL", [](S& s, int, int) { return &s.roundWind; }),
        scalar("@M_ba_mawari@GLOBAL", [](S& s, int, int) { return &s.rotation; }),
        scalar("@M_kan_kazu@GLOBAL", [](S& s, int, int) { return &s.kans; }),
        list("@M_dora#@GLOBAL", 1, kIndicatorCapacity, [](S& s, int) { return s.dora.v.data(); },
             [](S& s, int) { return &s.dora.capacity; }),
        list("@M_dora_ura#@GLOBAL", 1, kIndicatorCapacity, [](S& s, int) { return s.uraDora.v.data(); },
             [](S& s, int) { return &s.uraDora.capacity; }),
        scalar("@M_maj_mode@GLOBAL", [](S& s, int, int) { return &s.mode; }),
        scalar("@M_pi_tumo_nokori@GLOBAL", [](S& s, int, int) { return &s.drawsLeft; }),
        rowArray("@M_reach_sel_stat#@GLOBAL", 1, 14, [](S& s, int) { return s.riichiDiscards.data(); }),
        rowArray("@M_com_end#@GLOBAL", 3, 14, [](S& s, int r) { return s.plans[r].targetKinds.data(); }),
        rowArray("@M_com_endnaki#@GLOBAL", 3, 14, [](S& s, int r) { return s.plans[r].targetMelds.data(); }),
        rowArray("@M_com_end2#@GLOBAL", 3, 14, [](S& s, int r) { return s.plans[r].targetTiles.data(); }),
        rowArray("@M_com_endnaki2#@GLOBAL", 3, 14, [](S& s, int r) { return s.plans[r].targetTileMelds.data(); }),
        array("@M_com_do_reach#@GLOBAL", 1, 3, [](S& s, int, int e) { return &s.plans[e].willRiichi; }),
        array("@M_com_do_naki#@GLOBAL", 1, 3, [](S& s, int, int e) { return &s.plans[e].willCall; }),
        array("@M_com_te_susunda#@GLOBAL", 1, 3, [](S& s, int, int e) { return &s.plans[e].progress; }),
        array("@M_com_is_tenpai#@GLOBAL", 1, 3, [](S& s, int, int e) { return &s.plans[e].ready; }),
        scalar("@M_com_yuusen@GLOBAL", [](S& s, int, int) { return &s.priority; }),
        list("@M_com_sute#@GLOBAL", 3, kDiscardCapacity, [](S& s, int r) { return s.computers[r].discards.v.data(); },
             [](S& s, int r) { return &s.computers[r].discards.capacity; }),
        array("@M_com_score#@GLOBAL", 1, 3, [](S& s, int, int e) { return &s.computers[e].score; }),
        array("@M_com_kaze#@GLOBAL", 1, 3, [](S& s, int, int e) { return &s.computers[e].seatWind; }),
        rowArray("@M_com_pre_te#@GLOBAL", 3, 14, [](S& s, int r) { return s.computers[r].hand.tiles.data(); }),
        rowArray("@M_com_naki_flag#@GLOBAL", 3, 14, [](S& s, int r) { return s.computers[r].hand.melds.data(); }),
        rowArray("@M_com_naki_flag2#@GLOBAL", 3, 14, [](S& s, int r) { return s.computers[r].fromDiscarder.data(); }),
        array("@M_com_is_reach#@GLOBAL", 1, 3, [](S& s, int, int e) { return &s.computers[e].riichi; }),
        array("@M_com_reach_cyokugo#@GLOBAL", 1, 3, [](S& s, int, int e) { return &s.computers[e].ippatsu; }),
        array("@com_lvl#@GLOBAL", 1, 3, [](S& s, int, int e) { return &s.plans[e].character; }),
        array("@com_tuyosa#@GLOBAL", 1, 3, [](S& s, int, int e) { return &s.plans[e].strength; }),
        array("@com_luck#@GLOBAL", 1, 3, [](S& s, int, int e) { return &s.computers[e].luck; }),
        array("@com_unluck#@GLOBAL", 1, 3, [](S& s, int, int e) { return &s.computers[e].unluck; }),
        scalar("@O_is_tenho@GLOBAL", [](S& s, int, int) { return &s.firstTurn; }),
        scalar("@O_is_haitei@GLOBAL", [](S& s, int, int) { return &s.lastTile; }),
        scalar("@O_is_tumo@GLOBAL", [](S& s, int, int) { return &s.tsumo; }),
        scalar("@O_is_kan_cyokugo@GLOBAL", [](S& s, int, int) { return &s.afterKan; }),
        scalar("@M_last_sute@GLOBAL", [](S& s, int, int) { return &s.lastDiscard; }),
        scalar("@M_last_sute_pl@GLOBAL", [](S& s, int, int) { return &s.lastDiscarder; }),
        scalar("#kuitan@CONFIG", [](S& s, int, int) { return &s.openTanyao; }, true),
        scalar("#tumopin@CONFIG", [](S& s, int, int) { return &s.tsumoPinfu; }, true),
        scalar("#uradora@CONFIG", [](S& s, int, int) { return &s.uraDoraOn; }, true),
        scalar("#kandora@CONFIG", [](S& s, int, int) { return &s.kanDoraOn; }, true),
        scalar("#akau@CONFIG", [](S& s, int, int) { return &s.redFivesOn; }, true),
        scalar("@ConEn@GLOBAL", [](S& s, int, int) { return &s.switchesInForce; }, true),
        scalar("@InSuv@GLOBAL", [](S& s, int, int) { return &s.alternateRules; }, true),
    };
}

} // namespace

namespace {

std::vector<B> resultBindings()
{
    // Filled from a record by publish(); the row function is unused.
    auto none = [](S&, int) -> int32_t* { return nullptr; };
    auto nothing = [](S&, int, int) -> int32_t* { return nullptr; };
    return {
        rowArray("@M_yaku_no#@GLOBAL", 1, kYakuSlots + 1, none),
        rowArray("@M_yaku_han#@GLOBAL", 1, kYakuSlots + 1, none),
        scalar("@M_yaku_fu_total@GLOBAL", nothing),
        scalar("@M_yaku_han_total@GLOBAL", nothing),
        scalar("@M_yaku_score@GLOBAL", nothing),
        scalar("@M_yaku_score_oya@GLOBAL", nothing),
        scalar("@M_yaku_score_ko@GLOBAL", nothing),
        scalar("@M_yaku_is_tumo@GLOBAL", nothing),
        scalar("@M_yaku_is_reach@GLOBAL", nothing),
        scalar("@M_yaku_my_kaze@GLOBAL", nothing),
        scalar("@M_yaku_man_total@GLOBAL", nothing),
    };
}

void prepare(std::vector<B>& bindings)
{
    for (B& b : bindings) {
        b.hash = base::nameHash(b.name);
        b.cls = b.name[0] == '#' ? runtime::kClassEternal : runtime::kClassGlobal;
    }
}

runtime::VariableTable& tableOf(runtime::ScriptRuntime& rt, const B& b)
{
    return b.cls == runtime::kClassEternal ? rt.eternals() : rt.globals();
}

ScriptValue* findVariable(runtime::ScriptRuntime& rt, B& b)
{
    runtime::VariableTable& t = tableOf(rt, b);
    int32_t i = t.find(b.hash, b.hint);
    if (i < 0)
        return nullptr;
    b.hint = i;
    return &t.at(i);
}

// Where row r of a binding lies in the script's array: its offset and how
// many elements it has. A two-dimensional binding maps onto the last two
// dimensions when the array has rows enough; otherwise the rows follow one
// another in the plane.
struct RowSpan {
    int64_t offset;
    int64_t length;
};
RowSpan rowIn(const runtime::ScriptArray& a, const B& b, int r)
{
    int64_t d2 = a.dims[1], d3 = a.dims[2];
    if (b.rows == 1)
        return {0, d2 * d3};
    if (d2 >= b.rows)
        return {r * d3, d3};
    int64_t plane = d2 * d3;
    int64_t offset = int64_t(r) * b.cols;
    return {offset, std::max<int64_t>(0, std::min<int64_t>(b.cols, plane - offset))};
}

int32_t* nativeAt(S& s, const B& b, int r, int e) { return b.row ? b.row(s, r) + e : b.at(s, r, e); }

} // namespace

VariableBridge::VariableBridge(runtime::ScriptRuntime& runtime)
    : m_runtime(runtime), m_bindings(tableBindings()), m_results(resultBindings())
{
    prepare(m_bindings);
    prepare(m_results);
}

void VariableBridge::importState(TableState& s)
{
    for (B& b : m_bindings) {
        ScriptValue* v = findVariable(m_runtime, b);
        bool isArray = b.cols > 1 || b.rows > 1;
        if (!v || (isArray ? v->type != runtime::kTypeIntArray || !v->a : v->type != runtime::kTypeInt)) {
            m_runtime.errors().ScriptError(base::engineText("item[%s]が発見できませんでした"), {std::string_view(b.name)});
            continue;
        }
        if (!isArray) {
            *nativeAt(s, b, 0, 0) = v->i;
            continue;
        }
        const runtime::ScriptArray& a = *v->a;
        bool shortArray = false;
        for (int r = 0; r < b.rows; ++r) {
            RowSpan span = rowIn(a, b, r);
            int n = static_cast<int>(std::min<int64_t>(span.length, b.cols));
            const runtime::ArrayElement* from = a.elements() + span.offset;
            if (int32_t* row = b.row ? b.row(s, r) : nullptr) {
                for (int e = 0; e < n; ++e)
                    row[e] = from[e].i;
            } else {
                for (int e = 0; e < n; ++e)
                    *b.at(s, r, e) = from[e].i;
            }
            if (b.capacity)
                *b.capacity(s, r) = std::max(n, 1);
            else if (n < b.cols)
                shortArray = true;
            if (b.capacity && n < 1)
                *nativeAt(s, b, r, 0) = -1;
        }
        if (shortArray)
            m_runtime.errors().ScriptError(base::engineText("item[%s]の要素数が足りません"), {std::string_view(b.name)});
    }
}

namespace {

// The variable, created with the binding's size when missing.
ScriptValue* variableForExport(runtime::ScriptRuntime& rt, B& b)
{
    ScriptValue* v = findVariable(rt, b);
    bool isArray = b.cols > 1 || b.rows > 1;
    if (v && (isArray ? v->type == runtime::kTypeIntArray && v->a : v->type == runtime::kTypeInt))
        return v;
    if (v)
        return nullptr; // another type: left as the scripts made it
    ScriptValue fresh = isArray ? ScriptValue::adoptArray(runtime::ScriptArray::create(
                                      runtime::kTypeInt, 1, b.rows, b.cols))
                                : ScriptValue::makeInt(0);
    fresh.hash = b.hash;
    fresh.cls = b.cls;
    return rt.StoreVariable(fresh, b.hash, b.cls, nullptr);
}

void writeBinding(ScriptValue* v, const B& b, const int32_t* values, int rows)
{
    if (b.cols == 1 && b.rows == 1) {
        v->i = values[0];
        return;
    }
    runtime::ScriptArray& a = *v->a;
    for (int r = 0; r < rows; ++r) {
        RowSpan span = rowIn(a, b, r);
        int n = static_cast<int>(std::min<int64_t>(span.length, b.cols));
        for (int e = 0; e < n; ++e)
            a.elements()[span.offset + e].i = values[r * b.cols + e];
    }
}

} // namespace

void VariableBridge::exportState(TableState& s)
{
    int32_t values[3 * kDiscardCapacity];
    for (B& b : m_bindings) {
        if (b.importOnly)
            continue;
        ScriptValue* v = variableForExport(m_runtime, b);
        if (!v)
            continue;
        for (int r = 0; r < b.rows; ++r) {
            if (const int32_t* row = b.row ? b.row(s, r) : nullptr) {
                std::copy(row, row + b.cols, values + r * b.cols);
            } else {
                for (int e = 0; e < b.cols; ++e)
                    values[r * b.cols + e] = *b.at(s, r, e);
            }
        }
        writeBinding(v, b, values, b.rows);
    }
}

void VariableBridge::publish(const HandRecord& record)
{
    int32_t numbers[kYakuSlots + 1], han[kYakuSlots + 1];
    for (int i = 0; i <= kYakuSlots; ++i) {
        bool used = i < record.yakuCount;
        numbers[i] = used ? static_cast<int32_t>(record.yaku[i].yaku) : -1;
        han[i] = used ? record.yaku[i].han : 0;
    }
    int32_t scalars[] = {record.fu,
                         record.han,
                         record.score,
                         record.dealerShare,
                         record.nonDealerShare,
                         record.tsumo,
                         record.riichi,
                         record.seatWind,
                         limitClass(record.score, record.dealer())};
    for (size_t i = 0; i < m_results.size(); ++i) {
        B& b = m_results[i];
        ScriptValue* v = variableForExport(m_runtime, b);
        if (!v)
            continue;
        const int32_t* values = i == 0 ? numbers : i == 1 ? han : &scalars[i - 2];
        writeBinding(v, b, values, 1);
    }
}

} // namespace quoril::mahjong
