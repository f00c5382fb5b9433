// libFuzzer target: the system file reader (seen names, eternal variables
// and their value block) over arbitrary bytes; what it accepts is written
// again and must read back.
#include "persist/system_file.h"
#include "persist/value_block.h"

#include <cstdlib>

using namespace quoril;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    persist::SeenNames seen;
    std::vector<runtime::ScriptValue> values;
    std::string error;
    if (persist::readSystemFile({data, size}, seen, values, error) != persist::SystemFileRead::Loaded)
        return 0;
    runtime::VariableTable table;
    for (runtime::ScriptValue& v : values) {
        int32_t i = table.append(v.hash, runtime::kClassEternal);
        table.at(i) = v;
    }
    values.clear();
    std::vector<uint8_t> again = persist::writeSystemFile(seen, table);
    if (persist::readSystemFile(again, seen, values, error) != persist::SystemFileRead::Loaded)
        abort();
    persist::releaseValues(values);
    return 0;
}
