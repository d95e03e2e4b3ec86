// Scene C, the zooming animation: 18 small frames grow from 2x2 to 153x153 pixels at
// the centre of the screen while the starfield thins out.
#pragma once

#include <cstdint>

namespace scenes {

// The scene's frame loop; returns the abort code of the poll that ended it, or 0.
// The animation is not built yet: the step polls once and ends.
std::uint16_t run_zoom_animation_scene();

}  // namespace scenes
