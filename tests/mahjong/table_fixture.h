// A fresh runtime with the mahjong calls bound to a seeded table, every
// table variable created as a game's scripts create them, and a direct way
// to make one mahjong call and to read and write the variables.
#pragma once

#include "base/name_hash.h"
#include "mahjong/mahjong_calls.h"
#include "mahjong/table.h"
#include "runtime/call_context.h"
#include "runtime/script_fixture.h"

#include <string>
#include <vector>

namespace quoril::testing {

// Every variable of the table, with its shape: 0 rows for a scalar. An
// independent list: a variable the bridge misses or names differently shows
// up as a report in every test.
struct TableVariable {
    // Gives tests a mahjong table they can drive without a game script. Construction registers the
    // calls on a seeded table, creates the main thread and stores each listed variable with its
    // starting value. Tests then write hands and settings by variable name, make a call through
    // the real handler and the script stack, and read back the result, the variables and the box
    // texts. The calls and the tests meet in the runtime's variables, so a change made by either
    // side is seen by the other.
    const char* name;
    int rows;
    int cols;
    int32_t initial;
};
// The name is hashed whole, suffix included, and a leading '#' selects the eternal class instead
// of the global one. Hands start at 600, the code of an empty position, and the discard and dora
// lists at -1, which ends a list.
inline const TableVariable kTableVariables[] = {
    {"@M_my_score@GLOBAL", 0, 0, 250},     {"@M_my_pre_te#@GLOBAL", 1, 14, 600}, {"@M_my_naki_flag#@GLOBAL", 1, 14, 0},
    {"@M_my_naki_flag2#@GLOBAL", 1, 14, 0}, {"@M_my_sute#@GLOBAL", 1, 40, -1},   {"@M_my_is_reach@GLOBAL", 0, 0, 0},
    {"@M_my_reach_cyokugo@GLOBAL", 0, 0, 0}, {"@M_my_kaze@GLOBAL", 0, 0, 0},     {"@M_my_luck@GLOBAL", 0, 0, 0},
    {"@M_my_unluck@GLOBAL", 0, 0, 0},      {"@M_tatioya@GLOBAL", 0, 0, 0},       {"@M_ba_kaze@GLOBAL", 0, 0, 0},
    {"@M_ba_mawari@GLOBAL", 0, 0, 0},      {"@M_kan_kazu@GLOBAL", 0, 0, 0},      {"@M_dora#@GLOBAL", 1, 7, -1},
    {"@M_dora_ura#@GLOBAL", 1, 7, -1},     {"@M_maj_mode@GLOBAL", 0, 0, 4},      {"@M_pi_tumo_nokori@GLOBAL", 0, 0, 0},
    {"@M_reach_sel_stat#@GLOBAL", 1, 14, 0}, {"@M_com_end#@GLOBAL", 3, 14, -1},  {"@M_com_endnaki#@GLOBAL", 3, 14, 0},
    {"@M_com_end2#@GLOBAL", 3, 14, 600},   {"@M_com_endnaki2#@GLOBAL", 3, 14, 0}, {"@M_com_do_reach#@GLOBAL", 1, 3, 0},
    {"@M_com_do_naki#@GLOBAL", 1, 3, 0},   {"@M_com_te_susunda#@GLOBAL", 1, 3, 0}, {"@M_com_is_tenpai#@GLOBAL", 1, 3, 0},
    {"@M_com_yuusen@GLOBAL", 0, 0, 0},     {"@M_com_sute#@GLOBAL", 3, 40, -1},   {"@M_com_score#@GLOBAL", 1, 3, 250},
    {"@M_com_kaze#@GLOBAL", 1, 3, 0},      {"@M_com_pre_te#@GLOBAL", 3, 14, 600}, {"@M_com_naki_flag#@GLOBAL", 3, 14, 0},
    {"@M_com_naki_flag2#@GLOBAL", 3, 14, 0}, {"@M_com_is_reach#@GLOBAL", 1, 3, 0}, {"@M_com_reach_cyokugo#@GLOBAL", 1, 3, 0},
    {"@com_lvl#@GLOBAL", 1, 3, 1},         {"@com_tuyosa#@GLOBAL", 1, 3, 1},     {"@com_luck#@GLOBAL", 1, 3, 0},
    {"@com_unluck#@GLOBAL", 1, 3, 0},      {"@O_is_tenho@GLOBAL", 0, 0, 0},      {"@O_is_haitei@GLOBAL", 0, 0, 0},
    {"@O_is_tumo@GLOBAL", 0, 0, 0},        {"@O_is_kan_cyokugo@GLOBAL", 0, 0, 0}, {"@M_last_sute@GLOBAL", 0, 0, 0},
    {"@M_last_sute_pl@GLOBAL", 0, 0, 0},   {"#kuitan@CONFIG", 0, 0, 1},          {"#tumopin@CONFIG", 0, 0, 1},
    {"#uradora@CONFIG", 0, 0, 1},          {"#kandora@CONFIG", 0, 0, 1},         {"#akau@CONFIG", 0, 0, 0},
    {"@ConEn@GLOBAL", 0, 0, 0},            {"@InSuv@GLOBAL", 0, 0, 0},
};

class TableFixture : public ScriptFixture {
protected:
    // The base class is built first, so rt() can be used here. The fixed default seed makes a test
    // see the same random sequence in each run.
    explicit TableFixture(uint64_t seed = 7) : m_table(seed)
    {
        mahjong::registerMahjongCalls(rt().syscalls(), rt(), m_table);
        // call() works on the current thread, so one must exist before a test makes its first
        // call.
        rt().createMainThread();
        for (const TableVariable& v : kTableVariables)
            create(v);
    }

