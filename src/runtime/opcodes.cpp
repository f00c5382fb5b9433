// Opcode lookups for the tools and the error reports.
#include "runtime/opcodes.h"

#include <cstring>

namespace quoril::runtime {

const OpcodeInfo* findOpcode(uint16_t code)
{
    for (const auto& info : kOpcodeTable)
        if (info.code == code)
            return &info;
    return nullptr;
}

const OpcodeInfo* findOpcode(const char* mnemonic)
{
    for (const auto& info : kOpcodeTable)
        if (std::strcmp(info.mnemonic, mnemonic) == 0)
            return &info;
    return nullptr;
}

} // namespace quoril::runtime
