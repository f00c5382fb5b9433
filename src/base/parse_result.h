// The result of a parser of outside data: the parsed value, or where and
// what is wrong, as "file: offset N: what".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace quoril::base {

// What a parser found wrong. Parsers of bytes know the offset and what is
// wrong; the reader that opened the file adds its name (inFile below).
// `what` is plain English for logs and tools, never shown to players.
struct ParseProblem {
    std::string file; // empty while the parser's caller has not named it
    uint64_t offset = 0;
    std::string what;

    // "file: offset N: what", or "offset N: what" while the file is unnamed.
    std::string text() const
    {
        std::string out = file.empty() ? std::string() : file + ": ";
        return out + "offset " + std::to_string(offset) + ": " + what;
    }
};

// The problem at `offset`: `return base::parseProblem(16, "header is cut short");`
inline ParseProblem parseProblem(uint64_t offset, std::string what) { return {std::string(), offset, std::move(what)}; }

// Either the value or the problem. A parser returns one or the other; the
// caller checks ok() once. value() of a failed result throws
// std::bad_optional_access rather than hand out an unparsed value.
template <typename T>
class [[nodiscard]] ParseResult {
public:
    ParseResult(T value) : m_value(std::move(value)) {}
    ParseResult(ParseProblem problem) : m_problem(std::move(problem)) {}

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }

    T& value() & { return m_value.value(); }
    const T& value() const& { return m_value.value(); }
    T&& value() && { return std::move(m_value.value()); }
    T* operator->() { return &m_value.value(); }
    const T* operator->() const { return &m_value.value(); }

    // Meaningful only when !ok().
    const ParseProblem& problem() const { return m_problem; }

    // Names the file in the problem, for readers that hand bytes to a parser.
    ParseResult& inFile(std::string_view file) &
    {
        m_problem.file = file;
        return *this;
    }
    ParseResult&& inFile(std::string_view file) &&
    {
        m_problem.file = file;
        return std::move(*this);
    }

private:
    std::optional<T> m_value;
    ParseProblem m_problem;
};

} // namespace quoril::base
