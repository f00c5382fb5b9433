// The system clipboard's plain text (UTF-8).
#pragma once

#include <optional>
#include <string>

namespace quoril::platform {

class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual std::optional<std::string> text() = 0;
    virtual bool setText(const std::string& utf8) = 0;
};

} // namespace quoril::platform
