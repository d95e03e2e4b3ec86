/*
 * Darkens a band along the bottom of a three-byte-per-pixel picture and writes text on it in the
 * VGA ROM font. picture_with_status_line first makes an enlarged copy of the picture, using whole
 * factors, so that the band keeps one size on screen, then draws on that copy.
 */
#include "host/core/picture/status_line.hpp"

#include <algorithm>

#include "platform/vga_font.hpp"

namespace host {

namespace {

constexpr int kGlyphWidth = 8;
constexpr int kGlyphHeight = 16;
constexpr int kMargin = 2;  // lines above and below the text
constexpr int kBand = kGlyphHeight + 2 * kMargin;
// The size the line is drawn for (the text mode's lines, a graphics mode's columns
// doubled).
constexpr int kLinesDrawnOn = 400;
constexpr int kColumnsDrawnOn = 640;

}  // namespace

void draw_status_line(platform::FrameImage& picture, std::string_view text) {
    const int width = picture.width;
    const int height = picture.height;
    // Below one glyph's width or one band's height nothing is drawn, so the band and the first
    // letter stay inside the picture.
    if (width < kGlyphWidth || height < kBand) return;
    // The band: the picture beneath, at a quarter of its brightness.
    for (int y = height - kBand; y < height; ++y) {
        std::uint8_t* pixel = picture.pixel(0, y);
        // A row is width*3 bytes, and each channel is divided by 4 with the remainder dropped.
        for (int n = width * 3; n > 0; --n, ++pixel) *pixel = static_cast<std::uint8_t>(*pixel / 4);
    }
    // Half a glyph is left free on each side: 640 columns give (640-8)/8 = 79 letters, the first
    // at column 4 and the last ending at 636. Longer text is cut.
    const std::size_t columns = std::min(text.size(), static_cast<std::size_t>((width - kGlyphWidth) / kGlyphWidth));
    const int top = height - kBand + kMargin;
    for (std::size_t c = 0; c < columns; ++c) {
        const platform::VgaGlyph& glyph = platform::vga_rom_font[static_cast<unsigned char>(text[c])];
        const int left = kGlyphWidth / 2 + static_cast<int>(c) * kGlyphWidth;
        for (int line = 0; line < kGlyphHeight; ++line) {
            for (int dot = 0; dot < kGlyphWidth; ++dot) {
                // The top bit of a glyph row is its leftmost dot; unset dots leave the darkened
                // picture showing.
                if ((glyph[static_cast<std::size_t>(line)] & (0x80 >> dot)) == 0) continue;
                std::uint8_t* pixel = picture.pixel(left + dot, top + line);
                pixel[0] = pixel[1] = pixel[2] = 0xFF;
            }
        }
    }
}

void picture_with_status_line(const platform::FrameImage& picture, std::string_view text, platform::FrameImage& out) {
    // Width 320 gives 640/320 = 2 and width 720 gives 0, raised to 1; an empty picture also gets
    // 1.
    const int across = picture.width > 0 ? std::max(1, kColumnsDrawnOn / picture.width) : 1;
    const int down = picture.height > 0 ? std::max(1, kLinesDrawnOn / picture.height) : 1;
    out.reshape(picture.width * across, picture.height * down);
    for (int y = 0; y < out.height; ++y) {
        const std::uint8_t* from = picture.pixel(0, y / down);
        std::uint8_t* to = out.pixel(0, y);
        for (int x = 0; x < picture.width; ++x, from += 3) {
            for (int n = 0; n < across; ++n, to += 3) std::copy(from, from + 3, to);
        }
    }
    draw_status_line(out, text);
}

}  // namespace host
