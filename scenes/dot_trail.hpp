// The dot trail: 45 copies of one 125-dot shape, from near and large to far and small,
// at positions from a history of 46 entries. Behind the picture zoom-in it forms a
// tunnel; in scene G it flies along a recorded path and drains away.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace scenes {

inline constexpr int kShapeDots = 125;

struct DotTrailState {
    // Loaded from the shape file: 125 x values, then 125 y values.
    std::array<std::int16_t, kShapeDots> trail_shape_x{};
    std::array<std::int16_t, kShapeDots> trail_shape_y{};
    std::int16_t trail_fade = 20;  // offset added to the colour of every dot
};

inline constexpr std::size_t kTrailShapeBytes = 2 * kShapeDots * sizeof(std::int16_t);
static_assert(offsetof(DotTrailState, trail_shape_y) + sizeof(DotTrailState::trail_shape_y) == kTrailShapeBytes);

extern DotTrailState dot_trail;

// DAC entries 10 to 57: a dim grey ramp, 12 blacks, a bright ramp, 12 blacks.
inline constexpr std::array<std::uint8_t, 144> trail_palette = [] {
    constexpr std::array<std::uint8_t, 48> greys = {
        10, 10, 15, 15, 20, 20, 25, 25, 30, 30, 30, 30,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
        20, 25, 30, 35, 40, 45, 50, 50, 55, 60, 60, 60,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
    };
    std::array<std::uint8_t, 144> table{};
    for (std::size_t i = 0; i < greys.size(); ++i) table[3 * i] = table[3 * i + 1] = table[3 * i + 2] = greys[i];
    return table;
}();

// Scene G's frame loop; returns the abort code of the poll that ended it, or 0. The
// path flight is not built yet: the step polls once and ends.
std::uint16_t run_path_flight_scene();

}  // namespace scenes
