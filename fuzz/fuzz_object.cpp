// libFuzzer target: the script object reader, and the listing round trip
// (disassemble, assemble again, same bytes) for every object it accepts.
#include "quoril-asm/script_assembly.h"
#include "runtime/object_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace quoril;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::span<const uint8_t> bytes(data, size);
    const runtime::ScrambleKey& key = runtime::builtInScrambleKey();
    base::ParseResult<runtime::ObjectImage> image = runtime::parseObject(bytes, key);
    if (!image) {
        if (image.problem().what.empty())
            std::abort();
        return 0;
    }
    std::string listing;
    std::string error;
    if (!tools::disassemble(bytes, key, listing, error))
        std::abort(); // the disassembler refused an object the reader accepts
    tools::AsmResult again = tools::assemble(listing, key);
    if (!again.ok) {
        for (const auto& e : again.errors)
            std::fprintf(stderr, "listing line %d: %s\n", e.line, e.message.c_str());
        std::abort();
    }
    if (again.bytes.size() != size || std::memcmp(again.bytes.data(), data, size) != 0) {
        std::fprintf(stderr, "round trip changed the bytes; listing:\n%s", listing.c_str());
        std::abort();
    }
    return 0;
}
