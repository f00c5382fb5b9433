// The variable bridge: copies the table state in from the scripts' global
// (and eternal) variables at the start of a mahjong call and back at its end.
#pragma once

#include "mahjong/hand_record.h"
#include "mahjong/table_state.h"

#include <cstdint>
#include <vector>

namespace quoril::runtime {
class ScriptRuntime;
}

namespace quoril::mahjong {

class VariableBridge {
public:
    explicit VariableBridge(runtime::ScriptRuntime& runtime);

    // Reads every bridged variable; a missing one is reported
    // ("item[%s]が発見できませんでした") and its native value kept.
    void importState(TableState& s);
    // Writes back every variable that is not import-only; a missing one is
    // created with the native size.
    void exportState(TableState& s);
    // Writes the evaluation result variables from a record.
    void publish(const HandRecord& record);

    // One variable: `rows` x `cols` integers, row r at row(s, r) when its
    // elements lie in one native array, else element (r, e) at at(s, r, e).
    // Lists (ending with -1) take the length of the script's array as their
    // capacity.
    struct Binding {
        const char* name;
        bool importOnly;
        int rows;
        int cols;
        int32_t* (*at)(TableState&, int r, int e);
        int32_t* (*row)(TableState&, int r);
        int32_t* (*capacity)(TableState&, int r); // lists only
        uint32_t hash = 0;
        uint8_t cls = 1; // the global class; eternal for "#" names
        int32_t hint = -1;
    };

private:
    runtime::ScriptRuntime& m_runtime;
    std::vector<Binding> m_bindings;
    std::vector<Binding> m_results;
};

} // namespace quoril::mahjong
