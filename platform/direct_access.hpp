// The memory that the program's most common accesses reach at once, without a call
// into the machine: the pages wholly of plain memory, the VGA's planes while the
// window writes to one plane alone, and text memory; and the machine's clock, so that
// a read of text memory pays its cost at once while nothing falls due before it ends.
// The installed machine keeps this up to date; platform/pc.hpp's inline accesses use
// it and hand everything else (video reads, a text read that reaches a frame start or
// a timer tick, and all the rest) to the machine.
#pragma once

#include <array>
#include <cstdint>

#include "platform/clock.hpp"

namespace platform::detail {

struct DirectAccess {
    static constexpr std::uint32_t kPageSize = 4'096;
    static constexpr std::uint32_t kVideoBase = 0xA0000;
    static constexpr std::uint32_t kVideoSize = 0x10000;
    static constexpr std::uint32_t kTextBase = 0xB8000;
    static constexpr std::uint32_t kTextSize = 0x8000;
    // Video and text memory are marked as changed by blocks of this size.
    static constexpr std::uint32_t kBlockSize = 4'096;

    // The first byte of each 4 KB page that is wholly plain memory, null for every
    // other page. A segment and offset reach up to 10FFEFh, which wraps to the first
    // 64 KB (the address line A20 is off): the pages past 1 MB repeat the first 16, so
    // that an inline access finds its page without wrapping the address.
    static constexpr std::uint32_t kReach = 0x110000;
    std::array<std::uint8_t*, kReach / kPageSize> pages{};
    // The plane that a write of the window goes to while it goes to one plane alone;
    // null while chain-4 is on or the map mask enables no plane or several.
    std::uint8_t* window_plane = nullptr;
    // The VGA's marks of changed blocks of the planes; null when there is no VGA.
    bool* plane_marks = nullptr;
    // Text memory and its marks; null when there is no VGA.
    std::uint8_t* text = nullptr;
    bool* text_marks = nullptr;

    // The machine's clock: the machine's own, kept here.
    Time now = 0;
    // A paid cost that ends before this moment only moves the clock: the next frame
    // start or timer tick, whichever comes first; 0 while an interrupt handler runs,
    // whose time is not modelled, so that every cost then goes to the machine.
    Time quiet_until = 0;
    // What one read of video or text memory costs.
    Time read_cost = 0;
};

// The installed machine's, kept up to date by it in place (at a fixed address, so
// that an inline access reaches a page with one load less); one that reaches nothing
// when no machine is installed, so that every access then goes the machine's way and
// finds that there is none.
extern DirectAccess direct_access;

}  // namespace platform::detail
