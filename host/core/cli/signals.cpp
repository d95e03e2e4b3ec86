/*
 * Handles SIGINT, SIGTERM and SIGHUP. The handler passes each signal to record_stop_signal. When
 * that takes it, its monotonic time is kept for later. Otherwise stop_signal_meaning decides: a
 * repeat is ignored, and an abrupt end runs run_abrupt_end. The handler then restores the default
 * action, unblocks the stop signals and raises the signal again, so the process ends by it.
 * StopSignalsBlocked blocks the signals in the calling thread for as long as it lives.
 */
#include "host/core/cli/signals.hpp"

#include <pthread.h>
#include <time.h>

#include <atomic>
#include <csignal>

#include "host/core/record/abrupt_end.hpp"
#include "host/core/play/stop.hpp"

namespace host {

namespace {

// A second signal this soon after the first, and the same, is the first again.
constexpr double kRepeatSeconds = 1.0;
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The time of the first signal in nanoseconds, read and written inside the handler, which is why a
// lock-free atomic is required.
std::atomic<std::int64_t> first_signal_ns{0};
static_assert(std::atomic<std::int64_t>::is_always_lock_free);

std::int64_t monotonic_ns() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

sigset_t stop_signal_set() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kStopSignals) sigaddset(&set, signal);
    return set;
}

extern "C" void on_stop_signal(int signal) {
    const std::int64_t now = monotonic_ns();
    // When record_stop_signal takes the signal, it is handled as the request, and its time is kept
    // for the repeat test.
    if (record_stop_signal(signal)) {
        first_signal_ns.store(now);
        return;
    }
    const StopSignalMeaning meaning = stop_signal_meaning(stop_signal(), static_cast<double>(first_signal_ns.load()) * 1e-9,
                                                          signal, static_cast<double>(now) * 1e-9);
    if (meaning != StopSignalMeaning::abrupt_end) return;
    run_abrupt_end();
    // The default action is put back, and the stop signals are unblocked because sa_mask blocks
    // them during the handler. The raise then ends the process by this same signal.
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    sigaction(signal, &plain, nullptr);
    const sigset_t set = stop_signal_set();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    raise(signal);
}

}  // namespace

// For example, with a first SIGINT at 10.0 s: a SIGINT at 10.5 is a repeat, a SIGTERM at 10.5 is
// an abrupt end, and a SIGINT at 11.2 is an abrupt end.
StopSignalMeaning stop_signal_meaning(int first, double first_time, int signal, double now) {
    if (first == 0) return StopSignalMeaning::request;
    if (signal == first && now - first_time < kRepeatSeconds) return StopSignalMeaning::repeat;
    return StopSignalMeaning::abrupt_end;
}

void install_stop_signals() {
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    // One handler at a time: the others wait until it has returned.
    action.sa_mask = stop_signal_set();
    action.sa_flags = SA_RESTART;
    for (const int signal : kStopSignals) sigaction(signal, &action, nullptr);
}

StopSignalsBlocked::StopSignalsBlocked() {
    const sigset_t set = stop_signal_set();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

StopSignalsBlocked::~StopSignalsBlocked() {
    const sigset_t set = stop_signal_set();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

}  // namespace host
