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

// The picture with the status line, at a size at which the line comes out the same on
// screen in every mode: a picture of fewer than 400 lines or 640 columns is first
// repeated a whole number of times each way (320x200 as 640x400, 320x400 as
// 640x400), so that the line is always 20 of 400 lines, its letters 8 of at least
// 640 columns.
void picture_with_status_line(const platform::FrameImage& picture, std::string_view text, platform::FrameImage& out);

}  // namespace host
