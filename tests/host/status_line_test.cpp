// The player's status line over the picture: the same height on screen whatever the
// display mode, over the picture unchanged but for the line.
#include <gtest/gtest.h>

#include <vector>

#include "host/core/picture/status_line.hpp"

namespace {

// A picture of this size whose pixels tell their place.
platform::FrameImage patterned(int width, int height) {
    platform::FrameImage picture;
    picture.resize(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* pixel = picture.pixel(x, y);
            pixel[0] = static_cast<std::uint8_t>(128 + x % 100);
            pixel[1] = static_cast<std::uint8_t>(128 + y % 100);
            pixel[2] = 200;
        }
    }
    return picture;
}

TEST(StatusLine, TakesTheSameShareOfTheScreenInEveryMode) {
    std::vector<double> shares;
    for (const auto& [width, height] : std::vector<std::pair<int, int>>{{320, 200}, {320, 400}, {720, 400}}) {
        const platform::FrameImage picture = patterned(width, height);
        platform::FrameImage out;
        host::picture_with_status_line(picture, "paused 0:01.23", out);
        ASSERT_GT(out.width, 0);
        ASSERT_EQ(out.width % width, 0) << width << "x" << height;
        ASSERT_EQ(out.height % height, 0) << width << "x" << height;
        const int across = out.width / width;
        const int down = out.height / height;
        // The band: the rows from the bottom up whose first pixel was dimmed.
        int band = 0;
        while (band < out.height && out.pixel(0, out.height - 1 - band)[2] != 200) ++band;
        ASSERT_GT(band, 0) << width << "x" << height;
        shares.push_back(static_cast<double>(band) / out.height);
        // Above the band, each pixel is the picture's, repeated whole times each way.
        for (int y = 0; y < out.height - band; y += 7) {
            for (int x = 0; x < out.width; x += 5) {
                const std::uint8_t* was = picture.pixel(x / across, y / down);
                const std::uint8_t* is = out.pixel(x, y);
                ASSERT_TRUE(was[0] == is[0] && was[1] == is[1] && was[2] == is[2])
                    << width << "x" << height << " at " << x << "," << y;
            }
        }
    }
    for (const double share : shares) EXPECT_DOUBLE_EQ(share, shares.front());
}

}  // namespace
