// The desktop clipboard through SDL.
#pragma once

#include "platform/clipboard.h"

namespace quoril::platform {

class SdlClipboard final : public Clipboard {
public:
    std::optional<std::string> text() override;
    bool setText(const std::string& utf8) override;
};

} // namespace quoril::platform