    // Negative rows or cols mean the shape given in v. Tests also use it later to put a variable
    // back to its start or to store it under the same name with another shape.
    void create(const TableVariable& v, int rows = -1, int cols = -1)
    {
        uint32_t hash = base::nameHash(v.name);
        uint8_t cls = v.name[0] == '#' ? runtime::kClassEternal : runtime::kClassGlobal;
        rows = rows < 0 ? v.rows : rows;
        cols = cols < 0 ? v.cols : cols;
        runtime::ScriptValue value = runtime::ScriptValue::makeInt(v.initial);
        if (rows > 0) {
            runtime::ScriptArray* a = runtime::ScriptArray::create(runtime::kTypeInt, 1, rows, cols);
            // The starting value goes into all elements, not just the first row.
            for (int64_t i = 0; i < a->count(); ++i)
                a->elements()[i].i = v.initial;
            value = runtime::ScriptValue::adoptArray(a);
        }
        rt().StoreVariable(value, hash, cls, nullptr);
    }

    runtime::ScriptValue* variable(const std::string& name)
    {
        uint8_t cls = name[0] == '#' ? runtime::kClassEternal : runtime::kClassGlobal;
        return rt().FindVariable(base::nameHash(name), cls, nullptr);
    }
    // A negative row reads a scalar; for an array the row must be given, even when it has just
    // one. A missing variable gives -99999, which makes the comparison in the test fail instead of
    // crashing it.
    int32_t get(const std::string& name, int row = -1, int col = 0)
    {
        runtime::ScriptValue* v = variable(name);
        if (!v)
            return -99999;
        if (row < 0)
            return v->i;
        // Elements lie row after row: in a 3 by 14 array, row 1 and column 3 is element 1 * 14 + 3
        // = 17.
        return v->a->elements()[row * v->a->dims[2] + col].i;
    }
    void set(const std::string& name, int32_t value, int row = -1, int col = 0)
    {
        runtime::ScriptValue* v = variable(name);
        // A failed ASSERT leaves this function only; the test itself goes on.
        ASSERT_NE(v, nullptr) << name;
        if (row < 0)
            v->i = value;
        else
            v->a->elements()[row * v->a->dims[2] + col].i = value;
    }
    // Sets a 14-position hand from codes (600 fills the rest).
    void setHand(int player, const std::vector<int32_t>& tiles, const std::vector<int32_t>& melds = {})
    {
        // The human player has variables of one row, while the computer players 0 to 2 share
        // variables with a row each.
        bool human = player == mahjong::kHuman;
        int row = human ? 0 : player;
        // Writes all 14 positions and their melds, so nothing of an earlier hand remains.
        for (int i = 0; i < 14; ++i) {
            set(human ? "@M_my_pre_te#@GLOBAL" : "@M_com_pre_te#@GLOBAL", i < int(tiles.size()) ? tiles[i] : 600, row, i);
            set(human ? "@M_my_naki_flag#@GLOBAL" : "@M_com_naki_flag#@GLOBAL", i < int(melds.size()) ? melds[i] : 0,
                row, i);
        }
    }
    // Returns the 14 tile codes, or the meld codes of the same positions when melds is true.
    std::vector<int32_t> hand(int player, bool melds = false)
    {
        bool human = player == mahjong::kHuman;
        const char* name = human ? (melds ? "@M_my_naki_flag#@GLOBAL" : "@M_my_pre_te#@GLOBAL")
                                 : (melds ? "@M_com_naki_flag#@GLOBAL" : "@M_com_pre_te#@GLOBAL");
        std::vector<int32_t> out;
        for (int i = 0; i < 14; ++i)
            out.push_back(get(name, human ? 0 : player, i));
        return out;
    }

    // One mahjong call with integer arguments, the first written first.
    int32_t call(runtime::SyscallId id, std::vector<int32_t> args = {})
    {
        runtime::ScriptThread& t = *rt().threads().current();
        runtime::ScriptFrame& f = t.current();
        // The stack height before the arguments, to which the end of the call returns.
        int32_t base = f.top;
        // Room is made before the pushes, which write to the stack directly: the arguments plus
        // two more places.
        t.stack.ensure(base + static_cast<int32_t>(args.size()) + 2);
        // Pushing in reverse leaves the first argument on top of the stack.
        for (auto it = args.rbegin(); it != args.rend(); ++it)
            t.stack[f.top++] = runtime::ScriptValue::makeInt(*it);
        const runtime::SyscallEntry* entry = rt().syscalls().find(id.id);
        EXPECT_TRUE(entry && entry->handler);
        runtime::CallContext c(rt(), t, static_cast<int>(args.size()), false);
        entry->handler(entry->self, c);
        // The result must be read before the stack is cleared; -12345 stands for a call that
        // returned nothing, which the next line also reports as a failure.
        int32_t result = c.returned() ? t.stack[f.top - 1].i : -12345;
        EXPECT_TRUE(c.returned());
        // Releases whatever lies above the old height, so repeated calls in one test do not pile
        // up values.
        while (f.top > base)
            runtime::release(t.stack[--f.top]);
        return result;
    }

    // Box texts shown since the last look, then forgotten.
    std::vector<std::string> takeBoxes()
    {
        // boxes() gives the whole list again each time, so the count of those already seen marks
        // where the new ones start.
        std::vector<std::string> all = boxes();
        std::vector<std::string> fresh(all.begin() + static_cast<ptrdiff_t>(m_seenBoxes), all.end());
        m_seenBoxes = all.size();
        return fresh;
    }

    // Open to the tests, which compare draws with the tiles lying in the wall.
    mahjong::MahjongTable m_table;

private:
    size_t m_seenBoxes = 0;
};

} // namespace quoril::testing
