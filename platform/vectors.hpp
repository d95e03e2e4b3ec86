// The interrupt vector table at 0000:0000 (256 far pointers, the first kilobyte of
// memory) and the routines that run there. The program's own routines and the BIOS's
// are native code: each is given an address in its code segment, so that it can be
// put into the table and found again when an interrupt goes through it.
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
    static constexpr std::uint16_t kProgramCodeSegment = 0x0800;
    static constexpr std::uint32_t kTableBytes = 1024;

    Far get(std::uint8_t number) const;
    void set(std::uint8_t number, Far handler);
    // The table's bytes, as memory at linear addresses 0 to 1023.
    std::uint8_t& byte(std::uint32_t linear) { return table_[linear % kTableBytes]; }

    // A routine at a fixed address (the BIOS's own).
    void add_routine(Far address, std::function<void()> routine, std::string_view name);
    // A routine of the program at an address in its code segment, the same address
    // every time it is asked for by the same name.
    Far code_address(std::function<void()> routine, std::string_view name);
    // The routine at `address`, or nullptr when no code is there.
    const std::function<void()>* routine_at(Far address) const;

    // The table as it stands, and the routines' names in the order of their addresses:
    // what a snapshot of the machine keeps.
    struct Kept {
        std::array<std::uint8_t, kTableBytes> table;
        std::vector<std::string> routines;
    };
    Kept kept() const;
    // Takes up a kept table. Its routines must be this table's, at the same addresses.
    void restore(const Kept& kept);

private:
    struct NativeCode {
        Far address;
        std::function<void()> routine;
        std::string name;
    };

    std::array<std::uint8_t, kTableBytes> table_{};
    std::vector<NativeCode> code_;
    // Where in code_ the last routine found is: an interrupt goes through the same
    // vector over and over.
    mutable std::size_t found_ = 0;
};

}  // namespace platform
