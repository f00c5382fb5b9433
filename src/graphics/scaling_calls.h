// System calls that change the geometry of a copy: the nearest-neighbour
// stretch and the rotating and zooming copy.
#pragma once

namespace quoril::runtime {
class ScriptRuntime;
class SyscallTable;
} // namespace quoril::runtime

namespace quoril::graphics {

class Graphics;

void registerScalingCalls(runtime::SyscallTable& table, runtime::ScriptRuntime& runtime, Graphics& graphics);

} // namespace quoril::graphics
