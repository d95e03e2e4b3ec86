// The video BIOS: what a mode set loads, the palette register and the DAC block.
#include <gtest/gtest.h>

#include <array>

#include "platform/machine.hpp"
#include "platform/pc.hpp"
#include "tests/support/test_host.hpp"

namespace {

using namespace platform;
using testing_support::TestHost;

// Same setup as the VGA tests: the host is built before the machine that takes its address, and
// the scope makes this machine current.
class VideoBiosTest : public ::testing::Test {
protected:
    TestHost host;
    Machine machine{Profile{}, &host};
    MachineScope scope{machine};
};

TEST_F(VideoBiosTest, ModeSetsLoadTheStandardPalettes) {
    video_bios::set_mode(0x13);
    // Mode 13h loads the 256-colour palette: entries 0 to 15 are the 16 text colours, 16 to 31 are
    // a grey ramp ending in white, 32 onward are colour ramps, and 248 onward are black.
    EXPECT_EQ(machine.vga().dac(1), (std::array<std::uint8_t, 3>{0, 0, 42}));
    EXPECT_EQ(machine.vga().dac(7), (std::array<std::uint8_t, 3>{42, 42, 42}));
    EXPECT_EQ(machine.vga().dac(9), (std::array<std::uint8_t, 3>{21, 21, 63}));
    EXPECT_EQ(machine.vga().dac(31), (std::array<std::uint8_t, 3>{63, 63, 63}));
    EXPECT_EQ(machine.vga().dac(32), (std::array<std::uint8_t, 3>{0, 0, 63}));
    EXPECT_EQ(machine.vga().dac(40), (std::array<std::uint8_t, 3>{63, 0, 0}));
    EXPECT_EQ(machine.vga().dac(248), (std::array<std::uint8_t, 3>{0, 0, 0}));
    video_bios::set_mode(0x03);
    // Mode 3 loads 64 colours indexed by bits: bits 0 to 2 add 42 to blue, green and red, and bits
    // 3 to 5 add 21. For 0x21 = 100001b that gives blue 42 and red 21.
    EXPECT_EQ(machine.vga().dac(0x21), (std::array<std::uint8_t, 3>{21, 0, 42}));
    EXPECT_EQ(machine.vga().dac(0x0D), (std::array<std::uint8_t, 3>{42, 0, 63}));
    // 0x14 = 010100b gives red 42 from bit 2 and green 21 from bit 4.
    EXPECT_EQ(machine.vga().dac(0x14), (std::array<std::uint8_t, 3>{42, 21, 0}));  // brown
}

TEST_F(VideoBiosTest, ModeTwelveClearsAllPlanesAndModeThirteenWhatItShows) {
    // In chained mode 13h a plane offset is an address with its low two bits cleared, so only
    // multiples of 4 are shown. Offset 4 of plane 2 is address 6, and offset 1 never appears.
    machine.vga().plane(2)[1] = 0xAA;
    machine.vga().plane(2)[4] = 0xAA;
    video_bios::set_mode(0x13);
    EXPECT_EQ(machine.vga().plane(2)[4], 0);     // shown by mode 13h
    EXPECT_EQ(machine.vga().plane(2)[1], 0xAA);  // not part of its chained view
    video_bios::set_mode(0x12);
    EXPECT_EQ(machine.vga().plane(2)[1], 0);
}

TEST_F(VideoBiosTest, ModeSetIsTracedAndAnUnknownModeChangesNothing) {
    video_bios::set_mode(0x13);
    EXPECT_EQ(video_bios::get_mode().mode, 0x13);
    EXPECT_EQ(video_bios::get_mode().columns, 40);
    // Mode 7 is rejected, so the mode stays 13h and, as the trace check below shows, only the
    // accepted mode set is recorded.
    video_bios::set_mode(0x07);  // monochrome text: not this adapter's
    EXPECT_EQ(video_bios::get_mode().mode, 0x13);
    const auto modes = host.events_of(TraceEvent::Kind::mode);
    ASSERT_EQ(modes.size(), 1u);
    EXPECT_EQ(modes[0].value, 0x13);
}

TEST(VideoBiosWithoutVga, GraphicsModesAreIgnored) {
    Profile profile;
    profile.vga = false;
    // Without a VGA, set_mode(0x13) is ignored and get_mode still reports text mode 03h.
    Machine machine(profile);
    MachineScope scope(machine);
    video_bios::set_mode(0x13);
    EXPECT_EQ(video_bios::get_mode().mode, 0x03);
}

TEST_F(VideoBiosTest, DacBlockTakesThreeLevelsAnEntryFromMemoryKeepingSixBits) {
    // The fourth byte has bit 6 set. The DAC keeps only six bits, so entry 255 gets red 4.
    std::array<std::uint8_t, 9> table = {1, 2, 3, 0x40 | 4, 5, 6, 7, 8, 9};
    program::place_data(0x1000, table);
    // Three entries from 254 go to 254, 255 and then 0.
    video_bios::set_dac_block(254, 3, Far{0x1000, 0});  // the index wraps past 255
    EXPECT_EQ(machine.vga().dac(254), (std::array<std::uint8_t, 3>{1, 2, 3}));
    EXPECT_EQ(machine.vga().dac(255), (std::array<std::uint8_t, 3>{4, 5, 6}));
    EXPECT_EQ(machine.vga().dac(0), (std::array<std::uint8_t, 3>{7, 8, 9}));
    EXPECT_EQ(machine.video_bios().dac_block_calls(), 1u);
}

TEST_F(VideoBiosTest, PaletteRegisterServiceReachesOnlyTheSixteenRegistersAndTheBorder) {
    video_bios::set_palette_register(4, 0x08);
    video_bios::set_palette_register(0x11, 0x05);
    // Index 0x10 is refused, while 0x11 (the border) is accepted. The check only shows that 0xFF
    // did not arrive.
    video_bios::set_palette_register(0x10, 0xFF);  // the mode control register: not this service's
    EXPECT_EQ(machine.vga().attribute(4), 0x08);
    EXPECT_EQ(machine.vga().attribute(0x11), 0x05);
    EXPECT_NE(machine.vga().attribute(0x10), 0xFF);
}

}  // namespace
