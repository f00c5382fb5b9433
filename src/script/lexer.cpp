// The lexer: words, sigils, numbers, texts, operators and line ends.
#include "script/lexer.h"

#include <cctype>
#include <charconv>
#include <cmath>

namespace quoril::script {

namespace {

// Cuts a source text into tokens in one forward pass. The loop in run() calls step(), which picks
// a scanner by the first character; the scanner pushes its token and moves the shared position
// past it. Two pieces of state reach across tokens: the bracket depth, which decides whether a
// line end counts, and the last token pushed, which decides what a % means. Errors are recorded
// and scanning goes on, so the list is complete up to its End token even for a faulty text. Bytes
// from 0x80 up count as letters, which lets names hold non-ASCII characters.
bool isWordStart(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 0x80; }
bool isWordChar(unsigned char c) { return isWordStart(c) || (c >= '0' && c <= '9') || c == '_'; }
bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// Operators, longest first.
constexpr std::string_view kPuncts[] = {"<<=", ">>=", "..", "&&", "||", "==", "!=", "<=", ">=", "<<", ">>", "++",
    "--", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "+", "-", "*", "/", "%", "&", "|", "^", "~", "!", "<",
    ">", "=", "(", ")", "[", "]", "{", "}", ",", ";", ":"};

} // namespace

// A failed conversion comes back as infinity, which number() detects with isfinite and reports.
float floatValue(std::string_view digits)
{
    double v = 0;
    auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    if (ec != std::errc())
        return HUGE_VALF;
    return static_cast<float>(v);
}

namespace {

// A higher level binds tighter: in a + b * c the 10 of * beats the 9 of +. Zero means no binary
// operator, as for "=" or "..". Only the spelling counts, so a unary minus gets level 9 as well.
uint8_t binaryLevel(std::string_view p)
{
    static constexpr std::pair<std::string_view, uint8_t> kLevels[] = {{"||", 1}, {"&&", 2}, {"|", 3}, {"^", 4},
        {"&", 5}, {"==", 6}, {"!=", 6}, {"<", 7}, {"<=", 7}, {">", 7}, {">=", 7}, {"<<", 8}, {">>", 8}, {"+", 9},
        {"-", 9}, {"*", 10}, {"/", 10}, {"%", 10}};
    for (const auto& [op, level] : kLevels)
        if (op == p)
            return level;
    return 0;
}

// Good for one run only, as run() moves the token list out.
class Lexer {
public:
    Lexer(std::string_view text, Diagnostics& diags, uint32_t base, int line)
        : m_s(text), m_diags(diags), m_base(base), m_line(line)
    {
    }

    std::vector<Token> run()
    {
        m_out.reserve(m_s.size() / 3 + 4);
        // Each path through step() must advance m_i, or this loop never ends.
        while (m_i < m_s.size())
            step();
        // Pushed even for an empty text, so the list has at least one token.
        push(Tok::End, m_i, 0);
        return std::move(m_out);
    }

private:
    void push(Tok kind, size_t start, size_t length)
    {
        Token t;
        t.kind = kind;
        t.text = m_s.substr(start, length);
        t.offset = static_cast<uint32_t>(m_base + start);
        t.line = m_line;
        m_out.push_back(t);
    }
    void error(size_t at, std::string message) { m_diags.error(m_base + at, std::move(message)); }

    static bool isKeyword(std::string_view w)
    {
        static constexpr std::string_view kWords[] = {"int", "float", "string", "return", "case", "if", "while",
            "switch", "else", "for", "new"};
        for (auto k : kWords)
            if (w == k)
                return true;
        return false;
    }

    // True when the token before ends an operand, so that % is the
    // remainder operator rather than the sigil of a thread variable.
    bool afterOperand() const
    {
        if (m_out.empty())
            return false;
        const Token& t = m_out.back();
        // A line end or an opening bracket ends no operand, so a % after one starts a variable.
        // Keywords are Name tokens too: "return %x" has a variable, "count %x" a remainder.
        switch (t.kind) {
        case Tok::Name: return !isKeyword(t.text);
        case Tok::Variable:
        case Tok::Function:
        case Tok::Integer:
        case Tok::Float:
        case Tok::String: return true;
        case Tok::Punct:
            if (t.text == "]") // the ] of a type (int[] %list) ends no operand
                return m_out.size() < 2 || !m_out[m_out.size() - 2].punct("[");
            return t.text == ")" || t.text == "++" || t.text == "--";
        default: return false;
        }
    }

    size_t wordEnd(size_t i) const
    {
        while (i < m_s.size() && isWordChar(static_cast<unsigned char>(m_s[i])))
            ++i;
        // System-call names may end in $ (text results), as get_variable$.
        while (i < m_s.size() && m_s[i] == '$')
            ++i;
        return i;
    }

