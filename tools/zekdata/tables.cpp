// The tables: the starfield, the dot trail's shape and flight path, and the ball
// scroller's offsets.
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
    // A closed curve of 630 points around (80, 100) in path units (x is doubled on
    // screen): two Lissajous loops with a slower wobble, so the flight swings left and
    // right, up and down, and comes back to where it began.
    constexpr int points = 630;
    Bytes xs, ys;
    for (int k = 0; k < points; ++k) {
        const double t = 2.0 * std::numbers::pi * k / points;
        const double x = 80.0 + 16.0 * std::sin(2.0 * t) + 5.0 * std::sin(5.0 * t + 0.4);
        const double y = 100.0 + 22.0 * std::sin(3.0 * t + 0.6) + 8.0 * std::cos(t);
        xs.push_back(static_cast<std::uint8_t>(round_clamp(x, 0, 255)));
        ys.push_back(static_cast<std::uint8_t>(round_clamp(y, 0, 255)));
    }
    Bytes out = xs;
    out.insert(out.end(), ys.begin(), ys.end());
    return out;
}

std::vector<std::uint8_t> make_ball_offsets() {
    // Block b serves a glyph column whose screen x is 2b - 80, drawn into the 400x48
    // buffer at x = 80 * ((2b - 2) / 80). Cell k (row k / 8, column k % 8) puts its
    // 8x6 ball 8 pixels right of its left neighbour and 5 lines below the cell above,
    // the 64-pixel glyph centred in its 80-pixel column, and lifts or lowers it on a
    // sine wave that follows the ball's screen x, so the text rides the wave as it
    // scrolls through it.
    constexpr int blocks = 202;
    constexpr int buffer_width = 400;
    std::vector<std::vector<std::uint16_t>> table(blocks);
    for (int b = 1; b <= 200; ++b) {
        const int p = 2 * b;
        const int column_x = 80 * ((p - 2) / 80);
        for (int k = 0; k < 64; ++k) {
            const int row = k / 8;
            const int column = k % 8;
            const int left = 8 + 8 * column;
            const double screen_x = p - 80 + left + 4;
            const int wave = round_clamp(3.4 * std::sin(2.0 * std::numbers::pi * screen_x / 220.0), -3, 3);
            const int top = 4 + 5 * row + wave;  // 1 .. 42
            // Keep the ball inside the buffer even if the constants above change.
            const int safe_top = top < 0 ? 0 : (top > 42 ? 42 : top);
            const int safe_left = column_x + left > 392 ? 392 - column_x : left;
            table[static_cast<std::size_t>(b)].push_back(
                static_cast<std::uint16_t>(buffer_width * safe_top + safe_left));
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
