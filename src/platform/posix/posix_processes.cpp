// posix_spawn without a shell; the child's working directory is set by the
// spawn file actions, so the engine process never changes its own.
#include "platform/posix/posix_processes.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Starts programs from an argument vector and collects their exit status without waiting for them
// to end. Both ways of starting share one helper but differ in who reaps the child: spawn() puts
// the pid on a private list that is swept before each later start, while start() hands the pid out
// as an id to poll with finished(). The kernel gives a child's status only once, so finished()
// stores it for exitStatus() to look up.
extern char** environ;

namespace quoril::platform {

namespace {

pid_t spawnProcess(const std::vector<std::string>& argv, const std::string& workingDirectory)
{
    if (argv.empty())
        return -1;
    // posix_spawnp wants char* rather than const char*, so raw points into this copy, which must
    // stay unchanged until the call returns.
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
    return rc == 0 ? pid : -1;
}

} // namespace

void PosixProcesses::reapDetached()
{
    // WNOHANG gives 0 while the child still runs, which keeps it listed; its pid, or -1 for no
    // such child, drops it.
    std::erase_if(m_detached, [](long pid) {
        int status;
        return waitpid(static_cast<pid_t>(pid), &status, WNOHANG) != 0;
    });
}

bool PosixProcesses::spawn(const std::vector<std::string>& argv, const std::string& workingDirectory)
{
    reapDetached();
    pid_t pid = spawnProcess(argv, workingDirectory);
    if (pid < 0)
        return false;
    m_detached.push_back(pid);
    return true;
}

int64_t PosixProcesses::start(const std::vector<std::string>& argv, const std::string& workingDirectory)
{
    reapDetached();
    return spawnProcess(argv, workingDirectory);
}

bool PosixProcesses::finished(int64_t id)
{
    if (m_ended.count(id))
        return true;
    int status = 0;
    pid_t done = waitpid(static_cast<pid_t>(id), &status, WNOHANG);
    if (done == 0)
        return false;
    // Exit code 3 is stored as 3; death by a signal or a failed waitpid is stored as -1.
    m_ended[id] = done > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return true;
}

int PosixProcesses::exitStatus(int64_t id)
{
    auto it = m_ended.find(id);
    return it == m_ended.end() ? -1 : it->second;
}

bool PosixProcesses::openWithDefaultHandler(const std::string& target) { return spawn({"xdg-open", target}, {}); }

} // namespace quoril::platform
