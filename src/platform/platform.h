// The set of platform services one engine runs on. The shell builds either
// the SDL or the headless set explicitly; subsystems receive references.
#pragma once

#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/environment.h"
#include "platform/file_system.h"
#include "platform/processes.h"

namespace quoril::platform {

struct Platform {
    Clock& clock;
    FileSystem& files;
    Dialogs& dialogs;
    Clipboard& clipboard;
    Processes& processes;
    Environment& environment;
};

} // namespace quoril::platform
