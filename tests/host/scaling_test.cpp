// The window's picture: where it goes at 4:3, and how its pixels are scaled.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "host/core/picture/scaling.hpp"

namespace {

using host::Rect;
using host::Look;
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

// The scaler's definition, pixel by pixel and channel by channel: each source row
// scaled across by the column taps, then the output row blended from two such rows by
// its row tap, or on the CRT look taken from its source row at its light; every blend
// (a * (256 - w) + b * w) / 256 and every light a * l / 256, rounded down.
std::vector<std::uint32_t> scaled_by_definition(const platform::FrameImage& image, Scaling scaling, host::Look look,
                                                const host::PixelLayout& layout, int out_w, int out_h) {
    const bool crt = look == host::Look::crt && host::crt_shows_lines(image.height, out_h);
    const auto columns = crt ? host::crt_column_taps(image.width, out_w) : host::axis_taps(scaling, image.width, out_w);
    const auto rows = host::axis_taps(scaling, image.height, out_h);
    const auto blend = [](int a, int b, int w) { return (a * (256 - w) + b * w) >> 8; };
    const auto across = [&](int x, int y, int channel) {
        const host::Tap& t = columns[static_cast<std::size_t>(x)];
        return blend(image.pixel(t.a, y)[channel], image.pixel(t.b, y)[channel], t.weight);
    };
    std::vector<std::uint32_t> out(static_cast<std::size_t>(out_w) * static_cast<std::size_t>(out_h));
    const int shifts[3] = {layout.red_shift, layout.green_shift, layout.blue_shift};
    for (int y = 0; y < out_h; ++y) {
        for (int x = 0; x < out_w; ++x) {
            std::uint32_t pixel = 0;
            for (int channel = 0; channel < 3; ++channel) {
                int value = 0;
                if (crt) {
                    const host::CrtRow row = host::crt_row(image.height, out_h, y);
                    value = (across(x, row.source, channel) * row.light) >> 8;
                } else {
                    const host::Tap& t = rows[static_cast<std::size_t>(y)];
                    value = blend(across(x, t.a, channel), across(x, t.b, channel), t.weight);
                }
                pixel |= static_cast<std::uint32_t>(value) << shifts[channel];
            }
            out[static_cast<std::size_t>(y) * static_cast<std::size_t>(out_w) + static_cast<std::size_t>(x)] = pixel;
        }
    }
    return out;
}

// A picture like the show's: runs of equal rows (a text screen's character cells, the
// blank lines of a scroller), rows that differ from the one above at their end alone,
// runs of equal pixels, a few colours, and some noise.
platform::FrameImage picture_with_runs(int w, int h, std::uint32_t seed) {
    std::mt19937 random(seed);
    const auto chance = [&](int percent) { return static_cast<int>(random() % 100) < percent; };
    platform::FrameImage image;
    image.resize(w, h);
    for (int y = 0; y < h; ++y) {
        if (y > 0 && chance(60)) {
            std::copy_n(image.pixel(0, y - 1), w * 3, image.pixel(0, y));
            // Now and then different in the last pixel alone.
            if (chance(25)) image.pixel(w - 1, y)[static_cast<int>(random() % 3)] ^= 0x40;
            continue;
        }
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = image.pixel(x, y);
            if (x > 0 && chance(70)) {
                std::copy_n(image.pixel(x - 1, y), 3, p);
            } else if (chance(70)) {
                const std::uint8_t level = static_cast<std::uint8_t>((random() % 4) * 85);
                p[0] = level;
                p[1] = static_cast<std::uint8_t>(255 - level);
                p[2] = static_cast<std::uint8_t>(level / 2);
            } else {
                for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>(random());
            }
        }
    }
    return image;
}

// Where two pictures of `width` pixels a row first differ, or "" when they do not.
std::string first_difference(const std::vector<std::uint32_t>& got, const std::vector<std::uint32_t>& expected,
                             int width) {
    if (got.size() != expected.size()) return "sizes differ";
    for (std::size_t i = 0; i < got.size(); ++i) {
        if (got[i] == expected[i]) continue;
        const auto w = static_cast<std::size_t>(width);
        return "pixel " + std::to_string(i % w) + "," + std::to_string(i / w) + ": " + std::to_string(got[i]) +
               " instead of " + std::to_string(expected[i]);
    }
    return "";
}

struct DefinitionCase {
    const char* name;
    Scaling scaling;
    host::Look look;
    int src_w, src_h, out_w, out_h;
    host::PixelLayout layout;
};

