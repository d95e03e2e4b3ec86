#include "scenes/dot_trail.hpp"

#include "frame/input_poll.hpp"

namespace scenes {

DotTrailState dot_trail;

std::uint16_t run_path_flight_scene() {
    return frame::poll_input();
}

}  // namespace scenes
