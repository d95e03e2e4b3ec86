// The VGA's display: each frame composed from the registers, video memory and the DAC
// as they stand, the way the CRT controller and the attribute controller scan them.
#include <algorithm>

#include "platform/vga.hpp"
#include "platform/vga_font.hpp"

namespace platform {

using namespace vga_reg;

// ---------------------------------------------------------------------------
// The display

struct Vga::ScanGeometry {
    bool text;
    bool colour_256;
    unsigned character_clocks;  // per displayed line
    unsigned dots_per_character;
    unsigned scan_lines;        // displayed
    unsigned lines_per_row;     // maximum scan line + 1, doubled by double scanning
    unsigned line_compare;      // the scan line after which the address restarts at 0
    std::uint16_t start;
    std::uint16_t row_stride;   // address counter steps from one row to the next
    unsigned address_shift;     // 0 byte, 1 word, 2 double-word addressing
};

Vga::ScanGeometry Vga::scan_geometry(std::uint16_t start_address) const {
    ScanGeometry g{};
    g.text = (attribute_[atc_mode_control] & 0x01) == 0;
    g.colour_256 = (attribute_[atc_mode_control] & 0x40) != 0;
    g.character_clocks = crtc_[crtc_horizontal_display_end] + 1u;
    g.dots_per_character = (sequencer_[seq_clocking_mode] & 0x01) ? 8u : 9u;
    const std::uint8_t overflow = crtc_[crtc_overflow];
    const std::uint8_t max_scan = crtc_[crtc_maximum_scan_line];
    g.scan_lines = (crtc_[crtc_vertical_display_end] | ((overflow >> 1) & 1u) << 8 |
                    ((overflow >> 6) & 1u) << 9) + 1u;
    g.lines_per_row = ((max_scan & 0x1Fu) + 1u) * ((max_scan & 0x80) ? 2u : 1u);
    g.line_compare = crtc_[crtc_line_compare] | ((overflow >> 4) & 1u) << 8 |
                     ((max_scan >> 6) & 1u) << 9;
    g.start = start_address;
    g.row_stride = static_cast<std::uint16_t>(crtc_[crtc_offset] * 2u);
    if (crtc_[crtc_underline_location] & 0x40) {
        g.address_shift = 2;
    } else if (crtc_[crtc_mode_control] & 0x40) {
        g.address_shift = 0;
    } else {
        g.address_shift = 1;
    }
    return g;
}

// Address counter at the start of a scan line. After the line-compare line the
// counter restarts at 0 (the split screen); everything wraps at 16 bits.
std::uint16_t Vga::row_address(const ScanGeometry& g, unsigned scan_line) const {
    if (scan_line <= g.line_compare) {
        return static_cast<std::uint16_t>(g.start + (scan_line / g.lines_per_row) * g.row_stride);
    }
    return static_cast<std::uint16_t>(((scan_line - g.line_compare - 1) / g.lines_per_row) *
                                      g.row_stride);
}

// A 4-bit colour through the attribute controller's palette and colour select.
std::uint8_t Vga::dac_index_for_attribute(std::uint8_t colour) const {
    const std::uint8_t palette = attribute_[colour & 0x0F];
    const std::uint8_t select = attribute_[atc_color_select];
    std::uint8_t index = static_cast<std::uint8_t>(palette & 0x3F);
    if (attribute_[atc_mode_control] & 0x80) {
        index = static_cast<std::uint8_t>((index & 0x0F) | ((select & 0x03) << 4));
    }
    return static_cast<std::uint8_t>(index | ((select & 0x0C) << 4));
}

void Vga::put_dac_colour(std::uint8_t* rgb, std::uint8_t dac_index) const {
    const auto& entry = dac_[dac_index];
    rgb[0] = expand_level(entry[0]);
    rgb[1] = expand_level(entry[1]);
    rgb[2] = expand_level(entry[2]);
}

void Vga::compose(FrameImage& out, std::uint16_t start_address, std::uint64_t frame) const {
    const ScanGeometry g = scan_geometry(start_address);
    if (g.text) {
        compose_text(out, g, frame);
    } else if (g.colour_256) {
        compose_graphics_256(out, g);
    } else {
        compose_graphics_16(out, g);
    }
}

void Vga::compose_text(FrameImage& out, const ScanGeometry& g, std::uint64_t frame) const {
    const unsigned char_width = g.dots_per_character;
    out.resize(static_cast<int>(g.character_clocks * char_width), static_cast<int>(g.scan_lines));

    std::array<std::array<std::uint8_t, 3>, 16> colours{};
    for (std::uint8_t c = 0; c < 16; ++c) put_dac_colour(colours[c].data(), dac_index_for_attribute(c));

    const std::uint8_t mode = attribute_[atc_mode_control];
    const bool blink_enabled = (mode & 0x08) != 0;
    const bool line_graphics = (mode & 0x04) != 0;
    // Blinking characters: 16 frames shown, 16 hidden. The cursor: 8 on, 8 off.
    const bool blink_hidden = (frame / 16) % 2 == 1;
    const bool cursor_shown = (frame / 8) % 2 == 0 && (crtc_[crtc_cursor_start] & 0x20) == 0;
    const unsigned cursor_first = crtc_[crtc_cursor_start] & 0x1Fu;
    const unsigned cursor_last = crtc_[crtc_cursor_end] & 0x1Fu;
    const std::uint16_t cursor = cursor_location();
    constexpr std::uint16_t kCells = Vga::kTextSize / 2;

    for (unsigned line = 0; line < g.scan_lines; ++line) {
        const std::uint16_t row = row_address(g, line);
        const unsigned glyph_line = line <= g.line_compare
                                        ? line % g.lines_per_row
                                        : (line - g.line_compare - 1) % g.lines_per_row;
        for (unsigned column = 0; column < g.character_clocks; ++column) {
            const auto cell = static_cast<std::uint16_t>((row + column) % kCells);
            const std::uint8_t character = text_[cell * 2u];
            const std::uint8_t attr = text_[cell * 2u + 1];
            std::uint8_t foreground = attr & 0x0F;
            const auto background =
                static_cast<std::uint8_t>(blink_enabled ? (attr >> 4) & 0x07 : attr >> 4);
            if (blink_enabled && (attr & 0x80) && blink_hidden) foreground = background;

            unsigned bits = glyph_line < 16 ? vga_rom_font[character][glyph_line] : 0u;
            bits <<= 1;  // the ninth dot
            if (char_width == 9 && line_graphics && character >= 0xC0 && character <= 0xDF) {
                bits |= (bits >> 1) & 1u;
            }
            if (cursor_shown && cell == cursor && glyph_line >= cursor_first &&
                glyph_line <= cursor_last) {
                bits = 0x1FF;
            }
            for (unsigned dot = 0; dot < char_width; ++dot) {
                const bool lit = (bits >> (8 - dot)) & 1u;
                const auto& rgb = colours[lit ? foreground : background];
                std::copy(rgb.begin(), rgb.end(),
                          out.pixel(static_cast<int>(column * char_width + dot), static_cast<int>(line)));
            }
        }
    }
}

// A graphics mode: each character clock of a line shows `dots` pixels, and
// `dac_index(address, x)` tells which DAC entry pixel x of the clock at that address
// shows.
template <typename DacIndex>
void Vga::compose_graphics(FrameImage& out, const ScanGeometry& g, unsigned dots, DacIndex dac_index) const {
    const unsigned width = g.character_clocks * dots;
    const unsigned height = g.scan_lines / g.lines_per_row;
    out.resize(static_cast<int>(width), static_cast<int>(height));
    for (unsigned y = 0; y < height; ++y) {
        const std::uint16_t row = row_address(g, y * g.lines_per_row);
        std::uint8_t* rgb = out.pixel(0, static_cast<int>(y));
        for (unsigned x = 0; x < width; ++x, rgb += 3) {
            const auto counter = static_cast<std::uint16_t>(row + x / dots);
            const auto address = static_cast<std::uint16_t>(counter << g.address_shift);
            put_dac_colour(rgb, dac_index(address, x));
        }
    }
}

// 256 colours: one byte per pixel, four pixels a clock from the four planes.
void Vga::compose_graphics_256(FrameImage& out, const ScanGeometry& g) const {
    compose_graphics(out, g, 4, [this](std::uint16_t address, unsigned x) { return planes_[x & 3][address]; });
}

// 16 colours: one bit of each plane per pixel, eight pixels a clock, through the
// attribute controller's palette.
void Vga::compose_graphics_16(FrameImage& out, const ScanGeometry& g) const {
    compose_graphics(out, g, 8, [this](std::uint16_t address, unsigned x) {
        const unsigned bit = 7 - (x % 8);
        std::uint8_t colour = 0;
        for (unsigned p = 0; p < 4; ++p) {
            colour = static_cast<std::uint8_t>(colour | (((planes_[p][address] >> bit) & 1u) << p));
        }
        return dac_index_for_attribute(colour);
    });
}

}  // namespace platform
