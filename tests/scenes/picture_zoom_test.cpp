// draw_cell_picture: where the cells of the window land, what is never written, the
// transparent cells and the narrowing window; scene F's lead-in frame and frame loop
// with the fade steps of the trail behind it.
#include <ostream>
#include <vector>

#include "platform/pc.hpp"
#include "scenes/dot_trail.hpp"
#include "scenes/picture_zoom.hpp"
#include "tests/support/program_fixture.hpp"
#include "video/planar_screen.hpp"

namespace {

using namespace platform;
using scenes::dot_trail;
using scenes::picture_zoom;

// A picture whose neighbouring cells all differ and none is transparent.
std::uint8_t cell_value(int x, int y) { return static_cast<std::uint8_t>((x + 80 * y) % 251 + 1); }

class PictureZoomTest : public testing_support::ProgramTest {
protected:
    void SetUp() override {
        planar_screen();
        video::screen.draw_page = video::page0;
        video::set_map_mask(0x01);  // a single plane, as another routine may leave it
    }
    // The byte at pixel (x, y) of the page at video offset `base`.
    std::uint8_t pixel(int x, int y, std::size_t base = 0) const {
        return machine.vga().plane(x & 3)[base + static_cast<std::size_t>(y * 80 + (x >> 2))];
    }
    void fill_page(std::size_t base, std::uint8_t value) {
        for (int p = 0; p < 4; ++p) {
            for (std::size_t o = 0; o < video::kPageBytes; ++o) machine.vga().plane(p)[base + o] = value;
        }
    }
    static void cell(int x, int y, std::uint8_t value) {
        picture_zoom.cell_picture[static_cast<std::size_t>(80 * y + x)] = value;
    }
    static void pattern_picture() {
        for (int y = 0; y < 50; ++y) {
            for (int x = 0; x < 80; ++x) cell(x, y, cell_value(x, y));
        }
    }
};

TEST_F(PictureZoomTest, FirstCallShowsTheWholePictureInFourByFourBlocks) {
    pattern_picture();
    fill_page(0, 0xEE);
    fill_page(video::kPageBytes, 0xDD);
    scenes::draw_cell_picture();
    int wrong = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            // Source column 0 never appears; source row 0 only on lines 2 and 3.
            const std::uint8_t expected = x < 4 || y < 2 ? 0xEE : cell_value(x / 4, y / 4);
            if (pixel(x, y) != expected) ++wrong;
            if (pixel(x, y, video::kPageBytes) != 0xDD) ++wrong;
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(PictureZoomTest, ZeroCellsLeaveThePageAsItWas) {
    cell(10, 20, 6);
    cell(0, 5, 3);  // column 0: never shown
    fill_page(0, 0xEE);
    scenes::draw_cell_picture();
    int changed = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) changed += pixel(x, y) != 0xEE;
    }
    EXPECT_EQ(changed, 16);
    for (int y = 80; y < 84; ++y) {
        for (int x = 40; x < 44; ++x) EXPECT_EQ(pixel(x, y), 6) << x << "," << y;
    }
}

struct WindowCase {
    std::int16_t left, top, width, height;
    int x, y;    // a screen pixel
    int sx, sy;  // the source cell it shows
};
std::ostream& operator<<(std::ostream& os, const WindowCase& c) {
    return os << "window (" << c.left << ", " << c.top << ", " << c.width << ", " << c.height << ") pixel ("
              << c.x << ", " << c.y << ")";
}

class PictureZoomWindow : public PictureZoomTest, public ::testing::WithParamInterface<WindowCase> {};

