// The single-instance lock as flock() on a file in the runtime folder.
#pragma once

#include "platform/instance_lock.h"

namespace quoril::platform {

class PosixInstanceLock final : public InstanceLock {
public:
    // `folder`: $XDG_RUNTIME_DIR or the temp folder.
    explicit PosixInstanceLock(std::string folder) : m_folder(std::move(folder)) {}
    ~PosixInstanceLock() override { release(); }
    PosixInstanceLock(const PosixInstanceLock&) = delete;
    PosixInstanceLock& operator=(const PosixInstanceLock&) = delete;

    bool tryAcquire(const std::string& name) override;
    void release() override;

    // "quoril-<name>.lock" with every byte outside [A-Za-z0-9._-] written
    // as two hexadecimal digits, so any title gives one safe file name.
    static std::string fileNameFor(const std::string& name);

private:
    std::string m_folder;
    int m_fd = -1;
};

} // namespace quoril::platform
