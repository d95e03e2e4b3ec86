// The window's picture: where it goes at 4:3, and how its pixels are scaled.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <vector>

#include "host/core/scaling.hpp"

namespace {

using host::Rect;
using host::Scaling;

struct PlaceCase {
    Scaling scaling;
    int src_w, src_h, out_w, out_h;
    Rect expected;
};

TEST(Scaling, PictureGoesWhereItKeepsFourByThree) {
    for (const PlaceCase& c : {
             PlaceCase{Scaling::sharp, 320, 200, 960, 720, {0, 0, 960, 720}},
             PlaceCase{Scaling::sharp, 720, 400, 960, 720, {0, 0, 960, 720}},
             PlaceCase{Scaling::nearest, 320, 200, 1920, 1080, {240, 0, 1440, 1080}},  // pillars
             PlaceCase{Scaling::sharp, 320, 200, 800, 800, {0, 100, 800, 600}},       // letterbox
             // Whole multiples: 3 x 3 for 320x200 (shape 1.6) in 960x720, with borders
             PlaceCase{Scaling::integer, 320, 200, 960, 720, {0, 60, 960, 600}},
             // 960x800 (1.2) is within 15% of 4:3 and larger than 1280x800 (1.6) is not
             PlaceCase{Scaling::integer, 320, 200, 1280, 960, {160, 80, 960, 800}},
             PlaceCase{Scaling::integer, 720, 400, 960, 720, {120, 160, 720, 400}},
             PlaceCase{Scaling::integer, 320, 400, 960, 720, {160, 160, 640, 400}},
             PlaceCase{Scaling::integer, 640, 480, 1920, 1080, {320, 60, 1280, 960}},
             // Nothing fits: the picture at its own size, centred, cut off
             PlaceCase{Scaling::integer, 320, 200, 200, 100, {-60, -50, 320, 200}},
         }) {
        EXPECT_EQ(host::picture_rect(c.scaling, c.src_w, c.src_h, c.out_w, c.out_h), c.expected)
            << host::scaling_name(c.scaling) << " " << c.src_w << "x" << c.src_h << " in " << c.out_w << "x"
            << c.out_h;
    }
}

TEST(Scaling, NamedOnTheCommandLine) {
    for (const Scaling s : {Scaling::sharp, Scaling::nearest, Scaling::integer}) {
        EXPECT_EQ(host::scaling_named(host::scaling_name(s)), s);
    }
    EXPECT_FALSE(host::scaling_named("bilinear"));
    EXPECT_FALSE(host::scaling_named(""));
}

// How much of the output each source pixel of an axis gets, in 256ths.
std::map<int, int> share_of_each_source(const std::vector<host::Tap>& taps) {
    std::map<int, int> share;
    for (const host::Tap& tap : taps) {
        share[tap.a] += 256 - tap.weight;
        share[tap.b] += tap.weight;
    }
    return share;
}

struct AxisCase {
    int src;
    int out;
};

class SharpAxis : public ::testing::TestWithParam<AxisCase> {};

// Every source line or column comes out the same size, out/src, to within a sixth of
// an output pixel (nearest neighbour misses by half a pixel or more), and is drawn
// crisp: an output pixel blends at most two neighbours, and is pure wherever the
// enlarged image is.
TEST_P(SharpAxis, EveryLineComesOutTheSameSize) {
    const auto [src, out] = GetParam();
    const auto taps = host::axis_taps(Scaling::sharp, src, out);
    ASSERT_EQ(taps.size(), static_cast<std::size_t>(out));
    const double size = static_cast<double>(out) / src;
    const auto share = share_of_each_source(taps);
    for (int s = 1; s + 1 < src; ++s) {  // the edges are clamped
        EXPECT_NEAR(share.at(s) / 256.0, size, 1.0 / 6) << s;
    }
    int pure = 0;
    for (const host::Tap& tap : taps) {
        EXPECT_TRUE(tap.b == tap.a || tap.b == tap.a + 1);
        EXPECT_TRUE(tap.weight > 0 || tap.a == tap.b);
        if (tap.weight == 0) ++pure;
    }
    // At least the whole-multiple part of each line is pure.
    EXPECT_GE(pure, (out / src) > 1 ? src * (out / src - 1) : 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, SharpAxis,
                         ::testing::Values(AxisCase{200, 720}, AxisCase{320, 960}, AxisCase{400, 720},
                                           AxisCase{720, 960}, AxisCase{200, 960}, AxisCase{320, 1440},
                                           AxisCase{400, 1080}, AxisCase{720, 1280}));

// What sharp scaling mends: nearest neighbour makes the 200 lines 3 or 4 pixels tall
// at 720.
TEST(Scaling, NearestMakesLinesUnequal) {
    const auto share = share_of_each_source(host::axis_taps(Scaling::nearest, 200, 720));
    std::map<int, int> heights;
    for (const auto& [line, amount] : share) ++heights[amount / 256];
    EXPECT_EQ(heights.size(), 2u);
    EXPECT_GT(heights[3], 0);
    EXPECT_GT(heights[4], 0);
}

TEST(Scaling, WholeMultiplesRepeatEachPixel) {
    for (const Scaling scaling : {Scaling::sharp, Scaling::nearest, Scaling::integer}) {
        const auto taps = host::axis_taps(scaling, 320, 960);
        for (int x = 0; x < 960; ++x) {
            EXPECT_EQ(taps[static_cast<std::size_t>(x)].a, x / 3) << x;
            EXPECT_EQ(taps[static_cast<std::size_t>(x)].weight, 0) << x;
        }
    }
}

TEST(Scaling, PrescaleIsTheWholeFactorThatFits) {
    EXPECT_EQ(host::prescale_factor(200, 720), 3);
    EXPECT_EQ(host::prescale_factor(320, 960), 3);
    EXPECT_EQ(host::prescale_factor(720, 960), 1);
    EXPECT_EQ(host::prescale_factor(720, 400), 1);  // smaller: no enlargement
}

// A source image from a function of x and y.
platform::FrameImage image_of(int w, int h, const std::function<std::array<std::uint8_t, 3>(int, int)>& colour) {
    platform::FrameImage image;
    image.resize(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const auto c = colour(x, y);
            std::copy(c.begin(), c.end(), image.pixel(x, y));
        }
    }
    return image;
}

struct LayoutCase {
    host::PixelLayout layout;
};

class ScalerLayout : public ::testing::TestWithParam<LayoutCase> {};

// Each channel lands at its bits, the last pixel of a row as the others.
TEST_P(ScalerLayout, PutsEachChannelAtItsBits) {
    const host::PixelLayout layout = GetParam().layout;
    const auto image = image_of(5, 2, [](int x, int y) {
        return std::array<std::uint8_t, 3>{static_cast<std::uint8_t>(10 + x), static_cast<std::uint8_t>(100 + y),
                                           static_cast<std::uint8_t>(200 + x)};
    });
    std::vector<std::uint32_t> out(10 * 4);
    host::SoftwareScaler scaler;
    scaler.scale(image, Scaling::integer, layout, out.data(), 10, 10, 4);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 10; ++x) {
            const std::uint32_t pixel = out[static_cast<std::size_t>(y * 10 + x)];
            EXPECT_EQ((pixel >> layout.red_shift) & 0xFF, 10u + static_cast<unsigned>(x / 2));
            EXPECT_EQ((pixel >> layout.green_shift) & 0xFF, 100u + static_cast<unsigned>(y / 2));
            EXPECT_EQ((pixel >> layout.blue_shift) & 0xFF, 200u + static_cast<unsigned>(x / 2));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, ScalerLayout,
                         ::testing::Values(LayoutCase{{16, 8, 0}}, LayoutCase{{0, 8, 16}}, LayoutCase{{24, 16, 8}},
                                           LayoutCase{{8, 16, 24}}));

// Black and white lines, 200 scaled to 720: every output row is white, black, or the
// grey of its blend weight, and the white lines' rows add up to 3.6 each.
TEST(SoftwareScaler, SharpBlendsOnlyAtTheEdgeOfEachLine) {
    const auto image = image_of(4, 200, [](int, int y) {
        const std::uint8_t v = y % 2 ? 255 : 0;
        return std::array<std::uint8_t, 3>{v, v, v};
    });
    std::vector<std::uint32_t> out(4 * 720);
    host::SoftwareScaler scaler;
    scaler.scale(image, Scaling::sharp, {}, out.data(), 4, 4, 720);
    const auto rows = host::axis_taps(Scaling::sharp, 200, 720);
    double white = 0;
    for (int y = 0; y < 720; ++y) {
        const host::Tap& tap = rows[static_cast<std::size_t>(y)];
        const int from_a = tap.a % 2 ? 255 : 0;
        const int from_b = tap.b % 2 ? 255 : 0;
        const int expected = (from_a * (256 - tap.weight) + from_b * tap.weight) >> 8;
        EXPECT_EQ(static_cast<int>(out[static_cast<std::size_t>(y * 4)] & 0xFF), expected) << y;
        white += (out[static_cast<std::size_t>(y * 4)] & 0xFF) / 255.0;
    }
    EXPECT_NEAR(white / 100, 3.6, 0.05);
}

// Given the rows that changed, only the output rows they reach are written, and
// reported.
TEST(SoftwareScaler, WritesOnlyTheRowsThatAChangedRowReaches) {
    auto image = image_of(4, 10, [](int, int y) {
        return std::array<std::uint8_t, 3>{static_cast<std::uint8_t>(y * 20), 0, 0};
    });
    std::vector<std::uint32_t> out(4 * 36);
    host::SoftwareScaler scaler;
    const auto all = scaler.scale(image, Scaling::sharp, {}, out.data(), 4, 4, 36);
    ASSERT_EQ(all, (std::vector<host::RowSpan>{{0, 36}}));
    std::fill(out.begin(), out.end(), 0xDEADBEEFu);
    image.pixel(0, 4)[0] = 1;
    std::vector<std::uint8_t> changed(10, 0);
    changed[4] = 1;
    const auto spans = scaler.scale(image, Scaling::sharp, {}, out.data(), 4, 4, 36, &changed);
    const auto taps = host::axis_taps(Scaling::sharp, 10, 36);
    std::vector<host::RowSpan> expected;
    for (int y = 0; y < 36; ++y) {
        const host::Tap& t = taps[static_cast<std::size_t>(y)];
        const bool reached = t.a == 4 || (t.weight > 0 && t.b == 4);
        EXPECT_EQ(out[static_cast<std::size_t>(y * 4)] != 0xDEADBEEFu, reached) << y;
        if (!reached) continue;
        if (!expected.empty() && expected.back().last == y) {
            expected.back().last = y + 1;
        } else {
            expected.push_back({y, y + 1});
        }
    }
    EXPECT_EQ(spans, expected);
    EXPECT_FALSE(spans.empty());
}

}  // namespace
