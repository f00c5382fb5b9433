// Processes through posix_spawn with argument vectors.
#pragma once

#include "platform/processes.h"

namespace quoril::platform {

class PosixProcesses final : public Processes {
public:
    bool spawn(const std::vector<std::string>& argv, const std::string& workingDirectory) override;
    bool openWithDefaultHandler(const std::string& target) override;
};

} // namespace quoril::platform
