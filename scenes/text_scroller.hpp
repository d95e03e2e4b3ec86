// Scene E, the text-mode wave scroller: every cell of the 80x25 text screen holds the
// lower half block, so that the two halves of each cell make an 80x50 grid of coarse
// pixels, across which a big-font message scrolls on two travelling waves.
#pragma once

#include <cstdint>

namespace scenes {

// Text mode 3, the six palette registers of the scene, and a black grid of half-block
// cells.
void init_text_grid();

// The scene's loop; returns the abort code of the poll that ended it, or 0. The
// scroller is not built yet: the step polls once and ends.
std::uint16_t run_text_scroller_scene();

}  // namespace scenes
