// System calls of saves: the save point, slots, file titles and times,
// permissions and thumbnails.
#pragma once

namespace quoril::graphics {
class Graphics;
}
namespace quoril::runtime {
class ScriptRuntime;
class SyscallTable;
} // namespace quoril::runtime

namespace quoril::persist {

class SaveGames;

void registerSaveCalls(
    runtime::SyscallTable& table, runtime::ScriptRuntime& runtime, SaveGames& saves, graphics::Graphics& graphics);

} // namespace quoril::persist
