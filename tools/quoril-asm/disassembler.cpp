// The disassembler: any script object file back to source text.
#include "script_assembly.h"

#include "operand_syntax.h"
#include "text_literal.h"

#include "base/byte_reader.h"
#include "runtime/opcodes.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace quoril::tools {

namespace {

using runtime::OpcodeInfo;

// One listed piece of code: an instruction, or a word or byte that does not
// decode as one.
struct Item {
    uint32_t offset;
    // Includes the two opcode bytes. For data it is 2, or 1 for an odd last byte.
    uint32_t size;
    const OpcodeInfo* op; // nullptr for data
};

// The digit count is a minimum, so larger values are not cut: 0x12345 with 4 digits still prints
// in full.
std::string hex(uint32_t v, int digits)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%0*X", digits, static_cast<unsigned>(v));
    return buf;
}

// The name comes from the offset alone, so a label and the jumps to it agree without a table: 0x2A
// gives L002A.
std::string labelName(uint32_t offset)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "L%04X", static_cast<unsigned>(offset));
    return buf;
}

// Size of the operands at `reader`, or 0 when they run past the code.
uint32_t operandSize(const OpcodeInfo& op, base::ByteReader reader)
{
    // The reader is a copy, so the caller's position does not move.
    size_t start = reader.offset();
    for (const char* k = op.operands; *k; ++k) {
        switch (*k) {
        case 'i':
        case 'f':
        case 'j':
        case 'h':
        case 'c': reader.skip(4); break;
        case 'u': reader.skip(2); break;
        case 'v': reader.skip(8); break;
        case 't':
        // A 16-bit count comes first, then that many bytes: a count of 5 takes 7 bytes in all.
        case 'T': reader.skip(reader.readUint16LE()); break;
        case 'J': reader.skip(size_t(reader.readUint16LE()) * 4); break;
        // An unknown letter also gives 0, which makes decode() list the word as data.
        default: return 0;
        }
    }
    if (reader.failed())
        return 0;
    return static_cast<uint32_t>(reader.offset() - start);
}

// Returns decimal text only if it parses back to exactly the same bits; infinities, NaNs and
// anything else that fails the test become raw hex. Thus 0x3F800000 gives 1.0 and 0x7F800000 gives
// raw 0x7F800000.
std::string formatFloat(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, 4);
    if (std::isfinite(f)) {
        char buf[64];
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, f);
        std::string s(buf, end);
        // to_chars writes whole values without a point, so 1 becomes 1.0; text with an exponent
        // such as 1e+20 is left alone.
        if (s.find_first_of(".e") == std::string::npos)
            s += ".0";
        float back = 0;
        auto parsed = std::from_chars(s.data(), s.data() + s.size(), back);
        uint32_t backBits;
        std::memcpy(&backBits, &back, 4);
        if (ec == std::errc() && parsed.ec == std::errc() && backBits == bits)
            return s;
    }
    return "raw " + hex(bits, 8);
}

// Turns one parsed object into its listing. decode() splits the code into items and records the
// anchors, markTargets() and placeFunctions() use the anchors to choose labels and function lines,
// and run() then prints everything. The image and the trailing bytes are borrowed, so both must
// outlive the object, and run() works only once because it moves the text out.
class Disassembler {
public:
    // Members are initialised in declaration order, so m_size must stay declared ahead of the
    // vectors sized from it. They have one element more than the code has bytes, for the offset
    // just past the end.
    Disassembler(const runtime::ObjectImage& image, std::span<const uint8_t> trailing)
        : m_image(image), m_code(image.code), m_trailing(trailing), m_size(static_cast<uint32_t>(image.code.size())),
          m_anchor(m_size + 1, false), m_labelled(m_size + 1, false), m_directives(m_size + 1)
    {
    }

    std::string run();

private:
    void decode();
    void markTargets();
    void placeFunctions();
    // Returns the target if a label can stand there. The 64-bit argument lets a distance that
    // leads below zero or past the end arrive unwrapped and be refused.
    std::optional<uint32_t> anchorTarget(int64_t target) const
    {
        if (target >= 0 && target <= m_size && m_anchor[static_cast<size_t>(target)])
            return static_cast<uint32_t>(target);
        return std::nullopt;
    }
    std::string jumpText(uint32_t operandEnd, int32_t relative) const;
    std::string instructionText(const Item& item, std::string& comment) const;
    void line(const std::string& text, const std::string& comment = {});

