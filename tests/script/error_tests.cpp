// Broken sources: every error names the right place, several per run, no
// object is written; warnings; damaged and hostile input.
#include "compile_fixture.h"

namespace {

using namespace quoril;
using quoril::testing::messagesOf;

// The "line:column: message" heads of the messages, without the file name.
std::vector<std::string> heads(const std::string& source)
{
    // The file name is fixed because the prefix is cut by length: "t.qrs:" is 6 characters, so
    // "t.qrs:2:5: text" becomes "2:5: text". Warnings are skipped, and the quoted source line and
    // caret after the first newline are dropped.
    script::CompileResult r = script::compile("t.qrs", source, {});
    std::vector<std::string> out;
    for (const auto& m : r.messages)
        if (m.find(": warning: ") == std::string::npos)
            out.push_back(m.substr(6, m.find('\n') - 6)); // drop "t.qrs:"
    return out;
}

// One faulty source and the head that must come first. Later messages of the same source are not
// compared.
struct BrokenCase {
    const char* source;
    const char* first; // the first message head
};

const BrokenCase kBroken[] = {
    {"entry function $main() {\n    \"never closed\n}\n", "2:5: unterminated text: the closing \" is missing on this line"},
    {"/* open\nentry function $main() {}\n", "1:1: unterminated comment: the closing */ is missing"},
    {"entry function $main() {\n    @x = 1\n}\n",
        "2:5: the variable '@x@GLOBAL' is not declared; declare it with its type, as int @x"},
    {"int @x\nentry function $main() {\n    @x = \"text\"\n}\n", "3:10: the value must be int, not string"},
    {"entry function $main() {\n    $missing(1)\n}\n",
        "2:5: the function '$missing@GLOBAL' is not defined in this file; declare it with extern function"},
    {"function int $f(int _a) { return _a }\nentry function $main() {\n    int _x = $f(1, 2)\n}\n",
        "3:14: '$f@GLOBAL' takes 1 argument, not 2"},
    {"entry function $main() {\n    if 1 {\n        @x = 1\n", "3:9: the variable '@x@GLOBAL' is not declared; declare it "
                                                                "with its type, as int @x"},
    {"entry function $main() {\n    if 1 {\n    }\n", "4:1: expected '}' to close the block opened on line 1"},
    {"entry function $main() {\n    int _a = (1 + 2\n}\n", "3:1: expected ')' to close the parenthesis, found '}'"},
    {"entry function $main() {\n    break\n}\n", "2:5: 'break' outside a loop or switch"},
    {"entry function $main() {\n    goto nowhere\n}\n", "2:5: the label 'nowhere' is not defined in this function"},
    {"entry function $main() {\n    \"こんにちは{q}\"\n}\n",
        "2:12: unknown console command 'q' (n, p, w, t, s, c, f, l, o, d, x, z, r, v or their long names)"},
    {"entry function $main() {\n    \"{t}\"\n}\n", "2:7: the console command 't' takes 1 values, not 0"},
    {"entry function $main() {\n    \"😀\"\n}\n", "2:5: the character 😀 (U+1F600) has no CP932 form; write its bytes as \\xNN"},
    {"string @s\nentry function $main() {\n    @s = \"a\" + 1\n}\n", "3:14: '+' cannot combine string and int"},
    {"entry function $main() {\n    1 + 2\n}\n", "2:7: this value is not used; assign it, or call a function"},
    {"function int $f() {\n    return\n}\n", "2:5: this function returns int; give 'return' a value"},
    {"entry function $a() {}\nentry function $b() {}\n", "2:16: only one function can be the entry; '$a@GLOBAL' already is"},
    {"int @x\nentry function $main() {\n    switch @x {\n    case @x { }\n    }\n}\n",
        "4:10: a case value must be known when compiling: a number, a text or a constant"},
    {"entry function $main() {\n    int _v = 0x1FFFFFFFF\n}\n", "2:14: the number 0x1FFFFFFFF does not fit in 32 bits"},
    {"entry function $main() {\n    \xff\xfe\n}\n", "2:5: the file is neither UTF-8 nor CP932 text"},
    {"entry function $main() {\n    nothing(1)\n}\n",
        "2:5: unknown system call 'nothing'; declare it with syscall NAME(...) = 0x..., or write syscall(0x..., ...)"},
    {"const A = B\nconst B = A\nentry function $main() {}\n", "1:7: the constant 'A' is defined by itself"},
    {"float @f\nentry function $main() {\n    @f %= 2\n}\n", "3:5: '%=' needs an int variable and a number"},
};

TEST(BrokenSources, PointAtTheFault)
{
    for (const auto& c : kBroken) {
        std::vector<std::string> got = heads(c.source);
        // Must be fatal, because front() on an empty vector is undefined.
        ASSERT_FALSE(got.empty()) << c.source;
        EXPECT_EQ(got.front(), c.first) << c.source;
        // heads() returns only text, so the source is compiled again to check that a failed result
        // carries no object bytes.
        script::CompileResult r = script::compile("t.qrs", c.source, {});
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.object.empty());
    }
}

