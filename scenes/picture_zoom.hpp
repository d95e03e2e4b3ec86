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

}  // namespace scenes
