// Byte strings, CP932 text rules, hashes and message formatting.
#include "base/byte_reader.h"
#include "base/cp932.h"
#include "base/message_format.h"
#include "base/name_hash.h"
#include "base/sjis_text.h"

#include <gtest/gtest.h>

using namespace quoril::base;

TEST(NameHash, KnownValues)
{
    EXPECT_EQ(nameHash("abc"), 0x352441C2u);
    EXPECT_EQ(nameHash64("abc"), 0xE11E20057089DB01ull);
    EXPECT_EQ(nameHash64(""), 0u);
}

TEST(ByteReader, ShortReadsAreStickyAndYieldZero)
{
    const uint8_t bytes[] = {1, 2, 3, 4, 5};
    ByteReader r(bytes);
    EXPECT_EQ(r.readUint32LE(), 0x04030201u);
    EXPECT_FALSE(r.failed());
    EXPECT_EQ(r.readUint16LE(), 0u); // only one byte left
    EXPECT_TRUE(r.failed());
    EXPECT_EQ(r.readUint8(), 0u); // stays failed
    EXPECT_TRUE(r.sub(3, 5).failed());
    EXPECT_EQ(r.sub(1, 2).readUint16LE(), 0x0302u);
}

TEST(Cp932, RoundTripAndReplacement)
{
    std::string sjis = utf8ToCp932("ファイル名");
    EXPECT_EQ(sjis.size(), 10u);
    EXPECT_EQ(cp932ToUtf8(sjis), "ファイル名");
    // A lone lead byte at the end does not stop the conversion.
    EXPECT_EQ(cp932ToUtf8("ab\x82"), "ab\xEF\xBF\xBD");
}

// A damaged sequence costs only its own bytes: the bytes after it convert
// as they would alone, so a dot after a stray byte stays a dot.
TEST(Cp932, OnlyTheBytesOfAValidSequenceAreConsumed)
{
    struct Case {
        const char* name;
        std::string in;
        std::string out;
        bool exact;
    };
    const Case toCp932[] = {
        {"a stray lead byte before a dot", "\xC3.txt", "\xC3.txt", false},
        {"a cut three-byte sequence", "a\xE3\x81" "b", "a\xE3\x81" "b", false},
        {"a lone continuation byte", "\x80x", "\x80x", false},
        {"an overlong slash", "\xC0\xAF/", "\xC0\xAF/", false},
        {"a character CP932 lacks", "\xF0\x9F\x98\x80.txt", "?.txt", false},
        {"plain text", "名前.txt", "\x96\xBC\x91\x4F.txt", true},
    };
    for (const auto& c : toCp932) {
        SCOPED_TRACE(c.name);
        bool exact = !c.exact;
        EXPECT_EQ(utf8ToCp932(c.in, exact), c.out);
        EXPECT_EQ(exact, c.exact);
    }
    const Case toUtf8[] = {
        {"a lone lead byte before a dot", "\x81.txt", "\xEF\xBF\xBD.txt", false},
        {"a lone lead byte before a digit", "\x82" "1\x82\xA0", "\xEF\xBF\xBD" "1あ", false},
        {"a byte that is no character", "\xA0x", "\xEF\xBF\xBDx", false},
        {"plain text", "\x96\xBC\x91\x4F.txt", "名前.txt", true},
    };
    for (const auto& c : toUtf8) {
        SCOPED_TRACE(c.name);
        bool exact = !c.exact;
        EXPECT_EQ(cp932ToUtf8(c.in, exact), c.out);
        EXPECT_EQ(exact, c.exact);
    }
}

TEST(SjisText, DoubleByteCharactersAreOneCharacter)
{
    std::string s = utf8ToCp932("表示A"); // 0x95 0x5C is "表": its trail byte is a backslash
    EXPECT_EQ(charCount(s), 3u);
    EXPECT_EQ(byteOffsetOfChar(s, 2), 4u);
    EXPECT_EQ(fileNamePart(utf8ToCp932("dir\\表.txt")), utf8ToCp932("表.txt"));
    EXPECT_EQ(fileNamePart(s), s) << "a trail byte 0x5C is not a separator";
    EXPECT_EQ(baseNamePart("scenario\\Start.txt"), "Start");
    EXPECT_EQ(extensionPart("a.b.PNG"), ".PNG");
    EXPECT_EQ(extensionPart("noext"), "");
    // Cuts keep whole characters only.
    EXPECT_EQ(prefixWithin(s, 3), s.substr(0, 2));
    EXPECT_EQ(prefixWithin(s, 4), s.substr(0, 4));
    EXPECT_EQ(prefixWithin(s, 100), s);
}

TEST(SjisText, CaseRulesTouchAsciiOnly)
{
    // "ａ" in CP932 is 0x82 0x81; "Ａ" 0x82 0x60. Neither is folded, and the
    // trail byte of "ア" (0x83 0x41 = 'A') stays unchanged.
    std::string a = utf8ToCp932("アABC");
    EXPECT_EQ(toLowerAscii(a), utf8ToCp932("アabc"));
    EXPECT_EQ(compareTextNoCase("ABC", "abc"), 0);
    EXPECT_NE(compareText("ABC", "abc"), 0);
    EXPECT_NE(compareTextNoCase(utf8ToCp932("ａ"), utf8ToCp932("Ａ")), 0);
    EXPECT_LT(compareText("ab", "abc"), 0);
    EXPECT_EQ(findTextNoCase(utf8ToCp932("漢字Ab"), "ab"), 2);
    EXPECT_EQ(findTextNoCase("abc", "d"), -1);
    EXPECT_EQ(findTextNoCase("abc", ""), 0);
}

TEST(MessageFormat, TypedConversions)
{
    EXPECT_EQ(formatMessage("%s(%d) : %s", {"START.QRO", int64_t(12), "x"}), "START.QRO(12) : x");
    EXPECT_EQ(formatMessage("[%08X]", {int64_t(-1)}), "[FFFFFFFF]");
    EXPECT_EQ(formatMessage("%04X|%f|%%", {int64_t(0x999), 1.5}), "0999|1.500000|%");
    // Missing and mismatched arguments never crash.
    EXPECT_EQ(formatMessage("%s%d%s", {int64_t(7)}), "70");
    EXPECT_EQ(formatMessage(escapeFormat("100%s"), {}), "100%s");
}
