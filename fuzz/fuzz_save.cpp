// libFuzzer target: the save file reader (header, thumbnail, frame records,
// the three variable sections and their value block) over arbitrary bytes;
// what it accepts is written again and must read back the same.
#include "persist/save_format.h"

#include <cstdlib>

using namespace quoril;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    persist::SaveContents contents;
    std::string error;
    if (persist::decodeSave({data, size}, contents, error) != persist::SaveRead::Loaded)
        return 0;
    std::vector<uint8_t> again = persist::encodeSave(contents.header, contents.thumbnail, contents.frames,
        contents.globals.values(), contents.threadGlobals.values(), contents.stack);
    persist::SaveContents second;
    if (persist::decodeSave(again, second, error) != persist::SaveRead::Loaded)
        abort();
    if (second.frames.size() != contents.frames.size() || second.globals.count() != contents.globals.count() ||
        second.stack.size() != contents.stack.size() || second.header.title != contents.header.title)
        abort();
    persist::releaseContents(contents);
    persist::releaseContents(second);
    return 0;
}
