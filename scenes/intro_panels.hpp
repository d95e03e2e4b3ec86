// Scene B, the intro text panels: while the starfield flies at its full count, panels
// of three lines of text fade in at the centre of the screen, stay, and fade out.
#pragma once

#include <cstdint>

namespace scenes {

// The scene's frame loop; returns the abort code of the poll that ended it, or 0.
// The panels are not built yet: the step polls once and ends.
std::uint16_t run_intro_panels_scene();

}  // namespace scenes
