// Tells, before a frame is composed, whether its picture can differ from the last
// one composed. The VGA composes a frame from its registers, video and text memory,
// DAC, the start address latched at the retrace and, for the blink of the cursor and
// of blinking characters, the frame number; the blinks change state only every eight
// frames. When none of these has changed, neither has the picture, and the window
// has nothing new to compose or show.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/vga.hpp"

namespace host {

class PictureWatch {
public:
    // Frames over which the blinks keep one state.
    static constexpr std::uint64_t kBlinkFrames = 8;

    // Whether frame `frame` of this VGA, latched at `start_address`, can look other
    // than the frame last passed here; remembers it either way. The first call says
    // yes.
    bool changed(const platform::Vga& vga, std::uint16_t start_address, std::uint64_t frame);
    // The next call says yes (the picture was lost, or must be shown again).
    void forget() { valid_ = false; }

private:
    struct Registers {
        std::array<std::uint8_t, 8> sequencer{};
        std::array<std::uint8_t, 16> graphics{};
        std::array<std::uint8_t, 32> crtc{};
        std::array<std::uint8_t, 32> attribute{};
        std::array<std::uint8_t, 256 * 3> dac{};
        std::uint16_t start_address = 0;
        std::uint64_t blink_phase = 0;
        friend bool operator==(const Registers&, const Registers&) = default;
    };

    static Registers registers_of(const platform::Vga& vga, std::uint16_t start_address, std::uint64_t frame);

    bool valid_ = false;
    Registers registers_;
    std::vector<std::uint8_t> memory_;  // the four planes, then text memory
};

}  // namespace host
