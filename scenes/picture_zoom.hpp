// Scene F, the picture zoom-in: a coarse picture of 80x50 cells fills the screen and
// zooms into its centre, while the dot trail fades in behind its transparent cells.
#pragma once

#include <array>
#include <cstdint>

namespace scenes {

struct PictureZoomState {
    std::array<std::uint8_t, 4000> cell_picture{};  // 50 rows of 80 cells, 0 transparent
    std::int16_t window_left = 0;
    std::int16_t window_top = 0;
    std::int16_t window_width = 80;
    std::int16_t window_height = 50;
};

extern PictureZoomState picture_zoom;

// DAC entries 1 to 6 during the scene: red, green, blue levels.
inline constexpr std::array<std::uint8_t, 18> cell_palette = {
    20, 10, 40,  30, 20, 50,  40, 30, 60,  0, 0, 40,  5, 10, 50,  10, 20, 60,
};

// The lead-in frame and the scene's loop (which returns the abort code of the poll
// that ended it, or 0). The zoom-in is not built yet: the lead-in draws nothing and
// the loop polls once and ends.
void run_picture_zoom_lead_in();
std::uint16_t run_picture_zoom_scene();

}  // namespace scenes
