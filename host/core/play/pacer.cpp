/*
 * Implements the pacer's timing: each frame's due time is measured from a base frame and base
 * time. pace sets that base, and restart, set_slowdown and resuming from a pause clear it.
 */
#include "host/core/play/pacer.hpp"

#include "platform/clock.hpp"

namespace host {

void Pacer::pace(std::uint64_t frame, bool still) {
    if (paused_) return;
    const double now = clock_.now();
    // A frame below the base, as after a jump back, starts afresh without counting as lag.
    if (started_ && frame >= base_frame_) {
        // Example: at slowdown 2, a frame one emulated second after the base is due two seconds
        // after base_time_.
        const double due = base_time_ + slowdown_ * platform::seconds(platform::frame_start(frame) -
                                                                       platform::frame_start(base_frame_));
        if (now <= due + kMaxLag) {
            const double may_lag = still && clock_.wakes_for_input() ? kStillLag : 0.0;
            clock_.wait_until(now < due ? due + may_lag : due, still);
            return;
        }
        ++restarts_behind_;
    }
    started_ = true;
    base_frame_ = frame;
    base_time_ = now;
}

void Pacer::set_slowdown(unsigned factor) {
    slowdown_ = factor;
    restart();
}

void Pacer::set_paused(bool paused) {
    if (paused_ && !paused) restart();
    paused_ = paused;
}

}  // namespace host
