// The player's line over the picture (its words: status_text, play/player.hpp), drawn
// with the VGA's own font on a dark band along the bottom of a copy of the picture.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/frame_image.hpp"

namespace host {

// Draws `text` on the picture's last 20 lines, cut to the picture's width.
void draw_status_line(platform::FrameImage& picture, std::string_view text);

}  // namespace host
