#include "platform/vga.hpp"

#include <algorithm>

#include "platform/vga_font.hpp"

namespace platform {

using namespace vga_reg;

Vga::Vga() {
    load_registers(vga_mode_03_registers());
    load_dac(vga_ega_dac());
}

// ---------------------------------------------------------------------------
// Ports

void Vga::write_port(std::uint16_t port, std::uint8_t value) {
    switch (port) {
    case vga_port::attribute:
        if (attribute_flip_flop_is_data_) {
            attribute_[attribute_index_ & 0x1F] = value;
        } else {
            attribute_index_ = value;
        }
        attribute_flip_flop_is_data_ = !attribute_flip_flop_is_data_;
        break;
    case vga_port::misc_output_write: misc_output_ = value; break;
    case vga_port::sequencer_index: sequencer_index_ = value; break;
    case vga_port::sequencer_data: sequencer_[sequencer_index_ & 7] = value; break;
    case vga_port::dac_read_index:
        dac_read_index_ = value;
        dac_read_component_ = 0;
        break;
    case vga_port::dac_write_index:
        dac_write_index_ = value;
        dac_write_component_ = 0;
        break;
    case vga_port::dac_data:
        dac_[dac_write_index_][static_cast<std::size_t>(dac_write_component_)] =
            static_cast<std::uint8_t>(value & 0x3F);
        if (++dac_write_component_ == 3) {
            dac_write_component_ = 0;
            ++dac_write_index_;  // 8-bit index: 255 wraps to 0, as on the hardware
        }
        break;
    case vga_port::graphics_index: graphics_index_ = value; break;
    case vga_port::graphics_data: graphics_[graphics_index_ & 15] = value; break;
    case vga_port::crtc_index: crtc_index_ = value; break;
    case vga_port::crtc_data: crtc_[crtc_index_ & 31] = value; break;
    default: break;
    }
}

std::uint8_t Vga::read_port(std::uint16_t port) {
    switch (port) {
    case vga_port::attribute: return attribute_index_;
    case vga_port::attribute_read: return attribute_[attribute_index_ & 0x1F];
    case vga_port::sequencer_index: return sequencer_index_;
    case vga_port::sequencer_data: return sequencer_[sequencer_index_ & 7];
    case vga_port::dac_mask: return 0xFF;
    case vga_port::dac_data: {
        const auto level = dac_[dac_read_index_][static_cast<std::size_t>(dac_read_component_)];
        if (++dac_read_component_ == 3) {
            dac_read_component_ = 0;
            ++dac_read_index_;
        }
        return level;
    }
    case vga_port::misc_output_read: return misc_output_;
    case vga_port::graphics_index: return graphics_index_;
    case vga_port::graphics_data: return graphics_[graphics_index_ & 15];
    case vga_port::crtc_index: return crtc_index_;
    case vga_port::crtc_data: return crtc_[crtc_index_ & 31];
    default: return 0xFF;
    }
}

// ---------------------------------------------------------------------------
// Processor access to the window at 0xA000

void Vga::write_window(std::uint16_t offset, std::uint8_t value) {
    const std::uint8_t memory_mode = sequencer_[seq_memory_mode];
    std::uint8_t planes = static_cast<std::uint8_t>(sequencer_[seq_map_mask] & 0x0F);
    std::uint16_t plane_offset = offset;
    if (memory_mode & 0x08) {
        // Chain-4: the two low address bits choose the plane; each plane holds every
        // fourth byte.
        planes &= static_cast<std::uint8_t>(1u << (offset & 3));
        plane_offset = static_cast<std::uint16_t>(offset & 0xFFFC);
    } else if ((memory_mode & 0x04) == 0) {
        // Odd/even: even addresses go to planes 0 and 2, odd ones to planes 1 and 3.
        planes &= (offset & 1) ? 0x0A : 0x05;
        plane_offset = static_cast<std::uint16_t>(offset & 0xFFFE);
    }
    for (std::size_t p = 0; p < 4; ++p) {
        if (planes & (1u << p)) planes_[p][plane_offset] = value;
    }
}

std::uint8_t Vga::read_window(std::uint16_t offset) const {
    const std::uint8_t memory_mode = sequencer_[seq_memory_mode];
    if (memory_mode & 0x08) {
        return planes_[offset & 3][offset & 0xFFFC];
    }
    if ((memory_mode & 0x04) == 0) {
        const std::size_t plane = (graphics_[gc_read_map_select] & 2) | (offset & 1);
        return planes_[plane][offset & 0xFFFE];
    }
    return planes_[graphics_[gc_read_map_select] & 3][offset];
}

// ---------------------------------------------------------------------------
// What the BIOS loads

void Vga::load_registers(const VgaModeRegisters& registers) {
    misc_output_ = registers.misc_output;
    sequencer_.fill(0);
    graphics_.fill(0);
    crtc_.fill(0);
    attribute_.fill(0);
    std::copy(registers.sequencer.begin(), registers.sequencer.end(), sequencer_.begin());
    std::copy(registers.crtc.begin(), registers.crtc.end(), crtc_.begin());
    std::copy(registers.graphics.begin(), registers.graphics.end(), graphics_.begin());
    std::copy(registers.attribute.begin(), registers.attribute.end(), attribute_.begin());
    attribute_flip_flop_is_data_ = false;
}

void Vga::clear_planes(std::uint8_t plane_mask, std::size_t step) {
    for (std::size_t p = 0; p < 4; ++p) {
        if ((plane_mask & (1u << p)) == 0) continue;
        for (std::size_t offset = 0; offset < kPlaneSize; offset += step) planes_[p][offset] = 0;
    }
}

void Vga::fill_text(std::uint8_t character, std::uint8_t attribute) {
    for (std::size_t offset = 0; offset < kTextSize; offset += 2) {
        text_[offset] = character;
        text_[offset + 1] = attribute;
    }
}

void Vga::set_dac(std::uint8_t index, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    dac_[index] = {static_cast<std::uint8_t>(red & 0x3F), static_cast<std::uint8_t>(green & 0x3F),
                   static_cast<std::uint8_t>(blue & 0x3F)};
}

void Vga::set_attribute_register(std::uint8_t index, std::uint8_t value) {
    attribute_[index & 0x1F] = value;
}

std::uint16_t Vga::start_address() const {
    return static_cast<std::uint16_t>((crtc_[crtc_start_address_high] << 8) |
                                      crtc_[crtc_start_address_low]);
}

std::uint16_t Vga::cursor_location() const {
    return static_cast<std::uint16_t>((crtc_[crtc_cursor_location_high] << 8) |
                                      crtc_[crtc_cursor_location_low]);
}

void Vga::set_cursor_location(std::uint16_t cell) {
    crtc_[crtc_cursor_location_high] = static_cast<std::uint8_t>(cell >> 8);
    crtc_[crtc_cursor_location_low] = static_cast<std::uint8_t>(cell & 0xFF);
}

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

void Vga::compose_graphics_256(FrameImage& out, const ScanGeometry& g) const {
    const unsigned width = g.character_clocks * 4;
    const unsigned height = g.scan_lines / g.lines_per_row;
    out.resize(static_cast<int>(width), static_cast<int>(height));
    for (unsigned y = 0; y < height; ++y) {
        const std::uint16_t row = row_address(g, y * g.lines_per_row);
        std::uint8_t* rgb = out.pixel(0, static_cast<int>(y));
        for (unsigned x = 0; x < width; ++x, rgb += 3) {
            const auto counter = static_cast<std::uint16_t>(row + x / 4);
            const auto address = static_cast<std::uint16_t>(counter << g.address_shift);
            put_dac_colour(rgb, planes_[x & 3][address]);
        }
    }
}

void Vga::compose_graphics_16(FrameImage& out, const ScanGeometry& g) const {
    const unsigned width = g.character_clocks * 8;
    const unsigned height = g.scan_lines / g.lines_per_row;
    out.resize(static_cast<int>(width), static_cast<int>(height));
    for (unsigned y = 0; y < height; ++y) {
        const std::uint16_t row = row_address(g, y * g.lines_per_row);
        std::uint8_t* rgb = out.pixel(0, static_cast<int>(y));
        for (unsigned x = 0; x < width; ++x, rgb += 3) {
            const auto counter = static_cast<std::uint16_t>(row + x / 8);
            const auto address = static_cast<std::uint16_t>(counter << g.address_shift);
            const unsigned bit = 7 - (x % 8);
            std::uint8_t colour = 0;
            for (unsigned p = 0; p < 4; ++p) {
                colour = static_cast<std::uint8_t>(colour | (((planes_[p][address] >> bit) & 1u) << p));
            }
            put_dac_colour(rgb, dac_index_for_attribute(colour));
        }
    }
}

}  // namespace platform
