// The VGA's character generator: 256 glyphs of code page 437, 8 dots wide and 16
// lines high, one byte per line with the leftmost dot in bit 7. Converted at build
// time from GNU Unifont (tools/unifont_cp437.cpp).
#pragma once

#include <array>
#include <cstdint>

namespace platform {

using VgaGlyph = std::array<std::uint8_t, 16>;
using VgaFont = std::array<VgaGlyph, 256>;

extern const VgaFont vga_rom_font;

}  // namespace platform
