// The line-breaking tables: characters that must not begin a line and
// characters that must not end one.
#pragma once

#include <string>
#include <string_view>

namespace quoril::text {

class KinsokuTable {
public:
    // Keeps at most 255 bytes of the table text (cut on a character boundary).
    explicit KinsokuTable(std::string_view chars = {});

    // True when the character (one or two bytes) occurs in the table as a
    // whole character.
    bool contains(std::string_view ch) const;
    const std::string& chars() const { return m_chars; }

    // The built-in tables (CP932): punctuation, closing brackets and small
    // kana may not begin a line; opening brackets may not end one.
    static std::string_view defaultLineStart();
    static std::string_view defaultLineEnd();

private:
    std::string m_chars;
};

} // namespace quoril::text
