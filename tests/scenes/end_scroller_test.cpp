// The end scroller: the 320x400 screen and palette that start_end_scroller sets up,
// the text rising one line a frame through the ring of video memory and across the
// wrap of the start address, the blank row between text lines, the poll and the end.
#include <algorithm>
#include <array>
#include <set>

#include "platform/pc.hpp"
#include "scenes/end_scroller.hpp"
#include "store/ems_store.hpp"
#include "tests/support/program_fixture.hpp"
#include "video/planar_screen.hpp"

namespace {

using namespace platform;
using scenes::end_scroller;

// DAC entries 3 to 15 during the scene.
constexpr std::array<std::array<std::uint8_t, 3>, 13> kEndColours = {{
    {20, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {55, 55, 55}, {20, 0, 0},
    {30, 15, 5}, {40, 25, 10}, {50, 35, 15}, {55, 45, 15}, {0, 0, 0}, {60, 55, 20},
}};

constexpr std::uint8_t kBlankGlyph = '@' - '0';
// Glyph pixels in the colours that show, and black.
constexpr std::array<std::uint8_t, 8> kInk = {0, 8, 9, 10, 11, 12, 13, 15};

std::uint8_t glyph_pixel(int g, int x, int y) {
    return g == kBlankGlyph ? 0 : kInk[static_cast<std::size_t>((x + 2 * y + g) % 8)];
}

using Row = std::array<std::uint8_t, 320>;

// The row that frame m (from 1) draws below the screen: from frame 17 on, text line
// m / 17 - 1 in glyph row m mod 17; the 17th row of every line, and every row before
// frame 17, is blank.
Row row_of_frame(long m) {
    Row row{};
    if (m < 17 || m % 17 == 16) return row;
    const long line = m / 17 - 1;
    const int y = static_cast<int>(m % 17);
    for (int x = 0; x < 320; ++x) {
        const char c = scenes::end_text[static_cast<std::size_t>(20 * line + x / 16)];
        row[static_cast<std::size_t>(x)] = glyph_pixel(c - '0', x % 16, y);
    }
    return row;
}

class EndScrollerTest : public testing_support::ProgramTest {
protected:
    void SetUp() override {
        reserve_ems();
        store::map_ems_pages({19, 20, 21, 22});
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 689; ++x) {
                // Column 688 is never read; a visible colour there would show.
                const std::uint8_t value = x == 688 ? 3 : glyph_pixel(x / 16, x % 16, y);
                memory::poke8(store::ems_store.page_frame_segment, static_cast<std::uint16_t>(689 * y + x), value);
            }
        }
        // What earlier scenes left in video memory, in a colour that shows.
        for (int p = 0; p < 4; ++p) {
            for (std::uint8_t& byte : machine.vga().plane(p)) byte = 8;
        }
        first_ = machine.frame();
    }
    // Composed frame n of the scene, n = 1 being the one inside start_end_scroller.
    void want(std::uint64_t n) { host.frames_wanted.insert(first_ + n); }
    const FrameImage& frame(std::uint64_t n) const { return host.frames.at(first_ + n); }
    std::uint64_t frames_run() const { return machine.frame() - first_; }
    bool same_colour(const std::uint8_t* rgb, std::uint8_t index) const {
        const auto dac = machine.vga().dac(index);
        return rgb[0] == Vga::expand_level(dac[0]) && rgb[1] == Vga::expand_level(dac[1]) &&
               rgb[2] == Vga::expand_level(dac[2]);
    }
    bool line_shows(const FrameImage& image, int y, const Row& row) const {
        if (image.width != 320 || image.height != 400) return false;
        for (int x = 0; x < 320; ++x) {
            if (!same_colour(image.pixel(x, y), row[static_cast<std::size_t>(x)])) return false;
        }
        return true;
    }
    static bool black(const FrameImage& image, int y) {
        if (image.width != 320 || image.height != 400) return false;
        for (int x = 0; x < 320; ++x) {
            const std::uint8_t* rgb = image.pixel(x, y);
            if (rgb[0] != 0 || rgb[1] != 0 || rgb[2] != 0) return false;
        }
        return true;
    }
    // Screen line y of frame n shows the row drawn in frame n - 400 + y; lines above
    // the first row drawn show cleared memory.
    int lines_off_the_ring(std::uint64_t n) const {
        const FrameImage& image = frame(n);
        int wrong = 0;
        for (int y = 0; y < 400; ++y) {
            const long m = static_cast<long>(n) - 400 + y;
            wrong += !line_shows(image, y, m >= 1 ? row_of_frame(m) : Row{});
        }
        return wrong;
    }

