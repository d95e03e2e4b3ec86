// The planar screen's routines, driven as the show drives them, checked in video
// memory and in the composed frames.
#include <array>

#include "store/ems_store.hpp"
#include "tests/support/program_fixture.hpp"
#include "video/planar_screen.hpp"

namespace {

using namespace platform;
using namespace video;

class PlanarScreenTest : public testing_support::ProgramTest {
protected:
    void SetUp() override { planar_screen(); }

    // The DAC holds levels of 0..63. expand_level turns them into the 8-bit values that composed
    // frames carry, so the result compares directly with shown().
    std::array<std::uint8_t, 3> dac_rgb(std::uint8_t index) const {
        const auto levels = machine.vga().dac(index);
        return {Vga::expand_level(levels[0]), Vga::expand_level(levels[1]), Vga::expand_level(levels[2])};
    }
    // Marks the next frame as wanted, runs the machine to its start, and reads pixel (x, y) of its
    // image as red, green and blue.
    std::array<std::uint8_t, 3> shown(int x, int y) {
        const std::uint64_t frame = machine.frame();
        host.frames_wanted.insert(frame + 1);
        machine.advance_to(frame_start(frame + 1));
        const auto* p = host.frames.at(frame + 1).pixel(x, y);
        return {p[0], p[1], p[2]};
    }
    // Pixel (x, y) of a page, by the pixel address rule.
    void plot(std::uint16_t page, int x, int y, std::uint8_t colour) {
        // Pixel x lies in plane x & 3 at byte x >> 2 of its 80-byte row, so (5, 1) is plane 1,
        // offset 81.
        set_map_mask(plane_mask[static_cast<std::size_t>(x & 3)]);
        memory::poke8(page, static_cast<std::uint16_t>(y * 80 + (x >> 2)), colour);
    }
};

TEST_F(PlanarScreenTest, SetUnchainedModeLeavesBothPagesBlackAndPageZeroShown) {
    EXPECT_EQ(machine.vga().start_address(), 0);
    EXPECT_EQ(machine.vga().sequencer(4) & 0x0C, 0x04);  // chain-4 off, sequential
    // The underline location's doubleword bit is clear and the mode control's byte-mode bit is
    // set, as unchained_320x200 programs them.
    EXPECT_EQ(machine.vga().crtc(0x14) & 0x40, 0);
    EXPECT_EQ(machine.vga().crtc(0x17) & 0x40, 0x40);
    EXPECT_EQ(machine.vga().crtc(0x09), 0x01);           // line doubling kept, bit 9 of compare off
    for (int p = 0; p < 4; ++p) {
        // Each plane's first 32000 bytes hold both pages, 80 * 200 = 16000 bytes each.
        for (std::size_t offset = 0; offset < 32'000; ++offset) ASSERT_EQ(machine.vga().plane(p)[offset], 0);
    }
}

TEST_F(PlanarScreenTest, FlipsShowOnePageAndLeaveTheOtherToDraw) {
    plot(page0, 5, 1, 20);
    plot(page1, 5, 1, 40);
    // show_page1 returns the page left to draw into, and the shown page changes only after a
    // retrace.
    EXPECT_EQ(show_page1(), page0);
    EXPECT_EQ(screen.draw_page, page0);
    wait_retrace();
    EXPECT_EQ(shown(5, 1), dac_rgb(40));
    EXPECT_EQ(show_page0(), page1);
    EXPECT_EQ(screen.draw_page, page1);
    wait_retrace();
    EXPECT_EQ(shown(5, 1), dac_rgb(20));
}

TEST_F(PlanarScreenTest, PixelAddressRuleCorners) {
    plot(page0, 0, 0, 1);
    plot(page0, 319, 199, 2);
    plot(page0, 5, 1, 3);
    EXPECT_EQ(machine.vga().plane(0)[0], 1);
    // (319, 199) is plane 3 at 199 * 80 + 79 = 15999, the last byte of page 0.
    EXPECT_EQ(machine.vga().plane(3)[15'999], 2);
    EXPECT_EQ(machine.vga().plane(1)[81], 3);
    EXPECT_EQ(shown(319, 199), dac_rgb(2));
}

TEST_F(PlanarScreenTest, RetraceWaitCountsFrames) {
    // Starting a third of the way into frame 10, a hundred waits end exactly at frame 110's start,
    // so each wait runs to the next frame's start.
    machine.advance_to(frame_start(10) + kUnitsPerFrame / 3);
    const Time start = machine.now();
    for (int i = 0; i < 100; ++i) wait_retrace();
    EXPECT_EQ(machine.now(), frame_start(110));
    EXPECT_TRUE(machine.in_retrace());
    wait_retrace();  // called during the retrace it returned at
    // A wait begun inside a retrace does not return at once; it runs on to the next one.
    EXPECT_EQ(machine.now(), frame_start(111));
    // Counted from the starting point, the first 100 waits cross 100 frame starts.
    EXPECT_EQ(frames_elapsed(start), 100u);
}

TEST_F(PlanarScreenTest, StartAddressScrollShowsPageZeroThenPageOne) {
    plot(page0, 0, 10, 7);  // line 10 of page 0
    plot(page1, 0, 0, 9);   // line 0 of page 1
    set_start_address(static_cast<std::uint16_t>(80 * 10));
    wait_retrace();
    EXPECT_EQ(shown(0, 0), dac_rgb(7));
    EXPECT_EQ(shown(0, 190), dac_rgb(9));
}

TEST_F(PlanarScreenTest, ClearPageZeroesOnlyTheDrawPageInAllPlanes) {
    for (int p = 0; p < 4; ++p) machine.vga().plane(p).data()[0] = 0;
    // Every byte of every plane is set to 0xEE so that a cleared byte stands out as 0.
    for (int p = 0; p < 4; ++p) std::fill(machine.vga().plane(p).begin(), machine.vga().plane(p).end(), 0xEE);
    screen.draw_page = page1;
    clear_page();
    for (int p = 0; p < 4; ++p) {
        // Page 1 is bytes 16000..31999 of each plane; the bytes just outside it keep 0xEE.
        EXPECT_EQ(machine.vga().plane(p)[15'999], 0xEE);
        EXPECT_EQ(machine.vga().plane(p)[16'000], 0x00);
        EXPECT_EQ(machine.vga().plane(p)[31'999], 0x00);
        EXPECT_EQ(machine.vga().plane(p)[32'000], 0xEE);
    }
    // After the clear, the map mask has all four planes enabled.
    EXPECT_EQ(machine.vga().sequencer(2), 0x0F);
}

TEST_F(PlanarScreenTest, PictureCopyPlacesEachPixelByTheAddressRule) {
    reserve_ems();
    // map_ems_page(p, p) for p in 0..3 fills the page frame's four slots, so the 64000-byte
    // picture sits at offsets y * 320 + x of one segment.
    for (std::uint8_t p = 0; p < 4; ++p) store::map_ems_page(p, p);
    const std::uint16_t frame = store::ems_store.page_frame_segment;
    // Values run 1..251 and never 0, so a byte the copy missed cannot pass for a copied one.
    const auto picture = [](unsigned x, unsigned y) { return static_cast<std::uint8_t>((x * 3 + y * 7) % 251 + 1); };
    for (unsigned y = 0; y < 200; ++y) {
        for (unsigned x = 0; x < 320; ++x) memory::poke8(frame, static_cast<std::uint16_t>(y * 320 + x), picture(x, y));
    }
    screen.picture_dest = 16'000;
    copy_picture_to_planes();
    // The copy leaves only the plane 3 bit set in the map mask.
    EXPECT_EQ(machine.vga().sequencer(2), 0x08);
    // Samples every seventh row and third column; as 3 is odd, x & 3 still covers all four planes.
    for (unsigned y = 0; y < 200; y += 7) {
        for (unsigned x = 0; x < 320; x += 3) {
            ASSERT_EQ(machine.vga().plane(static_cast<int>(x & 3))[16'000 + y * 80 + (x >> 2)], picture(x, y));
        }
    }
    for (int p = 0; p < 4; ++p) {
        // Each plane gets 64000 / 4 = 16000 bytes from offset 16000 on, so bytes 15999 and 32000
        // stay 0.
        EXPECT_EQ(machine.vga().plane(p)[15'999], 0);  // page 0 untouched
        EXPECT_EQ(machine.vga().plane(p)[32'000], 0);
    }
    show_page1();
    wait_retrace();
    // (317, 123) is plane 1 at 16000 + 123 * 80 + 79, seen after page 1 is shown.
    EXPECT_EQ(shown(317, 123), dac_rgb(picture(317, 123)));
}

}  // namespace