    // A sigiled name, with an optional @GROUP suffix.
    void sigiled(Tok kind, size_t start)
    {
        size_t i = wordEnd(start + 1);
        // Without a letter after it, the @ is left for the next token.
        if (i < m_s.size() && m_s[i] == '@' && i + 1 < m_s.size() && isWordStart(static_cast<unsigned char>(m_s[i + 1])))
            i = wordEnd(i + 1);
        checkLength(start, i);
        push(kind, start, i - start);
        m_i = i;
    }

    void checkLength(size_t start, size_t end)
    {
        // The length includes the sigil and any group suffix, and counts bytes, not characters.
        // The caller pushes the token all the same.
        if (end - start > kMaxNameBytes)
            error(start, "name is longer than " + std::to_string(kMaxNameBytes) + " bytes");
    }

    void number(size_t start)
    {
        size_t i = start;
        bool isFloat = false;
        if (m_s[i] == '0' && i + 1 < m_s.size() && (m_s[i + 1] == 'x' || m_s[i + 1] == 'X')) {
            i += 2;
            while (i < m_s.size() && std::isxdigit(static_cast<unsigned char>(m_s[i])))
                ++i;
        } else {
            while (i < m_s.size() && isDigit(m_s[i]))
                ++i;
            // "1..5" is a range, not the float "1."
            if (i + 1 < m_s.size() && m_s[i] == '.' && isDigit(m_s[i + 1])) {
                isFloat = true;
                ++i;
                while (i < m_s.size() && isDigit(m_s[i]))
                    ++i;
            }
            // The exponent is taken only if a digit follows: 2e5 is a float without a point, while
            // in 2e the letter is left for the check below.
            if (i < m_s.size() && (m_s[i] == 'e' || m_s[i] == 'E')) {
                size_t k = i + 1;
                if (k < m_s.size() && (m_s[k] == '+' || m_s[k] == '-'))
                    ++k;
                if (k < m_s.size() && isDigit(m_s[k])) {
                    isFloat = true;
                    i = k;
                    while (i < m_s.size() && isDigit(m_s[i]))
                        ++i;
                }
            }
        }
        // Takes in any letters stuck to the number, so 12abc is one token with one error rather
        // than a number followed by a name.
        size_t end = i;
        while (end < m_s.size() && isWordChar(static_cast<unsigned char>(m_s[end])))
            ++end;
        push(isFloat ? Tok::Float : Tok::Integer, start, end - start);
        m_i = end;
        if (end != i) {
            error(start, "'" + std::string(m_s.substr(start, std::min<size_t>(end - start, 40))) + "' is not a number");
            return;
        }
        Token& out = m_out.back();
        std::string_view digits = m_s.substr(start, end - start);
        if (isFloat) {
            if (!std::isfinite(floatValue(digits)))
                error(start, "the float " + std::string(digits.substr(0, 40)) + " is out of range");
            return;
        }
        int base = 10;
        // from_chars accepts no 0x prefix, so it is cut off. A bare "0x" leaves nothing and is
        // caught by the empty test below.
        if (digits.size() > 1 && (digits[1] == 'x' || digits[1] == 'X')) {
            digits.remove_prefix(2);
            base = 16;
        }
        // Parsed in 64 bits so that the limit can be tested: 4294967295 passes, 4294967296 is an
        // error and becomes 0. A minus sign is a token of its own and never part of the number.
        uint64_t v = 0;
        auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v, base);
        if (digits.empty() || ec != std::errc() || v > 0xFFFFFFFFull) {
            error(start, "the number " + std::string(m_s.substr(start, std::min<size_t>(end - start, 40))) +
                    " does not fit in 32 bits");
            v = 0;
        }
        out.integer = static_cast<uint32_t>(v);
    }

    // A console command inside a text, {font "name", 24}, may hold texts
    // of its own. Returns the offset of its closing brace, or `open` when
    // the brace closes nothing on this line (then it is a plain character).
    size_t commandEnd(size_t open) const
    {
        if (open + 1 < m_s.size() && m_s[open + 1] == '{')
            return open + 1; // {{ is a brace
        // A brace within quotes doesn't close the command: {font "a}b", 24} ends at its last
        // brace.
        bool quoted = false;
        for (size_t i = open + 1; i < m_s.size() && m_s[i] != '\n'; ++i) {
            if (m_s[i] == '\\' && i + 1 < m_s.size())
                ++i;
            else if (m_s[i] == '"')
                quoted = !quoted;
            else if (m_s[i] == '}' && !quoted)
                return i;
        }
        return open;
    }

    // A text token holds the body between the quotes; its offset is the
    // opening quote's.
    void pushText(size_t quote, size_t end)
    {
        push(Tok::String, quote + 1, end - quote - 1);
        m_out.back().offset = static_cast<uint32_t>(m_base + quote);
    }

