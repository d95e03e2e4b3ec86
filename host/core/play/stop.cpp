/*
 * Keeps the first stop signal in a lock-free atomic that a signal handler may write, and turns it,
 * or any other reason, into one ShowStopper request. At each frame start after a request, the
 * stopper traces it once, presses End, and throws HostStop once the grace frames have passed.
 */
#include "host/core/play/stop.hpp"

#include <atomic>
#include <csignal>

#include "host/core/play/keys.hpp"

namespace host {

namespace {

std::atomic<int> received_signal{0};
static_assert(std::atomic<int>::is_always_lock_free);

std::string signal_name(int signal) {
    switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "signal " + std::to_string(signal);
    }
}

}  // namespace

int stop_signal() {
    return received_signal.load();
}

bool record_stop_signal(int signal) {
    int none = 0;
    // The exchange succeeds only while the value is still 0, so a later signal is dropped and only
    // the first returns true.
    return received_signal.compare_exchange_strong(none, signal);
}

void ShowStopper::request(std::string why, int signal) {
    if (requested_) return;
    requested_ = true;
    why_ = std::move(why);
    signal_ = signal;
}

void ShowStopper::frame_start(std::uint64_t frame, platform::Machine& machine) {
    if (const int signal = stop_signal(); signal != 0) request(signal_name(signal), signal);
    if (!requested_) return;
    if (!traced_) {
        traced_ = true;
        first_frame_ = frame;
        machine.trace_note(platform::TraceEvent::Kind::stop, why_);
    }
    // Held down, as it were: every poll finds an End in the buffer.
    machine.keyboard().press(*keystroke_named("end"));
    // Counted from the first frame that saw the request: with kGraceSeconds at 120 this is 8400
    // frames.
    const std::uint64_t grace_frames = kGraceSeconds * 70;
    if (frame - first_frame_ > grace_frames) {
        throw HostStop{"the show did not end after it was asked to (" + why_ + ")", exit_status(1)};
    }
}

int ShowStopper::exit_status(int program_status) const {
    // SIGTERM, 15 on POSIX systems, gives 143.
    return signal_ != 0 ? 128 + signal_ : program_status;
}

}  // namespace host