void PrintTo(const DefinitionCase& c, std::ostream* os) {
    *os << c.name;
}

class ScalerDefinition : public ::testing::TestWithParam<DefinitionCase> {};

// The scaler's short cuts (rows and pixels alike scaled once, blends before a repeat
// across, rows copied) give the definition's pixels, for the whole picture and again
// after some rows changed.
TEST_P(ScalerDefinition, GivesTheDefinitionsPixels) {
    const DefinitionCase c = GetParam();
    auto image = picture_with_runs(c.src_w, c.src_h, 7);
    const auto stride = static_cast<std::size_t>(c.out_w);
    std::vector<std::uint32_t> out(stride * static_cast<std::size_t>(c.out_h));
    host::SoftwareScaler scaler;
    scaler.set_look(c.look);
    scaler.scale(image, c.scaling, c.layout, out.data(), c.out_w, c.out_w, c.out_h);
    const auto defined = [&] { return scaled_by_definition(image, c.scaling, c.look, c.layout, c.out_w, c.out_h); };
    ASSERT_EQ(first_difference(out, defined(), c.out_w), "");

    // Some rows change: one made equal to the unchanged row above it, one made
    // different from its equals, and a run of rows at the bottom.
    const auto next = picture_with_runs(c.src_w, c.src_h, 8);
    std::vector<std::uint8_t> changed(static_cast<std::size_t>(c.src_h), 0);
    const auto take_row = [&](int y, const platform::FrameImage& from, int from_y) {
        std::copy_n(from.pixel(0, from_y), c.src_w * 3, image.pixel(0, y));
        changed[static_cast<std::size_t>(y)] = 1;
    };
    take_row(c.src_h / 3, image, c.src_h / 3 - 1);
    take_row(c.src_h / 2, next, c.src_h / 2);
    for (int y = c.src_h - 5; y < c.src_h; ++y) take_row(y, next, y);
    scaler.scale(image, c.scaling, c.layout, out.data(), c.out_w, c.out_w, c.out_h, &changed);
    EXPECT_EQ(first_difference(out, defined(), c.out_w), "") << "after some rows changed";
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, ScalerDefinition,
    ::testing::Values(
        // 320x200 in the default window: three across, rows blended at line edges
        DefinitionCase{"320x200 to 960x720", Scaling::sharp, Look::sharp, 320, 200, 960, 720, {16, 8, 0}},
        // the text screen: blended across and down
        DefinitionCase{"text to 960x720", Scaling::sharp, Look::sharp, 720, 400, 960, 720, {16, 8, 0}},
        // 320x400 in the default window, in the other common layout
        DefinitionCase{"320x400 to 960x720", Scaling::sharp, Look::sharp, 320, 400, 960, 720, {0, 8, 16}},
        // fullscreen and 1080p sizes, blended at the edges across too
        DefinitionCase{"320x200 to 1440x1080", Scaling::sharp, Look::sharp, 320, 200, 1440, 1080, {16, 8, 0}},
        DefinitionCase{"nearest 320x200 to 1000x750", Scaling::nearest, Look::sharp, 320, 200, 1000, 750, {24, 16, 8}},
        DefinitionCase{"integer 320x200 to 960x800", Scaling::integer, Look::sharp, 320, 200, 960, 800, {16, 8, 0}},
        // four across, as fullscreen at 1280x960 shows 320x200; and a width that is no
        // multiple of four
        DefinitionCase{"320x200 to 1280x960", Scaling::sharp, Look::sharp, 320, 200, 1280, 960, {16, 8, 0}},
        DefinitionCase{"90x50 to 360x270", Scaling::sharp, Look::sharp, 90, 50, 360, 270, {16, 8, 0}},
        DefinitionCase{"640x480 to 1280x960", Scaling::sharp, Look::sharp, 640, 480, 1280, 960, {16, 8, 0}},
        // the CRT look with lines shown, and at 720 rows, where it is plain scaling
        DefinitionCase{"crt 320x200 to 1440x1080", Scaling::sharp, Look::crt, 320, 200, 1440, 1080, {16, 8, 0}},
        DefinitionCase{"crt text to 1440x1080", Scaling::sharp, Look::crt, 720, 400, 1440, 1080, {0, 8, 16}},
        DefinitionCase{"crt 320x200 to 960x720", Scaling::sharp, Look::crt, 320, 200, 960, 720, {16, 8, 0}}));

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
