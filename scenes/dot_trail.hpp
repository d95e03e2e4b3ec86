// The dot trail: 45 copies of one 125-dot shape, from near and large to far and small,
// at positions from a history of 46 entries. Behind the picture zoom-in (scene F) the
// copies stay centred and form a tunnel whose bright and dim bands move outward; in
// scene G, the path flight, the history is fed from a recorded path, so that the view
// flies along it through the tunnel, and then drains away from the far end.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace scenes {

inline constexpr int kShapeDots = 125;
inline constexpr int kTrailCopies = 45;       // entries 0..44 are drawn
inline constexpr int kTrailEntries = 46;      // entry 45 is the feed slot
inline constexpr std::uint16_t kPathPoints = 630;

// Colour bands of a copy: dim, end marker (black), bright.
inline constexpr std::uint16_t kBandDim = 0;
inline constexpr std::uint16_t kBandEnd = 12;
inline constexpr std::uint16_t kBandBright = 24;

struct DotTrailState {
    // Loaded from the shape file: 125 x values, then 125 y values.
    std::array<std::int16_t, kShapeDots> trail_shape_x{};
    std::array<std::int16_t, kShapeDots> trail_shape_y{};

    // The history; entry 0 is the oldest, drawn largest and always centred.
    std::array<std::int16_t, kTrailEntries> trail_x = filled<std::int16_t, kTrailEntries>(160);
    std::array<std::int16_t, kTrailEntries> trail_y = filled<std::int16_t, kTrailEntries>(100);
    std::array<std::uint16_t, kTrailEntries> trail_band = initial_bands();
    std::array<std::uint16_t, kTrailCopies> trail_scale = initial_scales();  // 64 is 1:1

    std::int16_t trail_fade = 20;   // offset added to the colour of every dot
    std::uint8_t trail_end = 0;     // 0 path playing, 1 path played through, 2 drained
    std::uint16_t path_index = 0;   // the next point of trail_path

private:
    template <typename T, std::size_t N>
    static constexpr std::array<T, N> filled(T value) {
        std::array<T, N> a{};
        a.fill(value);
        return a;
    }
    // Four bright copies and five dim ones, five times over; the feed slot bright.
    static constexpr std::array<std::uint16_t, kTrailEntries> initial_bands() {
        std::array<std::uint16_t, kTrailEntries> bands{};
        for (std::size_t i = 0; i < kTrailCopies; ++i) bands[i] = i % 9 < 4 ? kBandBright : kBandDim;
        bands[kTrailCopies] = kBandBright;
        return bands;
    }
    static constexpr std::array<std::uint16_t, kTrailCopies> initial_scales() {
        std::array<std::uint16_t, kTrailCopies> scales{};
        for (std::size_t i = 0; i < scales.size(); ++i) scales[i] = static_cast<std::uint16_t>(110 - 2 * i);
        return scales;
    }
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

// Once per frame into a freshly cleared draw page: the end test, the band feed, the
// advance of the history (from a fade of 8 on), and the 45 copies, nearest first.
void draw_dot_trail();

// Scene G's frame loop, the path flight; returns the abort code of the poll that ended
// it, or 0.
std::uint16_t run_path_flight_scene();

}  // namespace scenes
