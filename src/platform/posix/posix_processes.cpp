// posix_spawn without a shell; the child's working directory is set by the
// spawn file actions, so the engine process never changes its own.
#include "platform/posix/posix_processes.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace quoril::platform {

namespace {

// Children are not waited for; let the kernel reap them.
void ignoreChildExit()
{
    struct sigaction sa {};
    sa.sa_handler = SIG_DFL;
    sa.sa_flags = SA_NOCLDWAIT;
    sigaction(SIGCHLD, &sa, nullptr);
}

} // namespace

bool PosixProcesses::spawn(const std::vector<std::string>& argv, const std::string& workingDirectory)
{
    if (argv.empty())
        return false;
    ignoreChildExit();
    std::vector<std::string> args = argv;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!workingDirectory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.c_str());
    std::vector<char*> raw;
    for (auto& a : args)
        raw.push_back(a.data());
    raw.push_back(nullptr);
    pid_t pid;
    int rc = posix_spawnp(&pid, raw[0], &actions, nullptr, raw.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0;
}

bool PosixProcesses::openWithDefaultHandler(const std::string& target)
{
    return spawn({"xdg-open", target}, {});
}

} // namespace quoril::platform
