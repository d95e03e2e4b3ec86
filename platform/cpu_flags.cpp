#include "platform/cpu_flags.hpp"

#include "platform/types.hpp"

namespace platform {

std::uint16_t CpuFlags::read_flags() const {
    return static_cast<std::uint16_t>(flags_ & 0xFFFF);
}

bool CpuFlags::write_flags(std::uint16_t flags) {
    std::uint32_t value = (flags_ & 0xFFFF0000u) | flags;
    switch (cpu_) {
    case CpuClass::i8086: value |= 0xF000; break;     // bits 12-15 always read 1
    case CpuClass::i80286: value &= ~0xF000u; break;  // in real mode always 0
    case CpuClass::i386:
    case CpuClass::i486: value &= ~0x8000u; break;    // IOPL and NT writable
    }
    value = (value | 0x0002) & ~0x0028u;  // bit 1 reads 1, bits 3 and 5 read 0
    const bool enabling = !interrupts_enabled() && (value & kInterruptFlag);
    flags_ = value;
    return enabling;
}

std::uint32_t CpuFlags::read_eflags() const {
    if (cpu_ == CpuClass::i8086 || cpu_ == CpuClass::i80286) {
        throw MachineFault("32-bit flags register on a 16-bit processor");
    }
    return flags_;
}

bool CpuFlags::write_eflags(std::uint32_t eflags) {
    if (cpu_ == CpuClass::i8086 || cpu_ == CpuClass::i80286) {
        throw MachineFault("32-bit flags register on a 16-bit processor");
    }
    // Of the upper half only the alignment-check bit matters here, and only a 486
    // or later lets it be set.
    const std::uint32_t upper = cpu_ == CpuClass::i486 ? (eflags & kAlignmentCheckFlag) : 0u;
    flags_ = (flags_ & 0xFFFF) | upper;
    return write_flags(static_cast<std::uint16_t>(eflags & 0xFFFF));
}

}  // namespace platform
