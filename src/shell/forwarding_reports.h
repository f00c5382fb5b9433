// Reports handed to subsystems built before the runtime's error reporter
// exists; they reach the reporter once it is attached.
#pragma once

#include "base/reports.h"

namespace quoril::shell {

class ForwardingReports final : public base::Reports {
public:
    void attach(base::Reports* target) { m_target = target; }

    bool retryBox(std::string_view text) override { return m_target && m_target->retryBox(text); }
    void errorBox(std::string_view text) override
    {
        if (m_target)
            m_target->errorBox(text);
    }
    void noticeBox(std::string_view text) override
    {
        if (m_target)
            m_target->noticeBox(text);
    }
    void fatalBox(std::string_view text, int exitCode) override
    {
        if (m_target)
            m_target->fatalBox(text, exitCode);
    }

private:
    base::Reports* m_target = nullptr;
};

} // namespace quoril::shell
