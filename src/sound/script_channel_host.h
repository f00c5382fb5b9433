// The channels' view of the engine, answered by the script runtime: skip
// modes of the scheduler, user settings, the file lookup and script reports.
#pragma once

#include "sound/channel_host.h"

namespace quoril::runtime {
class ScriptRuntime;
}

namespace quoril::sound {

class ScriptChannelHost final : public ChannelHost {
public:
    explicit ScriptChannelHost(runtime::ScriptRuntime& runtime) : m_runtime(runtime) {}

    bool isSkipping() override;
    bool skipModeOn() override;
    ChannelSettings settings() override;
    bool fileExists(std::string_view name) override;
    void reportMissing(std::string_view text) override;
    bool takeKeepSound() override;

private:
    runtime::ScriptRuntime& m_runtime;
};

} // namespace quoril::sound
