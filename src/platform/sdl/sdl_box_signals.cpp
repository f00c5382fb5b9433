// The box's process ended by SIGTERM and SIGINT, then the handler before.
#include "platform/sdl/sdl_box_signals.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace quoril::platform {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT};
constexpr int kSignalCount = 2;

// A signal handler sees nothing but process-wide state: what the live
// guard prepared, so that the handler itself only makes system calls.
struct BoxState {
    bool active = false;
    struct sigaction before[kSignalCount] = {};
    char children[64] = {}; // "/proc/self/task/<tid>/children" of the showing thread
    char exe[PATH_MAX] = {};
    ssize_t exeLength = -1;
};
BoxState boxState;

// Whether the process `pid` runs our own program: the box's fork does, a
// compiler or browser started meanwhile does not.
bool runsOurProgram(pid_t pid)
{
    char path[48] = "/proc/";
    char digits[16];
    int n = 0;
    for (pid_t v = pid; v > 0 && n < 15; v /= 10)
        digits[n++] = static_cast<char>('0' + v % 10);
    size_t at = std::strlen(path);
    while (n > 0)
        path[at++] = digits[--n];
    std::memcpy(path + at, "/exe", 5);
    char target[PATH_MAX];
    ssize_t length = readlink(path, target, sizeof target);
    return length > 0 && length == boxState.exeLength && std::memcmp(target, boxState.exe, size_t(length)) == 0;
}

void endBoxProcesses()
{
    int fd = open(boxState.children, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    char list[512];
    ssize_t n = read(fd, list, sizeof list);
    close(fd);
    pid_t pid = 0;
    for (ssize_t i = 0; i <= n; ++i) {
        char c = i < n ? list[i] : ' ';
        if (c >= '0' && c <= '9') {
            pid = pid * 10 + (c - '0');
            continue;
        }
        // Killed outright: the fork has our handlers, which would only
        // queue a quit in a process that never reads it.
        if (pid > 0 && runsOurProgram(pid))
            kill(pid, SIGKILL);
        pid = 0;
    }
}

void onSignal(int sig, siginfo_t* info, void* context)
{
    const int savedErrno = errno;
    endBoxProcesses();
    const struct sigaction& before = boxState.before[sig == SIGTERM ? 0 : 1];
    if ((before.sa_flags & SA_SIGINFO) != 0) {
        if (before.sa_sigaction)
            before.sa_sigaction(sig, info, context);
    } else if (before.sa_handler == SIG_DFL) {
        // No handler of the program's yet: the default action ends it, once
        // this handler returns and the signal is unblocked.
        sigaction(sig, &before, nullptr);
        raise(sig);
    } else if (before.sa_handler != SIG_IGN) {
        before.sa_handler(sig);
    }
    errno = savedErrno;
}

} // namespace

SdlBoxSignals::SdlBoxSignals()
{
    if (boxState.active)
        return;
    m_installed = true;
    boxState.active = true;
    std::snprintf(boxState.children, sizeof boxState.children, "/proc/self/task/%d/children", int(gettid()));
    boxState.exeLength = readlink("/proc/self/exe", boxState.exe, sizeof boxState.exe);
    struct sigaction ours {};
    ours.sa_sigaction = onSignal;
    ours.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&ours.sa_mask);
    for (int i = 0; i < kSignalCount; ++i)
        sigaction(kSignals[i], &ours, &boxState.before[i]);
}

SdlBoxSignals::~SdlBoxSignals()
{
    if (!m_installed)
        return;
    for (int i = 0; i < kSignalCount; ++i)
        sigaction(kSignals[i], &boxState.before[i], nullptr);
    boxState.active = false;
}

} // namespace quoril::platform
