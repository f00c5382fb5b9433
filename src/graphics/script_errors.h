// Where the graphics code sends script error reports (the runtime's report
// with the script position, silent in release mode). The calls library
// connects it; without it (tools, the plain loader) reports go nowhere.
#pragma once

#include <string_view>

namespace quoril::graphics {

class ScriptErrors {
public:
    virtual ~ScriptErrors() = default;
    // A finished CP932 text (no format conversions are applied).
    virtual void scriptError(std::string_view text) {}
};

} // namespace quoril::graphics
