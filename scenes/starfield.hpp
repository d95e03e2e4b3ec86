// Scene A, the starfield: up to 200 stars fly out from the centre of the screen, each
// on a straight line from (160, 100) through its own point, growing from 20/64 to 64/64
// of that point's distance while its colour steps through palette entries 5 to 16.
// The next two scenes draw it under their own effects.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace scenes {

inline constexpr int kStars = 200;

struct StarfieldState {
    // Loaded from the star file as it stands: 200 x, then 200 y, then 200 z.
    std::array<std::int16_t, kStars> star_x{};
    std::array<std::int16_t, kStars> star_y{};
    std::array<std::int16_t, kStars> star_z{};
    std::int16_t star_count = 0;  // stars 0 to star_count - 1 are active
};

inline constexpr std::size_t kStarTableBytes = 3 * kStars * sizeof(std::int16_t);
static_assert(offsetof(StarfieldState, star_z) + sizeof(StarfieldState::star_z) == kStarTableBytes);

extern StarfieldState starfield;

void draw_stars();
// Scene A's frame loop; returns the abort code of the poll that ended it, or 0.
std::uint16_t run_starfield_scene();

}  // namespace scenes
