// The interrupt controller, as far as the timer's line goes: interrupt request 0 is
// raised by the interval timer, taken by the processor when its interrupt flag allows,
// and held in service until the handler writes a non-specific end of interrupt (20h)
// to the command port. A request raised while one is in service waits.
#pragma once

#include <cstdint>

namespace platform {

class InterruptController {
public:
    static constexpr std::uint16_t kCommandPort = 0x20;
    static constexpr std::uint8_t kEndOfInterrupt = 0x20;

    void raise_irq0() { irq0_pending_ = true; }
    // Whether a request waits that the processor could take now.
    bool irq0_ready() const { return irq0_pending_ && !irq0_in_service_; }
    // The processor takes the request: it is in service until its end.
    void acknowledge_irq0() {
        irq0_pending_ = false;
        irq0_in_service_ = true;
    }
    // A write to the command port; true when it ended the interrupt in service.
    bool write(std::uint8_t value) {
        if (value != kEndOfInterrupt) return false;
        irq0_in_service_ = false;
        return true;
    }

private:
    bool irq0_pending_ = false;
    bool irq0_in_service_ = false;
};

}  // namespace platform
