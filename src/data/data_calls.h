// System calls of the game-data lookup: registering and releasing sources.
#pragma once

namespace quoril::runtime {
class ScriptRuntime;
class SyscallTable;
} // namespace quoril::runtime

namespace quoril::data {

class DataLookup;

void registerDataCalls(runtime::SyscallTable& table, runtime::ScriptRuntime& runtime, DataLookup& lookup);

} // namespace quoril::data
