// Owns one complete headless platform: stepped or real clock, printed
// message boxes, in-memory clipboard, and the real file system.
#pragma once

#include "platform/headless/headless_clock.h"
#include "platform/headless/headless_dialogs.h"
#include "platform/headless/memory_clipboard.h"
#include "platform/platform.h"
#include "platform/posix/posix_environment.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/posix_processes.h"

namespace quoril::platform {

// Builds the parts of a headless platform as members and ties them together in one Platform, which
// code under test receives while the test steers the same clock, dialogs and clipboard through the
// typed accessors. The references handed out are valid only while this object lives.
class HeadlessPlatform {
public:
    struct Options {
        HeadlessClock::Mode clockMode = HeadlessClock::Mode::Stepped;
        AnswerPolicy answer = AnswerPolicy::Retry;
        bool printBoxes = true;
        std::string currentDirectory; // empty: the process's working directory
    };
    HeadlessPlatform() : HeadlessPlatform(Options {}) {}
    explicit HeadlessPlatform(const Options& options)
        : m_clock(options.clockMode), m_dialogs(options.answer, options.printBoxes), m_files(options.currentDirectory),
          m_platform {m_clock, m_files, m_dialogs, m_clipboard, m_processes, m_environment}
    {
    }
    // Not copyable: the m_platform of a copy would still refer to the clock of the object it was
    // copied from.
    HeadlessPlatform(const HeadlessPlatform&) = delete;
    HeadlessPlatform& operator=(const HeadlessPlatform&) = delete;

    Platform& platform() { return m_platform; }
    HeadlessClock& clock() { return m_clock; }
    HeadlessDialogs& dialogs() { return m_dialogs; }
    MemoryClipboard& clipboard() { return m_clipboard; }
    PosixFileSystem& files() { return m_files; }

private:
    HeadlessClock m_clock;
    HeadlessDialogs m_dialogs;
    MemoryClipboard m_clipboard;
    PosixFileSystem m_files;
    PosixProcesses m_processes;
    PosixEnvironment m_environment;
    // Declared last because members are initialised in declaration order and this one is built
    // from those above.
    Platform m_platform;
};

} // namespace quoril::platform
