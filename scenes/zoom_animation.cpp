#include "scenes/zoom_animation.hpp"

#include "frame/input_poll.hpp"

namespace scenes {

std::uint16_t run_zoom_animation_scene() {
    return frame::poll_input();
}

}  // namespace scenes
