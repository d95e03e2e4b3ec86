// zekdemo's icon: a rounded tile, see-through around it, with the flight's glow in
// the middle and bright streaks, at every size it is installed at.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <filesystem>
#include <fstream>
#include <vector>

#include "tools/zekdata/zekdata.hpp"
#include "tools/zekicon/icon.hpp"

namespace {

int alpha(const zekicon::Picture& p, int x, int y) { return p.pixel(x, y)[3]; }

TEST(Icon, ARoundedTileOnNothingWithItsGlowInTheMiddle) {
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(size);
        const zekicon::Picture icon = zekicon::draw_icon(size);
        ASSERT_EQ(icon.size, size);
        ASSERT_EQ(icon.rgba.size(), static_cast<std::size_t>(size * size * 4));
        const int last = size - 1;
        // The margin all round and the rounded corners are see-through.
        for (const auto& [x, y] : {std::pair{0, 0}, {last, 0}, {0, last}, {last, last}, {size / 2, 0}, {0, size / 2}}) {
            EXPECT_EQ(alpha(icon, x, y), 0) << x << "," << y;
        }
        // The tile's square corner is cut round, its edges' middles are whole.
        const int margin = size / 16;
        EXPECT_LT(alpha(icon, margin, margin), 64);
        EXPECT_EQ(alpha(icon, size / 2, margin + 1), 255);
        EXPECT_EQ(alpha(icon, margin + 1, size / 2), 255);
        // The middle glows white over the blue, which has no red in it.
        const std::uint8_t* middle = icon.pixel(size / 2, size / 2);
        EXPECT_GE(middle[0], 64);
        EXPECT_GE(middle[2], 150);
        EXPECT_EQ(icon.pixel(size / 2, margin + 1)[0], 0) << "the tile's blue at its edge";
        // Streaks: bright pixels away from the middle, a few at least.
        int bright = 0;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const int dx = x - size / 2, dy = y - size / 2;
                if (dx * dx + dy * dy < size * size / 16) continue;
                const std::uint8_t* p = icon.pixel(x, y);
                if (p[3] == 255 && p[0] + p[1] > 250) ++bright;
            }
        }
        EXPECT_GE(bright, 3);
        EXPECT_LE(bright, size * size / 6) << "mostly the dark tile";
    }
}

TEST(Icon, WrittenAsAnRgbaPngOfItsSize) {
    const zekdata::TemporaryDirectory dir("icon");
    const std::filesystem::path path = dir.path() / "zekdemo_48.png";
    ASSERT_EQ(zekicon::write_png(path, zekicon::draw_icon(48)), "");
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> header(26);
    in.read(reinterpret_cast<char*>(header.data()), 26);
    ASSERT_TRUE(in);
    const std::vector<unsigned char> signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    EXPECT_TRUE(std::equal(signature.begin(), signature.end(), header.begin()));
    EXPECT_EQ(header[19], 48);  // width, big-endian
    EXPECT_EQ(header[23], 48);  // height
    EXPECT_EQ(header[24], 8);   // bits a channel
    EXPECT_EQ(header[25], 6);   // colour type: RGBA
    EXPECT_NE(zekicon::write_png(dir.path() / "no" / "such" / "dir.png", zekicon::draw_icon(16)), "");
}

}  // namespace
