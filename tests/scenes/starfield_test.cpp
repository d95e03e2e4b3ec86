// draw_stars: the projection with its rounding, the restart of z, the growing count,
// and scene A's frame loop.
#include "scenes/starfield.hpp"
#include "tests/support/program_fixture.hpp"
#include "video/planar_screen.hpp"

namespace {

using namespace platform;
using scenes::starfield;

// Every test draws into page 0 of the planar screen; `pixel` reads back from that same page.
class StarfieldTest : public testing_support::ProgramTest {
protected:
    void SetUp() override {
        planar_screen();
        video::screen.draw_page = video::page0;
    }
    // The byte at pixel (x, y) of page 0.
    std::uint8_t pixel(int x, int y) const {
        // Each plane holds every fourth pixel and a line is 80 bytes, so pixel (161, 100) is byte
        // 8,040 of plane 1.
        return machine.vga().plane(x & 3)[static_cast<std::size_t>(y * 80 + (x >> 2))];
    }
    // With the count at 0, `draw_stars` raises it to 1 first and then moves and draws stars up to
    // that count, so only star 0 is drawn.
    void one_star(std::int16_t x, std::int16_t y, std::int16_t z) {
        starfield.star_x[0] = x;
        starfield.star_y[0] = y;
        starfield.star_z[0] = z;
        starfield.star_count = 0;
    }
};

// The star is drawn at z_before + 1, or at 20 when z_before is 64, and in every case the colour is
// that z divided by 4: z 41 gives 10.
struct ProjectionCase {
    std::int16_t x, y, z_before;
    int sx, sy;
    std::uint8_t colour;
};

class StarProjection : public StarfieldTest, public ::testing::WithParamInterface<ProjectionCase> {};

// The pixel goes to 160 + ((x - 160) * z >> 6) and 100 + ((y - 100) * z >> 6); the shift rounds
// down, so -2000 >> 6 is -32, not -31.
TEST_P(StarProjection, LandsOnItsPixelInItsColour) {
    const ProjectionCase& c = GetParam();
    one_star(c.x, c.y, c.z_before);
    scenes::draw_stars();
    EXPECT_EQ(pixel(c.sx, c.sy), c.colour);
    int lit = 0;
    for (int p = 0; p < 4; ++p) {
        // 16,000 bytes per plane is one 320 x 200 page; exactly one non-zero byte shows that
        // nothing besides the star was written.
        for (std::size_t o = 0; o < 16'000; ++o) lit += machine.vga().plane(p)[o] != 0;
    }
    EXPECT_EQ(lit, 1);
}

INSTANTIATE_TEST_SUITE_P(
    EdgeCases, StarProjection,
    ::testing::Values(ProjectionCase{0, 0, 63, 0, 0, 16},          // drawn at z = 64
                      ProjectionCase{0, 0, 64, 110, 68, 5},        // restarts at 20: -2000 >> 6 = -32
                      ProjectionCase{160, 100, 40, 160, 100, 10},  // the centre stays put
                      ProjectionCase{319, 199, 63, 319, 199, 16},
                      ProjectionCase{159, 100, 19, 159, 100, 5},   // -20 >> 6 is -1
                      ProjectionCase{161, 100, 19, 160, 100, 5},   // 20 >> 6 is 0
                      ProjectionCase{300, 20, 31, 230, 60, 8}));   // 140*32/64, -80*32/64

// z rises by one a call and restarts at 20 when it was 64: 20 plus 44 calls is 64 again.
TEST_F(StarfieldTest, ZRunsTwentyToSixtyFourAndRestarts) {
    one_star(10, 10, 63);
    scenes::draw_stars();
    EXPECT_EQ(starfield.star_z[0], 64);
    scenes::draw_stars();
    EXPECT_EQ(starfield.star_z[0], 20);
    for (int i = 0; i < 44; ++i) scenes::draw_stars();
    EXPECT_EQ(starfield.star_z[0], 64);
}

TEST_F(StarfieldTest, CountGrowsByOneUpToTwoHundredAndOnlyActiveStarsMove) {
    for (int i = 0; i < scenes::kStars; ++i) starfield.star_z[static_cast<std::size_t>(i)] = 30;
    scenes::draw_stars();
    EXPECT_EQ(starfield.star_count, 1);
    EXPECT_EQ(starfield.star_z[0], 31);
    EXPECT_EQ(starfield.star_z[1], 30);
    starfield.star_count = 200;
    scenes::draw_stars();
    EXPECT_EQ(starfield.star_count, 200);
    EXPECT_EQ(starfield.star_z[199], 31);
    // From 7 the count rises to 8, so star 7 moves and star 8 keeps its z.
    starfield.star_count = 7;  // scene C's last frame: 10 less the scene's 3
    scenes::draw_stars();
    EXPECT_EQ(starfield.star_count, 8);
    EXPECT_EQ(starfield.star_z[7], 32);
    EXPECT_EQ(starfield.star_z[8], 31);
}

// Stars are drawn in index order, so star 1, drawn last, decides the pixel.
TEST_F(StarfieldTest, LaterStarOverwritesAnEarlierOneOnTheSamePixel) {
    starfield.star_x[0] = 160;
    starfield.star_y[0] = 100;
    starfield.star_z[0] = 50;  // colour 12
    starfield.star_x[1] = 160;
    starfield.star_y[1] = 100;
    starfield.star_z[1] = 21;  // colour 5
    starfield.star_count = 1;
    scenes::draw_stars();
    EXPECT_EQ(pixel(160, 100), 5);
}

TEST_F(StarfieldTest, ProjectionOutsideTheScreenIsNotClippedButStaysInVideoMemory) {
    // Far outside the data limits: the products wrap, sx = 480 and sy = 304, and the
    // byte goes to linear position (304 * 320 + 480) mod 65,536 = 32,224 of the page.
    one_star(-20'000, 30'000, 63);
    scenes::draw_stars();
    EXPECT_EQ(machine.vga().plane(0)[32'224 >> 2], 16);
    starfield.star_count = 500;  // a count no caller gives: the tables bound the loops
    scenes::draw_stars();
    EXPECT_EQ(starfield.star_count, 501);
    EXPECT_EQ(starfield.star_z[199], 1);  // advanced from 0 with the other 199
}

// 200 frames in 100 passes means two frames a pass with one `draw_stars` call each, and the count
// climbs by two a pass to reach 200.
TEST_F(StarfieldTest, SceneLoopLastsOneHundredPassesAndEndsWithTwoHundredStars) {
    for (int i = 0; i < scenes::kStars; ++i) {
        starfield.star_x[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(i + 60);
        starfield.star_y[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(i % 200);
        starfield.star_z[static_cast<std::size_t>(i)] = 20;
    }
    const std::uint64_t first = machine.frame();
    EXPECT_EQ(scenes::run_starfield_scene(), 0);
    EXPECT_EQ(machine.frame() - first, 200u);
    EXPECT_EQ(starfield.star_count, 200);
    EXPECT_EQ(video::screen.draw_page, video::page1);
}

TEST_F(StarfieldTest, SpaceInTheBufferEndsTheSceneAfterBothFramesOfAPass) {
    const std::uint64_t first = machine.frame();
    // Scan code 0x39 with character 0x20 is the space key.
    machine.keyboard().press({0x39, 0x20});
    EXPECT_EQ(scenes::run_starfield_scene(), 1);
    EXPECT_EQ(machine.frame() - first, 2u);
    EXPECT_EQ(starfield.star_count, 2);
}

}  // namespace
