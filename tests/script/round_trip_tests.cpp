// The disassembler lists compiled code so that the assembler gives back the
// same bytes, for hand-written scenes and for generated programs.
#include "compile_fixture.h"

#include <functional>
#include <random>

namespace {

using namespace quoril;

// Checks that compiled script survives being listed as text and assembled again, byte for byte.
// expectRoundTrip takes the object bytes through the disassembler and the assembler, both with the
// built-in scramble key, and compares the result with its input. The object code comes from a
// fixed scene and from generatedProgram, which turns a seed into source text; that text is
// compiled but never run.
void expectRoundTrip(const std::vector<uint8_t>& object)
{
    std::string listing, error;
    // A failed assertion leaves only this function, so a caller that loops over seeds goes on with
    // the next one.
    ASSERT_TRUE(tools::disassemble(object, runtime::builtInScrambleKey(), listing, error)) << error;
    // Compiled code decodes completely: nothing falls back to raw words.
    EXPECT_EQ(listing.find(".u16"), std::string::npos) << listing;
    tools::AsmResult again = tools::assemble(listing, runtime::builtInScrambleKey());
    for (const auto& e : again.errors)
        ADD_FAILURE() << "listing line " << e.line << ": " << e.message;
    EXPECT_TRUE(again.bytes == object) << listing;
}

// A random program over every statement and operator form, seeded so that
// a failure repeats.
std::string generatedProgram(unsigned seed)
{
    std::mt19937 rng(seed);
    // n has to match the table it indexes, 18 for intOps and 11 for assignOps; an added operator
    // needs the new count at each call.
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const char* intOps[] = {"+", "-", "*", "/", "%", "<<", ">>", "&", "|", "^", "<", "<=", ">", ">=", "==", "!=", "&&",
        "||"};
    const char* assignOps[] = {"=", "+=", "-=", "*=", "/=", "%=", "<<=", ">>=", "&=", "|=", "^="};
    // A std::function, because the lambda calls itself by name. Each level lowers depth by one and
    // depth 0 yields a leaf, so depth 3 gives at most 8 leaves.
    std::function<std::string(int)> intExpr = [&](int depth) -> std::string {
        if (depth == 0 || pick(3) == 0) {
            switch (pick(5)) {
            case 0: return std::to_string(static_cast<int>(rng() % 1000) - 500);
            case 1: return "_i";
            case 2: return "@g[" + std::to_string(pick(4)) + "]";
            case 3: return "_i++";
            default: return "$f(" + std::to_string(pick(9)) + ", 1.5)";
            }
        }
        if (pick(6) == 0)
            return "-(" + intExpr(depth - 1) + ")";
        return "(" + intExpr(depth - 1) + " " + intOps[pick(18)] + " " + intExpr(depth - 1) + ")";
    };
    std::string s = "int[] @g\nfloat @fl\nstring @s\n"
                    "function int $f(int _a, float _b) { return _a + int(_b) }\n"
                    "entry function $main() {\n    int _i = 1\n    @g = new int[4]\n";
    for (int k = 0; k < 40; ++k) {
        switch (pick(8)) {
        case 0: s += "    _i " + std::string(assignOps[pick(11)]) + " " + intExpr(3) + "\n"; break;
        case 1: s += "    if " + intExpr(2) + " { @fl += 0.5 } else { @s += \"x\" }\n"; break;
        case 2: s += "    while _i < 3 { _i++\n        if _i == 2 { continue }\n    }\n"; break;
        case 3:
            s += "    switch " + intExpr(1) + " {\n    case 1 { _i = 0 }\n    case 2..5 { break }\n    default { _i = 2 "
                 "}\n    }\n";
            break;
        // The index may fall outside the four elements and a divisor may be zero; neither matters
        // while the program is only compiled.
        case 4: s += "    @g[" + intExpr(1) + "] " + assignOps[pick(11)] + " " + intExpr(2) + "\n"; break;
        case 5: s += "    \"text {d _i} and {n}more{p}\"\n"; break;
        case 6: s += "    for (_i = 0; _i < 2; _i++) { @fl = @fl * 2 - float(_i) }\n"; break;
        default: s += "    $f(_i, @fl)\n"; break;
        }
    }
    return s + "}\n";
}

TEST(CompiledRoundTrip, HandWrittenSceneListsAndAssemblesBack)
{
    // The strings hold multi-byte text and the handlers jump to labels further down, so both have
    // to survive the listing.
    expectRoundTrip(quoril::testing::compiled(R"(
int @score
string[] @names
entry function $main() {
    @names = new string[3]
    @names[0] = "花子"
    @names[0] += "さん"
    on skip goto later
    "{d @names[0]}、おはよう。{p}"
    on all goto later
later:
    on clear
    on return goto done
done:
    @score++
})"));
}

TEST(CompiledRoundTrip, GeneratedProgramsListAndAssembleBack)
{
    for (unsigned seed = 1; seed <= 30; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        expectRoundTrip(quoril::testing::compiled(generatedProgram(seed)));
    }
}

} // namespace
