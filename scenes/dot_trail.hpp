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
};

inline constexpr std::size_t kTrailShapeBytes = 2 * kShapeDots * sizeof(std::int16_t);
static_assert(offsetof(DotTrailState, trail_shape_y) + sizeof(DotTrailState::trail_shape_y) == kTrailShapeBytes);

extern DotTrailState dot_trail;

}  // namespace scenes
