// Programming the VGA's registers from a test, as the show's code does through its
// ports: an indexed register, the unchained 320x200 layout the scenes draw into, the
// map mask and the display's start address.
#pragma once

#include <cstdint>

#include "platform/pc.hpp"

namespace testing_support {

inline void write_register(std::uint16_t index_port, std::uint8_t index, std::uint8_t value) {
    platform::io::out(index_port, index);
    platform::io::out(static_cast<std::uint16_t>(index_port + 1), value);
}

// Mode 13h reprogrammed to four sequential planes and byte addressing.
inline void unchained_320x200() {
    using namespace platform;
    video_bios::set_mode(0x13);
    write_register(vga_port::sequencer_index, vga_reg::seq_memory_mode, 0x06);
    write_register(vga_port::graphics_index, vga_reg::gc_graphics_mode, 0x40);
    write_register(vga_port::graphics_index, vga_reg::gc_miscellaneous, 0x05);
    write_register(vga_port::crtc_index, vga_reg::crtc_underline_location, 0x00);
    write_register(vga_port::crtc_index, vga_reg::crtc_mode_control, 0xE3);
}

inline void map_mask(std::uint8_t mask) {
    write_register(platform::vga_port::sequencer_index, platform::vga_reg::seq_map_mask, mask);
}

// The start address, which the display latches at the next frame's start.
inline void write_start_address(std::uint16_t start) {
    using namespace platform;
    write_register(vga_port::crtc_index, vga_reg::crtc_start_address_high, static_cast<std::uint8_t>(start >> 8));
    write_register(vga_port::crtc_index, vga_reg::crtc_start_address_low, static_cast<std::uint8_t>(start & 0xFF));
}

}  // namespace testing_support
