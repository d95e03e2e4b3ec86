// The interval timer's counter 0, which raises interrupt request 0 every `divisor`
// input clocks of 1,193,182 Hz (a divisor of 0 counts 65,536). The program sets the
// divisor through the control port and the counter's data port, low byte first.
#pragma once

#include <cstdint>

#include "platform/clock.hpp"

namespace platform {

class IntervalTimer {
public:
    static constexpr std::uint16_t kCounter0Port = 0x40;
    static constexpr std::uint16_t kControlPort = 0x43;

    // At power-on the BIOS leaves the divisor at 0: 18.2 ticks a second.
    IntervalTimer() = default;

    // A write to the control port or counter 0; `now` is when the new count starts.
    void write(std::uint16_t port, std::uint8_t value, Time now);
    std::uint16_t divisor() const { return divisor_; }
    Time next_tick() const { return next_tick_; }
    // The counter has run out at `now`: the next period begins.
    void tick(Time now) { next_tick_ = now + period(); }

private:
    Time period() const { return (divisor_ == 0 ? 65'536 : divisor_) * kUnitsPerPitClock; }

    std::uint16_t divisor_ = 0;
    Time next_tick_ = 65'536 * kUnitsPerPitClock;
    std::uint8_t mode_byte_ = 0x36;  // counter 0, low byte then high byte, square wave
    bool expect_high_byte_ = false;
    std::uint8_t low_byte_ = 0;
};

}  // namespace platform
