// Owns one complete SDL platform: the real clock, the SDL window with its
// message boxes and clipboard, and the POSIX files, processes and folders.
#pragma once

#include "platform/platform.h"
#include "platform/posix/posix_environment.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/posix_processes.h"
#include "platform/posix/steady_clock.h"
#include "platform/sdl/sdl_clipboard.h"
#include "platform/sdl/sdl_dialogs.h"
#include "platform/sdl/sdl_window.h"

namespace quoril::platform {

class SdlPlatform {
public:
    explicit SdlPlatform(std::string currentDirectory = {})
        : m_files(std::move(currentDirectory)),
          m_dialogs(m_window, m_files), m_platform {
                                            m_clock, m_files, m_dialogs, m_clipboard, m_processes, m_environment}
    {
    }
    SdlPlatform(const SdlPlatform&) = delete;
    SdlPlatform& operator=(const SdlPlatform&) = delete;

    // Whether a display can be opened at all (SDL's video start-up works).
    static bool displayAvailable();

    Platform& platform() { return m_platform; }
    SdlWindow& window() { return m_window; }

private:
    SteadyClock m_clock;
    SdlWindow m_window;
    PosixFileSystem m_files;
    SdlDialogs m_dialogs;
    SdlClipboard m_clipboard;
    PosixProcesses m_processes;
    PosixEnvironment m_environment;
    Platform m_platform;
};

} // namespace quoril::platform
