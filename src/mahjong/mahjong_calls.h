// System calls of the mahjong module: hand evaluation, the table and wall,
// the computer players and the special deal.
#pragma once

namespace quoril::runtime {
class ScriptRuntime;
class SyscallTable;
} // namespace quoril::runtime

namespace quoril::mahjong {

class MahjongTable;

// Binds every mahjong call to the table, which must outlive the runtime's
// call areas. Each call imports the table variables first and exports them
// last; the two menu-setting calls touch no variable.
void registerMahjongCalls(runtime::SyscallTable& table, runtime::ScriptRuntime& runtime, MahjongTable& mahjong);

} // namespace quoril::mahjong
