// Text in the assembly form: UTF-8 source to CP932 bytes and back.
#include "quoril-asm/script_assembly.h"
#include "quoril-asm/text_literal.h"

#include "base/cp932.h"

#include <gtest/gtest.h>

namespace {

using namespace quoril;

// Checks the conversion between quoted text in assembly source, which is UTF-8 with escapes, and
// the CP932 bytes stored in a script object. One test goes through the whole assembler, the others
// call the decoder and the encoder directly. The last test feeds encoder results back through the
// decoder, so a byte that is dropped or altered on the way shows up as a mismatch.
std::string decoded(std::string_view body)
{
    std::string out, error;
    EXPECT_TRUE(tools::decodeTextLiteral(body, out, error)) << error;
    return out;
}

TEST(tools_text, Utf8BecomesCp932WithTheClosingZero)
{
    auto result = tools::assemble("push.s \"こんにちは\"", runtime::builtInScrambleKey());
    ASSERT_TRUE(result.ok);
    // The text takes 10 CP932 bytes plus the closing zero, hence the length 0x000B, low byte
    // first. With the two opcode bytes that makes 2 + 2 + 10 + 1 = 15, passed explicitly because
    // the literal contains zeros.
    const std::string expected("\x01\x08\x0B\x00\x82\xB1\x82\xF1\x82\xC9\x82\xBF\x82\xCD\x00", 15);
    EXPECT_EQ(std::string(result.bytes.begin() + 32, result.bytes.end()), expected);
}

TEST(tools_text, EscapesAndRawBytes)
{
    struct Case {
        const char* body;
        std::string bytes;
    };
    const Case cases[] = {
        {"a\\nb\\tc\\rd", "a\nb\tc\rd"},
        {"\\\"q\\\" \\\\", "\"q\" \\"},
        {"\\x00\\xff\\x5C", std::string("\x00\xFF\x5C", 3)},
        {"表\\x81示", "\x95\x5C\x81\x8E\xA6"}, // raw bytes are not converted
        {"ｱｲ", "\xB1\xB2"},                    // half-width katakana are single bytes
        {"~\\x7E", "~~"},                      // ASCII stays byte for byte
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(decoded(c.body), c.bytes);
    }
}

TEST(tools_text, ListingShowsCleanTextAsUtf8)
{
    // 表 is 0x95 0x5C in CP932, so the encoder must take both bytes as one character and not escape
    // the second as a backslash.
    EXPECT_EQ(tools::encodeTextLiteral(base::utf8ToCp932("表示\"A\"\n")), "\"表示\\\"A\\\"\\n\"");
    EXPECT_EQ(tools::encodeTextLiteral("\x81"), "\"\\x81\"") << "a lone lead byte";
    EXPECT_EQ(tools::encodeTextLiteral(std::string("\x01\x7F\x00", 3)), "\"\\x01\\x7F\\x00\"");
}

// Every single byte and every lead/trail pair, valid or not, comes back as
// the same bytes.
TEST(tools_text, EveryByteAndPairSurvives)
{
    std::string singles;
    for (int b = 0; b < 256; ++b)
        singles += static_cast<char>(b);
    std::vector<std::string> texts {singles};
    for (int lead = 0x80; lead < 0x100; ++lead) {
        std::string pairs;
        for (int trail = 0; trail < 256; ++trail) {
            pairs += static_cast<char>(lead);
            pairs += static_cast<char>(trail);
        }
        texts.push_back(pairs);
    }
    for (const auto& text : texts) {
        std::string literal = tools::encodeTextLiteral(text);
        // A literal shorter than its two quotes would make size() - 2 below wrap around to a huge
        // count.
        ASSERT_GE(literal.size(), 2u);
        ASSERT_EQ(decoded(std::string_view(literal).substr(1, literal.size() - 2)), text) << literal;
    }
}

} // namespace
