#include "scenes/text_scroller.hpp"

#include "frame/input_poll.hpp"
#include "platform/pc.hpp"

namespace scenes {

using namespace platform;

namespace {

constexpr std::uint16_t kTextSegment = 0xB800;
constexpr std::uint16_t kCells = 2'000;
constexpr std::uint16_t kBlackHalfBlock = 0x00DC;  // character 220 on attribute 0

}  // namespace

void init_text_grid() {
    video_bios::set_mode(0x03);
    video_bios::set_palette_register(4, 0x08);
    video_bios::set_palette_register(5, 0x01);
    video_bios::set_palette_register(6, 0x09);
    video_bios::set_palette_register(1, 0x21);
    video_bios::set_palette_register(2, 0x0D);
    video_bios::set_palette_register(3, 0x0F);
    for (std::uint16_t cell = 0; cell < kCells; ++cell) {
        memory::poke16(kTextSegment, static_cast<std::uint16_t>(2 * cell), kBlackHalfBlock);
    }
}

std::uint16_t run_text_scroller_scene() {
    return frame::poll_input();
}

}  // namespace scenes
