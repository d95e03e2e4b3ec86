// Scene H, the ball scroller: over the third picture, a band 48 lines high shows a
// text in glyphs made of balls, scrolling from right to left.
#pragma once

#include <cstdint>

namespace scenes {

// The scene's frame loop; returns the abort code of the poll that ended it, or 0.
// The scroller is not built yet: the step polls once and ends.
std::uint16_t run_ball_scroller_scene();

}  // namespace scenes
