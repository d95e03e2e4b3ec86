/*
 * Programs the VGA for unchained 256-colour output and writes to it through the indexed register
 * ports. The screen state holds the draw page segment and the picture's video offset. Each
 * show_page call displays one page and makes the other the draw page, which clear_page and
 * copy_picture_to_planes then fill through the sequencer map mask.
 */
#include "video/planar_screen.hpp"

#include "platform/pc.hpp"
#include "store/ems_store.hpp"

namespace video {

using namespace platform;

ScreenState screen;

namespace {

constexpr std::uint16_t kSequencerIndex = 0x3C4;
constexpr std::uint16_t kGraphicsIndex = 0x3CE;
constexpr std::uint16_t kCrtcIndex = 0x3D4;
constexpr std::uint16_t kInputStatus1 = 0x3DA;
constexpr std::uint8_t kRetraceBit = 0x08;

constexpr std::uint8_t kMapMask = 0x02;
constexpr std::uint8_t kMemoryMode = 0x04;
constexpr std::uint8_t kGraphicsMode = 0x05;
constexpr std::uint8_t kMiscellaneous = 0x06;
constexpr std::uint8_t kMaximumScanLine = 0x09;
constexpr std::uint8_t kStartAddressHigh = 0x0C;
constexpr std::uint8_t kStartAddressLow = 0x0D;
constexpr std::uint8_t kUnderlineLocation = 0x14;
constexpr std::uint8_t kModeControl = 0x17;

}  // namespace

// Read-modify-write keeps the register's other bits: Mode Control with AND 0xFF and OR 0x40 sets
// only bit 6.
void modify_register(std::uint16_t index_port, std::uint8_t index, std::uint8_t and_mask,
                     std::uint8_t or_mask) {
    const auto data_port = static_cast<std::uint16_t>(index_port + 1);
    io::out(index_port, index);
    const std::uint8_t value = io::in(data_port);
    io::out(data_port, static_cast<std::uint8_t>((value & and_mask) | or_mask));
}

void set_map_mask(std::uint8_t mask) {
    io::out(kSequencerIndex, kMapMask);
    io::out(kSequencerIndex + 1, mask);
}

void set_unchained_mode() {
    video_bios::set_mode(0x13);
    modify_register(kGraphicsIndex, kGraphicsMode, 0xEF);       // host odd/even off
    modify_register(kGraphicsIndex, kMiscellaneous, 0xFD);      // chain odd/even off
    modify_register(kSequencerIndex, kMemoryMode, 0xF7, 0x04);  // chain-4 off, sequential
    modify_register(kCrtcIndex, kUnderlineLocation, 0xBF);      // double-word addressing off
    modify_register(kCrtcIndex, kModeControl, 0xFF, 0x40);      // byte addressing
    // Line compare bit 9 off: the compare value 511 lies beyond the frame's 449 lines,
    // so the screen never splits. The line doubling stays.
    modify_register(kCrtcIndex, kMaximumScanLine, 0xBF);
}

void set_start_address(std::uint16_t address) {
    io::out(kCrtcIndex, kStartAddressHigh);
    io::out(kCrtcIndex + 1, static_cast<std::uint8_t>(address >> 8));
    io::out(kCrtcIndex, kStartAddressLow);
    io::out(kCrtcIndex + 1, static_cast<std::uint8_t>(address & 0xFF));
}

std::uint16_t show_page1() {
    // Offset 16,000 is where page1 starts, so page1 is shown and page0 becomes the draw page.
    set_start_address(kPageBytes);
    screen.draw_page = page0;
    return screen.draw_page;
}

std::uint16_t show_page0() {
    set_start_address(0);
    screen.draw_page = page1;
    return screen.draw_page;
}

void wait_retrace() {
    // Waiting first for any retrace in progress to end makes the return fall at the start of a new
    // retrace, so back-to-back calls count whole frames.
    while (io::in(kInputStatus1) & kRetraceBit) {
    }
    while (!(io::in(kInputStatus1) & kRetraceBit)) {
    }
}

void clear_page() {
    set_map_mask(0x0F);
    // With all four planes enabled, each dword written fills one offset in every plane, so 4,000
    // dwords clear 16,000 bytes per plane.
    memory::fill32(screen.draw_page, 0, 0, kPageBytes / 4);  // rep stosd
}

void copy_picture_to_planes() {
    const std::uint16_t frame = store::ems_store.page_frame_segment;
    std::uint8_t mask = 1;
    for (std::uint16_t p = 0; p < 4; ++p, mask = static_cast<std::uint8_t>(mask << 1)) {
        set_map_mask(mask);
        for (std::uint16_t k = 0; k < kPageBytes; ++k) {
            // Source byte 4k+p is linear pixel 4k+p of a 320-wide picture, so it goes to plane p
            // at offset k: pixel (2, 1) is byte 322, plane 2, offset picture_dest + 80.
            const std::uint8_t pixel = memory::peek8(frame, static_cast<std::uint16_t>(4 * k + p));
            memory::poke8(kVideoSegment, static_cast<std::uint16_t>(screen.picture_dest + k), pixel);
        }
    }
}

}  // namespace video
