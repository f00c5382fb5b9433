// The sound subsystem's reports through the runtime's error boxes and debug log.
#pragma once

#include "runtime/error_reporter.h"
#include "sound/sound_log.h"

namespace quoril::sound {

class RuntimeSoundLog final : public SoundLog {
public:
    explicit RuntimeSoundLog(runtime::ErrorReporter& errors) : m_errors(errors) {}
    void reportError(std::string_view text) override { m_errors.ErrorBox(text); }
    void debugLog(std::string_view text) override
    {
        if (!m_errors.releaseMode())
            m_errors.DebugLog(text);
    }

private:
    runtime::ErrorReporter& m_errors;
};

} // namespace quoril::sound