    std::uint64_t first_ = 0;
};

TEST_F(EndScrollerTest, StartSetsUpThe400LineScreenAndDrawsTheFirstFrame) {
    want(1);
    scenes::start_end_scroller();
    const VgaModeRegisters& mode13 = vga_mode_13_registers();
    const Vga& vga = machine.vga();
    EXPECT_EQ(vga.crtc(vga_reg::crtc_maximum_scan_line), mode13.crtc[vga_reg::crtc_maximum_scan_line] & 0x70);
    EXPECT_EQ(vga.graphics(vga_reg::gc_graphics_mode), mode13.graphics[vga_reg::gc_graphics_mode] & 0xEF);
    EXPECT_EQ(vga.graphics(vga_reg::gc_miscellaneous), mode13.graphics[vga_reg::gc_miscellaneous] & 0xFD);
    EXPECT_EQ(vga.sequencer(vga_reg::seq_memory_mode), (mode13.sequencer[vga_reg::seq_memory_mode] & 0xF7) | 0x04);
    EXPECT_EQ(vga.crtc(vga_reg::crtc_underline_location), mode13.crtc[vga_reg::crtc_underline_location] & 0xBF);
    EXPECT_EQ(vga.crtc(vga_reg::crtc_mode_control), mode13.crtc[vga_reg::crtc_mode_control] | 0x40);

    EXPECT_EQ(frames_run(), 1u);
    EXPECT_EQ(vga.start_address(), 80);
    EXPECT_EQ(end_scroller.end_row_offset, 320);
    EXPECT_EQ(video::screen.draw_page, 0xA000);
    const FrameImage& image = frame(1);
    ASSERT_EQ(image.width, 320);
    ASSERT_EQ(image.height, 400);
    int lit = 0;
    for (int y = 0; y < 400; ++y) lit += !black(image, y);
    EXPECT_EQ(lit, 0);
    int uncleared = 0;
    for (int p = 0; p < 4; ++p) {
        for (std::size_t o = 0; o < 64'000; ++o) uncleared += vga.plane(p)[o] != 0;
    }
    EXPECT_EQ(uncleared, 0);
}

TEST_F(EndScrollerTest, PaletteIsBlackButForEntries3To15) {
    scenes::start_end_scroller();
    for (int i = 0; i < 256; ++i) {
        SCOPED_TRACE(i);
        const auto dac = machine.vga().dac(static_cast<std::uint8_t>(i));
        const std::array<std::uint8_t, 3> expected =
            i >= 3 && i <= 15 ? kEndColours[static_cast<std::size_t>(i - 3)] : std::array<std::uint8_t, 3>{};
        EXPECT_EQ(dac, expected);
    }
}

TEST_F(EndScrollerTest, FirstTextRowReachesTheBottomLineInFrame18) {
    for (std::uint64_t n = 1; n <= 18; ++n) want(n);
    scenes::start_end_scroller();
    for (int k = 2; k <= 18; ++k) scenes::end_scroller_frame();
    for (std::uint64_t n = 1; n <= 17; ++n) {
        int lit = 0;
        for (int y = 0; y < 400; ++y) lit += !black(frame(n), y);
        EXPECT_EQ(lit, 0) << "frame " << n;
    }
    const FrameImage& image = frame(18);
    for (int y = 0; y < 399; ++y) EXPECT_TRUE(black(image, y)) << y;
    const Row first_row = row_of_frame(17);
    EXPECT_NE(first_row, Row{});
    EXPECT_TRUE(line_shows(image, 399, first_row));
}

TEST_F(EndScrollerTest, TextLinesAreSeventeenPixelLinesApart) {
    // Frame 400: text line L's first glyph row, drawn in frame 17(L + 1), is on screen
    // line 17(L + 1); lines 4 and 5 of the text are not blank.
    want(400);
    scenes::start_end_scroller();
    while (frames_run() < 400) scenes::end_scroller_frame();
    const FrameImage& image = frame(400);
    for (long line = 4; line <= 5; ++line) {
        const int top = static_cast<int>(17 * (line + 1));
        for (int y = 0; y < 16; ++y) {
            const Row row = row_of_frame(17 * (line + 1) + y);
            EXPECT_NE(row, Row{}) << line << "," << y;
            EXPECT_TRUE(line_shows(image, top + y, row)) << line << "," << y;
        }
        EXPECT_TRUE(black(image, top + 16)) << line;
    }
}

TEST_F(EndScrollerTest, EveryFrameIsTheRingOfRowsUpToTheLastFrame) {
    const std::set<std::uint64_t> checked = {2, 35, 399, 400, 401, 420, 500, 818, 819, 820, 821, 1000, 1239, 1496};
    for (const std::uint64_t n : checked) want(n);
    scenes::start_end_scroller();
    EXPECT_EQ(scenes::run_end_scroller_scene(), 0);
    for (const std::uint64_t n : checked) EXPECT_EQ(lines_off_the_ring(n), 0) << "frame " << n;
}

TEST_F(EndScrollerTest, ScrollIsSeamlessAcrossTheWrapOfTheStartAddress) {
    // Frame n starts the display at 80n mod 65,536: 65,520 in frame 819, 64 in 820.
    for (std::uint64_t n = 814; n <= 826; ++n) want(n);
    scenes::start_end_scroller();
    while (frames_run() < 826) scenes::end_scroller_frame();
    EXPECT_EQ(end_scroller.end_start_address, static_cast<std::uint16_t>(80 * 826));
    for (std::uint64_t n = 814; n < 826; ++n) {
        SCOPED_TRACE(n);
        const FrameImage& before = frame(n);
        const FrameImage& after = frame(n + 1);
        ASSERT_EQ(before.height, 400);
        ASSERT_EQ(after.height, 400);
        int moved = 0;
        int lit = 0;
        for (int y = 0; y < 399; ++y) {
            for (int x = 0; x < 320; ++x) {
                moved += !std::equal(after.pixel(x, y), after.pixel(x, y) + 3, before.pixel(x, y + 1));
                lit += after.pixel(x, y)[0] != 0;
            }
        }
        EXPECT_EQ(moved, 0);  // one line up, nothing else
        EXPECT_GT(lit, 0);
    }
}

TEST_F(EndScrollerTest, SceneEndsInFrame1496WhichRendersLine87) {
    scenes::start_end_scroller();
    EXPECT_EQ(scenes::run_end_scroller_scene(), 0);
    EXPECT_EQ(frames_run(), 1496u);
    EXPECT_EQ(end_scroller.end_line_index, 87);
    EXPECT_EQ(end_scroller.end_row_offset, 0);
    EXPECT_EQ(end_scroller.end_start_address, static_cast<std::uint16_t>(80 * 1496));
    EXPECT_EQ(machine.vga().start_address(), static_cast<std::uint16_t>(80 * 1496));
}

class EndScrollerPoll : public EndScrollerTest, public ::testing::WithParamInterface<int> {};

// A key that arrives in frame k is seen by the poll after that frame's row; the first
// poll follows frame 2, so a key that is already waiting (k = 0) or arrives in frame 1
// is seen there.
TEST_P(EndScrollerPoll, SpaceEndsTheSceneAfterTheRowOfItsFrame) {
    const int arrives = GetParam();
    if (arrives == 0) {
        machine.keyboard().press({0x39, 0x20});
    } else {
        host.keys.emplace(first_ + static_cast<std::uint64_t>(arrives), Keystroke{0x39, 0x20});
    }
    const int k = std::max(arrives, 2);
    scenes::start_end_scroller();
    EXPECT_EQ(scenes::run_end_scroller_scene(), 1);
    EXPECT_EQ(frames_run(), static_cast<std::uint64_t>(k));
    EXPECT_EQ(end_scroller.end_row_offset, 320 * k % 5440);
    EXPECT_EQ(end_scroller.end_line_index, k / 17 - 1);
    const Row expected = row_of_frame(k);
    const auto at = static_cast<std::uint16_t>(80 * k + 32'000);
    int wrong = 0;
    for (int x = 0; x < 320; ++x) {
        const auto offset = static_cast<std::uint16_t>(at + x / 4);
        wrong += machine.vga().plane(x & 3)[offset] != expected[static_cast<std::size_t>(x)];
    }
    EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(EndScroller, EndScrollerPoll, ::testing::Values(0, 1, 17, 40));

}  // namespace
