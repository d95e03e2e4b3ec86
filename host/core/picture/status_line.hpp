// The player's line over the picture: where the show is (time, frame, scene) and how
// it plays (speed, paused), drawn with the VGA's own font on a dark band along the
// bottom of a copy of the picture.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/frame_image.hpp"

namespace host {

class Session;

// "1:23.45  frame 5845  scene G  1/2 speed  paused", for frame `frame` on screen.
std::string player_status(const Session& session, std::uint64_t frame);

// Draws `text` on the picture's last 20 lines, cut to the picture's width.
void draw_status_line(platform::FrameImage& picture, std::string_view text);

}  // namespace host
