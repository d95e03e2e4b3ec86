/*
 * Reads one poll's abort code: the mouse button status, left at 0 when setup recorded no mouse,
 * then every keystroke waiting in the BIOS buffer. key_abort_code classifies each key by scan code
 * before character code.
 */
#include "frame/input_poll.hpp"

#include "frame/setup.hpp"
#include "platform/pc.hpp"

namespace frame {

using namespace platform;

namespace {

constexpr std::uint8_t kEndScan = 0x4F;
constexpr std::uint8_t kUpScan = 0x48;
constexpr std::uint8_t kDownScan = 0x50;
constexpr std::uint8_t kLeftScan = 0x4B;
constexpr std::uint8_t kRightScan = 0x4D;
constexpr std::uint8_t kSpaceCharacter = 0x20;

constexpr std::uint16_t kSpaceAbort = 1;
constexpr std::uint16_t kEndAbort = 2;

}  // namespace

std::uint16_t key_abort_code(Keystroke key) {
    // Scan code first, then character code.
    switch (key.scan) {
    case kEndScan:  // also the keypad's End with Num Lock on, whatever its character
        return kEndAbort;
    case kUpScan:
    case kDownScan:
    case kLeftScan:
    case kRightScan:
        return 0;
    default:
        break;
    }
    return key.character == kSpaceCharacter ? kSpaceAbort : 0;
}

std::uint16_t poll_input() {
    std::uint16_t abort_code = setup.mouse_absent == 1 ? 0 : mouse_driver::button_status();
    while (keyboard_bios::key_waiting()) {
        // Draining the whole buffer swallows arrows and other keys; a non-zero key code replaces
        // what came before, so the right button (2) followed by the space bar gives 1.
        if (const std::uint16_t code = key_abort_code(keyboard_bios::read_key()); code != 0) abort_code = code;
    }
    return abort_code;
}

}  // namespace frame
