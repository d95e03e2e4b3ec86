// The planar screen: mode 13h reprogrammed to its unchained layout, four planes of
// 64 KB, two pages shown alternately and flipped at the vertical retrace.
//
// Pixel (x, y) of a page lies in plane x & 3 at offset y * 80 + (x >> 2) from the
// page's start.
#pragma once

#include <array>
#include <cstdint>

namespace video {

inline constexpr std::uint16_t page0 = 0xA000;  // video offsets 0 to 15,999
inline constexpr std::uint16_t page1 = 0xA3E8;  // video offsets 16,000 to 31,999
inline constexpr std::uint16_t kPageBytes = 16'000;
inline constexpr std::uint16_t kBytesPerLine = 80;

// Map-mask values that select one plane each.
inline constexpr std::array<std::uint8_t, 4> plane_mask = {1, 2, 4, 8};

struct ScreenState {
    std::uint16_t draw_page = page0;  // segment of the page the drawing routines write
    std::uint16_t picture_dest = 0;   // video offset for copy_picture_to_planes
};

extern ScreenState screen;

void set_unchained_mode();
// Put a page on the display (from the next retrace) and make the other the draw page.
std::uint16_t show_page1();
std::uint16_t show_page0();
void set_start_address(std::uint16_t address);
void wait_retrace();
void clear_page();
void copy_picture_to_planes();

// Sequencer map mask, as every routine that writes video memory sets it first.
void set_map_mask(std::uint8_t mask);

// Read, AND, OR and write back one indexed VGA register (index port 0x3C4, 0x3CE or
// 0x3D4; its data port is the next one).
void modify_register(std::uint16_t index_port, std::uint8_t index, std::uint8_t and_mask,
                     std::uint8_t or_mask = 0);

}  // namespace video
