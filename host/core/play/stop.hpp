// Ending a run early from outside the show: a signal, a closed window, an output that
// can no longer be written, the page choosing other data. Every such reason goes
// through the ShowStopper. The show is not cut off in the middle: the host asks it to
// leave the way a viewer does, by pressing End at every frame, so that its next input
// poll takes the exit path (text mode, sound stopped, EMS released) and the program
// ends as it always does. Meanwhile nothing waits for a clock, so the rest of the run
// takes moments, and every output file is finished whole.
#pragma once

#include <cstdint>
#include <string>

#include "platform/machine.hpp"

namespace host {

// The host abandons a program that cannot end by itself (headless input exhausted, a
// show that did not leave when asked); the status to end with.
struct HostStop {
    std::string reason;
    int status;
};

// The first stop signal received since the program started (host/core/cli/signals.hpp),
// or 0.
int stop_signal();
// Records a stop signal; tells whether it is the first. Async-signal-safe.
bool record_stop_signal(int signal);

class ShowStopper {
public:
    // How long, in emulated seconds, the program is given to reach its end.
    static constexpr std::uint64_t kGraceSeconds = 120;

    // Asks the show to end; the first request counts. `why` names it in the trace.
    void request(std::string why, int signal = 0);
    bool requested() const { return requested_; }

    // At every frame start: takes a signal as a request, and once there is one, tells
    // the trace, presses End, and gives up on a program that has not ended in time.
    void frame_start(std::uint64_t frame, platform::Machine& machine);

    // The process's exit status for a program that ended with `program_status`: for a
    // signal, 128 plus its number, as shells report it.
    int exit_status(int program_status) const;

private:
    bool requested_ = false;
    bool traced_ = false;
    std::string why_;
    int signal_ = 0;
    std::uint64_t first_frame_ = 0;
};

}  // namespace host
