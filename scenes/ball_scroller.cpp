#include "scenes/ball_scroller.hpp"

#include "frame/input_poll.hpp"

namespace scenes {

std::uint16_t run_ball_scroller_scene() {
    return frame::poll_input();
}

}  // namespace scenes
