// The assembler's encoding of each instruction family and header directive.
#include "quoril-asm/script_assembly.h"

#include "base/name_hash.h"
#include "runtime/object_file.h"

#include <gtest/gtest.h>

namespace {

using namespace quoril;

runtime::ObjectImage assembleImage(const std::string& source)
{
    auto result = tools::assemble(source, runtime::builtInScrambleKey());
    for (const auto& e : result.errors)
        ADD_FAILURE() << "line " << e.line << ": " << e.message;
    runtime::ObjectImage image;
    std::string error;
    EXPECT_TRUE(runtime::parseObject(result.bytes, runtime::builtInScrambleKey(), image, error)) << error;
    return image;
}

std::vector<uint8_t> codeOf(const std::string& source) { return assembleImage(source).code; }

TEST(Assembler, FunctionsEntryAndHeader)
{
    auto image = assembleImage(R"(
.readmarks 3
.entry $main@GLOBAL
.function $init@GLOBAL
    ret
.function $main@GLOBAL
    ret
.function 0x12345678 offset=0x40
)");
    ASSERT_EQ(image.functions.size(), 3u);
    EXPECT_EQ(image.functions[0].hash, base::nameHash("$init@GLOBAL"));
    EXPECT_EQ(image.functions[0].offset, 0u);
    EXPECT_EQ(image.functions[1].hash, base::nameHash("$main@GLOBAL"));
    EXPECT_EQ(image.functions[1].offset, 2u);
    EXPECT_EQ(image.functions[2].hash, 0x12345678u);
    EXPECT_EQ(image.functions[2].offset, 0x40u);
    EXPECT_EQ(image.entry, 2u);
    EXPECT_EQ(image.readMarkCount, 3);
    EXPECT_FALSE(image.scrambled);
    EXPECT_EQ(assembleImage("ret").entry, runtime::kNoEntry);
}

} // namespace
