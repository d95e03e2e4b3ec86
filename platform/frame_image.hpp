// One displayed frame as the host receives it: 8-bit RGB, rows top to bottom, at the
// display mode's native size (320x200, 320x400, 640x480 or 720x400).
#pragma once

#include <cstdint>
#include <vector>

namespace platform {

struct FrameImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // width * height * 3 bytes

    void resize(int new_width, int new_height) {
        width = new_width;
        height = new_height;
        rgb.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3, 0);
    }
    // For a writer of every pixel: the size as resize() sets it, but the pixels of an
    // image already that size are left as they are, not cleared first.
    void reshape(int new_width, int new_height) {
        if (new_width != width || new_height != height) resize(new_width, new_height);
    }
    std::uint8_t* pixel(int x, int y) {
        return rgb.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                             static_cast<std::size_t>(x)) * 3;
    }
    const std::uint8_t* pixel(int x, int y) const {
        return rgb.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                             static_cast<std::size_t>(x)) * 3;
    }
};

}  // namespace platform
