// Scene C, the zooming animation: 18 small frames play at the centre of the screen and
// grow, frame by frame, from 2x2 to 153x153 pixels over the starfield, which thins out
// by two stars a frame. Each frame is scaled to the current size by nearest-neighbour
// sampling and plotted pixel by pixel, zero pixels transparent.
#pragma once

#include <cstdint>

namespace scenes {

inline constexpr std::uint16_t kZoomFrameWidth = 66;
inline constexpr std::uint16_t kZoomFrameHeight = 55;
inline constexpr std::uint16_t kZoomFrameBytes = kZoomFrameWidth * kZoomFrameHeight;  // 3,630
inline constexpr std::uint16_t kZoomFramesBytes = 18 * kZoomFrameBytes;               // 65,340

struct ZoomAnimationState {
    std::uint16_t zoom_frame_offset = 0;  // frame offset in the page frame: 0, 3630, ..., 61710
    std::uint16_t zoom_width = 1;         // the drawn square grows by the same step both ways
    std::uint16_t zoom_height = 1;
    std::uint16_t zoom_left = 0;          // the square covers zoom_left + 1 .. zoom_left + zoom_width
    std::uint16_t zoom_top = 0;
};

extern ZoomAnimationState zoom_animation;

// Once per frame after draw_stars: the next animation frame, one size larger, centred
// and drawn into the draw page.
void zoom_step();
// Pixel at linear screen offset 320y + x: its plane's mask, then the byte.
void zoom_plot(std::uint16_t screen_offset, std::uint8_t value);

// The scene's frame loop, with its thinning of the stars; returns the abort code of
// the poll that ended it, or 0.
std::uint16_t run_zoom_animation_scene();

}  // namespace scenes
