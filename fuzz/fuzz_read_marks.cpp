// libFuzzer target: the read-mark file reader over arbitrary bytes, then
// marking every line of every record it kept.
#include "persist/read_mark_store.h"

#include "runtime/script_object.h"
#include "runtime/script_thread.h"

#include <cstdlib>

using namespace quoril;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    persist::ReadMarkStore marks;
    std::string error;
    if (!marks.load({data, size}, error))
        return 0;
    std::vector<uint8_t> bytes = marks.serialise();
    persist::ReadMarkStore again;
    if (!again.load(bytes, error) || again.size() != marks.size())
        abort();
    runtime::ScriptObject object;
    object.name = "FUZZ.QRO";
    object.readMarks = again.attach(object.name, 40);
    runtime::ScriptFrame frame;
    frame.object = &object;
    for (int32_t line : {0, 39, 40, 65535, -1}) {
        frame.line = line;
        again.lineAlreadyRead(frame);
    }
    return 0;
}
