// zekdemo's icon, drawn at any size: a flight through a starfield, streaks in the VGA's
// white, light cyan, yellow and greys flying out from the middle of a dark blue tile
// with rounded corners.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zekicon {

struct Picture {
    int size = 0;
    std::vector<std::uint8_t> rgba;  // size * size * 4 bytes, rows top to bottom, not premultiplied

    const std::uint8_t* pixel(int x, int y) const {
        return rgba.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(size) +
                              static_cast<std::size_t>(x)) * 4;
    }
};

// The icon at size x size pixels (16 and up), each pixel the average of 4x4 samples.
Picture draw_icon(int size);

// Writes a picture as an 8-bit RGBA PNG; tells what went wrong, or nothing.
std::string write_png(const std::filesystem::path& path, const Picture& picture);

}  // namespace zekicon
