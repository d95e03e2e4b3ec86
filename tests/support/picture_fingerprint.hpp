// A picture in one number, for comparing the frames of two runs.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "platform/frame_image.hpp"

namespace testing_support {

inline std::size_t fingerprint(const platform::FrameImage& image) {
    const std::string_view bytes(reinterpret_cast<const char*>(image.rgb.data()), image.rgb.size());
    return std::hash<std::string_view>{}(bytes) ^ static_cast<std::size_t>(image.width) << 1;
}

}  // namespace testing_support
