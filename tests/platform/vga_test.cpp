// The VGA model: how processor writes reach the planes, and how the display is
// composed from memory, registers and DAC.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>

#include "platform/machine.hpp"
#include "platform/pc.hpp"
#include "tests/support/test_host.hpp"
#include "tests/support/vga_registers.hpp"

namespace {

using namespace platform;
using namespace testing_support;

class VgaTest : public ::testing::Test {
protected:
    // Members are initialised in declaration order, so the host exists before the machine takes
    // its address, and the MachineScope, which makes this machine the one that the free functions
    // (memory::poke8, io::out, video_bios) act on, is built last.
    TestHost host;
    Machine machine{Profile{}, &host};
    MachineScope scope{machine};

    // Composes the next frame and returns it.
    const FrameImage& next_frame() {
        // The wanted frame is one past the current one. It is put into frames_wanted before
        // advancing so that the host records its image during the advance. at() throws if no image
        // with that number was stored.
        const std::uint64_t next = machine.frame() + 1;
        host.frames_wanted.insert(next);
        machine.advance_to(frame_start(next));
        return host.frames.at(next);
    }
    // Returns the pixel's first three bytes in the same channel order that dac_rgb builds, so the
    // two can be compared directly.
    static std::array<std::uint8_t, 3> rgb(const FrameImage& image, int x, int y) {
        const auto* p = image.pixel(x, y);
        return {p[0], p[1], p[2]};
    }
    // The expected colour of a palette index is read from the DAC as it is now, with its 6-bit
    // levels widened by the same expand_level the display uses, so the tests do not depend on
    // which palette is loaded.
    std::array<std::uint8_t, 3> dac_rgb(std::uint8_t index) const {
        const auto levels = machine.vga().dac(index);
        return {Vga::expand_level(levels[0]), Vga::expand_level(levels[1]), Vga::expand_level(levels[2])};
    }
};

TEST_F(VgaTest, UnchainedWritesGoToEveryPlaneInTheMapMask) {
    unchained_320x200();
    // Mask 0x05 has bits 0 and 2 set, so the byte lands in planes 0 and 2 and planes 1 and 3 keep
    // their zero.
    map_mask(0x05);
    memory::poke8(0xA000, 1000, 0x5A);
    EXPECT_EQ(machine.vga().plane(0)[1000], 0x5A);
    EXPECT_EQ(machine.vga().plane(1)[1000], 0x00);
    EXPECT_EQ(machine.vga().plane(2)[1000], 0x5A);
    EXPECT_EQ(machine.vga().plane(3)[1000], 0x00);
    map_mask(0x08);
    // Segment 0xA3E8 lies 0x3E8 × 16 = 16,000 bytes into the window, so offset 5 is plane offset
    // 16,005. Mask 0x08 selects plane 3 alone.
    memory::poke8(0xA3E8, 5, 0x77);  // page 1's segment: video offset 16,005
    EXPECT_EQ(machine.vga().plane(3)[16'005], 0x77);
    EXPECT_EQ(machine.vga().plane(2)[16'005], 0x00);
}

TEST_F(VgaTest, ThirtyTwoBitStoreWritesFourConsecutiveOffsetsOfEachPlane) {
    unchained_320x200();
    map_mask(0x0F);
    // The value is stored little-endian: 0x11 goes to offset 100 and 0x44 to 103. Offset 104 must
    // stay zero, which shows the store covers exactly four offsets.
    memory::poke32(0xA000, 100, 0x44332211);
    for (int p = 0; p < 4; ++p) {
        EXPECT_EQ(machine.vga().plane(p)[100], 0x11);
        EXPECT_EQ(machine.vga().plane(p)[101], 0x22);
        EXPECT_EQ(machine.vga().plane(p)[102], 0x33);
        EXPECT_EQ(machine.vga().plane(p)[103], 0x44);
        EXPECT_EQ(machine.vga().plane(p)[104], 0x00);
    }
}

// A string store leaves the planes as the single stores would, whatever the mode, the
// map mask, the value, or where the run ends (past the window's end it wraps within
// the segment).
TEST_F(VgaTest, StringStoreWritesWhatItsThirtyTwoBitStoresWould) {
    // One comparison case: chained or unchained mode, the map mask, where the run starts, the
    // 32-bit value and how many stores it makes.
    struct Run {
        bool chained;
        std::uint8_t mask;
        std::uint16_t segment;
        std::uint16_t offset;
        std::uint32_t value;
        std::uint16_t count;
    };
    // The cases cover a full unchained page (4,000 stores × 4 = 16,000 bytes), two planes of page
    // 1, chained mode 13h, and a run from 0xFFE0 whose 64 bytes pass 0xFFFF, so its last 32 bytes
    // wrap to offsets 0 to 31.
    const std::array<Run, 4> runs = {{
        {false, 0x0F, 0xA000, 0, 0, 4000},
        {false, 0x06, 0xA3E8, 12, 0x80402010, 700},
        {true, 0x0F, 0xA000, 320, 0x04030201, 90},
        {false, 0x09, 0xA000, 0xFFE0, 0xDEADBEEF, 16},
    }};
    for (const Run& run : runs) {
        // Each run gets two fresh machines, so nothing written by an earlier run can mask a
        // difference.
        TestHost string_host;
        TestHost single_host;
        Machine string{Profile{}, &string_host};
        Machine single{Profile{}, &single_host};
        // Both machines are put into the same mode and map mask before either one stores anything.
        for (Machine* m : {&string, &single}) {
            MachineScope on(*m);
            if (run.chained) {
                video_bios::set_mode(0x13);
            } else {
                unchained_320x200();
            }
            map_mask(run.mask);
        }
        {
            MachineScope on(string);
            memory::fill32(run.segment, run.offset, run.value, run.count);
        }
        {
            MachineScope on(single);
            for (std::uint16_t k = 0; k < run.count; ++k) {
                // The cast makes the offset wrap at 65,536 in the same way that the string store
                // wraps within the segment.
                memory::poke32(run.segment, static_cast<std::uint16_t>(run.offset + 4 * k), run.value);
            }
        }
        for (int p = 0; p < 4; ++p) {
            // Whole planes are compared, so a stray byte anywhere, and not just in the run, fails
            // the case.
            EXPECT_TRUE(std::ranges::equal(string.vga().plane(p), single.vga().plane(p))) << "plane " << p;
        }
    }
}

TEST_F(VgaTest, ChainFourPutsEachPixelInPlaneOfItsLowAddressBits) {
    video_bios::set_mode(0x13);
    // pixel (5, 1) of the linear mode 13h screen
    memory::poke8(0xA000, 325, 9);
    EXPECT_EQ(machine.vga().plane(1)[324], 9);
    EXPECT_EQ(machine.vga().plane(1)[325], 0);
    const FrameImage& image = next_frame();
    ASSERT_EQ(image.width, 320);
    ASSERT_EQ(image.height, 200);
    EXPECT_EQ(rgb(image, 5, 1), dac_rgb(9));
    // Pixel (4, 1) is address 324, which is plane 0 offset 324. That byte was never written, so
    // the pixel shows DAC entry 0.
    EXPECT_EQ(rgb(image, 4, 1), dac_rgb(0));
}

TEST_F(VgaTest, UnchainedDisplayReadsPlaneXMod4AtStartPlusLineTimes80) {
    unchained_320x200();
    map_mask(0x02);                    // plane 1: x & 3 == 1
    // Offset = y × 80 + x / 4: 1 × 80 + 5 / 4 = 81.
    memory::poke8(0xA000, 81, 12);     // pixel (5, 1)
    map_mask(0x08);
    // 199 × 80 + 319 / 4 = 15,920 + 79 = 15,999. Since 319 & 3 = 3, it goes in plane 3, hence mask
    // 0x08.
    memory::poke8(0xA000, 15'999, 14); // pixel (319, 199)
    const FrameImage& image = next_frame();
    EXPECT_EQ(rgb(image, 5, 1), dac_rgb(12));
    EXPECT_EQ(rgb(image, 319, 199), dac_rgb(14));
    EXPECT_EQ(rgb(image, 4, 1), dac_rgb(0));
}

TEST_F(VgaTest, StartAddressWrapsAtSixtyFourKilobytes) {
    unchained_320x200();
    map_mask(0x01);
    memory::poke8(0xA000, 65'376, 3);  // first byte of the last 160: top line
    memory::poke8(0xA000, 0, 4);       // first byte of page 0: line 2
    // 0xFF60 is 65,376, the byte written first above.
    write_start_address(0xFF60);
    const FrameImage& image = next_frame();
    EXPECT_EQ(rgb(image, 0, 0), dac_rgb(3));
    EXPECT_EQ(rgb(image, 0, 2), dac_rgb(4));
}

TEST_F(VgaTest, StartAddressTakesEffectAtTheNextRetrace) {
    unchained_320x200();
    map_mask(0x01);
    memory::poke8(0xA000, 16'000, 5);  // pixel (0, 0) of page 1
    // This frame was composed with start address 0, so page 1's byte is not in it.
    const FrameImage& shown = next_frame();
    const std::uint64_t shown_number = machine.frame();
    // Advancing half a frame from the current time stays inside the same frame number, which the
    // next check confirms.
    machine.advance_to(machine.now() + kUnitsPerFrame / 2);  // mid-frame
    write_start_address(16'000);
    EXPECT_EQ(machine.frame(), shown_number);
    // The image already returned must not change because of a register write made after it was
    // composed.
    EXPECT_EQ(rgb(shown, 0, 0), dac_rgb(0));  // the frame on display keeps its start
    EXPECT_EQ(rgb(next_frame(), 0, 0), dac_rgb(5));
}

TEST_F(VgaTest, MaximumScanLineChoosesLineDoublingOrFourHundredLines) {
    unchained_320x200();
    map_mask(0x01);
    memory::poke8(0xA000, 80, 7);  // second row
    EXPECT_EQ(next_frame().height, 200);
    EXPECT_EQ(rgb(host.frames.rbegin()->second, 0, 1), dac_rgb(7));
    io::out(vga_port::crtc_index, vga_reg::crtc_maximum_scan_line);
    // Reads the current value back through the data port and keeps only bits 4 to 6, clearing bit
    // 7 and bits 0 to 3. After this the frame is composed at 400 lines instead of 200.
    io::out(vga_port::crtc_data, static_cast<std::uint8_t>(io::in(vga_port::crtc_data) & 0x70));
    const FrameImage& image = next_frame();
    EXPECT_EQ(image.width, 320);
    EXPECT_EQ(image.height, 400);
    // With 400 lines each memory line appears once, so byte 80 still shows on row 1.
    EXPECT_EQ(rgb(image, 0, 1), dac_rgb(7));
}

TEST_F(VgaTest, LineCompareRestartsTheDisplayAtAddressZero) {
    unchained_320x200();
    map_mask(0x01);
    memory::poke8(0xA000, 16'000, 6);  // page 1, line 0
    memory::poke8(0xA000, 0, 2);       // page 0, line 0
    write_start_address(16'000);
    // split after scan line 199: screen line 100 onward shows page 0
    write_register(vga_port::crtc_index, vga_reg::crtc_line_compare, 199);
    // Writing the whole register also sets bits 0 to 3. Only bit 4 matters for the split line.
    write_register(vga_port::crtc_index, vga_reg::crtc_overflow, 0x0F);  // bit 4 (line compare bit 8) clear
    write_register(vga_port::crtc_index, vga_reg::crtc_maximum_scan_line, 0x01);  // bit 6 (bit 9) clear
    const FrameImage& image = next_frame();
    EXPECT_EQ(rgb(image, 0, 0), dac_rgb(6));
    EXPECT_EQ(rgb(image, 0, 100), dac_rgb(2));
}

// The expected values match shifting the level left by two and copying its top two bits below: 32
// gives 128 | 2 = 130, and 63 gives 252 | 3 = 255.
TEST_F(VgaTest, DacLevelsExpandToEightBits) {
    EXPECT_EQ(Vga::expand_level(0), 0);
    EXPECT_EQ(Vga::expand_level(1), 4);
    EXPECT_EQ(Vga::expand_level(32), 130);
    EXPECT_EQ(Vga::expand_level(63), 255);
    EXPECT_EQ(Vga::expand_level(0x40 | 63), 255);  // only the low 6 bits count
}

// Text memory at segment 0xB800 holds two bytes per cell, the character and then the attribute, in
// rows of 80 cells. For example, cell (3, 2) is at byte (2 × 80 + 3) × 2 = 326. text_colour maps a
// 4-bit colour through the attribute palette register to its DAC entry.
class TextModeTest : public VgaTest {
protected:
    void put(int column, int row, std::uint8_t character, std::uint8_t attribute) {
        const auto offset = static_cast<std::uint16_t>((row * 80 + column) * 2);
        memory::poke8(0xB800, offset, character);
        memory::poke8(0xB800, static_cast<std::uint16_t>(offset + 1), attribute);
    }
    std::array<std::uint8_t, 3> text_colour(std::uint8_t colour) const {
        return dac_rgb(machine.vga().attribute(colour));
    }
};

TEST_F(TextModeTest, LowerHalfBlockShowsBackgroundAboveAndForegroundBelow) {
    video_bios::set_mode(0x03);
    // In attribute 0x1E the high nibble 1 is the background and the low nibble 14 is the
    // foreground.
    put(3, 2, 220, 0x1E);  // yellow on blue
    const FrameImage& image = next_frame();
    // Cells are 9 dots wide and 16 lines high: 80 × 9 = 720 and 25 × 16 = 400.
    ASSERT_EQ(image.width, 720);
    ASSERT_EQ(image.height, 400);
    // The middle dot of cell column 3. Row 2 × 16 + 1 is in the cell's top half and row 2 × 16 +
    // 14 is in its bottom half.
    const int x = 3 * 9 + 4;
    EXPECT_EQ(rgb(image, x, 2 * 16 + 1), text_colour(1));
    EXPECT_EQ(rgb(image, x, 2 * 16 + 14), text_colour(14));
}

TEST_F(TextModeTest, AttributeBitSevenBlinksTheForeground) {
    video_bios::set_mode(0x03);
    // In 0x9C, bit 7 is blink, bits 4 to 6 give background 1 and the low nibble gives foreground
    // 12.
    put(0, 5, 219, 0x9C);  // full block, blinking light red on blue
    // frames 0-15 show the character, 16-31 hide it
    host.frames_wanted = {20, 40};
    machine.advance_to(frame_start(40));
    // Frame 20 falls in the hidden half (16 to 31), so the full block shows its background. Frame
    // 40 is 8 into the next cycle and shows the foreground.
    EXPECT_EQ(rgb(host.frames.at(20), 4, 5 * 16 + 8), text_colour(1));
    EXPECT_EQ(rgb(host.frames.at(40), 4, 5 * 16 + 8), text_colour(12));
}

TEST_F(TextModeTest, NinthColumnRepeatsOnlyForLineDrawingCharacters) {
    video_bios::set_mode(0x03);
    put(0, 0, 0xC4, 0x07);  // horizontal line: runs through the ninth dot
    put(1, 0, 0xDB, 0x07);  // full block, 0xDB: also in 0xC0-0xDF
    put(2, 0, 0xB0, 0x07);  // light shade: outside, ninth dot is background
    const FrameImage& image = next_frame();
    // Finds the first row in which the horizontal line lights dot 0 of cell 0, so that its ninth
    // dot (x = 8) can be checked on the same row.
    int line_row = -1;
    for (int y = 0; y < 16 && line_row < 0; ++y) {
        if (rgb(image, 0, y) == text_colour(7)) line_row = y;
    }
    ASSERT_GE(line_row, 0);
    EXPECT_EQ(rgb(image, 8, line_row), text_colour(7));
    // Dot 8 of cell 1 (x = 9 + 8) on a middle row of the full block.
    EXPECT_EQ(rgb(image, 9 + 8, 8), text_colour(7));
    // Dot 8 of cell 2 must be background on all 16 rows. Attribute 0x07 has background 0.
    for (int y = 0; y < 16; ++y) EXPECT_EQ(rgb(image, 18 + 8, y), text_colour(0));
}

TEST_F(TextModeTest, CursorBlinksOnItsLinesOfTheCellInTheForegroundColour) {
    video_bios::set_mode(0x03);
    put(10, 4, ' ', 0x1E);  // a blank: only the cursor lights it
    // The cursor location is a cell index: 4 × 80 + 10 = 330 = 0x014A. The high byte 0x01 goes to
    // register 0x0E and the low byte 0x4A goes to 0x0F.
    const auto cell = static_cast<std::uint16_t>(4 * 80 + 10);
    io::out(0x3D4, 0x0E);
    io::out(0x3D5, static_cast<std::uint8_t>(cell >> 8));
    io::out(0x3D4, 0x0F);
    io::out(0x3D5, static_cast<std::uint8_t>(cell & 0xFF));
    io::out(0x3D4, 0x0A);
    io::out(0x3D5, 13);  // cursor from line 13
    io::out(0x3D4, 0x0B);
    io::out(0x3D5, 14);  // to line 14
    // The cursor shows 8 frames and hides 8.
    host.frames_wanted = {2, 10};
    machine.advance_to(frame_start(10));
    const FrameImage& shown = host.frames.at(2);
    const FrameImage& hidden = host.frames.at(10);
    const int x = 10 * 9;
    for (int dot = 0; dot < 9; ++dot) {
        EXPECT_EQ(rgb(shown, x + dot, 4 * 16 + 13), text_colour(14)) << dot;
        EXPECT_EQ(rgb(shown, x + dot, 4 * 16 + 14), text_colour(14)) << dot;
        EXPECT_EQ(rgb(hidden, x + dot, 4 * 16 + 13), text_colour(1)) << dot;
    }
    EXPECT_EQ(rgb(shown, x + 4, 4 * 16 + 12), text_colour(1));
    EXPECT_EQ(rgb(shown, x + 4, 4 * 16 + 15), text_colour(1));
    // Bit 5 of the cursor start register turns it off.
    io::out(0x3D4, 0x0A);
    io::out(0x3D5, 0x20 | 13);
    // Counting 8 shown and 8 hidden from frame 0, frame 17 falls where the cursor would be shown.
    // Seeing background there proves that bit 5 turned it off.
    host.frames_wanted = {17};
    machine.advance_to(frame_start(17));
    EXPECT_EQ(rgb(host.frames.at(17), x + 4, 4 * 16 + 13), text_colour(1));
}

TEST_F(TextModeTest, PaletteRegisterChangesTheColourOfAnAttribute) {
    video_bios::set_mode(0x03);
    put(0, 0, 219, 0x01);
    // Attribute 1 now selects DAC entry 0x21, which mode 3 loads with levels 21, 0, 42 (the video
    // BIOS test checks that entry too).
    video_bios::set_palette_register(1, 0x21);
    const FrameImage& image = next_frame();
    EXPECT_EQ(rgb(image, 2, 2), (std::array<std::uint8_t, 3>{Vga::expand_level(21), 0, Vga::expand_level(42)}));
}

}  // namespace

namespace {

// A picture composed into the image of an earlier one of the same size, whose pixels
// are kept rather than cleared, leaves nothing of that one behind.
TEST(VgaCompose, NothingOfAnEarlierPictureIsLeft) {
    // Covers a text mode and two graphics modes, so every compose path is exercised.
    for (const auto* registers : {&vga_mode_03_registers(), &vga_mode_12_registers(), &vga_mode_13_registers()}) {
        Vga vga;
        vga.load_registers(*registers);
        vga.load_dac(vga_default_256_dac());
        // Text memory is filled as well as the planes, so that the text mode has a screen to draw.
        vga.fill_text('x', 0x1E);
        for (int p = 0; p < 4; ++p) {
            // The pattern i × 13 + p varies from byte to byte and from plane to plane, so most
            // pixels differ from their neighbours and from the earlier picture.
            for (std::size_t i = 0; i < Vga::kPlaneSize; ++i) vga.plane(p)[i] = static_cast<std::uint8_t>(i * 13 + static_cast<std::size_t>(p));
        }
        FrameImage fresh;
        vga.compose(fresh, 0, 0);
        FrameImage reused;
        // The reused image has the size that composing gave and is prefilled with 0xAB. Any pixel
        // that compose skips keeps 0xAB and makes the two images differ.
        reused.resize(fresh.width, fresh.height);
        std::fill(reused.rgb.begin(), reused.rgb.end(), std::uint8_t{0xAB});
        vga.compose(reused, 0, 0);
        EXPECT_EQ(reused.rgb, fresh.rgb) << fresh.width << "x" << fresh.height;
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// What changed since the last composition

namespace {

using platform::Vga;

// A mode 3 screen whose text memory holds 'A' in attribute 0x07 in every cell written by
// fill_text.
Vga text_vga() {
    Vga vga;
    vga.load_registers(vga_mode_03_registers());
    vga.load_dac(vga_ega_dac());
    vga.fill_text('A', 0x07);
    return vga;
}

// Mode 13h reprogrammed as the show's unchained screen: four planes, byte addressing,
// a page of 16,000 bytes on display from the start address.
Vga unchained_vga() {
    Vga vga;
    vga.load_registers(vga_mode_13_registers());
    vga.load_dac(vga_default_256_dac());
    // Writes the register index to the index port and the value to the data port right after it.
    const auto set = [&](std::uint16_t port, std::uint8_t index, std::uint8_t value) {
        vga.write_port(port, index);
        vga.write_port(static_cast<std::uint16_t>(port + 1), value);
    };
    set(vga_port::sequencer_index, vga_reg::seq_memory_mode, 0x06);
    set(vga_port::crtc_index, vga_reg::crtc_underline_location, 0x00);
    set(vga_port::crtc_index, vga_reg::crtc_mode_control, 0xE3);
    set(vga_port::sequencer_index, vga_reg::seq_map_mask, 0x0F);
    return vga;
}

// The data port is always the index port plus one, as in the CRTC, sequencer and graphics
// controller pairs used here.
void write_register(Vga& vga, std::uint16_t index_port, std::uint8_t index, std::uint8_t value) {
    vga.write_port(index_port, index);
    vga.write_port(static_cast<std::uint16_t>(index_port + 1), value);
}

// A labelled change: a factory for the starting screen, the change to apply, and whether
// picture_changed should report it.
struct ChangeCase {
    const char* what;
    std::function<Vga()> screen;
    std::function<void(Vga&)> change;
    bool counts;
};

}  // namespace

TEST(VgaChanges, WhatTheDisplayShowsCountsAndNothingElse) {
    // Builds a change that writes one CRTC register.
    const auto crtc = [](std::uint8_t index, std::uint8_t value) {
        return [=](Vga& v) { write_register(v, vga_port::crtc_index, index, value); };
    };
    for (const ChangeCase& c : {
             // 80 × 25 cells × 2 bytes = 4,000 bytes are shown, so byte 3,998 is the last cell's
             // character, while 8,192 lies beyond the page.
             ChangeCase{"text on display", text_vga, [](Vga& v) { v.write_text(3'998, 'B'); }, true},
             ChangeCase{"text past the page on display", text_vga, [](Vga& v) { v.write_text(8'192, 'B'); }, false},
             ChangeCase{"text at the end of text memory", text_vga, [](Vga& v) { v.write_text(32'767, 'B'); }, false},
             ChangeCase{"a plane, under text", text_vga, [](Vga& v) { v.write_window(0, 1); }, false},
             ChangeCase{"the DAC", text_vga, [](Vga& v) { v.set_dac(255, 1, 2, 3); }, true},
             ChangeCase{"the DAC through its ports", text_vga,
                        [](Vga& v) {
                            v.write_port(vga_port::dac_write_index, 7);
                            for (const int level : {1, 2, 3}) v.write_port(vga_port::dac_data, static_cast<std::uint8_t>(level));
                        },
                        true},
             ChangeCase{"the DAC as it was", text_vga,
                        [](Vga& v) {
                            const auto levels = v.dac(7);
                            // Writing back the levels the entry already holds must not count as a
                            // change.
                            v.set_dac(7, levels[0], levels[1], levels[2]);
                        },
                        false},
             ChangeCase{"an attribute register", text_vga, [](Vga& v) { v.set_attribute_register(0x01, 4); }, true},
             ChangeCase{"the cursor", text_vga, crtc(vga_reg::crtc_cursor_location_low, 77), true},
             ChangeCase{"the clocking mode", text_vga,
                        [](Vga& v) { write_register(v, vga_port::sequencer_index, vga_reg::seq_clocking_mode, 0x01); },
                        true},
             ChangeCase{"the map mask", text_vga,
                        [](Vga& v) { write_register(v, vga_port::sequencer_index, vga_reg::seq_map_mask, 0x03); },
                        false},
             ChangeCase{"a graphics register", text_vga,
                        [](Vga& v) { write_register(v, vga_port::graphics_index, vga_reg::gc_miscellaneous, 0x05); },
                        false},
             ChangeCase{"the page on display", unchained_vga, [](Vga& v) { v.write_window(15'999, 9); }, true},
             ChangeCase{"a 32-bit store on display", unchained_vga, [](Vga& v) { v.write_window32(100, 0x01020304); },
                        true},
             ChangeCase{"the hidden page", unchained_vga, [](Vga& v) { v.write_window(16'384, 9); }, false},
             ChangeCase{"the end of the planes", unchained_vga, [](Vga& v) { v.write_window32(65'532, 1); }, false},
             ChangeCase{"text memory, under graphics", unchained_vga, [](Vga& v) { v.write_text(0, 'B'); }, false},
             ChangeCase{"a mode set", unchained_vga, [](Vga& v) { v.load_registers(vga_mode_13_registers()); }, true},
         }) {
        Vga vga = c.screen();
        FrameImage image;
        // A screen that has never been composed always reports a change.
        EXPECT_TRUE(vga.picture_changed(0)) << c.what << ": nothing composed yet";
        vga.compose(image, 0, 0);
        EXPECT_FALSE(vga.picture_changed(0)) << c.what;
        c.change(vga);
        EXPECT_EQ(vga.picture_changed(0), c.counts) << c.what;
        // Composing again clears the report. Here the start address stays at 0.
        vga.compose(image, 0, 1);
        EXPECT_FALSE(vga.picture_changed(0)) << c.what << ": composed";
    }
}

TEST(VgaChanges, TheStartAddressDecidesWhichMemoryIsOnDisplay) {
    Vga vga = unchained_vga();
    FrameImage image;
    vga.compose(image, 16'000, 0);
    // picture_changed takes the start address to compare with. The last compose used 16,000, so
    // asking with 0 reports a change.
    EXPECT_TRUE(vga.picture_changed(0)) << "another start address";
    EXPECT_FALSE(vga.picture_changed(16'000));
    vga.write_window(100, 1);
    EXPECT_FALSE(vga.picture_changed(16'000)) << "page 0, while page 1 is on display";
    // 16,000 + 15,999 = 31,999 is the last byte of the page shown from 16,000.
    vga.write_window(31'999, 1);
    EXPECT_TRUE(vga.picture_changed(16'000)) << "the last byte of page 1";
    // A display that wraps at the end of the planes shows their first bytes.
    vga.compose(image, 60'000, 1);
    vga.write_window(200, 1);
    EXPECT_TRUE(vga.picture_changed(60'000)) << "wrapped past 65,535";
}
