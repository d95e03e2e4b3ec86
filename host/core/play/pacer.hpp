// Holding the machine's frames to a clock: the wall clock in the window, the page's
// clock in a browser. A headless run has no clock and is not paced at all.
//
// Frame `f` is due at the time of the frame the pacer started from, plus the emulated
// time between the two frames. A machine that has fallen further behind than kMaxLag
// (the computer was busy or asleep, the page was hidden) does not race through the
// frames it missed: the pacer starts afresh from the frame at hand. Paused, the pacer
// waits for nothing, and it starts afresh when the show goes on, so that the pause is
// not taken for lag to make up. While nothing changes, a clock that wakes for input
// lets the machine lag a little and wakes it for several frames at once.
#pragma once

#include <cstdint>

namespace host {

// The clock a host hands the pacer.
class PaceClock {
public:
    virtual ~PaceClock() = default;
    // Seconds on a monotonic clock.
    virtual double now() = 0;
    // Returns at `when`, or soon after; at once when `when` has passed. `still` tells
    // that nothing the show shows or plays has changed of late, for a clock that has
    // a cheaper way to wait then.
    virtual void wait_until(double when, bool still) = 0;
    // Whether a wait ends early when input comes (the page's does). Only then may the
    // machine lag behind such a clock while it stands still.
    virtual bool wakes_for_input() const { return false; }
};

class Pacer {
public:
    // The one rule for falling behind: further than this, in seconds, and the pacer
    // starts afresh. Less is made up by running the frames due without a wait: a
    // page's main thread can be busy for a tenth of a second (a sound device that
    // starts), and a window's machine that catches up keeps in step with its sound.
    static constexpr double kMaxLag = 0.25;

    explicit Pacer(PaceClock& clock) : clock_(clock) {}

    // While the show stands still, how far the machine may lag behind a clock that
    // wakes for input: about six frames a wake.
    static constexpr double kStillLag = 0.08;
    static_assert(kStillLag < kMaxLag);

    // Frame `frame` begins: waits until it is due. When the show stands `still`
    // (nothing that it shows or plays changed in the frame before) and the clock
    // wakes for input, a frame not yet due waits until it is kStillLag late instead:
    // the frames after it, due meanwhile, run one after the other without a wait,
    // and the host wakes once for all of them, or at once for a key.
    void pace(std::uint64_t frame, bool still = false);
    // The next frame paced starts afresh (after a skip, or a wait of the host's own).
    void restart() { started_ = false; }

    void set_paused(bool paused);
    bool paused() const { return paused_; }
    // Frames come `factor` times further apart (slow motion); from the frame at hand.
    void set_slowdown(unsigned factor);

    // How many times the pacer has started afresh because the machine fell behind.
    std::uint64_t restarts_behind() const { return restarts_behind_; }

private:
    PaceClock& clock_;
    bool started_ = false;
    bool paused_ = false;
    unsigned slowdown_ = 1;
    std::uint64_t base_frame_ = 0;
    double base_time_ = 0;
    std::uint64_t restarts_behind_ = 0;
};

}  // namespace host
