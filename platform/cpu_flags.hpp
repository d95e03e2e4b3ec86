// The processor's flags register as the program sees it: which bits of FLAGS and
// EFLAGS can be changed depends on the processor class, which is how a program tells
// an 8086, an 80286, a 386 and a 486 apart. The interrupt flag lives here too.
#pragma once

#include <cstdint>

#include "platform/profile.hpp"

namespace platform {

class CpuFlags {
public:
    static constexpr std::uint32_t kInterruptFlag = 1u << 9;
    static constexpr std::uint32_t kAlignmentCheckFlag = 1u << 18;

    explicit CpuFlags(CpuClass cpu) : cpu_(cpu) {}

    // PUSHF and POPF. A write returns true when it sets an interrupt flag that was
    // clear, so that a pending interrupt can be taken.
    std::uint16_t read_flags() const;
    bool write_flags(std::uint16_t flags);
    // PUSHFD and POPFD: a fault on a 16-bit processor.
    std::uint32_t read_eflags() const;
    bool write_eflags(std::uint32_t eflags);

    void clear_interrupt_flag() { flags_ &= ~kInterruptFlag; }
    void set_interrupt_flag() { flags_ |= kInterruptFlag; }
    bool interrupts_enabled() const { return (flags_ & kInterruptFlag) != 0; }

    // The whole register, as an interrupt saves it and IRET restores it.
    std::uint32_t saved() const { return flags_; }
    void restore(std::uint32_t flags) { flags_ = flags; }

private:
    CpuClass cpu_;
    std::uint32_t flags_ = 0x0002 | kInterruptFlag;
};

}  // namespace platform
