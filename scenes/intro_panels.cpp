#include "scenes/intro_panels.hpp"

#include "frame/input_poll.hpp"

namespace scenes {

std::uint16_t run_intro_panels_scene() {
    return frame::poll_input();
}

}  // namespace scenes
