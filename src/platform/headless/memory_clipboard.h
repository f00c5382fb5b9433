// A clipboard that lives in memory, for headless runs.
#pragma once

#include "platform/clipboard.h"

namespace quoril::platform {

class MemoryClipboard final : public Clipboard {
public:
    std::optional<std::string> text() override
    {
        if (!m_has)
            return std::nullopt;
        return m_text;
    }
    bool setText(const std::string& utf8) override
    {
        m_text = utf8;
        m_has = true;
        return true;
    }

private:
    std::string m_text;
    bool m_has = false;
};

} // namespace quoril::platform
