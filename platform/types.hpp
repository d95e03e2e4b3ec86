// What the program and the PC exchange: real-mode addresses, the registers that the
// interrupt services return, the fixed places of the PC's memory map, and how the
// program ends.
#pragma once

#include <cstdint>
#include <stdexcept>

namespace platform {

// A real-mode address.
struct Far {
    std::uint16_t segment = 0;
    std::uint16_t offset = 0;
    friend bool operator==(const Far&, const Far&) = default;
};

// The VGA's graphics window and the colour text memory.
inline constexpr std::uint16_t kVideoSegment = 0xA000;
inline constexpr std::uint16_t kTextSegment = 0xB800;

// DOS service 4Ch: the program has ended with this status.
struct ProgramEnded {
    std::uint8_t status;
};

// The program did something that has no defined outcome on the machine (a 32-bit
// instruction on a 16-bit processor, an interrupt through a vector that points
// nowhere). A fault in the program, never in its data.
class MachineFault : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// A keystroke as the keyboard BIOS returns it.
struct Keystroke {
    std::uint8_t scan = 0;
    std::uint8_t character = 0;
    friend bool operator==(const Keystroke&, const Keystroke&) = default;
};

// Carry flag and AX after a DOS call.
struct DosResult {
    bool carry = false;
    std::uint16_t ax = 0;
};

struct DosVersion {
    std::uint8_t major = 0;
    std::uint8_t minor = 0;
};

// Video BIOS service 0Fh.
struct VideoModeInfo {
    std::uint8_t mode = 0;
    std::uint8_t columns = 0;
    std::uint8_t page = 0;
};

// An EMS driver call: the status (AH) and what the service returns.
struct EmsResult {
    std::uint8_t status = 0;
    std::uint16_t value = 0;  // segment, free pages or handle
    std::uint16_t total = 0;  // service 42h: all pages
};

}  // namespace platform
