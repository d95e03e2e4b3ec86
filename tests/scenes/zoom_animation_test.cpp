// The zooming animation: the growth of the square, the order of the frames, the
// nearest-neighbour scaling and its place on the screen, the per-pixel plot, and
// scene C's loop with the thinning starfield.
#include <vector>

#include "scenes/starfield.hpp"
#include "scenes/zoom_animation.hpp"
#include "store/ems_store.hpp"
#include "tests/support/program_fixture.hpp"
#include "video/planar_screen.hpp"

namespace {

using namespace platform;
using scenes::zoom_animation;

constexpr std::size_t kPageOffset1 = 16'000;  // page 1 in video memory
constexpr std::uint8_t kStar = 0x55;          // what the stars left on the page

class ZoomAnimationTest : public testing_support::ProgramTest {
protected:
    void SetUp() override {
        planar_screen();
        reserve_ems();
        store::map_ems_pages({0, 1, 2, 3});
        video::screen.draw_page = video::page0;
    }

    static void put(std::uint32_t offset, std::uint8_t value) {
        memory::poke8(store::ems_store.page_frame_segment, static_cast<std::uint16_t>(offset), value);
    }
    std::uint8_t& pixel(int x, int y, std::size_t page_offset = 0) {
        return machine.vga().plane(x & 3)[page_offset + static_cast<std::size_t>(y * 80 + (x >> 2))];
    }
    void fill_pages(std::uint8_t value) {
        for (int p = 0; p < 4; ++p) {
            for (std::size_t o = 0; o < 2 * kPageOffset1; ++o) machine.vga().plane(p)[o] = value;
        }
    }
    static void set_size(std::uint16_t width, std::uint16_t height) {
        zoom_animation.zoom_width = width;
        zoom_animation.zoom_height = height;
    }
};

// ---------------------------------------------------------------------------
// Growth

TEST_F(ZoomAnimationTest, SizeGrowsByAThirtySecondOfTheWidthAndStopsShortOf160) {
    struct Run {
        int first, last, step;
    };
    std::vector<int> sizes;
    for (const Run run : {Run{2, 64, 1}, Run{66, 96, 2}, Run{99, 129, 3}, Run{133, 157, 4}}) {
        for (int w = run.first; w <= run.last; w += run.step) sizes.push_back(w);
    }
    sizes.insert(sizes.end(), 3, 157);  // 161 would reach the bound: the step is taken back

    for (std::size_t call = 0; call < sizes.size(); ++call) {
        scenes::zoom_step();
        ASSERT_EQ(zoom_animation.zoom_width, sizes[call]) << "call " << call + 1;
        ASSERT_EQ(zoom_animation.zoom_height, sizes[call]) << "call " << call + 1;
    }
}

struct GrowCase {
    std::uint16_t width, height;              // before the call
    std::uint16_t width_after, height_after;
};

class ZoomGrowth : public ZoomAnimationTest, public ::testing::WithParamInterface<GrowCase> {};

TEST_P(ZoomGrowth, StepComesFromTheWidthAndIsTakenBackFromBothAt160) {
    const GrowCase& c = GetParam();
    set_size(c.width, c.height);
    scenes::zoom_step();
    EXPECT_EQ(zoom_animation.zoom_width, c.width_after);
    EXPECT_EQ(zoom_animation.zoom_height, c.height_after);
}

INSTANTIATE_TEST_SUITE_P(ZoomAnimation, ZoomGrowth,
                         ::testing::Values(GrowCase{155, 155, 159, 159}, GrowCase{156, 156, 156, 156},
                                           GrowCase{159, 159, 159, 159},
                                           GrowCase{152, 100, 156, 104},    // the width's step
                                           GrowCase{158, 100, 158, 100}));  // taken back from both

// ---------------------------------------------------------------------------
// Frame order

TEST_F(ZoomAnimationTest, FirstCallDrawsFrameOneAndFrameZeroComesEighteenth) {
    // Every frame a solid block of its own colour.
    for (std::uint32_t n = 0; n < 18; ++n) {
        for (std::uint32_t i = 0; i < scenes::kZoomFrameBytes; ++i) {
            put(n * scenes::kZoomFrameBytes + i, static_cast<std::uint8_t>(0x40 + n));
        }
    }
    for (std::uint32_t call = 1; call <= 36; ++call) {
        scenes::zoom_step();
        const std::uint32_t n = call % 18;
        ASSERT_EQ(zoom_animation.zoom_frame_offset, n * scenes::kZoomFrameBytes) << "call " << call;
        ASSERT_EQ(pixel(160, 100), 0x40 + n) << "call " << call;  // the centre is always covered
    }
}

// ---------------------------------------------------------------------------
// Scaling and placement

// Frame pixel (c, r): a colour that differs from its neighbours, or transparent.
std::uint8_t frame_pixel(int c, int r) {
    if ((c + 2 * r) % 7 == 0) return 0;
    return static_cast<std::uint8_t>((c * 5 + r * 11) % 251 + 1);
}

struct PlaceCase {
    std::uint16_t width_before;
    int size;         // width and height drawn
    int left, top;    // first screen column and row of the square
    std::uint16_t draw_page;
};

class ZoomPlacement : public ZoomAnimationTest, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(ZoomPlacement, ScalesFrameByNearestNeighbourIntoACentredSquareOverTheStars) {
    const PlaceCase& c = GetParam();
    for (int r = 0; r < 55; ++r) {
        for (int col = 0; col < 66; ++col) {
            put(static_cast<std::uint32_t>(scenes::kZoomFrameBytes + 66 * r + col), frame_pixel(col, r));
        }
    }
    fill_pages(kStar);
    // Another routine left no plane selected and the sequencer on another register.
    video::set_map_mask(0x00);
    io::out(vga_port::sequencer_index, vga_reg::seq_clocking_mode);
    video::screen.draw_page = c.draw_page;
    zoom_animation.zoom_frame_offset = 0;  // the call draws frame 1
    set_size(c.width_before, c.width_before);

