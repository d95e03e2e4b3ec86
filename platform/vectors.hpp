// The interrupt vector table at 0000:0000 (256 far pointers, the first kilobyte of
// memory), and the routines that its vectors point to. The program's own routines and
// the BIOS's are native code: each is given an address in its code segment, so that it
// can be put into the table and found again when an interrupt goes through it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/types.hpp"

namespace platform {

class VectorTable {
public:
    static constexpr std::uint32_t kTableBytes = 1024;

    Far get(std::uint8_t number) const;
    void set(std::uint8_t number, Far handler);
    // The table's bytes, as memory at linear addresses 0 to 1023.
    std::uint8_t& byte(std::uint32_t linear) { return table_[linear % kTableBytes]; }

private:
    std::array<std::uint8_t, kTableBytes> table_{};
};

// The routines at their addresses. Like the program's memory, they are not in a
// snapshot of the machine: a machine that restores one must have the same routines
// at the same addresses, which their names tell.
class Routines {
public:
    static constexpr std::uint16_t kProgramCodeSegment = 0x0800;

    // A routine at a fixed address (the BIOS's own).
    void add_routine(Far address, std::function<void()> routine, std::string_view name);
    // A routine of the program at an address in its code segment, the same address
    // every time it is asked for by the same name.
    Far code_address(std::function<void()> routine, std::string_view name);
    // The routine at `address`, or nullptr when no code is there.
    const std::function<void()>* routine_at(Far address) const;
    // The routines' names, in the order they were placed: the same for two machines
    // on which the same routines are at the same addresses.
    std::vector<std::string> names() const;

private:
    struct NativeCode {
        Far address;
        std::function<void()> routine;
        std::string name;
    };

    std::vector<NativeCode> code_;
    // Where in code_ the last routine found is: an interrupt goes through the same
    // vector over and over.
    mutable std::size_t found_ = 0;
};

}  // namespace platform
