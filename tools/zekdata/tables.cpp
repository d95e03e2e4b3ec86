// The tables: the starfield, the dot trail's shape and flight path, and the ball
// scroller's offsets.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "tools/zekdata/common.hpp"
#include "tools/zekdata/zekdata.hpp"

namespace zekdata {

std::vector<std::uint8_t> make_stars() {
    // 200 stars spread evenly over the screen; each flies out from the centre along
    // the line through its point. Stars close to the centre would crawl, so none sits
    // within an ellipse of 24 x 15 pixels around it. Depths start anywhere in their
    // 20..63 cycle so that the stars do not move in step.
    constexpr int count = 200;
    Rng rng(0x5EED0001);
    std::vector<int> xs, ys, zs;
    while (static_cast<int>(xs.size()) < count) {
        const int x = rng.below(320);
        const int y = rng.below(200);
        const double dx = (x - 160) / 24.0;
        const double dy = (y - 100) / 15.0;
        if (dx * dx + dy * dy < 1.0) continue;
        xs.push_back(x);
        ys.push_back(y);
        zs.push_back(20 + rng.below(44));
    }
    Bytes out;
    for (const auto* table : {&xs, &ys, &zs}) {
        for (const int v : *table) append_le16(out, static_cast<std::uint16_t>(v));
    }
    return out;
}

std::vector<std::uint8_t> make_trail_shape() {
    // A five-petalled flower of 125 dots around (160, 100), 1.2 times wider than high
    // so that it looks round on the 320x200 screen's tall pixels.
    constexpr int dots = 125;
    Bytes out;
    std::vector<int> xs, ys;
    for (int j = 0; j < dots; ++j) {
        const double a = 2.0 * std::numbers::pi * j / dots - std::numbers::pi / 2;
        const double r = 1.0 + 0.12 * std::cos(5.0 * a);
        xs.push_back(160 + round_clamp(57.0 * r * std::cos(a), -90, 90));
        ys.push_back(100 + round_clamp(47.5 * r * std::sin(a), -55, 55));
    }
    for (const int x : xs) append_le16(out, static_cast<std::uint16_t>(x));
    for (const int y : ys) append_le16(out, static_cast<std::uint16_t>(y));
    return out;
}

std::vector<std::uint8_t> make_trail_path() {
    // A closed flight of 630 points, one a frame, over most of the screen: a wide
    // sideways swing with a faster ripple on it, and an up-and-down swing three times as
    // fast, so that over one flight the tunnel bends every way in turn. Every term turns
    // a whole number of times over the 630 points, so the last point leads smoothly back
    // to the first; no point leaves the screen (x 36..284, y 23..177).
    constexpr int points = 630;
    Bytes xs, ys;
    for (int k = 0; k < points; ++k) {
        const double t = 2.0 * std::numbers::pi * k / points;
        const double x = 160.0 + 125.0 * std::sin(t) + 30.0 * std::sin(3.0 * t + 0.5);
        const double y = 100.0 + 62.0 * std::sin(3.0 * t + 1.6) + 16.0 * std::sin(5.0 * t);
        // x is stored halved: the show doubles it.
        xs.push_back(static_cast<std::uint8_t>(round_clamp(x / 2.0, 0, 159)));
        ys.push_back(static_cast<std::uint8_t>(round_clamp(y, 0, 199)));
    }
    Bytes out = xs;
    out.insert(out.end(), ys.begin(), ys.end());
    return out;
}

std::vector<std::uint8_t> make_ball_offsets() {
    // Block b serves a glyph column whose screen x is 2b - 80, drawn into the 400x48
    // buffer at x = 80 * ((2b - 2) / 80). The glyph's eight ball columns sit about its
    // centre, 40 pixels into its 80-pixel column, and its eight rows 5 lines apart.
    // Two motions of their own as a glyph crosses the screen:
    // - it turns about its upright axis: edge-on as it comes in at the right edge, it
    //   opens to its full width over the first third of the screen, reads flat across
    //   the middle and folds again as it leaves at the left (its columns never closer
    //   than one pixel, so no ball hides another completely);
    // - each ball rides a wave that follows its own screen x, up and down three lines.
    constexpr int blocks = 202;
    constexpr int buffer_width = 400;
    constexpr double pi = std::numbers::pi;
    std::vector<std::vector<std::uint16_t>> table(blocks);
    for (int b = 1; b <= 200; ++b) {
        const int p = 2 * b;
        const int column_x = 80 * ((p - 2) / 80);
        const double centre = p - 80 + 40;  // the glyph's centre on the screen
        const double away = std::clamp((std::fabs(centre - 160.0) - 60.0) / 130.0, 0.0, 1.0);
        const double turn = away * away * (3.0 - 2.0 * away) * pi / 2;  // 0 flat .. pi/2 edge-on
        const double pitch = std::max(1.0, 8.0 * std::cos(turn));
        for (int k = 0; k < 64; ++k) {
            const int row = k / 8;
            const int column = k % 8;
            const int left = round_clamp(36.0 + (column - 3.5) * pitch, 0, 72);
            const double screen_x = p - 80 + left + 4;
            const int wave = round_clamp(3.4 * std::sin(2.0 * pi * screen_x / 220.0), -3, 3);
            // Inside the buffer: rows 0..42 and, with the column's x, columns 0..392.
            const int top = std::clamp(4 + 5 * row + wave, 0, 42);
            const int safe_left = std::min(left, 392 - column_x);
            table[static_cast<std::size_t>(b)].push_back(
                static_cast<std::uint16_t>(buffer_width * top + safe_left));
        }
    }
    table[0] = table[1];
    table[201] = table[200];
    Bytes out;
    for (const auto& block : table) {
        for (const std::uint16_t v : block) append_le16(out, v);
    }
    return out;
}

}  // namespace zekdata