    const runtime::ObjectImage& m_image;
    std::span<const uint8_t> m_code;
    std::span<const uint8_t> m_trailing;
    uint32_t m_size;
    // In offset order and without gaps, so printing them in turn covers the whole code.
    std::vector<Item> m_items;
    std::vector<bool> m_anchor;   // instruction starts and the end of the code
    std::vector<bool> m_labelled; // anchors that get a label
    std::vector<std::vector<std::string>> m_directives; // .function lines per offset
    // Function lines that come before the first one placed at a code offset.
    std::vector<std::string> m_headerDirectives;
    std::string m_out;
};

// Walks the code from start to end without following jumps. A word that is no known opcode, or
// whose operands run past the end, becomes a data item and the walk resumes two bytes later, so no
// byte is lost.
void Disassembler::decode()
{
    uint32_t p = 0;
    base::ByteReader all(m_code);
    while (p < m_size) {
        if (m_size - p == 1) {
            m_items.push_back({p, 1, nullptr});
            break;
        }
        const OpcodeInfo* op = runtime::findOpcode(base::loadUint16LE(m_code.data() + p));
        uint32_t size = 0;
        if (op) {
            uint32_t operands = operandSize(*op, all.sub(p + 2, m_size - p - 2));
            // Size 0 means failure only for an opcode that has operands, as every operand takes at
            // least two bytes. An opcode without operands is complete with its two bytes.
            if (operands != 0 || op->operands[0] == '\0')
                size = 2 + operands;
        }
        if (size == 0) {
            m_items.push_back({p, 2, nullptr});
            p += 2;
            continue;
        }
        m_items.push_back({p, size, op});
        m_anchor[p] = true;
        p += size;
    }
    // A jump or function may point just past the last instruction, so the end can carry a label
    // too.
    m_anchor[m_size] = true;
}

// Needs the complete anchors from decode(), since jumps also go forward. Targets inside an
// instruction or in data get no label and are printed as numbers.
void Disassembler::markTargets()
{
    for (const Item& item : m_items) {
        if (!item.op)
            continue;
        std::string_view operands = item.op->operands;
        const uint8_t* p = m_code.data() + item.offset + 2;
        if (operands == "j") {
            int64_t end = item.offset + item.size;
            if (auto t = anchorTarget(end + base::loadInt32LE(p)))
                m_labelled[*t] = true;
        } else if (operands == "J") {
            uint16_t n = base::loadUint16LE(p);
            for (uint32_t i = 0; i < n; ++i) {
                // Each distance counts from the end of its own entry: after the opcode and the
                // count, entry 0 of a table at 0x10 ends at 0x18 and entry 1 at 0x1C.
                int64_t end = item.offset + 2 + 2 + 4 * (i + 1);
                if (auto t = anchorTarget(end + base::loadInt32LE(p + 2 + 4 * i)))
                    m_labelled[*t] = true;
            }
        }
    }
    if (m_image.entry != runtime::kNoEntry)
        if (auto t = anchorTarget(m_image.entry))
            m_labelled[*t] = true;
}

// The function table keeps its order: a function is listed at its offset
// while the offsets rise; any other entry is written with offset= right
// after the entry before it.
void Disassembler::placeFunctions()
{
    std::vector<std::string>* current = &m_headerDirectives;
    int64_t last = -1;
    for (const auto& f : m_image.functions) {
        std::string text = ".function " + hex(f.hash, 8);
        auto at = anchorTarget(f.offset);
        // For offsets 0, 0x40, 0x10, 0x60 the third goes below the line of the second as
        // offset=L0010, and the fourth is again listed in place. Equal offsets keep their order.
        if (at && *at >= last) {
            current = &m_directives[*at];
            current->push_back(text);
            last = *at;
            continue;
        }
        if (at) {
            // The offset= text names this label, so it must be marked before run() prints the
            // code.
            m_labelled[*at] = true;
            text += " offset=" + labelName(*at);
        } else {
            text += " offset=" + hex(f.offset, 4);
        }
        current->push_back(text);
    }
}

// The fallback is the stored distance itself, which jumpOperand() writes back unchanged.
std::string Disassembler::jumpText(uint32_t operandEnd, int32_t relative) const
{
    if (auto t = anchorTarget(int64_t(operandEnd) + relative))
        return labelName(*t);
    return std::to_string(relative);
}

