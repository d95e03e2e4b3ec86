#include "scenes/end_scroller.hpp"

#include "frame/input_poll.hpp"

namespace scenes {

void start_end_scroller() {}

std::uint16_t run_end_scroller_scene() {
    return frame::poll_input();
}

}  // namespace scenes
