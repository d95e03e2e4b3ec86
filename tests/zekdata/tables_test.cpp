// The tables: stars, the dot trail's shape and path, the ball scroller's offsets.
#include <algorithm>
#include <cmath>
#include <set>

#include <gtest/gtest.h>

#include "tests/zekdata/support.hpp"

namespace zekdata_test {
namespace {

TEST(Stars, EveryStarInsideTheLimitsAndNoneOnTheCentre) {
    const Bytes b = zekdata::make_stars();
    for (std::size_t i = 0; i < 200; ++i) {
        SCOPED_TRACE(i);
        const int x = le16(b, i), y = le16(b, 200 + i), z = le16(b, 400 + i);
        EXPECT_LE(x, 319);
        EXPECT_LE(y, 199);
        EXPECT_LE(z, 64);
        EXPECT_FALSE(x == 160 && y == 100);
    }
}

TEST(Stars, SpreadOverTheWholeScreen) {
    // Every quarter of the screen gets a fair share of the 200 stars, and so does the
    // outer part of the screen, where stars fly fastest.
    const Bytes b = zekdata::make_stars();
    std::array<int, 4> quarter{};
    int outer = 0;
    for (std::size_t i = 0; i < 200; ++i) {
        const int x = le16(b, i), y = le16(b, 200 + i);
        ++quarter[static_cast<std::size_t>((x >= 160 ? 1 : 0) + (y >= 100 ? 2 : 0))];
        if (std::abs(x - 160) > 80 || std::abs(y - 100) > 50) ++outer;
    }
    for (const int n : quarter) EXPECT_GE(n, 25);
    EXPECT_GE(outer, 80);
}

TEST(Stars, DepthsKeepTheStarsInTheStarColours) {
    // A star's colour is z >> 2 at its depth; every depth it passes through (its start
    // value up to 64, then 20..64) must give a colour of the star ramp 5..16.
    const Bytes b = zekdata::make_stars();
    std::set<int> depths;
    for (std::size_t i = 0; i < 200; ++i) {
        const int z = le16(b, 400 + i);
        EXPECT_GE(z >> 2, 5) << "star " << i;
        depths.insert(z);
    }
    EXPECT_GE(depths.size(), 20u) << "stars should not all move in step";
}

TEST(TrailShape, DotsAroundTheCentreWithinTheScreenMargins) {
    const Bytes b = zekdata::make_trail_shape();
    double sx = 0, sy = 0;
    int widest = 0, tallest = 0;
    for (std::size_t j = 0; j < 125; ++j) {
        const int x = le16(b, j) - 160, y = le16(b, 125 + j) - 100;
        EXPECT_LE(std::abs(x), 90) << "dot " << j;
        EXPECT_LE(std::abs(y), 55) << "dot " << j;
        sx += x;
        sy += y;
        widest = std::max(widest, std::abs(x));
        tallest = std::max(tallest, std::abs(y));
    }
    EXPECT_NEAR(sx / 125, 0.0, 5.0);
    EXPECT_NEAR(sy / 125, 0.0, 5.0);
    EXPECT_GE(widest, 30);
    EXPECT_GE(tallest, 20);
}

TEST(TrailPath, SmoothClosedFlightOverTheScreen) {
    const Bytes b = zekdata::make_trail_path();
    auto point = [&](std::size_t k) { return std::pair{2 * b.at(k), static_cast<int>(b.at(630 + k))}; };
    double sx = 0, sy = 0;
    int min_x = 999, max_x = -1, min_y = 999, max_y = -1;
    for (std::size_t k = 0; k < 630; ++k) {
        const auto [x, y] = point(k);
        const auto [nx, ny] = point((k + 1) % 630);  // the last point joins the first
        const auto [px, py] = point((k + 629) % 630);
        EXPECT_LE(std::hypot(nx - x, ny - y), 5.0) << "step from point " << k;
        // No kink: the steps on either side of a point differ by no more than the
        // rounding to whole path units (2 pixels across, 1 down) can make them.
        EXPECT_LE(std::abs(nx - 2 * x + px), 4) << "kink at point " << k;
        EXPECT_LE(std::abs(ny - 2 * y + py), 3) << "kink at point " << k;
        sx += x;
        sy += y;
        min_x = std::min(min_x, x), max_x = std::max(max_x, x);
        min_y = std::min(min_y, y), max_y = std::max(max_y, y);
    }
    EXPECT_NEAR(sx / 630, 160.0, 12.0);
    EXPECT_NEAR(sy / 630, 100.0, 12.0);
    // On the screen, and over most of it.
    EXPECT_GE(min_x, 0);
    EXPECT_LE(max_x, 319);
    EXPECT_GE(min_y, 0);
    EXPECT_LE(max_y, 199);
    EXPECT_GE(max_x - min_x, 200) << "the flight should swing across the screen";
    EXPECT_GE(max_y - min_y, 120) << "the flight should swing up and down the screen";
}

TEST(TrailPath, TheTunnelBendsEveryWay) {
    // The trail shows the 45 points before the newest: the newest is drawn moved by the
    // way the path has gone over those 45 frames. Over one flight that way must turn
    // through every direction, by a fair distance, so the tunnel bends every way.
    const Bytes b = zekdata::make_trail_path();
    std::array<bool, 8> directions{};
    for (std::size_t k = 0; k < 630; ++k) {
        const std::size_t later = (k + 44) % 630;
        const double dx = 2.0 * (b.at(later) - b.at(k)), dy = b.at(630 + later) - b.at(630 + k);
        if (std::hypot(dx, dy) < 40) continue;
        const double turn = std::atan2(dy, dx) / (2 * std::acos(-1.0)) + 0.5;  // 0..1
        directions[static_cast<std::size_t>(turn * 8) % 8] = true;
    }
    for (std::size_t d = 0; d < 8; ++d) EXPECT_TRUE(directions[d]) << "no bend towards octant " << d;
}

// Ball offsets: block b serves the glyph column at p = 2b, drawn at buffer x
// 80 * ((p - 2) / 80); the ball's 8x6 sprite must stay in the 400x48 buffer.
struct Ball {
    int row, column;
};

Ball ball(const Bytes& table, int block, int cell) {
    const int offset = le16(table, static_cast<std::size_t>(64 * block + cell));
    return {offset / 400, offset % 400};
}

TEST(BallOffsets, EveryBallInsideTheBuffer) {
    const Bytes t = zekdata::make_ball_offsets();
    for (int b = 0; b <= 201; ++b) {
        // Blocks 0 and 201 are never read; they must still be usable for the column
        // their neighbours serve.
        const int p = 2 * std::clamp(b, 1, 200);
        const int column_x = 80 * ((p - 2) / 80);
        for (int k = 0; k < 64; ++k) {
            const Ball at = ball(t, b, k);
            ASSERT_LE(at.row, 42) << "block " << b << " cell " << k;
            ASSERT_LE(column_x + at.column, 392) << "block " << b << " cell " << k;
        }
    }
}

TEST(BallOffsets, CellsKeepTheirPlaceInTheGlyph) {
    // In every block the 64 cells are 64 different places, each glyph row left to right
    // and each glyph column top to bottom, so a glyph is neither scrambled nor mirrored.
    const Bytes t = zekdata::make_ball_offsets();
    for (int b = 1; b <= 200; ++b) {
        std::set<int> places;
        for (int k = 0; k < 64; ++k) {
            const Ball at = ball(t, b, k);
            places.insert(at.row * 400 + at.column);
            if (k % 8 != 7) {
                EXPECT_GT(ball(t, b, k + 1).column, at.column) << "block " << b << " cell " << k;
            }
            if (k < 56) {
                EXPECT_GT(ball(t, b, k + 8).row, at.row) << "block " << b << " cell " << k;
            }
        }
        EXPECT_EQ(places.size(), 64u) << "block " << b;
    }
}

}  // namespace
}  // namespace zekdata_test