// Rebuilds the source form of a decoded item; item.op must not be null. The operand letters are
// read in the same order as in operandSize(), and comment is set only for a system call with a
// known name.
std::string Disassembler::instructionText(const Item& item, std::string& comment) const
{
    const OpcodeInfo& op = *item.op;
    base::ByteReader r(m_code.subspan(item.offset + 2, item.size - 2));
    std::string operands;
    std::string mnemonic = op.mnemonic;
    std::string cache;
    auto add = [&](const std::string& s) {
        operands += ' ';
        operands += s;
    };
    for (const char* k = op.operands; *k; ++k) {
        switch (*k) {
        case 'i': add(std::to_string(r.readInt32LE())); break;
        case 'f': add(formatFloat(r.readUint32LE())); break;
        case 'u': add(std::to_string(r.readUint16LE())); break;
        case 'j': {
            int32_t rel = r.readInt32LE();
            // The reader starts after the opcode and has already passed the distance, so adding 2
            // and the item's offset gives the end of the field, from which the jump counts.
            add(jumpText(item.offset + 2 + static_cast<uint32_t>(r.offset()), rel));
            break;
        }
        case 't': {
            uint16_t n = r.readUint16LE();
            auto bytes = r.take(n);
            std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
            // The assembler adds a closing zero to plain text, so one is dropped here: bytes a, b,
            // 0 print as "ab". Text without it, or with no bytes at all, needs raw.
            if (n > 0 && text.back() == '\0')
                add(encodeTextLiteral(text.substr(0, n - 1)));
            else
                add("raw " + encodeTextLiteral(text));
            break;
        }
        case 'v': {
            VarRef ref;
            ref.flags = r.readUint16LE();
            ref.hash = r.readUint32LE();
            ref.slot = static_cast<int16_t>(r.readUint16LE());
            std::string written = formatVarRef(ref);
            // With raw the mnemonic keeps its plain name, because varOperand() refuses a type
            // suffix there.
            if (written.empty()) {
                add("raw " + hex(ref.flags, 4) + " " + hex(ref.hash, 8) + " " + std::to_string(ref.slot));
            } else {
                add(written);
                mnemonic = formatMnemonic(op, runtime::VarFlags::valueType(ref.flags));
            }
            break;
        }
        case 'h': {
            uint32_t h = r.readUint32LE();
            add(hex(h, 8));
            if (op.code == static_cast<uint16_t>(runtime::Op::Syscall) ||
                op.code == static_cast<uint16_t>(runtime::Op::SyscallDrop))
                if (const char* name = syscallName(h))
                    comment = name;
            break;
        }
        case 'c': {
            // Zero is what the assembler writes by default, so only other values are shown. The
            // word goes after all operands, the one place where instruction() accepts it.
            uint32_t c = r.readUint32LE();
            if (c != 0)
                cache = " cache=" + hex(c, 8);
            break;
        }
        case 'T': {
            uint16_t n = r.readUint16LE();
            for (uint16_t i = 0; i < n; ++i) {
                uint8_t t = r.readUint8();
                const char* name = typeName(t);
                add(name ? name : std::to_string(t));
            }
            break;
        }
        case 'J': {
            uint16_t n = r.readUint16LE();
            for (uint16_t i = 0; i < n; ++i) {
                int32_t rel = r.readInt32LE();
                add(jumpText(item.offset + 2 + static_cast<uint32_t>(r.offset()), rel));
            }
            break;
        }
        }
    }
    return mnemonic + operands + cache;
}

// Terminal columns of UTF-8 text, near enough to line up the comments:
// East Asian characters take two columns, half-width katakana one.
size_t displayWidth(std::string_view utf8)
{
    size_t width = 0;
    for (size_t i = 0; i < utf8.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        // Continuation bytes belong to a character already counted.
        if ((c & 0xC0) == 0x80)
            continue;
        width += 1;
        // Lead bytes E1 to EF start three-byte characters. E3 81 82 is U+3042 and takes two
        // columns; EF BD B1 is U+FF71, half-width katakana, and takes one.
        if (c >= 0xE1 && c <= 0xEF && i + 2 < utf8.size()) {
            uint32_t cp = (c & 0x0F) << 12 | (utf8[i + 1] & 0x3F) << 6 | (utf8[i + 2] & 0x3F);
            if (cp >= 0x1100 && !(cp >= 0xFF61 && cp <= 0xFF9F))
                width += 1;
        }
    }
    return width;
}

