// The VGA's display: each frame composed from the registers, video memory and the DAC
// as they stand, the way the CRT controller and the attribute controller scan them.
#include <algorithm>
#include <cstring>

#include "platform/vga.hpp"
#include "platform/vga_font.hpp"

namespace platform {

using namespace vga_reg;

// ---------------------------------------------------------------------------
// The display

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

// The picture is written a pixel at a time as 4-byte stores of red, green, blue and a
// spare byte, each overlapping the next pixel, which its own store then overwrites;
// the last pixel of a line gets its 3 bytes alone. A table of the 256 DAC entries so
// expanded is made once a frame.
namespace {

using Colour = std::array<std::uint8_t, 4>;
using ColourTable = std::array<Colour, 256>;

inline void put(std::uint8_t* at, const Colour& colour) {
    std::memcpy(at, colour.data(), 4);
}

inline void put_last(std::uint8_t* at, const Colour& colour) {
    std::memcpy(at, colour.data(), 3);
}

}  // namespace

void Vga::compose(FrameImage& out, std::uint16_t start_address, std::uint64_t frame) {
    const ScanGeometry g = scan_geometry(start_address);
    if (g.text) {
        compose_text(out, g, frame);
    } else if (g.colour_256) {
        compose_graphics_256(out, g);
    } else {
        compose_graphics_16(out, g);
    }
    plane_block_written_.fill(false);
    text_block_written_.fill(false);
    display_changed_ = false;
    composed_ = true;
    composed_start_address_ = start_address;
}

// ---------------------------------------------------------------------------
// What changed since the last composition

bool Vga::picture_changed(std::uint16_t start_address) const {
    if (!composed_ || display_changed_ || start_address != composed_start_address_) return true;
    const ScanGeometry g = scan_geometry(start_address);
    if (g.text) return (changed_text_blocks() & shown_text_blocks(g)) != 0;
    return (changed_plane_blocks() & shown_plane_blocks(g)) != 0;
}

std::uint16_t Vga::changed_plane_blocks() const {
    unsigned blocks = 0;
    for (std::size_t b = 0; b < plane_block_written_.size(); ++b) blocks |= plane_block_written_[b] ? 1u << b : 0u;
    return static_cast<std::uint16_t>(blocks);
}

std::uint8_t Vga::changed_text_blocks() const {
    unsigned blocks = 0;
    for (std::size_t b = 0; b < text_block_written_.size(); ++b) blocks |= text_block_written_[b] ? 1u << b : 0u;
    return static_cast<std::uint8_t>(blocks);
}

namespace {

// Marks in `blocks` the blocks of a memory of `size` bytes (a whole number of blocks)
// that hold the bytes from `first` to `first + count - 1`, wrapping at its end.
template <typename Mask>
void mark_span(Mask& blocks, std::uint32_t first, std::uint32_t count, std::uint32_t size, std::uint32_t block) {
    if (count >= size) {
        blocks = static_cast<Mask>(~Mask{0});
        return;
    }
    const std::uint32_t last = first + count - 1;
    for (std::uint32_t b = first / block; b <= last / block; ++b) {
        blocks = static_cast<Mask>(blocks | (1u << (b % (size / block))));
    }
}

}  // namespace

// The display reads, for each displayed row, the character clocks' addresses from the
// row's address on (shifted by the addressing mode, wrapping at 64 KB).
std::uint16_t Vga::shown_plane_blocks(const ScanGeometry& g) const {
    std::uint16_t blocks = 0;
    const unsigned height = g.scan_lines / g.lines_per_row;
    const std::uint32_t span = (g.character_clocks - 1u) << g.address_shift;
    for (unsigned y = 0; y < height; ++y) {
        const auto first = static_cast<std::uint16_t>(row_address(g, y * g.lines_per_row) << g.address_shift);
        mark_span(blocks, first, span + 1, kPlaneSize, kBlockSize);
    }
    return blocks;
}

// Each character clock of a text row reads a cell, a character and an attribute byte,
// the cells wrapping at the end of text memory.
std::uint8_t Vga::shown_text_blocks(const ScanGeometry& g) const {
    std::uint8_t blocks = 0;
    constexpr std::uint32_t kCells = kTextSize / 2;
    for (unsigned line = 0; line < g.scan_lines; ++line) {
        // The address counter moves on only at a row's first line, and after the
        // line-compare line.
        const bool new_row = line <= g.line_compare ? line % g.lines_per_row == 0
                                                    : (line - g.line_compare - 1) % g.lines_per_row == 0;
        if (!new_row) continue;
        const std::uint32_t first_cell = row_address(g, line) % kCells;
        mark_span(blocks, first_cell * 2, g.character_clocks * 2u, kTextSize, kBlockSize);
    }
    return blocks;
}

std::array<std::array<std::uint8_t, 4>, 256> Vga::dac_colours() const {
    ColourTable table{};
    for (std::size_t i = 0; i < 256; ++i) {
        table[i] = {expand_level(dac_[i][0]), expand_level(dac_[i][1]), expand_level(dac_[i][2]), 0};
    }
    return table;
}

void Vga::compose_text(FrameImage& out, const ScanGeometry& g, std::uint64_t frame) const {
    const unsigned char_width = g.dots_per_character;
    const unsigned width = g.character_clocks * char_width;
    out.reshape(static_cast<int>(width), static_cast<int>(g.scan_lines));

    const ColourTable dac = dac_colours();
    std::array<Colour, 16> colours{};
    for (std::uint8_t c = 0; c < 16; ++c) colours[c] = dac[dac_index_for_attribute(c)];

    const std::uint8_t mode = attribute_[atc_mode_control];
    const bool blink_enabled = (mode & 0x08) != 0;
    const bool line_graphics = (mode & 0x04) != 0;
    const bool blink_hidden = (frame / kCharacterBlinkFrames) % 2 == 1;
    const bool cursor_shown = (frame / kCursorBlinkFrames) % 2 == 0 && (crtc_[crtc_cursor_start] & 0x20) == 0;
    const unsigned cursor_first = crtc_[crtc_cursor_start] & 0x1Fu;
    const unsigned cursor_last = crtc_[crtc_cursor_end] & 0x1Fu;
    const std::uint16_t cursor = cursor_location();
    constexpr std::uint16_t kCells = Vga::kTextSize / 2;

    // The horizontal display end register counts at most 256 character clocks.
    constexpr unsigned kMaxCharacterClocks = 256;
    // Each line's dots, cell by cell, with the ninth dot and the cursor: a line whose
    // cells and dots are those of the line above (the rows of a glyph that repeat, and
    // every line of a blank cell) is a copy of it.
    const unsigned cells = g.character_clocks;
    std::array<std::uint16_t, kMaxCharacterClocks> dots{};
    std::array<std::uint16_t, kMaxCharacterClocks> dots_above{};
    const std::size_t line_bytes = static_cast<std::size_t>(width) * 3;
    for (unsigned line = 0; line < g.scan_lines; ++line) {
        const std::uint16_t row = row_address(g, line);
        const unsigned glyph_line = line <= g.line_compare
                                        ? line % g.lines_per_row
                                        : (line - g.line_compare - 1) % g.lines_per_row;
        for (unsigned column = 0; column < cells; ++column) {
            const auto cell = static_cast<std::uint16_t>((row + column) % kCells);
            const std::uint8_t character = text_[cell * 2u];
            unsigned bits = glyph_line < 16 ? vga_rom_font[character][glyph_line] : 0u;
            bits <<= 1;  // the ninth dot
            if (char_width == 9 && line_graphics && character >= 0xC0 && character <= 0xDF) {
                bits |= (bits >> 1) & 1u;
            }
            if (cursor_shown && cell == cursor && glyph_line >= cursor_first && glyph_line <= cursor_last) {
                bits = 0x1FF;
            }
            dots[column] = static_cast<std::uint16_t>(bits);
        }
        std::uint8_t* rgb = out.pixel(0, static_cast<int>(line));
        if (line > 0 && row == row_address(g, line - 1) && dots == dots_above) {
            std::memcpy(rgb, rgb - line_bytes, line_bytes);
            continue;
        }
        dots_above = dots;
        for (unsigned column = 0; column < cells; ++column) {
            const auto cell = static_cast<std::uint16_t>((row + column) % kCells);
            const std::uint8_t attr = text_[cell * 2u + 1];
            std::uint8_t foreground = attr & 0x0F;
            const auto background =
                static_cast<std::uint8_t>(blink_enabled ? (attr >> 4) & 0x07 : attr >> 4);
            if (blink_enabled && (attr & 0x80) && blink_hidden) foreground = background;

            const unsigned bits = dots[column];
            const std::array<const Colour*, 2> unlit_lit = {&colours[background], &colours[foreground]};
            for (unsigned dot = 0; dot + 1 < char_width; ++dot, rgb += 3) {
                put(rgb, *unlit_lit[(bits >> (8 - dot)) & 1u]);
            }
            // The cell's last dot: a line's last pixel must not write past the line.
            const Colour& last = *unlit_lit[(bits >> (9 - char_width)) & 1u];
            if (column + 1 < cells) {
                put(rgb, last);
            } else {
                put_last(rgb, last);
            }
            rgb += 3;
        }
    }
}

// A graphics mode: each character clock of a line shows `Dots` pixels;
// `dac_indices(address, indices)` tells which DAC entries the clock at that address
// shows.
template <unsigned Dots, typename DacIndices>
void Vga::compose_graphics(FrameImage& out, const ScanGeometry& g, const std::array<Colour, 256>& colours,
                           DacIndices dac_indices) const {
    const unsigned width = g.character_clocks * Dots;
    const unsigned height = g.scan_lines / g.lines_per_row;
    out.reshape(static_cast<int>(width), static_cast<int>(height));
    std::array<std::uint8_t, Dots> indices{};
    for (unsigned y = 0; y < height; ++y) {
        const std::uint16_t row = row_address(g, y * g.lines_per_row);
        std::uint8_t* rgb = out.pixel(0, static_cast<int>(y));
        for (unsigned clock = 0; clock + 1 < g.character_clocks; ++clock) {
            const auto address = static_cast<std::uint16_t>(static_cast<std::uint16_t>(row + clock) << g.address_shift);
            dac_indices(address, indices);
            for (unsigned dot = 0; dot < Dots; ++dot, rgb += 3) put(rgb, colours[indices[dot]]);
        }
        // The line's last clock: its last pixel must not write past the line's end.
        const auto address = static_cast<std::uint16_t>(
            static_cast<std::uint16_t>(row + g.character_clocks - 1) << g.address_shift);
        dac_indices(address, indices);
        for (unsigned dot = 0; dot + 1 < Dots; ++dot, rgb += 3) put(rgb, colours[indices[dot]]);
        put_last(rgb, colours[indices[Dots - 1]]);
    }
}

// 256 colours: one byte per pixel, four pixels a clock from the four planes.
void Vga::compose_graphics_256(FrameImage& out, const ScanGeometry& g) const {
    compose_graphics<4>(out, g, dac_colours(), [this](std::uint16_t address, std::array<std::uint8_t, 4>& indices) {
        for (std::size_t p = 0; p < 4; ++p) indices[p] = planes_[p][address];
    });
}

// 16 colours: one bit of each plane per pixel, eight pixels a clock, through the
// attribute controller's palette.
void Vga::compose_graphics_16(FrameImage& out, const ScanGeometry& g) const {
    const ColourTable dac = dac_colours();
    ColourTable colours{};  // by 4-bit colour, through the attribute controller
    for (std::uint8_t c = 0; c < 16; ++c) colours[c] = dac[dac_index_for_attribute(c)];
    // The eight bits of a plane byte spread over eight bytes, leftmost dot first.
    static constexpr std::array<std::array<std::uint8_t, 8>, 256> spread = [] {
        std::array<std::array<std::uint8_t, 8>, 256> table{};
        for (unsigned value = 0; value < 256; ++value) {
            for (unsigned dot = 0; dot < 8; ++dot) table[value][dot] = static_cast<std::uint8_t>((value >> (7 - dot)) & 1u);
        }
        return table;
    }();
    compose_graphics<8>(out, g, colours, [this](std::uint16_t address, std::array<std::uint8_t, 8>& indices) {
        const auto& p0 = spread[planes_[0][address]];
        const auto& p1 = spread[planes_[1][address]];
        const auto& p2 = spread[planes_[2][address]];
        const auto& p3 = spread[planes_[3][address]];
        for (unsigned dot = 0; dot < 8; ++dot) {
            indices[dot] = static_cast<std::uint8_t>(p0[dot] | p1[dot] << 1 | p2[dot] << 2 | p3[dot] << 3);
        }
    });
}

}  // namespace platform