// Screen cell (c, r), pixels 4c..4c+3 on lines 2r and 2r+1, shows source cell
// (left + width x c / 80, top + height x r / 100).
TEST_P(PictureZoomWindow, ScreenCellShowsItsSourceCell) {
    const WindowCase& c = GetParam();
    pattern_picture();
    picture_zoom.window_left = c.left;
    picture_zoom.window_top = c.top;
    picture_zoom.window_width = c.width;
    picture_zoom.window_height = c.height;
    scenes::draw_cell_picture();
    const int x0 = c.x & ~3;
    const int y0 = c.y & ~1;
    for (int y = y0; y < y0 + 2; ++y) {
        for (int x = x0; x < x0 + 4; ++x) EXPECT_EQ(pixel(x, y), cell_value(c.sx, c.sy)) << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(
    PictureZoom, PictureZoomWindow,
    ::testing::Values(WindowCase{39, 25, 2, 1, 4, 2, 39, 25},     // 2 x 1 / 80 = 0
                      WindowCase{39, 25, 2, 1, 159, 199, 39, 25},  // 2 x 39 / 80 = 0
                      WindowCase{39, 25, 2, 1, 160, 2, 40, 25},    // 2 x 40 / 80 = 1
                      WindowCase{39, 25, 2, 1, 319, 199, 40, 25},
                      WindowCase{40, 25, 1, 1, 4, 2, 40, 25},
                      WindowCase{40, 25, 1, 1, 319, 199, 40, 25},
                      WindowCase{20, 12, 40, 25, 4, 2, 20, 12},
                      WindowCase{20, 12, 40, 25, 13, 9, 21, 13},     // 40 x 3 / 80, 25 x 4 / 100
                      WindowCase{20, 12, 40, 25, 319, 199, 59, 36},  // 20 + 39, 12 + 24
                      WindowCase{1, 1, 78, 49, 4, 2, 1, 1},
                      WindowCase{1, 1, 78, 49, 163, 101, 40, 25},    // 1 + 39, 1 + 24
                      WindowCase{1, 1, 78, 49, 319, 199, 78, 49}));  // 1 + 77, 1 + 48

struct NarrowingCase {
    int calls;
    std::int16_t width, height, left, top;
};
std::ostream& operator<<(std::ostream& os, const NarrowingCase& c) {
    return os << c.calls << " calls";
}

class PictureZoomNarrowing : public PictureZoomTest, public ::testing::WithParamInterface<NarrowingCase> {};

// Each call takes two columns and one row, never below 1, and centres the window on
// source cell (40, 25): left 40 - width / 2, top 25 - height / 2.
TEST_P(PictureZoomNarrowing, WindowAfterCalls) {
    const NarrowingCase& c = GetParam();
    for (int k = 0; k < c.calls; ++k) scenes::draw_cell_picture();
    EXPECT_EQ(picture_zoom.window_width, c.width);
    EXPECT_EQ(picture_zoom.window_height, c.height);
    EXPECT_EQ(picture_zoom.window_left, c.left);
    EXPECT_EQ(picture_zoom.window_top, c.top);
}

INSTANTIATE_TEST_SUITE_P(
    PictureZoom, PictureZoomNarrowing,
    ::testing::Values(NarrowingCase{1, 78, 49, 1, 1}, NarrowingCase{2, 76, 48, 2, 1},
                      NarrowingCase{13, 54, 37, 13, 7}, NarrowingCase{39, 2, 11, 39, 20},
                      NarrowingCase{40, 1, 10, 40, 20},  // width 0 becomes 1
                      NarrowingCase{41, 1, 9, 40, 21}, NarrowingCase{49, 1, 1, 40, 25},
                      NarrowingCase{50, 1, 1, 40, 25},  // height 0 becomes 1
                      NarrowingCase{60, 1, 1, 40, 25}));

TEST_F(PictureZoomTest, LeadInDrawsIntoTheShownPageZeroWithoutWaiting) {
    pattern_picture();
    fill_page(0, 0xEE);
    fill_page(video::kPageBytes, 0xDD);
    ASSERT_EQ(machine.vga().start_address(), 0);
    const std::uint64_t first = machine.frame();
    scenes::run_picture_zoom_lead_in();
    EXPECT_EQ(machine.frame(), first);
    EXPECT_EQ(machine.vga().start_address(), 0);
    EXPECT_EQ(video::screen.draw_page, video::page1);
    EXPECT_EQ(picture_zoom.window_width, 78);
    int wrong = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            const std::uint8_t expected = x < 4 || y < 2 ? 0 : cell_value(x / 4, y / 4);  // cleared first
            if (pixel(x, y) != expected) ++wrong;
            if (pixel(x, y, video::kPageBytes) != 0xDD) ++wrong;
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(PictureZoomTest, SceneIsTenPassesOfFourFramesWithThirteenFadeSteps) {
    // Cell (x, 25) is x + 1, every other cell 100; a DAC entry per index tells the
    // composed colours apart.
    for (int y = 0; y < 50; ++y) {
        for (int x = 0; x < 80; ++x) cell(x, y, static_cast<std::uint8_t>(y == 25 ? x + 1 : 100));
    }
    for (int i = 0; i < 256; ++i) {
        machine.vga().set_dac(static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i & 63),
                              static_cast<std::uint8_t>(i >> 6), 0);
    }
    std::vector<std::int16_t> fades;  // at the retrace of every frame
    host.on_frame_start = [&](std::uint64_t, Machine&) { fades.push_back(dot_trail.trail_fade); };
    const std::uint64_t first = machine.frame();
    for (std::uint64_t f = first + 1; f <= first + 40; ++f) host.frames_wanted.insert(f);

    scenes::run_picture_zoom_lead_in();
    EXPECT_EQ(scenes::run_picture_zoom_scene(), 0);
    host.on_frame_start = nullptr;

    EXPECT_EQ(machine.frame() - first, 40u);
    EXPECT_EQ(picture_zoom.window_width, 1);
    EXPECT_EQ(picture_zoom.window_height, 9);
    EXPECT_EQ(dot_trail.trail_fade, 7);
    EXPECT_EQ(video::screen.draw_page, video::page1);

    // Once per pass, and once more in the middle of the passes whose window is 25 or
    // less wide after their second frame (18, 10 and 2, in passes 8 to 10).
    const std::vector<std::int16_t> expected_fades = {
        20, 20, 20, 20, 19, 19, 19, 19, 18, 18, 18, 18, 17, 17, 17, 17, 16, 16, 16, 16,
        15, 15, 15, 15, 14, 14, 14, 14, 13, 13, 12, 12, 11, 11, 10, 10, 9,  9,  8,  8};
    EXPECT_EQ(fades, expected_fades);

    // Frame k is drawn with window width 80 - 2k (1 in frame 40), left 40 - width / 2,
    // and shown at the retrace that follows: screen cell (1, 50) shows source cell
    // (k, 25).
    for (std::uint64_t k = 1; k <= 40; ++k) {
        SCOPED_TRACE(k);
        const auto found = host.frames.find(first + k);
        ASSERT_NE(found, host.frames.end());
        const std::uint8_t* rgb = found->second.pixel(4, 100);
        const auto index = static_cast<std::uint8_t>(k + 1);
        EXPECT_EQ(rgb[0], Vga::expand_level(static_cast<std::uint8_t>(index & 63)));
        EXPECT_EQ(rgb[1], Vga::expand_level(static_cast<std::uint8_t>(index >> 6)));
    }
}

class PictureZoomOverTrail : public PictureZoomTest, public ::testing::WithParamInterface<bool> {};

// The trail is drawn first: its centre dot (entry 44, colour 22 / 8 + 20 + band 0) shows
// only where the picture's cell is 0.
TEST_P(PictureZoomOverTrail, TrailShowsOnlyThroughTransparentCells) {
    const bool hole = GetParam();
    picture_zoom.cell_picture.fill(5);
    // The fourth frame draws window (3, 2, 74, 47): pixel (160, 100) shows cell (40, 25).
    if (hole) cell(40, 25, 0);
    dot_trail.trail_band.fill(0);
    dot_trail.trail_shape_x.fill(160);
    dot_trail.trail_shape_y.fill(100);
    video::screen.draw_page = video::page1;  // as the lead-in leaves it
    machine.keyboard().press({0x39, 0x20});
    EXPECT_EQ(scenes::run_picture_zoom_scene(), 1);
    // Frame 4 was drawn into page 0.
    EXPECT_EQ(pixel(160, 100), hole ? 22 : 5);
    EXPECT_EQ(pixel(161, 100), hole ? 0 : 5);
    EXPECT_EQ(pixel(150, 100), 5);
}

INSTANTIATE_TEST_SUITE_P(PictureZoom, PictureZoomOverTrail, ::testing::Bool());

TEST_F(PictureZoomTest, SpaceEndsTheSceneOnlyAfterTheFourthFrame) {
    video::screen.draw_page = video::page1;
    const std::uint64_t first = machine.frame();
    machine.keyboard().press({0x39, 0x20});
    EXPECT_EQ(scenes::run_picture_zoom_scene(), 1);
    EXPECT_EQ(machine.frame() - first, 4u);
    EXPECT_EQ(picture_zoom.window_width, 72);
    EXPECT_EQ(dot_trail.trail_fade, 19);
    EXPECT_EQ(video::screen.draw_page, video::page1);
}

}  // namespace
