// The termination signals' handler: it only marks their arrival.
#include "platform/posix/termination_signals.h"

#include <csignal>

namespace quoril::platform {

namespace {

// Replaces the SIGTERM and SIGINT handlers with one that only sets a flag, for as long as the
// installing object lives. The state is static because a handler is given no object. Through
// `watching` only the first object installs, reads the flag and restores; one made meanwhile
// answers false from arrived().
constexpr int kSignals[] = {SIGTERM, SIGINT};
constexpr int kSignalCount = 2;

// A signal handler reaches only process-wide state.
volatile std::sig_atomic_t terminationArrived = 0;
bool watching = false;
struct sigaction handlersBefore[kSignalCount];

void onTermination(int) { terminationArrived = 1; }

} // namespace

TerminationSignals::TerminationSignals()
{
    if (watching)
        return;
    watching = true;
    m_installed = true;
    // Cleared before the handlers go in, so that a signal arriving right after them is not wiped
    // out.
    terminationArrived = 0;
    struct sigaction ours {};
    ours.sa_handler = onTermination;
    ours.sa_flags = SA_RESTART;
    sigemptyset(&ours.sa_mask);
    for (int i = 0; i < kSignalCount; ++i)
        sigaction(kSignals[i], &ours, &handlersBefore[i]);
}

TerminationSignals::~TerminationSignals()
{
    if (!m_installed)
        return;
    for (int i = 0; i < kSignalCount; ++i)
        sigaction(kSignals[i], &handlersBefore[i], nullptr);
    watching = false;
}

bool TerminationSignals::arrived() const { return m_installed && terminationArrived != 0; }

} // namespace quoril::platform
