// Palettes, pictures, the cell picture and the zooming animation.
#include <algorithm>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "tests/zekdata/support.hpp"

namespace zekdata_test {
namespace {

TEST(Palettes, LevelsAreSixBit) {
    for (const auto make : {zekdata::make_working_palette, zekdata::make_target_palette}) {
        const Bytes p = make();
        ASSERT_EQ(p.size(), 768u);
        EXPECT_LE(*std::max_element(p.begin(), p.end()), 63);
    }
}

TEST(Palettes, WorkingPaletteBlackBackgroundAndRisingStarColours) {
    const Bytes p = zekdata::make_working_palette();
    EXPECT_EQ(brightness(p, 0), 0);
    // A star's colour goes from entry 5 (far) to 16 (near).
    for (int e = 5; e < 16; ++e) EXPECT_LT(brightness(p, e), brightness(p, e + 1)) << e;
    EXPECT_GE(brightness(p, 5), 6) << "far stars must still be visible";
    EXPECT_GE(brightness(p, 16), 150) << "near stars should be bright";
}

TEST(Palettes, TargetPaletteEntryZeroIsDark) {
    // Entry 0 shows above the second picture as it falls off the screen.
    EXPECT_LE(brightness(zekdata::make_target_palette(), 0), 6);
}

struct Picture {
    std::string_view file;
    Bytes (*make)();
    Bytes (*palette)();  // nullptr: the VGA's default palette
};

const std::array<Picture, 3> pictures = {{
    {"VELTOR03", zekdata::make_first_picture, zekdata::make_working_palette},
    {"VELTOR09", zekdata::make_second_picture, zekdata::make_target_palette},
    {"VELTOR12", zekdata::make_third_picture, nullptr},
}};

// Entries of the default 256-colour palette that are black: 0, 16 (the first grey)
// and 248..255.
bool default_black(int index) { return index == 0 || index == 16 || index >= 248; }

TEST(Pictures, ShowSomethingInColoursOfTheirPalette) {
    for (const Picture& pic : pictures) {
        SCOPED_TRACE(std::string(pic.file));
        const Bytes px = pic.make();
        std::map<int, int> histogram;
        for (const std::uint8_t v : px) ++histogram[v];
        EXPECT_GE(histogram.size(), 12u) << "too few colours";
        int most = 0;
        for (const auto& [colour, n] : histogram) most = std::max(most, n);
        EXPECT_LE(most, 64000 * 6 / 10) << "one colour covers most of the picture";
        // Most pixels must be in colours that are not black in the picture's palette.
        int visible = 0;
        const Bytes palette = pic.palette ? pic.palette() : Bytes{};
        for (const auto& [colour, n] : histogram) {
            const bool black = pic.palette ? brightness(palette, colour) == 0 : default_black(colour);
            if (!black) visible += n;
        }
        EXPECT_GE(visible, 64000 * 7 / 10);
    }
}

TEST(Pictures, ThirdPictureShowsAboveAndBelowTheBallBand) {
    // Lines 52..99 lie under the ball scroller; what stays visible must not be plain.
    const Bytes px = zekdata::make_third_picture();
    for (const auto& [from, to] : {std::pair{0, 52}, std::pair{100, 200}}) {
        std::set<int> colours(px.begin() + 320 * from, px.begin() + 320 * to);
        EXPECT_GE(colours.size(), 5u) << "lines " << from << ".." << to - 1;
    }
}

TEST(CellPicture, ColoursOneToSixWithAWindowAtTheZoomCentre) {
    const Bytes cells = zekdata::make_cell_picture();
    EXPECT_LE(*std::max_element(cells.begin(), cells.end()), 6);
    // The zoom ends on source cell (40, 25); the dot tunnel must show through there
    // and around it.
    for (int y = 23; y <= 27; ++y)
        for (int x = 38; x <= 42; ++x) EXPECT_EQ(cells.at(static_cast<std::size_t>(80 * y + x)), 0) << x << "," << y;
    const auto drawn = std::count_if(cells.begin(), cells.end(), [](std::uint8_t v) { return v != 0; });
    EXPECT_GE(drawn, 4000 / 2) << "the picture should cover most of the screen at first";
    EXPECT_GE(std::set<int>(cells.begin(), cells.end()).size(), 5u);
}

// The zooming animation: 18 frames of 66x55.
Bytes frame(const Bytes& all, int n) {
    const auto begin = all.begin() + 3630 * n;
    return Bytes(begin, begin + 3630);
}

int difference(const Bytes& a, const Bytes& b) {
    int d = 0;
    for (std::size_t i = 0; i < a.size(); ++i) d += a[i] != b[i];
    return d;
}

TEST(ZoomFrames, FramesAnimateAndLoopWithoutAJump) {
    const Bytes all = zekdata::make_zoom_frames();
    std::set<Bytes> distinct;
    int largest_step = 0;
    for (int n = 0; n < 17; ++n) largest_step = std::max(largest_step, difference(frame(all, n), frame(all, n + 1)));
    for (int n = 0; n < 18; ++n) distinct.insert(frame(all, n));
    EXPECT_EQ(distinct.size(), 18u) << "every frame should differ";
    EXPECT_GT(largest_step, 0);
    EXPECT_LE(difference(frame(all, 17), frame(all, 0)), largest_step)
        << "the jump from the last frame back to the first should be no bigger than a step";
}

TEST(ZoomFrames, OpaqueEmblemWithTransparentCornersInVisibleColours) {
    const Bytes all = zekdata::make_zoom_frames();
    const Bytes palette = zekdata::make_working_palette();
    for (int n = 0; n < 18; ++n) {
        SCOPED_TRACE(n);
        const Bytes f = frame(all, n);
        for (const auto& [c, r] : {std::pair{0, 0}, {65, 0}, {0, 54}, {65, 54}}) {
            EXPECT_EQ(f.at(static_cast<std::size_t>(66 * r + c)), 0) << "corner " << c << "," << r;
        }
        EXPECT_NE(f.at(66 * 27 + 33), 0) << "the centre is drawn";
        int drawn = 0;
        for (const std::uint8_t v : f) {
            if (v == 0) continue;
            ++drawn;
            ASSERT_GT(brightness(palette, v), 0) << "colour " << int(v) << " is black";
        }
        EXPECT_GE(drawn, 3630 / 2);
    }
}

}  // namespace
}  // namespace zekdata_test