TEST(BrokenSources, ReportEveryErrorOfTheFileWithTheLineAndACaret)
{
    const std::string source = "int @x\n"
                               "entry function $main() {\n"
                               "    @x = \"a\"\n"
                               "    @y = 2\n"
                               "    名前 \"ok\"\n"
                               "\t@x += 1.5\n"
                               "}\n";
    std::string all = messagesOf(source, "scene.qrs");
    EXPECT_EQ(all, "scene.qrs:3:10: the value must be int, not string\n"
                   "        @x = \"a\"\n"
                   "             ^\n"
                   "scene.qrs:4:5: the variable '@y@GLOBAL' is not declared; declare it with its type, as int @y\n"
                   "        @y = 2\n"
                   "        ^\n"
                   "scene.qrs:6:8: '+=' on an int needs an int value; convert it with int(), or write the whole "
                   "expression\n"
                   "    \t@x += 1.5\n"
                   "    \t      ^\n");
}

TEST(BrokenSources, CaretsCountWideCharactersAsTwoColumns)
{
    std::string all = messagesOf("entry function $main() {\n    名前 \"x{q}\"\n}\n", "s.qrs");
    // The reported column and the caret's place differ on purpose. Column 11 counts 名前 as two
    // characters, but the caret follows 16 spaces: 4 of added indent, 4 of the line's own, 4 for
    // the two wide characters, and 4 for the space, the quote, x and the brace.
    EXPECT_EQ(all, "s.qrs:2:11: unknown console command 'q' (n, p, w, t, s, c, f, l, o, d, x, z, r, v or their long "
                   "names)\n"
                   "        名前 \"x{q}\"\n"
                   "                ^\n");
}

TEST(Warnings, NameUnusedLocalsAndUnreachableCodeButStillCompile)
{
    // _never is given a value but not read, and that still counts as unused. The assignment after
    // return is the unreachable code.
    script::CompileResult r = script::compile("w.qrs", "int @x\n"
                                                       "entry function $main() {\n"
                                                       "    int _never = 1\n"
                                                       "    int _read = 2\n"
                                                       "    @x = _read\n"
                                                       "    return\n"
                                                       "    @x = 3\n"
                                                       "}\n",
        {});
    ASSERT_TRUE(r.ok);
    // Must be fatal, since both messages are indexed below. It also shows that _read brings no
    // warning.
    ASSERT_EQ(r.messages.size(), 2u);
    EXPECT_EQ(r.messages[0].substr(0, r.messages[0].find('\n')),
        "w.qrs:3:9: warning: the local variable '_never' is never used");
    EXPECT_EQ(r.messages[1].substr(0, r.messages[1].find('\n')), "w.qrs:7:5: warning: unreachable code");
}

TEST(HostileSources, DeepNestingLongNamesAndLongLinesGiveErrorsNotCrashes)
{
    // The braces balance, so depth is the only thing wrong with this source; the parentheses below
    // are balanced for the same reason.
    std::string deepBlocks = "entry function $main() {\n" + std::string(5000, '{') + std::string(5000, '}') + "\n}\n";
    EXPECT_NE(messagesOf(deepBlocks).find("nesting is too deep"), std::string::npos);

    std::string deepParens = "int @x\nentry function $main() {\n    @x = " + std::string(100000, '(') + "1" +
        std::string(100000, ')') + "\n}\n";
    EXPECT_NE(messagesOf(deepParens).find("nesting is too deep"), std::string::npos);

    // With its underscore the name is 100001 bytes long, far over the limit of 255.
    std::string longName = "entry function $main() {\n    int _" + std::string(100000, 'a') + " = 1\n}\n";
    EXPECT_NE(messagesOf(longName).find("name is longer than 255 bytes"), std::string::npos);

    // An error far along a long line shows a window around the caret.
    std::string longLine = "int @x\nentry function $main() {\n    @x = " + std::string(50000, '1').insert(0, "1 + ") +
        " +\n}\n";
    // The faulty line alone is over 50000 characters, so a total below 2000 proves that it is not
    // quoted whole.
    std::string all = messagesOf(longLine);
    EXPECT_LT(all.size(), 2000u);

    EXPECT_NE(messagesOf(std::string("entry function $main() {\n    \"\x80\"\n}\n")).find("neither UTF-8"),
        std::string::npos);
    // Which error a run of quotes gives is left open; it must only give some message.
    EXPECT_NE(messagesOf(std::string(300, '"')).size(), 0u);
}

TEST(HostileSources, AFileWithManyErrorsStopsAfterAHundred)
{
    // Each of the 500 assignments is an error of its own, so without a limit there would be 500
    // messages.
    std::string source = "entry function $main() {\n";
    for (int i = 0; i < 500; ++i)
        source += "    @undeclared" + std::to_string(i) + " = 1\n";
    source += "}\n";
    script::CompileResult r = script::compile("t.qrs", source, {});
    EXPECT_EQ(r.errors, 101u); // a hundred and the note that it stops
    // The note must come last, after the errors that were still reported.
    EXPECT_NE(r.messages.back().find("too many errors"), std::string::npos);
}

TEST(SourceEncodings, Cp932SourcesCompileToTheSameObjectAsUtf8)
{
    std::string utf8 = "string @s\nentry function $main() {\n    @s = \"日本語のテキスト\"\n    花子 \"こんにちは\"\n}\n";
    std::string cp932 = base::utf8ToCp932(utf8);
    // If the conversion left the bytes as they were, the comparison below would prove nothing.
    ASSERT_NE(cp932, utf8);
    // Two failed compiles would also give equal, empty objects, but compiled() reports each
    // failure itself, so that cannot pass unnoticed.
    EXPECT_EQ(quoril::testing::compiled(cp932), quoril::testing::compiled(utf8));
    // The three bytes are the UTF-8 byte order mark, which must leave no trace in the object.
    EXPECT_EQ(quoril::testing::compiled("\xEF\xBB\xBF" + utf8), quoril::testing::compiled(utf8));
}

} // namespace
