// Variables by storage class, the value stack's growth, and the system
// calls that allocate arrays and reach variables by name.
#include "script_fixture.h"

using namespace quoril;
using quoril::testing::anyContains;
using quoril::testing::ScriptFixture;

namespace {

class VariableTest : public ScriptFixture {};

std::string program(const std::string& body)
{
    return ".entry main\n.function $main@GLOBAL\nmain:\n" + body + "\n    ret\n";
}

} // namespace

TEST_F(VariableTest, ImplicitGlobalIsFoundByNameWithTheGroupAppended)
{
    runSource(program(R"(
    load.i @x@GLOBAL
    pop
    push.i 42
    put.i @x@GLOBAL
    push.s "@x"
    sys 0x6E83677A 1
    put.i @byName@GLOBAL
    push.s "@x@GLOBAL"
    sys 0xF9A3B675 1
    put.i @quiet@GLOBAL
    push.s "@missing"
    sys 0xF9A3B675 1
    put.i @quietMissing@GLOBAL)"));
    EXPECT_EQ(globalInt("@byName@GLOBAL"), 42);
    EXPECT_EQ(globalInt("@quiet@GLOBAL"), 42);
    EXPECT_EQ(globalInt("@quietMissing@GLOBAL"), 0);
    EXPECT_TRUE(boxes().empty()) << "the quiet form reports nothing";
}

TEST_F(VariableTest, SetVariableByClassAndItsRefusals)
{
    runSource(program(R"(
    push.i 7
    push.s "#e"
    sys.drop 0xCD290AEF 2
    push.s "text"
    push.s "%t"
    sys.drop 0xCD290AEF 2
    push.s "%t"
    sys 0x160176BE 1
    put.s @copied@GLOBAL
    push.i 1
    push.s "_x"
    sys 0xCD290AEF 2
    put.i @refused@GLOBAL
    push.i 1
    push.s "x"
    sys.drop 0xCD290AEF 2
    push.s "@none"
    sys 0x160176BE 1
    put.s @missing@GLOBAL)"));
    const runtime::ScriptValue* e = rt().FindVariable(base::nameHash("#e@GLOBAL"), runtime::kClassEternal, nullptr);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->i, 7);
    EXPECT_EQ(globalText("@copied@GLOBAL"), "text");
    EXPECT_EQ(globalInt("@refused@GLOBAL"), 0);
    EXPECT_EQ(rt().FindAnyVariable(base::nameHash("_x@GLOBAL")), nullptr) << "a local name stores nothing";
    EXPECT_TRUE(anyContains(boxes(), "set_variable : [ _x@GLOBAL ]ローカル変数は設定できません"));
    EXPECT_TRUE(anyContains(boxes(), "set_variable : [ x@GLOBAL ]変数名が間違っています"));
    EXPECT_TRUE(anyContains(boxes(), "get_variable$ : 変数[ @none@GLOBAL ]は存在しません"));
    EXPECT_EQ(globalText("@missing@GLOBAL"), "");
}

TEST_F(VariableTest, ThreadGlobalsBelongToTheirThread)
{
    runSource(program(R"(
    push.i 5
    put.i %mine@GLOBAL
    load.i %mine@GLOBAL
    put.i @seen@GLOBAL)"));
    EXPECT_EQ(globalInt("@seen@GLOBAL"), 5);
    EXPECT_EQ(global("%mine@GLOBAL"), nullptr);
}

TEST_F(VariableTest, StackGrowsInStepsWithoutLosingValues)
{
    // 2000 pushes, then the sum of all of them.
    std::string body = "locals int\n";
    for (int k = 1; k <= 2000; ++k)
        body += "push.i " + std::to_string(k) + "\n";
    for (int k = 1; k < 2000; ++k)
        body += "add.i\n";
    body += "put.i @sum@GLOBAL";
    runSource(program(body));
    EXPECT_EQ(globalInt("@sum@GLOBAL"), 2000 * 2001 / 2);
    runtime::ValueArray stack(1024);
    stack.ensure(1016);
    EXPECT_EQ(stack.capacity(), 1280) << "growth is 256 entries once the top is within 8 of the end";
    stack.ensure(2000);
    EXPECT_EQ((stack.capacity() - 1024) % 256, 0);
}

TEST_F(VariableTest, ArrayAllocationShapesAndSizes)
{
    runSource(program(R"(
    push.i 4
    push.i 3
    push.i 2
    sys 0x96B07AEE 3
    put.ia @three@GLOBAL
    push.i 0
    sys 0x96B07AEE 1
    put.ia @zero@GLOBAL
    push.i -1
    sys 0xA6AC6CCC 1
    put.fa @quietFloat@GLOBAL
    push.s "AbC"
    sys 0x4694366A 1
    put.i @hash@GLOBAL)"));
    const runtime::ScriptValue* three = global("@three@GLOBAL");
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(three->a->dims[0], 2);
    EXPECT_EQ(three->a->dims[1], 3);
    EXPECT_EQ(three->a->dims[2], 4);
    EXPECT_EQ(global("@zero@GLOBAL")->a->dims[2], 1) << "a size below 1 becomes 1 so indexing never divides by 0";
    EXPECT_EQ(global("@quietFloat@GLOBAL")->a->dims[2], 1);
    EXPECT_EQ(boxes().size(), 1u) << "only the integer form reports the size";
    EXPECT_TRUE(anyContains(boxes(), "配列数は1以上を指定してください。"));
    EXPECT_EQ(static_cast<uint32_t>(globalInt("@hash@GLOBAL")), base::nameHash("abc"));
}

// A string's length counts its closing zero in 31 bits. A result longer than
// that is refused as a failed allocation is (the new-handler runs), before
// any byte is copied; the largest text that fits is not refused.
TEST_F(VariableTest, StringsPastTheLargestLengthAreRefusedAsOutOfMemory)
{
    struct Refused {};
    std::new_handler previous = std::set_new_handler([] { throw Refused {}; });
    const char byte = 'x';
    // The views are never read when the result is refused.
    std::string_view half(&byte, size_t(1) << 30);
    std::string_view all(&byte, runtime::kMaxStringBytes + 1);
    EXPECT_THROW(runtime::ScriptString::concat(half, half), Refused) << "2^31 bytes";
    EXPECT_THROW(runtime::ScriptString::concat(all, {}), Refused);
    EXPECT_THROW(runtime::ScriptString::create(all), Refused);
    EXPECT_THROW(runtime::ScriptString::concat({}, all), Refused);
    EXPECT_THROW(runtime::ScriptString::concat(std::string_view(&byte, SIZE_MAX), half), Refused) << "sums that wrap";
    std::set_new_handler(previous);
}

// Strings and arrays made side by side in a pool (a load's) are released one
// by one like any others: each outlives the pool and its neighbours, and the
// chunks go with the last of them (the leak checker of the sanitizer build
// sees a chunk kept too long, its address checker a use after release).
TEST(ObjectPool, PooledObjectsOutliveThePoolAndEachOther)
{
    using runtime::ScriptValue;
    std::vector<ScriptValue> values;
    {
        runtime::ObjectPool pool;
        // More than one chunk of small strings, one too large for a chunk.
        for (int i = 0; i < 3000; ++i)
            values.push_back(ScriptValue::adoptString(pool.string("pooled text " + std::to_string(i))));
        values.push_back(ScriptValue::adoptString(pool.string(std::string(10000, 'x'))));
        runtime::ScriptArray* words = pool.array(runtime::kTypeString, 2, 1, 1);
        words->elements()[0].s = pool.string("first");
        words->elements()[1].s = runtime::ScriptString::create("second");
        values.push_back(ScriptValue::adoptArray(words));
        runtime::ScriptArray* numbers = pool.array(runtime::kTypeInt, 3, 1, 1);
        numbers->elements()[2].i = 7;
        values.push_back(ScriptValue::adoptArray(numbers));
    }
    // A string shared with a table outlives the values it was read with.
    ScriptValue kept = values[1500];
    runtime::retain(kept);
    for (size_t i = 0; i < 3000; i += 2)
        runtime::release(values[i]);
    EXPECT_EQ(values[1].text(), "pooled text 1");
    EXPECT_EQ(values[2999].text(), "pooled text 2999");
    EXPECT_EQ(values[3000].text(), std::string(10000, 'x'));
    EXPECT_EQ(values[3001].a->elements()[1].s->text(), "second");
    EXPECT_EQ(values[3002].a->elements()[2].i, 7);
    for (size_t i = 1; i < 3000; i += 2)
        runtime::release(values[i]);
    for (size_t i = 3000; i < values.size(); ++i)
        runtime::release(values[i]);
    EXPECT_EQ(kept.text(), "pooled text 1500");
    EXPECT_EQ(kept.s->header.refcount, 1);
    runtime::release(kept);
}
