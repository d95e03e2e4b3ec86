// Scene I, the end scroller: on a 320x400 variant of the planar screen, a closing text
// scrolls up one line per frame by moving the display start through all of video
// memory.
#pragma once

#include <cstdint>

namespace scenes {

// Its own screen, palette and first frame, and the scene's loop (which returns the
// abort code of the poll that ended it, or 0). The scroller is not built yet: the
// set-up does nothing and the loop polls once and ends.
void start_end_scroller();
std::uint16_t run_end_scroller_scene();

}  // namespace scenes
