// The stop signals, SIGINT, SIGTERM and SIGHUP: the first asks the running show to
// end (host/core/play/stop.hpp). The same signal again within a second is the same
// request, delivered twice: a terminal's process group, `timeout` and systemd can
// each do that. Any other signal after the first, or the same one later, means it:
// the process ends at once, by that signal, after the files have been put right
// (host/core/record/abrupt_end.hpp).
#pragma once

namespace host {

// Installs the handlers. Calls interrupted by a signal go on where they were (a write
// into a pipe does not fail for it).
void install_stop_signals();

// Blocks the stop signals in the calling thread while this lives, so that threads
// started meanwhile (a sound device's) never take them: the signals go to the thread
// that runs the show and writes the files.
class StopSignalsBlocked {
public:
    StopSignalsBlocked();
    ~StopSignalsBlocked();
    StopSignalsBlocked(const StopSignalsBlocked&) = delete;
    StopSignalsBlocked& operator=(const StopSignalsBlocked&) = delete;
};

// What a stop signal received at `now` (in seconds) means, when the first was
// `first` (0: none yet), received at `first_time`.
enum class StopSignalMeaning { request, repeat, abrupt_end };
StopSignalMeaning stop_signal_meaning(int first, double first_time, int signal, double now);

}  // namespace host