    scenes::zoom_step();

    ASSERT_EQ(zoom_animation.zoom_width, c.size);
    const std::size_t drawn = c.draw_page == video::page0 ? 0 : kPageOffset1;
    const std::size_t other = c.draw_page == video::page0 ? kPageOffset1 : 0;
    int wrong = 0;
    int wrong_elsewhere = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            std::uint8_t expected = kStar;
            const int i = x - c.left;
            const int j = y - c.top;
            if (i >= 0 && i < c.size && j >= 0 && j < c.size) {
                const std::uint8_t v = frame_pixel(66 * i / c.size, 55 * j / c.size);
                if (v != 0) expected = v;
            }
            wrong += pixel(x, y, drawn) != expected;
            wrong_elsewhere += pixel(x, y, other) != kStar;
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(wrong_elsewhere, 0);
}

INSTANTIATE_TEST_SUITE_P(ZoomAnimation, ZoomPlacement,
                         ::testing::Values(PlaceCase{1, 2, 160, 100, video::page0},   // the first call
                                           PlaceCase{2, 3, 160, 100, video::page1},
                                           PlaceCase{64, 66, 128, 68, video::page0},
                                           PlaceCase{149, 153, 85, 25, video::page1}));  // the last

struct PlotCase {
    std::uint16_t screen_offset;
    std::uint16_t draw_page;
    int plane;
    std::size_t video_offset;
};

class ZoomPlot : public ZoomAnimationTest, public ::testing::WithParamInterface<PlotCase> {};

TEST_P(ZoomPlot, SetsThePlaneOfTheOffsetAndStoresAtAQuarterOfIt) {
    const PlotCase& c = GetParam();
    // Another routine left all planes selected and the sequencer on another register.
    video::set_map_mask(0x0F);
    io::out(vga_port::sequencer_index, vga_reg::seq_clocking_mode);
    video::screen.draw_page = c.draw_page;
    scenes::zoom_plot(c.screen_offset, 0x9C);
    EXPECT_EQ(machine.vga().plane(c.plane)[c.video_offset], 0x9C);
    int written = 0;
    for (int p = 0; p < 4; ++p) {
        for (std::size_t o = 0; o < 2 * kPageOffset1; ++o) written += machine.vga().plane(p)[o] != 0;
    }
    EXPECT_EQ(written, 1);
}

INSTANTIATE_TEST_SUITE_P(ZoomAnimation, ZoomPlot,
                         ::testing::Values(PlotCase{0, video::page0, 0, 0},
                                           PlotCase{321, video::page0, 1, 80},  // (1, 1)
                                           PlotCase{320 * 100 + 162, video::page0, 2, 8'040},
                                           PlotCase{320 * 199 + 319, video::page1, 3, 15'999 + kPageOffset1}));

// ---------------------------------------------------------------------------
// Scene C's loop

class ZoomAnimationScene : public ZoomAnimationTest {
protected:
    void SetUp() override {
        ZoomAnimationTest::SetUp();
        scenes::starfield.star_count = scenes::kStars;  // as scene B leaves it
    }
};

TEST_F(ZoomAnimationScene, LastsNinetySixFramesLosingTwoStarsAFrameAndEndsAt153) {
    // At each frame start the loop has taken its 3 stars and draw_stars has not yet
    // given its 1 back: frame n draws 200 - 2n stars.
    std::vector<std::int16_t> count_at_frame_start;
    host.on_frame_start = [&](std::uint64_t, Machine&) {
        count_at_frame_start.push_back(scenes::starfield.star_count);
    };
    const std::uint64_t first = machine.frame();

    EXPECT_EQ(scenes::run_zoom_animation_scene(), 0);

    EXPECT_EQ(machine.frame() - first, 96u);
    ASSERT_EQ(count_at_frame_start.size(), 96u);
    for (std::size_t n = 1; n <= 96; ++n) {
        EXPECT_EQ(count_at_frame_start[n - 1] + 1, 200 - 2 * static_cast<int>(n)) << "frame " << n;
    }
    EXPECT_EQ(scenes::starfield.star_count, 8);
    EXPECT_EQ(zoom_animation.zoom_width, 153);
    EXPECT_EQ(zoom_animation.zoom_height, 153);
    EXPECT_EQ(zoom_animation.zoom_left, 84);
    EXPECT_EQ(zoom_animation.zoom_top, 24);
    EXPECT_EQ(zoom_animation.zoom_frame_offset, 96 % 18 * scenes::kZoomFrameBytes);
    EXPECT_EQ(video::screen.draw_page, video::page1);  // page 0 on the display
}

TEST_F(ZoomAnimationScene, AbortIsTakenAfterBothFramesOfThePass) {
    const std::uint64_t first = machine.frame();
    host.keys.insert({first + 1, Keystroke{0x39, 0x20}});

    EXPECT_EQ(scenes::run_zoom_animation_scene(), 1);

    EXPECT_EQ(machine.frame() - first, 2u);
    EXPECT_EQ(zoom_animation.zoom_width, 3);
    EXPECT_EQ(scenes::starfield.star_count, 196);
}

}  // namespace