// Comments start at column 44 where the text leaves room: a text 10 columns wide gets 34 spaces,
// and one of 44 or more gets a single space.
void Disassembler::line(const std::string& text, const std::string& comment)
{
    m_out += text;
    if (!comment.empty()) {
        size_t width = displayWidth(text);
        if (width < 44)
            m_out.append(44 - width, ' ');
        else
            m_out += ' ';
        m_out += "; " + comment;
    }
    m_out += '\n';
}

// The three passes must run in this order, and before any output: the .entry line and the offset=
// texts already use label names.
std::string Disassembler::run()
{
    decode();
    markTargets();
    placeFunctions();

    line("; script object: " + std::to_string(m_image.functions.size()) + " functions, " + std::to_string(m_size) +
        " bytes of code");
    if (m_image.scrambled)
        line(".scrambled");
    if (m_image.readMarkCount != 0)
        line(".readmarks " + std::to_string(m_image.readMarkCount));
    if (m_image.entry != runtime::kNoEntry) {
        auto t = anchorTarget(m_image.entry);
        line(".entry " + (t ? labelName(*t) : hex(m_image.entry, 4)));
    }
    for (const auto& d : m_headerDirectives)
        line(d);

    // Function lines come before the label of the same offset. Only anchors have either, so data
    // items do not need this call.
    auto anchorLines = [&](uint32_t offset) {
        if (!m_directives[offset].empty()) {
            line("");
            for (const auto& d : m_directives[offset])
                line(d);
        }
        if (m_labelled[offset])
            line(labelName(offset) + ":");
    };
    for (size_t i = 0; i < m_items.size();) {
        const Item& item = m_items[i];
        char offsetText[16];
        std::snprintf(offsetText, sizeof offsetText, "%04X", static_cast<unsigned>(item.offset));
        if (item.op) {
            anchorLines(item.offset);
            std::string comment;
            std::string text = "    " + instructionText(item, comment);
            line(text, comment.empty() ? std::string(offsetText) : std::string(offsetText) + " " + comment);
            ++i;
            continue;
        }
        if (item.size == 1) {
            line("    .byte " + hex(m_code[item.offset], 2), offsetText);
            ++i;
            continue;
        }
        // Words that do not decode, up to eight to a line.
        std::string text = "    .u16";
        // Stops early at an instruction or the odd last byte. Joining words on one line hides no
        // label, since data offsets are never anchors.
        for (int n = 0; n < 8 && i < m_items.size() && !m_items[i].op && m_items[i].size == 2; ++n, ++i)
            text += " " + hex(base::loadUint16LE(m_code.data() + m_items[i].offset), 4);
        line(text, offsetText);
    }
    anchorLines(m_size);

    // This section has to come last, as the assembler refuses instructions after .trailing.
    if (!m_trailing.empty()) {
        line("");
        line(".trailing", "bytes after the code");
        for (size_t i = 0; i < m_trailing.size(); i += 16) {
            std::string text = "    .byte";
            for (size_t k = i; k < i + 16 && k < m_trailing.size(); ++k)
                text += " " + hex(m_trailing[k], 2);
            line(text);
        }
    }
    return std::move(m_out);
}

} // namespace

// On failure only error is set and listing keeps its old content.
bool disassemble(std::span<const uint8_t> object, const runtime::ScrambleKey& key, std::string& listing,
    std::string& error)
{
    base::ParseResult<runtime::ObjectImage> parsed = runtime::parseObject(object, key);
    if (!parsed) {
        error = parsed.problem().text();
        return false;
    }
    const runtime::ObjectImage& image = parsed.value();
    // Header, function table and code: two functions and 100 code bytes use 32 + 16 + 100 = 148,
    // so an object of 150 bytes has 2 trailing. These are taken directly from the input, not from
    // the parsed image.
    size_t used = 32 + 8 * image.functions.size() + image.code.size();
    std::span<const uint8_t> trailing = used < object.size() ? object.subspan(used) : std::span<const uint8_t>();
    listing = Disassembler(image, trailing).run();
    return true;
}

} // namespace quoril::tools
