// Environment from XDG variables and the C library.
#pragma once

#include "platform/environment.h"

namespace quoril::platform {

class PosixEnvironment final : public Environment {
public:
    std::string userConfigDirectory() override;
    std::string userDataDirectory() override;
    std::string documentsDirectory() override;
    std::string desktopDirectory() override;
    std::string runtimeDirectory() override;
    std::string localeName() override;
    unsigned randomSeed() override;
};

} // namespace quoril::platform
