/*
 * Turns writes to the interval timer's ports into counter 0's divisor, restarting the count one
 * whole period from the write.
 */
#include "platform/pit.hpp"

namespace platform {

void IntervalTimer::write(std::uint16_t port, std::uint8_t value, Time now) {
    if (port == kControlPort) {
        // Only counter 0's control words with an access mode matter here.
        if ((value >> 6) == 0 && ((value >> 4) & 3u) != 0) {
            mode_byte_ = value;
            expect_high_byte_ = false;
        }
        return;
    }
    if (port != kCounter0Port) return;
    // Access mode 1 loads the low byte, 2 the high byte, 3 low then high: 9Ch then 2Eh gives
    // 11,932, near 100 ticks a second.
    const unsigned access = (mode_byte_ >> 4) & 3u;
    std::uint16_t divisor = divisor_;
    if (access == 1) {
        divisor = value;
    } else if (access == 2) {
        divisor = static_cast<std::uint16_t>(value << 8);
    } else if (!expect_high_byte_) {
        low_byte_ = value;
        expect_high_byte_ = true;
        return;
    } else {
        divisor = static_cast<std::uint16_t>(low_byte_ | value << 8);
        expect_high_byte_ = false;
    }
    divisor_ = divisor;
    next_tick_ = now + period();
}

}  // namespace platform
