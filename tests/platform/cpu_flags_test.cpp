// Processor flags as each processor class shows them to the class test.
#include <gtest/gtest.h>

#include "platform/machine.hpp"
#include "platform/pc.hpp"

namespace {

using namespace platform;

// Each row gives one processor class's expected flag readings. A class without EFLAGS skips the
// alignment-check field, because reading EFLAGS throws first.
struct FlagCase {
    CpuClass cpu;
    std::uint16_t after_zero;    // bits 12-15 after loading 0
    std::uint16_t after_7000;    // bits 12-14 after loading 7000h
    bool has_eflags;
    // Whether bit 18 of EFLAGS (0x40000, the alignment-check flag) keeps a written change: only
    // the i486 row expects it to.
    bool alignment_check_toggles;
};

class CpuFlagsTest : public ::testing::TestWithParam<FlagCase> {};

TEST_P(CpuFlagsTest, FlagsBehaveAsTheProcessorClass) {
    const FlagCase c = GetParam();
    Profile profile;
    profile.cpu = c.cpu;
    Machine machine(profile);
    MachineScope scope(machine);

    // Loading 0 shows which of the top bits the class forces on: the 8086 row reads back F000h,
    // the 80286 row 0000h.
    cpu::write_flags(0x0000);
    EXPECT_EQ(cpu::read_flags() & 0xF000, c.after_zero);
    // Loading 7000h shows whether bits 12-14 can be set at all: the 80286 row reads them back as
    // zero, the other classes keep them.
    cpu::write_flags(0x7000);
    EXPECT_EQ(cpu::read_flags() & 0x7000, c.after_7000);
    // Without EFLAGS the 32-bit read raises MachineFault, so the case ends here.
    if (!c.has_eflags) {
        EXPECT_THROW(cpu::read_eflags(), MachineFault);
        return;
    }
    const std::uint32_t eflags = cpu::read_eflags();
    // Writing back the read value with only bit 18 flipped, then XORing the new read with the old,
    // leaves 0x40000 exactly when the flip held.
    cpu::write_eflags(eflags ^ 0x40000);
    EXPECT_EQ((cpu::read_eflags() ^ eflags) & 0x40000, c.alignment_check_toggles ? 0x40000u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Classes, CpuFlagsTest,
                         ::testing::Values(FlagCase{CpuClass::i8086, 0xF000, 0x7000, false, false},
                                           FlagCase{CpuClass::i80286, 0x0000, 0x0000, false, false},
                                           FlagCase{CpuClass::i386, 0x0000, 0x7000, true, false},
                                           FlagCase{CpuClass::i486, 0x0000, 0x7000, true, true}));

TEST(CpuFlags, InterruptFlagFollowsCliStiAndFlagWrites) {
    Machine machine;
    MachineScope scope(machine);
    EXPECT_TRUE(machine.cpu().interrupts_enabled());
    // The saved word is taken while interrupts are on, so restoring it after cli must turn them
    // back on through the flag write alone.
    const std::uint16_t saved = cpu::read_flags();
    cpu::cli();
    EXPECT_FALSE(machine.cpu().interrupts_enabled());
    cpu::write_flags(saved);
    EXPECT_TRUE(machine.cpu().interrupts_enabled());
}

}  // namespace
