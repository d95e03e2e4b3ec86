#include "scenes/picture_zoom.hpp"

#include "frame/input_poll.hpp"

namespace scenes {

PictureZoomState picture_zoom;

void run_picture_zoom_lead_in() {}

std::uint16_t run_picture_zoom_scene() {
    return frame::poll_input();
}

}  // namespace scenes
