// libFuzzer target: the script compiler on any bytes. A source either
// compiles to an object that the loader's parser reads back and that lists
// and assembles back to the same bytes, or it gives at least one error.
#include "quoril-asm/script_assembly.h"
#include "runtime/object_file.h"
#include "script/compiler.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace quoril;
    std::string_view source(reinterpret_cast<const char*>(data), size);
    script::CompileResult r = script::compile("fuzz.qrs", source, {});
    if (!r.ok) {
        if (r.errors == 0 || !r.object.empty())
            __builtin_trap();
        return 0;
    }
    const runtime::ScrambleKey& key = runtime::builtInScrambleKey();
    auto image = runtime::parseObject(r.object, key);
    if (!image.ok())
        __builtin_trap();
    std::string listing, error;
    if (!tools::disassemble(r.object, key, listing, error))
        __builtin_trap();
    if (tools::assemble(listing, key).bytes != r.object)
        __builtin_trap();
    return 0;
}
