// The termination signals while an SDL message box is open: they end the box.
#pragma once

namespace quoril::platform {

// SDL shows a message box in a process of its own, forked from ours, and
// waits for it; a SIGTERM or SIGINT meanwhile only queues SDL's quit event,
// so the program would linger until somebody answers the box. While one of
// these lives, the signals first end the box's process (the box then
// returns unanswered) and then go to the handler that was there before:
// SDL's quit event, which the run loop turns into the exit sequence, or the
// default action. One at a time, on the thread that shows the box.
class SdlBoxSignals {
public:
    SdlBoxSignals();
    ~SdlBoxSignals();
    SdlBoxSignals(const SdlBoxSignals&) = delete;
    SdlBoxSignals& operator=(const SdlBoxSignals&) = delete;

private:
    bool m_installed = false; // false for a box shown while another is open
};

} // namespace quoril::platform
