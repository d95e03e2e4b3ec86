#pragma once

#include <filesystem>

#include "platform/frame_image.hpp"

namespace host {

// Writes an 8-bit RGB PNG; throws std::runtime_error when the file cannot be written.
void write_png(const std::filesystem::path& path, const platform::FrameImage& image);

}  // namespace host
