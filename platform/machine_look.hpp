// A read-only look at the machine, for the host's inspector: the DAC, the four planes
// and text memory, where the display reads them, the EMS page frame's mapping and the
// keyboard buffer. Only this face reaches into the devices; it changes nothing and
// costs the machine no time, so that a run looked at is the same run as one that is
// not.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/clock.hpp"
#include "platform/types.hpp"
#include "platform/vga.hpp"

namespace platform {

class Machine;

// How the display reads memory for the frame that begins at the latched start address.
struct DisplayLayout {
    enum class Kind { text, colour_16, colour_256 };
    Kind kind = Kind::text;
    // The address counter's value at the first character clock of each displayed row
    // (a graphics line, or a text row), in order from the top, split screen included.
    std::vector<std::uint16_t> rows;
    unsigned clocks = 0;            // character clocks a row
    std::uint16_t start = 0;        // the latched start address
    std::uint16_t row_stride = 0;   // counter steps from a row to the next
    unsigned address_shift = 0;     // the counter to a plane offset: 0 byte, 1 word, 2 doubleword
    bool chain_4 = false;           // the processor's writes are chained
};

// Where physical page `page` of the EMS frame leads.
struct EmsMapping {
    std::uint16_t handle = 0;
    std::uint16_t logical = 0;
};

class Inspect {
public:
    explicit Inspect(const Machine& machine) : machine_(machine) {}

    Time now() const;
    std::uint64_t frame() const;

    const DacTable& dac() const;
    std::span<const std::uint8_t, Vga::kPlaneSize> plane(int p) const;
    std::span<const std::uint8_t, Vga::kTextSize> text_memory() const;
    // The DAC entry that a 4-bit colour of a text or 16-colour screen shows, through the
    // attribute controller's palette and colour select.
    std::uint8_t dac_index_for_attribute(std::uint8_t colour) const;
    DisplayLayout display() const;
    // The mode number the video BIOS last set.
    std::uint8_t video_mode() const;

    std::array<std::optional<EmsMapping>, 4> ems_mapping() const;
    // The keystrokes waiting in the BIOS buffer, oldest first.
    std::vector<Keystroke> keys() const;

private:
    const Machine& machine_;
};

}  // namespace platform
