// The mouse driver (interrupt 33h): present or not, and the buttons the host reports
// held (bit 0 left, bit 1 right, bit 2 middle). A machine without a driver answers
// as a driver that finds no mouse.
#pragma once

#include <cstdint>

namespace platform {

class Mouse {
public:
    explicit Mouse(bool installed) : installed_(installed) {}

    // Service 0: 0xFFFF when a mouse is installed, else 0.
    std::uint16_t reset() const { return installed_ ? 0xFFFF : 0x0000; }
    // Service 3: the buttons held now.
    std::uint16_t button_status() const { return installed_ ? static_cast<std::uint16_t>(buttons_ & 7) : 0; }
    void set_buttons(std::uint16_t buttons) { buttons_ = buttons; }

private:
    bool installed_;
    std::uint16_t buttons_ = 0;
};

}  // namespace platform
