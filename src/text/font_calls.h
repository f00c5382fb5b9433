// System calls of the fonts: the fontout pen, anti-aliasing, the glyph cache.
#pragma once

namespace quoril::runtime {
class ScriptRuntime;
class SyscallTable;
} // namespace quoril::runtime

namespace quoril::text {

class FontSystem;

void registerFontCalls(runtime::SyscallTable& table, runtime::ScriptRuntime& runtime, FontSystem& fonts);

} // namespace quoril::text
