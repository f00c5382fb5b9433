// System calls of the fonts: the fontout pen, anti-aliasing, the glyph cache.
#pragma once

namespace quoril::runtime {
class ScriptRuntime;
class SyscallTable;
} // namespace quoril::runtime

namespace quoril::text {

class FontSystem;

// The calls keep a reference to `fonts` and hear freed threads: the
// runtime's threads must be released before the fonts go.
void registerFontCalls(runtime::SyscallTable& table, runtime::ScriptRuntime& runtime, FontSystem& fonts);

} // namespace quoril::text
