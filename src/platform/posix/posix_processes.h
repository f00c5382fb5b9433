// Processes through posix_spawn with argument vectors.
#pragma once

#include "platform/processes.h"

#include <map>

namespace quoril::platform {

class PosixProcesses final : public Processes {
public:
    bool spawn(const std::vector<std::string>& argv, const std::string& workingDirectory) override;
    int64_t start(const std::vector<std::string>& argv, const std::string& workingDirectory) override;
    bool finished(int64_t id) override;
    int exitStatus(int64_t id) override;
    bool openWithDefaultHandler(const std::string& target) override;

private:
    void reapDetached();
    std::vector<long> m_detached; // started with spawn(): reaped when they end
    std::map<int64_t, int> m_ended; // started with start() and reaped: exit status
};

} // namespace quoril::platform
