// Scene F, the picture zoom-in: a coarse picture of 80x50 cells fills the screen, each
// cell a block of 4x4 pixels, and then zooms into its centre, the window of the
// picture stretched over the screen losing two columns and one row every frame. The
// dot trail fades in behind it and shows through its transparent cells.
#pragma once

#include <array>
#include <cstdint>

namespace scenes {

struct PictureZoomState {
    std::array<std::uint8_t, 4000> cell_picture{};  // 50 rows of 80 cells, 0 transparent
    // The source window stretched over the screen, in cells.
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

// The current window of the picture over the draw page, then a narrower window for
// the next call.
void draw_cell_picture();

// The lead-in frame, drawn into the page on display without waiting, and the scene's
// loop (which returns the abort code of the poll that ended it, or 0).
void run_picture_zoom_lead_in();
std::uint16_t run_picture_zoom_scene();

}  // namespace scenes
