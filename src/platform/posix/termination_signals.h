// SIGTERM and SIGINT caught as a request to end the program.
#pragma once

namespace quoril::platform {

// While one lives, a termination signal does not end the process; it is
// remembered, so that the program can run its exit sequence (write what
// it must keep) and end by itself. The handlers before are put back when
// it goes. One at a time: a second one watches nothing.
class TerminationSignals {
public:
    TerminationSignals();
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // Whether a termination signal arrived since this began.
    bool arrived() const;

private:
    bool m_installed = false;
};

} // namespace quoril::platform