    void text(size_t start)
    {
        size_t i = start + 1;
        while (i < m_s.size() && m_s[i] != '"' && m_s[i] != '\n') {
            // Skips an escaped character, so \" doesn't end the text. A backslash before a line
            // end is not skipped, and the text still stops there.
            if (m_s[i] == '\\' && i + 1 < m_s.size() && m_s[i + 1] != '\n')
                ++i;
            else if (m_s[i] == '{')
                i = commandEnd(i);
            // Steps past the plain or escaped character, or past the brace commandEnd() returned;
            // quotes inside a command are thus never taken for the end of the text.
            ++i;
        }
        if (i >= m_s.size() || m_s[i] != '"') {
            error(start, "unterminated text: the closing \" is missing on this line");
            pushText(start, i);
            // Stays on the line end, so that step() still sees it and counts the line.
            m_i = i;
            return;
        }
        pushText(start, i);
        m_i = i + 1;
    }

    void step()
    {
        size_t start = m_i;
        unsigned char c = static_cast<unsigned char>(m_s[start]);
        if (c == '\n') {
            // Line ends inside ( ) or [ ] are dropped, and so are those at the start or after
            // another, so blank lines give no extra tokens. The token is pushed before the line
            // count goes up and carries the number of the line it ends.
            if (m_depth == 0 && !m_out.empty() && m_out.back().kind != Tok::Newline)
                push(Tok::Newline, start, 1);
            ++m_line;
            ++m_i;
            return;
        }
        if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
            ++m_i;
            return;
        }
        if (c == '/' && start + 1 < m_s.size() && m_s[start + 1] == '/') {
            // Stops at the line end, not after it, so the Newline token still comes.
            size_t e = m_s.find('\n', start);
            m_i = e == std::string_view::npos ? m_s.size() : e;
            return;
        }
        if (c == '/' && start + 1 < m_s.size() && m_s[start + 1] == '*') {
            size_t e = m_s.find("*/", start + 2);
            if (e == std::string_view::npos) {
                error(start, "unterminated comment: the closing */ is missing");
                e = m_s.size();
            } else {
                e += 2;
            }
            // Lines within the comment are counted but give no Newline token, so code before and
            // after it stays on one logical line.
            for (size_t k = start; k < e; ++k)
                m_line += m_s[k] == '\n';
            m_i = e;
            return;
        }
        if (isWordStart(c)) {
            size_t e = wordEnd(start);
            checkLength(start, e);
            push(Tok::Name, start, e - start);
            m_i = e;
            return;
        }
        if (isDigit(c)) {
            number(start);
            return;
        }
        if (c == '"') {
            text(start);
            return;
        }
        bool nameFollows = start + 1 < m_s.size() && isWordChar(static_cast<unsigned char>(m_s[start + 1]));
        if (c == '$' && nameFollows) {
            sigiled(Tok::Function, start);
            return;
        }
        // A lone _ is a variable by itself; # and @ need a name after them.
        if ((c == '#' || c == '@' || c == '_') && (nameFollows || c == '_')) {
            sigiled(Tok::Variable, start);
            return;
        }
        if (c == '%' && nameFollows && !afterOperand()) {
            sigiled(Tok::Variable, start);
            return;
        }
        // The first match wins, which is why longer operators must come first: with "<" ahead of
        // "<<=", the latter would fall into pieces.
        for (std::string_view p : kPuncts) {
            if (p[0] != static_cast<char>(c) || m_s.compare(start, p.size(), p) != 0)
                continue;
            {
                if (p == "(" || p == "[")
                    ++m_depth;
                else if ((p == ")" || p == "]") && m_depth > 0)
                    --m_depth;
                else if (p == "{" || p == "}")
                    m_depth = 0; // a brace ends any unclosed bracket, so one typo does not swallow the file
                push(Tok::Punct, start, p.size());
                m_out.back().binaryLevel = binaryLevel(p);
                m_i = start + p.size();
                return;
            }
        }
        // No error is recorded here; the Bad token alone marks the byte. A single "." ends up
        // here, as only ".." is an operator.
        push(Tok::Bad, start, 1);
        m_i = start + 1;
    }

    std::string_view m_s;
    Diagnostics& m_diags;
    uint32_t m_base;
    int m_line;
    size_t m_i = 0;
    // Unclosed ( and [ so far; line ends count only at zero.
    int m_depth = 0;
    std::vector<Token> m_out;
};

} // namespace

// The base values place an excerpt within its whole source: with a baseOffset of 200, a token at
// byte 5 gets offset 205, and errors are shifted alike.
std::vector<Token> lex(std::string_view text, Diagnostics& diags, uint32_t baseOffset, int baseLine)
{
    return Lexer(text, diags, baseOffset, baseLine).run();
}

} // namespace quoril::script
