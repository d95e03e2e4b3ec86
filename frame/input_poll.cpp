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

std::uint16_t poll_input() {
    std::uint16_t abort_code = setup.mouse_absent == 1 ? 0 : mouse_driver::button_status();
    while (keyboard_bios::key_waiting()) {
        const Keystroke key = keyboard_bios::read_key();
        // Scan code first, then character code.
        switch (key.scan) {
        case kEndScan:  // also the keypad's End with Num Lock on, whatever its character
            abort_code = kEndAbort;
            continue;
        case kUpScan:
        case kDownScan:
        case kLeftScan:
        case kRightScan:
            continue;
        default:
            break;
        }
        if (key.character == kSpaceCharacter) abort_code = kSpaceAbort;
    }
    return abort_code;
}

}  // namespace frame
