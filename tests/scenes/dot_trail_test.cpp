// draw_dot_trail: the band rotation and the end marker, the history held below a fade
// of 8, the projection with its 16-bit products and its clip, the dot colour and the
// plane of every dot; and scene G's path flight with its feed and its length.
#include <algorithm>
#include <ostream>
#include <vector>

#include "platform/pc.hpp"
#include "scenes/dot_trail.hpp"
#include "store/ems_store.hpp"
#include "tests/support/program_fixture.hpp"
#include "video/planar_screen.hpp"

namespace {

using namespace platform;
using scenes::dot_trail;

constexpr std::size_t kFeed = 45;  // the feed slot; entries 0..44 are drawn

// The band pattern the trail starts with: four bright entries and five dim ones.
std::uint16_t initial_band(std::size_t i) { return i % 9 < 4 ? 24 : 0; }

class DotTrailTest : public testing_support::ProgramTest {
protected:
    void SetUp() override {
        planar_screen();
        video::screen.draw_page = video::page0;
        video::set_map_mask(0x0F);  // as clear_page leaves it
    }
    // The byte at pixel (x, y) of page 0.
    std::uint8_t pixel(int x, int y) const {
        return machine.vga().plane(x & 3)[static_cast<std::size_t>(y * 80 + (x >> 2))];
    }
    // Non-zero bytes anywhere in video memory.
    std::size_t lit_bytes() const {
        std::size_t lit = 0;
        for (int p = 0; p < 4; ++p) {
            for (const std::uint8_t byte : machine.vga().plane(p)) lit += byte != 0;
        }
        return lit;
    }
    // Every dot of the shape at one point.
    static void shape_at(std::int16_t x, std::int16_t y) {
        dot_trail.trail_shape_x.fill(x);
        dot_trail.trail_shape_y.fill(y);
    }
    static void bands(std::uint16_t band) { dot_trail.trail_band.fill(band); }
    // A fade below 8: the history stays exactly as the test sets it.
    static void hold() { dot_trail.trail_fade = 7; }
    // Every drawn entry but 0 and `kept` 400 lines further down the path. For a dot with
    // y in -10..210 the difference (y - 500) runs over -510..-290, and its product with
    // any scale from 22 to 108 over -55,080..-6,380: in 16 bits either below -6,272 or
    // wrapped to 10,456 and above. Those copies never reach a line of the screen.
    static void park_all_but(std::size_t kept) {
        for (std::size_t i = 1; i < kFeed; ++i) {
            if (i != kept) dot_trail.trail_y[i] = 500;
        }
    }
};

// ---------------------------------------------------------------------------
// Projection and clip

struct ClipCase {
    std::int16_t x, y;
    bool drawn;
};
std::ostream& operator<<(std::ostream& os, const ClipCase& c) {
    return os << "(" << c.x << ", " << c.y << ") " << (c.drawn ? "drawn" : "skipped");
}

class DotTrailClip : public DotTrailTest, public ::testing::WithParamInterface<ClipCase> {};

// Entry 23 has scale 64 and sits where entry 0 is, so its dots land on their own
// coordinates; entry 0 (scale 110) throws every one of these probes off the screen.
TEST_P(DotTrailClip, DotIsDrawnOnlyInsideColumnsZeroTo319AndLinesTwoTo199) {
    const ClipCase& c = GetParam();
    hold();
    bands(0);
    park_all_but(23);
    shape_at(c.x, c.y);
    scenes::draw_dot_trail();
    if (c.drawn) {
        EXPECT_EQ(pixel(c.x, c.y), 15);  // 64 / 8 + 7 + band 0
        EXPECT_EQ(lit_bytes(), 1u);
    } else {
        EXPECT_EQ(lit_bytes(), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    DotTrail, DotTrailClip,
    ::testing::Values(ClipCase{0, 2, true}, ClipCase{319, 199, true}, ClipCase{319, 2, true},
                      ClipCase{0, 199, true}, ClipCase{-1, 100, false}, ClipCase{-4, 50, false},
                      ClipCase{320, 100, false}, ClipCase{100, 1, false}, ClipCase{100, 0, false},
                      ClipCase{200, -1, false}, ClipCase{100, 200, false}));

struct WrapCase {
    std::int16_t dx, dy;  // entry 0's path position less entry 1's
    bool drawn;
    int x, y;
};
std::ostream& operator<<(std::ostream& os, const WrapCase& c) {
    return os << "dx " << c.dx << " dy " << c.dy << (c.drawn ? " drawn" : " skipped");
}

class DotTrailWrap : public DotTrailTest, public ::testing::WithParamInterface<WrapCase> {};

// The centre dot of entry 1 (scale 108) lands at 160 + (dx x 108 in 16 bits) >> 6 and
// 100 + (dy x 108 in 16 bits) >> 6; entry 0 keeps its own at the centre.
TEST_P(DotTrailWrap, ProductWrapsToSixteenBitsBeforeTheShiftAndTheClip) {
    const WrapCase& c = GetParam();
    hold();
    bands(0);
    park_all_but(1);
    shape_at(160, 100);
    dot_trail.trail_x[1] = static_cast<std::int16_t>(160 - c.dx);
    dot_trail.trail_y[1] = static_cast<std::int16_t>(100 - c.dy);
    scenes::draw_dot_trail();
    EXPECT_EQ(pixel(160, 100), 20);  // 110 / 8 + 7
    if (c.drawn) {
        EXPECT_EQ(pixel(c.x, c.y), 20);  // 108 / 8 + 7
        EXPECT_EQ(lit_bytes(), 2u);
    } else {
        EXPECT_EQ(lit_bytes(), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    DotTrail, DotTrailWrap,
    ::testing::Values(WrapCase{100, 0, false, 0, 0},     // 10,800 >> 6 = 168: x 328
                      WrapCase{600, 0, true, 148, 100},  // 64,800 is -736; -736 >> 6 = -12
                      WrapCase{-600, 0, true, 171, 100}, // -64,800 is 736; 736 >> 6 = 11
                      WrapCase{610, 0, true, 165, 100},  // 65,880 is 344; 344 >> 6 = 5
                      WrapCase{500, 0, false, 0, 0},     // 54,000 is -11,536; >> 6 = -181: x -21
                      WrapCase{0, 600, true, 160, 88},   // as x: -12
                      WrapCase{0, -590, true, 160, 128}, // -63,720 is 1,816; >> 6 = 28
                      WrapCase{0, 300, false, 0, 0},     // 32,400 >> 6 = 506
                      WrapCase{0, 350, false, 0, 0}));   // 37,800 is -27,736: far above

struct TunnelCase {
    std::size_t entry;
    int x;
    std::uint8_t colour;
};
std::ostream& operator<<(std::ostream& os, const TunnelCase& c) {
    return os << "entry " << c.entry;
}

class DotTrailTunnel : public DotTrailTest, public ::testing::WithParamInterface<TunnelCase> {};

// With the whole history at one place, the dot 40 pixels right of the centre is drawn
// once per copy at 160 + 40 x scale / 64, in that copy's own colour.
TEST_P(DotTrailTunnel, EveryCopyIsCentredAtItsOwnScaleAndColour) {
    const TunnelCase& c = GetParam();
    hold();
    shape_at(200, 100);
    scenes::draw_dot_trail();
    EXPECT_EQ(pixel(c.x, 100), c.colour);
    EXPECT_EQ(lit_bytes(), 45u);
}

INSTANTIATE_TEST_SUITE_P(
    DotTrail, DotTrailTunnel,
    ::testing::Values(TunnelCase{0, 228, 44},    // scale 110: 4,400 >> 6 = 68; 13 + 7 + 24
                      TunnelCase{3, 225, 44},    // scale 104: 65; 13 + 7 + 24
                      TunnelCase{4, 223, 19},    // scale 102: 63; 12 + 7 + 0
                      TunnelCase{23, 200, 15},   // scale 64: 40; 8 + 7 + 0
                      TunnelCase{44, 173, 9}));  // scale 22: 13; 2 + 7 + 0

struct ColourCase {
    std::int16_t fade;
    std::uint16_t band;
    std::uint8_t colour;
};
std::ostream& operator<<(std::ostream& os, const ColourCase& c) {
    return os << "fade " << c.fade << " band " << c.band;
}

class DotTrailColour : public DotTrailTest, public ::testing::WithParamInterface<ColourCase> {};

// All 45 copies put the centre dot on the centre pixel; the farthest (entry 44, scale
// 22) is drawn last and keeps it: 22 / 8 + fade + band, in 8 bits.
TEST_P(DotTrailColour, FarthestCopyIsDrawnLastInScaleOverEightPlusFadePlusBand) {
    const ColourCase& c = GetParam();
    dot_trail.trail_fade = c.fade;
    bands(c.band);
    shape_at(160, 100);
    scenes::draw_dot_trail();
    EXPECT_EQ(pixel(160, 100), c.colour);
    EXPECT_EQ(lit_bytes(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    DotTrail, DotTrailColour,
    ::testing::Values(ColourCase{7, 0, 9}, ColourCase{7, 24, 33}, ColourCase{8, 12, 22},
                      ColourCase{20, 24, 46},
                      ColourCase{250, 24, 20},   // 276 in 8 bits
                      ColourCase{-3, 0, 255}));  // -1 in 8 bits

TEST_F(DotTrailTest, EveryDotSelectsItsOwnPlane) {
    // Three dots of entry 23 in planes 0, 1 and 2 of one byte offset, after a routine
    // that left all four planes selected: plane 3 stays empty.
    hold();
    bands(0);
    park_all_but(23);
    for (std::size_t j = 0; j < dot_trail.trail_shape_x.size(); ++j) {
        dot_trail.trail_shape_x[j] = static_cast<std::int16_t>(200 + j % 3);
        dot_trail.trail_shape_y[j] = 199;
    }
    scenes::draw_dot_trail();
    constexpr std::size_t offset = 199 * 80 + 50;
    EXPECT_EQ(machine.vga().plane(0)[offset], 15);
    EXPECT_EQ(machine.vga().plane(1)[offset], 15);
    EXPECT_EQ(machine.vga().plane(2)[offset], 15);
    EXPECT_EQ(machine.vga().plane(3)[offset], 0);
    EXPECT_EQ(lit_bytes(), 3u);
}

// ---------------------------------------------------------------------------
// History

class DotTrailRotation : public DotTrailTest, public ::testing::WithParamInterface<int> {};

TEST_P(DotTrailRotation, EachEntryTakesItsFartherNeighbourAndEntry44TakesEntryZero) {
    const int calls = GetParam();
    dot_trail.trail_fade = 8;
    for (std::size_t i = 0; i <= kFeed; ++i) {
        dot_trail.trail_band[i] = static_cast<std::uint16_t>(100 + i);
        dot_trail.trail_x[i] = static_cast<std::int16_t>(i);
        dot_trail.trail_y[i] = static_cast<std::int16_t>(2 * i);
    }
    for (int k = 0; k < calls; ++k) scenes::draw_dot_trail();

    const auto k = static_cast<std::size_t>(calls);
    for (std::size_t i = 0; i < kFeed; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(dot_trail.trail_band[i], 100 + (i + k) % 45);
        // Positions move one step nearer per call; the feed slot keeps its point.
        EXPECT_EQ(dot_trail.trail_x[i], static_cast<std::int16_t>(std::min<std::size_t>(i + k, kFeed)));
        EXPECT_EQ(dot_trail.trail_y[i], static_cast<std::int16_t>(2 * std::min<std::size_t>(i + k, kFeed)));
    }
    EXPECT_EQ(dot_trail.trail_band[kFeed], 100 + (k - 1) % 45);
    EXPECT_EQ(dot_trail.trail_x[kFeed], 45);
    EXPECT_EQ(dot_trail.trail_end, 0);
}

INSTANTIATE_TEST_SUITE_P(DotTrail, DotTrailRotation, ::testing::Values(1, 2, 44, 45, 46));

class DotTrailHeld : public DotTrailTest, public ::testing::WithParamInterface<std::int16_t> {};

TEST_P(DotTrailHeld, BelowFadeEightNeitherBandsNorPositionsMove) {
    dot_trail.trail_fade = GetParam();
    for (std::size_t i = 0; i <= kFeed; ++i) {
        dot_trail.trail_band[i] = static_cast<std::uint16_t>(100 + i);
        dot_trail.trail_x[i] = static_cast<std::int16_t>(i);
        dot_trail.trail_y[i] = static_cast<std::int16_t>(2 * i);
    }
    scenes::draw_dot_trail();
    scenes::draw_dot_trail();
    for (std::size_t i = 0; i < kFeed; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(dot_trail.trail_band[i], 100 + i);
        EXPECT_EQ(dot_trail.trail_x[i], static_cast<std::int16_t>(i));
        EXPECT_EQ(dot_trail.trail_y[i], static_cast<std::int16_t>(2 * i));
    }
    // The feed slot still takes entry 0's band.
    EXPECT_EQ(dot_trail.trail_band[kFeed], 100);
    EXPECT_EQ(dot_trail.trail_x[kFeed], 45);
}

INSTANTIATE_TEST_SUITE_P(DotTrail, DotTrailHeld, ::testing::Values(std::int16_t{7}, std::int16_t{0},
                                                                std::int16_t{-1}, std::int16_t{-32768}));

TEST_F(DotTrailTest, EndMarkerReachesEntryZeroAfter45CallsAndThe46thEndsTheTrail) {
    dot_trail.trail_fade = 8;
    dot_trail.trail_end = 1;  // the path has been played through

    scenes::draw_dot_trail();
    EXPECT_EQ(dot_trail.trail_band[kFeed], 12);
    EXPECT_EQ(dot_trail.trail_band[44], 12);
    EXPECT_EQ(dot_trail.trail_band[43], initial_band(44));
    EXPECT_EQ(dot_trail.trail_band[0], initial_band(1));

    for (int k = 2; k <= 44; ++k) scenes::draw_dot_trail();
    EXPECT_EQ(dot_trail.trail_band[0], initial_band(44));
    for (std::size_t i = 1; i <= kFeed; ++i) EXPECT_EQ(dot_trail.trail_band[i], 12) << i;
    EXPECT_EQ(dot_trail.trail_end, 1);

    scenes::draw_dot_trail();  // 45th
    for (std::size_t i = 0; i <= kFeed; ++i) EXPECT_EQ(dot_trail.trail_band[i], 12) << i;
    EXPECT_EQ(dot_trail.trail_end, 1);

    scenes::draw_dot_trail();  // 46th
    EXPECT_EQ(dot_trail.trail_end, 2);
    EXPECT_EQ(dot_trail.trail_band[kFeed], 12);
}

// ---------------------------------------------------------------------------
// Scene G: the path flight

class DotTrailFlight : public DotTrailTest {
protected:
    void SetUp() override {
        DotTrailTest::SetUp();
        reserve_ems();
        store::map_ems_pages({10});
        // As scene F leaves it: fade 8 from the script, page 1 to draw into.
        dot_trail.trail_fade = 8;
        video::screen.draw_page = video::page1;
    }
    static void path_byte(std::uint16_t offset, std::uint8_t value) {
        memory::poke8(store::ems_store.page_frame_segment, offset, value);
    }
};

TEST_F(DotTrailFlight, PointKIsTwiceByteKAcrossAndByte630PlusKDown) {
    path_byte(0, 200);
    path_byte(1, 255);
    path_byte(630, 7);
    path_byte(631, 255);
    const std::uint64_t first = machine.frame();
    machine.keyboard().press({0x39, 0x20});
    EXPECT_EQ(scenes::run_path_flight_scene(), 1);
    EXPECT_EQ(machine.frame() - first, 2u);  // the abort waits for the end of the pass
    // Point 1, fed after the second frame, waits in the feed slot.
    EXPECT_EQ(dot_trail.trail_x[kFeed], 510);
    EXPECT_EQ(dot_trail.trail_y[kFeed], 255);
    // Point 0, fed after the first frame, entered the trail in the second.
    EXPECT_EQ(dot_trail.trail_x[44], 400);
    EXPECT_EQ(dot_trail.trail_y[44], 7);
    EXPECT_EQ(dot_trail.trail_x[43], 160);
    EXPECT_EQ(dot_trail.trail_y[43], 100);
    EXPECT_EQ(dot_trail.path_index, 2);
    EXPECT_EQ(video::screen.draw_page, video::page1);
}

TEST_F(DotTrailFlight, PathPlaysOnceThenTheTrailDrainsIn338Passes) {
    // Point k is (2 x (k mod 256), k / 256): each of the 630 points tells itself apart.
    for (std::uint16_t k = 0; k < scenes::kPathPoints; ++k) {
        path_byte(k, static_cast<std::uint8_t>(k & 0xFF));
        path_byte(static_cast<std::uint16_t>(630 + k), static_cast<std::uint8_t>(k >> 8));
    }
    struct Seen {
        std::int16_t x, y;
        std::uint8_t end;
    };
    std::vector<Seen> seen;  // at the retrace of every frame, before that frame's feed
    host.on_frame_start = [&](std::uint64_t, Machine&) {
        seen.push_back({dot_trail.trail_x[kFeed], dot_trail.trail_y[kFeed], dot_trail.trail_end});
    };
    const std::uint64_t first = machine.frame();
    EXPECT_EQ(scenes::run_path_flight_scene(), 0);
    host.on_frame_start = nullptr;

    ASSERT_EQ(machine.frame() - first, 676u);
    ASSERT_EQ(seen.size(), 676u);
    EXPECT_EQ(seen[0].x, 160);  // nothing fed yet
    EXPECT_EQ(seen[0].y, 100);
    for (std::size_t f = 2; f <= 676; ++f) {
        const std::size_t k = (f - 2) % 630;  // after point 629 the path starts again
        SCOPED_TRACE(f);
        EXPECT_EQ(seen[f - 1].x, static_cast<std::int16_t>(2 * (k & 0xFF)));
        EXPECT_EQ(seen[f - 1].y, static_cast<std::int16_t>(k >> 8));
        // Played through at the end of pass 315; drained in the 46th frame after.
        EXPECT_EQ(seen[f - 1].end, f <= 630 ? 0 : f < 676 ? 1 : 2);
    }
    EXPECT_EQ(dot_trail.trail_end, 2);
    EXPECT_EQ(dot_trail.path_index, 46);
    EXPECT_EQ(dot_trail.trail_x[kFeed], 90);  // point 45
    EXPECT_EQ(dot_trail.trail_x[44], 88);     // point 44
    EXPECT_EQ(video::screen.draw_page, video::page1);
}

}  // namespace
