/*
 * Draws the inspector's sheet: a grid of the 256 DAC colours, a view of video memory (the four VGA
 * planes, or text memory) with outlines of what the display reads, and lines of state text. look()
 * takes each frame's machine state: it notes which DAC entries changed and the start address of
 * the page before, then redraws only the parts that changed and records the dirty rows of the
 * memory view. update_sheet then puts those parts together into sheet_ and marks in sheet_rows_
 * the rows it changed. select can redraw the palette between looks. overlay_rect and sheet_place
 * fit the sheet into an output image.
 */
#include "host/core/picture/machine_viewer.hpp"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <limits>
#include <span>

#include "host/core/play/moment.hpp"
#include "platform/clock.hpp"
#include "platform/machine.hpp"
#include "platform/vga_font.hpp"
#include "sound/sample_player.hpp"

namespace host {

namespace {

using platform::DisplayLayout;
using platform::FrameImage;
using Rgb = std::array<std::uint8_t, 3>;

// Widens each of the DAC's levels to an 8-bit channel through Vga::expand_level.
Rgb colour_of(const std::array<std::uint8_t, 3>& levels) {
    return {platform::Vga::expand_level(levels[0]), platform::Vga::expand_level(levels[1]),
            platform::Vga::expand_level(levels[2])};
}

void put(FrameImage& image, int x, int y, const Rgb& colour) {
    std::memcpy(image.pixel(x, y), colour.data(), 3);
}

// A rectangle: its first row a pixel at a time, the others copies of it.
void fill(FrameImage& image, int x, int y, int w, int h, const Rgb& colour) {
    // A rectangle with no width or height draws nothing.
    if (w <= 0 || h <= 0) return;
    for (int col = x; col < x + w; ++col) put(image, col, y, colour);
    const std::size_t bytes = static_cast<std::size_t>(w) * 3;
    for (int row = y + 1; row < y + h; ++row) std::memcpy(image.pixel(x, row), image.pixel(x, y), bytes);
}

// Uppercase hex, padded with zeros to `digits`; for example hex(0x3C, 4) is "003C".
std::string hex(unsigned value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

// The number of the sample buffer at that segment, or -1 when no buffer has it, which buffer_name
// shows as "?".
int buffer_number(std::uint16_t segment) {
    for (int b = 0; b < sound::kSampleBuffers; ++b) {
        if (sound::sample_buffer_segment(b) == segment) return b;
    }
    return -1;
}

std::string buffer_name(int number) {
    return number < 0 ? std::string("?") : std::to_string(number);
}

constexpr int kGlyphWidth = 8;
constexpr int kGlyphHeight = 16;

// `text` in the VGA's font at (x, y), cut at the image's right edge.
void draw_text(FrameImage& image, int x, int y, std::string_view text, const Rgb& colour) {
    for (std::size_t c = 0; c < text.size(); ++c) {
        const int left = x + static_cast<int>(c) * kGlyphWidth;
        if (left + kGlyphWidth > image.width || y + kGlyphHeight > image.height) return;
        const platform::VgaGlyph& glyph = platform::vga_rom_font[static_cast<unsigned char>(text[c])];
        for (int line = 0; line < kGlyphHeight; ++line) {
            for (int dot = 0; dot < kGlyphWidth; ++dot) {
                // The glyph's top bit is its leftmost dot.
                if (glyph[static_cast<std::size_t>(line)] & (0x80 >> dot)) put(image, left + dot, y + line, colour);
            }
        }
    }
}

}  // namespace

// The channel's segments are turned into buffer numbers, so the state text can name buffers.
SampleChannelState read_sample_channel() {
    const sound::SampleChannelRecord& channel = sound::SampleChannel;
    SampleChannelState state;
    state.running = sound::sampler_running();
    state.buffer = buffer_number(channel.current_buffer.load());
    state.position = channel.position.load();
    state.end = channel.end.load();
    state.next_buffer = buffer_number(channel.next_buffer.load());
    state.next_start = channel.next_start.load();
    state.next_end = channel.next_end.load();
    return state;
}

// The factor is never more than 1, so the sheet is only ever shrunk. It fits the output's height
// and width_share of its width, and the result sits in the top right corner. For example, a
// 1000x600 sheet in 1280x720 with a share of 0.5 gives min(1, 1.2, 0.64) = 0.64, which is 640x384
// at x = 640.
Rect overlay_rect(int sheet_w, int sheet_h, int out_w, int out_h, double width_share) {
    if (sheet_w <= 0 || sheet_h <= 0 || out_w <= 0 || out_h <= 0) return {};
    const double factor = std::min({1.0, static_cast<double>(out_h) / sheet_h, width_share * out_w / sheet_w});
    const int w = std::max(1, static_cast<int>(sheet_w * factor));
    const int h = std::max(1, static_cast<int>(sheet_h * factor));
    return Rect{out_w - w, 0, w, h};
}

// Uses a whole-number scale of at least 1. A sheet wider than the output shows only its left
// column, palette and state, and rows that don't fit are cut. The shown part is placed at the
// right edge.
SheetPlace sheet_place(int sheet_w, int sheet_h, int out_w, int out_h) {
    SheetPlace place;
    if (sheet_w <= 0 || sheet_h <= 0 || out_w <= 0 || out_h <= 0) return place;
    place.scale = std::max(1, std::min(out_w / sheet_w, out_h / sheet_h));
    int shown_w = sheet_w;
    if (shown_w > out_w) shown_w = std::min(Inspector::kLeftColumnWidth, sheet_w);
    shown_w = std::min(shown_w, out_w);
    const int shown_h = std::min(sheet_h, out_h / place.scale);
    place.shown = Rect{0, 0, shown_w, std::max(1, shown_h)};
    place.where = Rect{out_w - shown_w * place.scale, 0, shown_w * place.scale, place.shown.h * place.scale};
    return place;
}

// The next look is taken as the first: no entry counts as changed, no page before is kept, and the
// memory view is drawn again in full.
void Inspector::forget() {
    looked_ = false;
    drawn_ = false;
    has_other_ = false;
}

void Inspector::select(int entry) {
    // Anything outside 0 to 255 means that no entry is selected.
    selected_ = entry < 0 || entry > 255 ? -1 : entry;
    if (!looked_) return;
    draw_palette();
    // The words follow at once, the show paused or not.
    if (!state_.empty()) state_.back() = selected_line();
}

void Inspector::look(const platform::Machine& machine, std::uint64_t frame, char scene) {
    look(platform::Inspect(machine), read_sample_channel(), frame, scene);
}

void Inspector::look(const platform::Inspect& machine, const SampleChannelState& sound, std::uint64_t frame, char scene) {
    const platform::DacTable& dac = machine.dac();
    // On the first look nothing counts as changed, since there is nothing before to compare with.
    for (std::size_t i = 0; i < dac.size(); ++i) changed_[i] = looked_ && dac[i] != dac_[i] ? 1 : 0;
    dac_ = dac;

    const DisplayLayout layout = machine.display();
    // The page shown before: the start address before its last change, in the same mode.
    if (!looked_ || layout.kind != kind_ || layout.address_shift != shift_) {
        has_other_ = false;
    } else if (layout.start != start_) {
        has_other_ = true;
        other_start_ = start_;
    }
    kind_ = layout.kind;
    shift_ = layout.address_shift;
    start_ = layout.start;
    looked_ = true;

    draw_palette();
    draw_memory(machine, layout);
    write_state(machine, layout, sound, frame, scene);
}

void Inspector::draw_palette() {
    // Drawn again only when what it shows changed.
    if (palette_.width != 0 && drawn_palette_dac_ == dac_ && drawn_palette_changed_ == changed_ &&
        drawn_palette_selected_ == selected_) {
        return;
    }
    drawn_palette_dac_ = dac_;
    drawn_palette_changed_ = changed_;
    drawn_palette_selected_ = selected_;
    palette_dirty_ = true;
    palette_.reshape(16 * kSwatch, 16 * kSwatch);
    for (int entry = 0; entry < 256; ++entry) {
        const int x = (entry % 16) * kSwatch;
        const int y = (entry / 16) * kSwatch;
        const Rgb colour = colour_of(dac_[static_cast<std::size_t>(entry)]);
        // A swatch, with a dark line right and below to part it from the next.
        fill(palette_, x, y, kSwatch - 1, kSwatch - 1, colour);
        fill(palette_, x + kSwatch - 1, y, 1, kSwatch, Rgb{0x20, 0x20, 0x20});
        fill(palette_, x, y + kSwatch - 1, kSwatch, 1, Rgb{0x20, 0x20, 0x20});
        if (changed_[static_cast<std::size_t>(entry)]) {
            // A corner in the colour that stands out most from the swatch's.
            const int light = colour[0] * 3 + colour[1] * 6 + colour[2];
            const Rgb mark = light > 1280 ? Rgb{0, 0, 0} : Rgb{0xFF, 0xFF, 0xFF};
            fill(palette_, x, y, 4, 4, mark);
        }
    }
    // The frame around the selected entry is drawn after every swatch, so it covers the
    // neighbours' dark lines.
    if (selected_ >= 0) {
        const int x = (selected_ % 16) * kSwatch;
        const int y = (selected_ / 16) * kSwatch;
        fill(palette_, x, y + kSwatch - 1, kSwatch, 1, kSelectedFrame);
        fill(palette_, x, y, kSwatch, 1, kSelectedFrame);
        fill(palette_, x, y, 1, kSwatch, kSelectedFrame);
        fill(palette_, x + kSwatch - 1, y, 1, kSwatch, kSelectedFrame);
    }
}

void Inspector::draw_memory(const platform::Inspect& machine, const DisplayLayout& layout) {
    // The address counter's range: 64 K plane offsets, fewer counter values when the
    // counter is shifted; 16 K cells of text memory.
    const bool text = layout.kind == DisplayLayout::Kind::text;
    // In text mode each cell takes two bytes, character and attribute, so there are half as many
    // cells as bytes. Otherwise, a shift of 2, for example, leaves a quarter of the plane's
    // offsets as counter values.
    const std::uint32_t counters = text ? platform::Vga::kTextSize / 2 : platform::Vga::kPlaneSize >> layout.address_shift;
    const std::uint32_t lines = (counters + kCellsPerLine - 1) / kCellsPerLine;

    Colours colours;
    for (std::size_t i = 0; i < 256; ++i) {
        colours.dac[i] = colour_of(dac_[i]);
        // In memory order on a little-endian machine: red in the low byte.
        colours.packed[i] = colours.dac[i][0] | static_cast<std::uint32_t>(colours.dac[i][1]) << 8 |
                            static_cast<std::uint32_t>(colours.dac[i][2]) << 16;
    }
    // The 16 attribute colours go through the machine's attribute-to-DAC mapping.
    for (std::uint8_t c = 0; c < 16; ++c) colours.attribute[c] = colours.dac[machine.dac_index_for_attribute(c)];

    // Only the cells whose bytes changed are drawn again, and those that an outline
    // covered; everything after a change of mode or of colours.
    const bool everything = !drawn_ || layout.kind != drawn_kind_ || layout.address_shift != drawn_shift_ ||
                            colours.dac != drawn_colours_.dac || colours.attribute != drawn_colours_.attribute;
    if (everything) {
        // In 256 colours, one counter value gives four bytes, which are four pixels. In 16
        // colours, it gives eight bits in each plane, which are eight pixels.
        cell_width_ = text ? kTextCellWidth : layout.kind == DisplayLayout::Kind::colour_256 ? 4 : 8;
        cell_height_ = text ? kTextCellHeight : 1;
        memory_.reshape(kCellsPerLine * cell_width_, static_cast<int>(lines) * cell_height_);
        // For example, if counters is not a multiple of kCellsPerLine, the remainder of the last
        // line is filled with the background.
        if (lines * kCellsPerLine > counters) {
            // The last line's cells past the range.
            const int x = static_cast<int>(counters % kCellsPerLine) * cell_width_;
            fill(memory_, x, memory_.height - cell_height_, memory_.width - x, cell_height_, Rgb{0x18, 0x18, 0x20});
        }
        cell_bytes_.assign(counters, 0);
        memory_dirty(0, memory_.height);
        drawn_kind_ = layout.kind;
        drawn_shift_ = layout.address_shift;
        drawn_colours_ = colours;
        drawn_ = true;
    }

    // The memory as last looked at: plane p's byte at offset o at p * 64 K + o, or text
    // memory as it is. A line of the view whose memory is as it was needs nothing.
    constexpr std::size_t kPlane = platform::Vga::kPlaneSize;
    // Sized once for four planes. Text memory uses only the start of it.
    if (seen_.size() != 4 * kPlane) seen_.assign(4 * kPlane, 0);
    const std::array<std::span<const std::uint8_t, kPlane>, 4> planes{machine.plane(0), machine.plane(1), machine.plane(2),
                                                                      machine.plane(3)};
    const auto text_memory = machine.text_memory();
    // With a shift, neighbouring counter values are far apart in the planes, so a line cannot be
    // compared in one piece and is checked cell by cell.
    const bool whole_lines = text || layout.address_shift == 0;  // a line's memory is one stretch
    lines_looked_.assign(lines, 0);
    for (std::uint32_t line = 0; line < lines; ++line) {
        const std::uint32_t first = line * kCellsPerLine;
        const std::uint32_t last = std::min(first + kCellsPerLine, counters);
        if (whole_lines) {
            // After a full redraw, `same` starts false, so the memory is copied into seen_ and the
            // cells are drawn.
            bool same = !everything;
            if (text) {
                const std::size_t from = 2 * first;
                const std::size_t count = 2 * (last - first);
                same = same && std::memcmp(text_memory.data() + from, seen_.data() + from, count) == 0;
                if (!same) std::memcpy(seen_.data() + from, text_memory.data() + from, count);
            } else {
                for (std::size_t p = 0; p < 4; ++p) {
                    std::uint8_t* was = seen_.data() + p * kPlane + first;
                    const std::uint8_t* is = planes[p].data() + first;
                    if (same && std::memcmp(is, was, last - first) == 0) continue;
                    same = false;
                    std::memcpy(was, is, last - first);
                }
            }
            if (same) continue;
        }
        lines_looked_[line] = 1;
        for (std::uint32_t c = first; c < last; ++c) {
            std::uint32_t bytes = 0;
            if (text) {
                bytes = text_memory[c * 2] | static_cast<std::uint32_t>(text_memory[c * 2 + 1]) << 8;
            } else {
                // The shifted offset wraps at 64 K. For example, with a shift of 2, counter 0x4001
                // reads offset 0x0004.
                const std::size_t offset = (c << layout.address_shift) & 0xFFFF;
                bytes = planes[0][offset] | static_cast<std::uint32_t>(planes[1][offset]) << 8 |
                        static_cast<std::uint32_t>(planes[2][offset]) << 16 |
                        static_cast<std::uint32_t>(planes[3][offset]) << 24;
            }
            // Outside a full redraw, a cell whose four bytes are unchanged keeps its pixels.
            if (!everything && bytes == cell_bytes_[c]) continue;
            cell_bytes_[c] = bytes;
            draw_cell(c, bytes);
        }
    }
    // The outlines: worked out again only when what the display reads moved, and
    // drawn again where the memory under them was.
    const auto other_shift = static_cast<std::uint16_t>(other_start_ - layout.start);
    const auto same_key = [&](const Outlines& o) {
        return o.counters == counters && o.rows == layout.rows && o.clocks == layout.clocks && o.other == has_other_ &&
               (!has_other_ || o.other_shift == other_shift);
    };
    // Outlines are worked out again only after a full redraw, or when the rows, clocks, range or
    // page before differ from those last used.
    const bool moved = everything || !same_key(outlines_);
    if (moved) {
        // Where the outlines were, the memory again.
        if (!everything) {
            // Draws again the cells that the old strokes covered, before new strokes are drawn.
            for (const Stroke& stroke : outlines_.strokes) draw_cell(stroke.cell, cell_bytes_[stroke.cell]);
        }
        // Pages that flip go back and forth between two outlines: the one before is kept.
        std::swap(outlines_, spare_outlines_);
        if (!same_key(outlines_)) {
            Outlines& o = outlines_;
            o.counters = counters;
            o.rows = layout.rows;
            o.clocks = layout.clocks;
            o.other = has_other_;
            o.other_shift = other_shift;
            o.strokes.clear();
            o.cells.assign(counters, 0);
            // What the display reads, and what the page before read: the same rows from
            // the other start address.
            const auto mark = [&](std::uint8_t bit, std::uint16_t shift_by) {
                const unsigned clocks = layout.clocks;
                std::uint8_t* cells = o.cells.data();
                for (const std::uint16_t row : layout.rows) {
                    const auto first = static_cast<std::uint16_t>(row + shift_by);
                    for (unsigned clock = 0; clock < clocks; ++clock) {
                        // The start address wraps in 16 bits first, then the mask keeps the cell
                        // inside the view.
                        cells[static_cast<std::uint16_t>(first + clock) & (counters - 1)] |= bit;  // a power of two
                    }
                }
            };
            // A cell can carry both bits, when the shown page and the page before read it.
            if (has_other_) mark(2, other_shift);
            mark(1, 0);
            // The page before's strokes come first in the list, so the shown page's strokes are
            // drawn over them.
            if (has_other_) find_strokes(2, layout, other_shift);
            find_strokes(1, layout, 0);
        }
    }
    for (const Stroke& stroke : outlines_.strokes) {
        // Cells drawn again on a changed line may have covered their strokes, so those strokes are
        // drawn again.
        if (moved || lines_looked_[stroke.cell / kCellsPerLine]) draw_stroke(stroke);
    }
}

// The edges of the cells marked `bit`, the layout's rows from `shift_by` on: each side
// that borders a cell not marked, or the view's edge.
void Inspector::find_strokes(std::uint8_t bit, const DisplayLayout& layout, std::uint16_t shift_by) {
    // A neighbour is checked only inside the same line and inside the range. The first and last
    // cells of a line, and the top and bottom lines, always get an edge on that side.
    const auto n = static_cast<std::uint32_t>(outlines_.cells.size());
    const std::uint8_t* cells = outlines_.cells.data();
    const auto marked = [&](std::uint32_t c) { return (cells[c] & bit) != 0; };
    const unsigned clocks = layout.clocks;
    for (const std::uint16_t row : layout.rows) {
        for (unsigned clock = 0; clock < clocks; ++clock) {
            const std::uint32_t c = static_cast<std::uint16_t>(row + shift_by + clock) & (n - 1);  // n: a power of two
            const auto x = c % kCellsPerLine;
            std::uint8_t edges = 0;
            if (x == 0 || !marked(c - 1)) edges |= Stroke::left;
            if (x + 1 == kCellsPerLine || c + 1 >= n || !marked(c + 1)) edges |= Stroke::right;
            if (c < kCellsPerLine || !marked(c - kCellsPerLine)) edges |= Stroke::up;
            if (c + kCellsPerLine >= n || !marked(c + kCellsPerLine)) edges |= Stroke::down;
            if (edges != 0) outlines_.strokes.push_back(Stroke{c, edges, bit});
        }
    }
}

void Inspector::draw_stroke(const Stroke& stroke) {
    // Outline 1 is what the display reads now; any other is the page before.
    const Rgb& colour = stroke.outline == 1 ? kShownOutline : kOtherOutline;
    const int px = static_cast<int>(stroke.cell % kCellsPerLine) * cell_width_;
    const int py = static_cast<int>(stroke.cell / kCellsPerLine) * cell_height_;
    // Marks the cell's rows for update_sheet to copy.
    memory_dirty(py, py + cell_height_);
    if (stroke.edges & Stroke::up) fill(memory_, px, py, cell_width_, 1, colour);
    if (stroke.edges & Stroke::down) fill(memory_, px, py + cell_height_ - 1, cell_width_, 1, colour);
    if (stroke.edges & Stroke::left) fill(memory_, px, py, 1, cell_height_, colour);
    if (stroke.edges & Stroke::right) fill(memory_, px + cell_width_ - 1, py, 1, cell_height_, colour);
}

// One cell of the memory view: its bytes (four planes, or character and attribute)
// in the colours last drawn with.
void Inspector::draw_cell(std::uint32_t c, std::uint32_t bytes) {
    const int x = static_cast<int>(c % kCellsPerLine) * cell_width_;
    const int y = static_cast<int>(c / kCellsPerLine) * cell_height_;
    memory_dirty(y, y + cell_height_);
    switch (drawn_kind_) {
    case DisplayLayout::Kind::colour_256: {
        // Four pixels, twelve bytes, as three words.
        static_assert(std::endian::native == std::endian::little);
        const auto& packed = drawn_colours_.packed;
        const std::uint32_t c0 = packed[bytes & 0xFF];
        const std::uint32_t c1 = packed[(bytes >> 8) & 0xFF];
        const std::uint32_t c2 = packed[(bytes >> 16) & 0xFF];
        const std::uint32_t c3 = packed[bytes >> 24];
        const std::array<std::uint32_t, 3> words{c0 | c1 << 24, c1 >> 8 | c2 << 16, c2 >> 16 | c3 << 8};
        std::memcpy(memory_.pixel(x, y), words.data(), 12);
        break;
    }
    case DisplayLayout::Kind::colour_16: {
        std::uint8_t* out = memory_.pixel(x, y);
        // The leftmost dot is bit 7 of each plane's byte. Plane p gives bit p of the colour
        // number.
        for (int dot = 7; dot >= 0; --dot, out += 3) {
            const unsigned colour = ((bytes >> dot) & 1u) | ((bytes >> (8 + dot)) & 1u) << 1 |
                                    ((bytes >> (16 + dot)) & 1u) << 2 | ((bytes >> (24 + dot)) & 1u) << 3;
            std::memcpy(out, drawn_colours_.attribute[colour].data(), 3);
        }
        break;
    }
    case DisplayLayout::Kind::text: {
        const std::uint8_t character = bytes & 0xFF;
        const std::uint8_t attribute = (bytes >> 8) & 0xFF;
        // The attribute's low four bits choose the foreground colour and the high four the
        // background.
        const Rgb& fore = drawn_colours_.attribute[attribute & 0x0F];
        const Rgb& back = drawn_colours_.attribute[(attribute >> 4) & 0x0F];
        const platform::VgaGlyph& glyph = platform::vga_rom_font[character];
        for (int line = 0; line < kTextCellHeight; ++line) {
            // Two of the glyph's 16 lines to each of the cell's 8.
            const unsigned bits = glyph[static_cast<std::size_t>(2 * line)] | glyph[static_cast<std::size_t>(2 * line + 1)];
            std::uint8_t* out = memory_.pixel(x, y + line);
            for (int dot = 0; dot < kTextCellWidth; ++dot, out += 3) {
                std::memcpy(out, ((bits >> (7 - dot)) & 1u ? fore : back).data(), 3);
            }
        }
        break;
    }
    }
}

void Inspector::write_state(const platform::Inspect& machine, const DisplayLayout& layout,
                            const SampleChannelState& sound, std::uint64_t frame, char scene) {
    // The lines are built again on each look, in a fixed order that ends with the selected entry's
    // line, which select replaces.
    state_.clear();
    char seconds[32];
    // Emulated seconds, from the machine's own clock.
    std::snprintf(seconds, sizeof seconds, "%.3f s", platform::seconds(machine.now()));
    std::string line = "frame " + std::to_string(frame) + "  " + clock_text(frame) + "  emulated " + seconds;
    if (scene != 0) line += std::string("  scene ") + scene;
    state_.push_back(line);

    std::string kind;
    switch (layout.kind) {
    case DisplayLayout::Kind::text: kind = "text"; break;
    case DisplayLayout::Kind::colour_16: kind = "16 colours"; break;
    case DisplayLayout::Kind::colour_256: kind = layout.chain_4 ? "256 colours chained" : "256 colours unchained"; break;
    }
    state_.push_back("mode " + hex(machine.video_mode(), 2) + "h  " + kind + "  " + std::to_string(layout.rows.size()) +
                     (layout.kind == DisplayLayout::Kind::text ? " rows" : " lines"));
    line = "start " + hex(layout.start, 4) + "  line offset " + std::to_string(layout.row_stride);
    if (has_other_) line += "  page before " + hex(other_start_, 4);
    state_.push_back(line);

    state_.push_back("sound " + std::string(sound.running ? "playing" : "silent") + "  buffer " +
                     buffer_name(sound.buffer) + " at " + hex(sound.position, 4) + " to " + hex(sound.end, 4));
    state_.push_back("next cue: buffer " + buffer_name(sound.next_buffer) + " " + hex(sound.next_start, 4) + " to " +
                     hex(sound.next_end, 4));

    line = "EMS";
    const auto pages = machine.ems_mapping();
    for (std::size_t p = 0; p < pages.size(); ++p) {
        line += "  " + std::to_string(p) + ":";
        // Each EMS page shows the handle and logical page mapped into it, or "-" when none is.
        line += pages[p] ? "h" + std::to_string(pages[p]->handle) + "/" + std::to_string(pages[p]->logical) : "-";
    }
    state_.push_back(line);

    line = "keys";
    const auto keys = machine.keys();
    if (keys.empty()) line += " none";
    for (const platform::Keystroke& key : keys) {
        line += " " + hex(key.scan, 2) + ":";
        // Printable ASCII is shown as itself, anything else as two hex digits.
        line += key.character >= 0x20 && key.character < 0x7F ? std::string(1, static_cast<char>(key.character))
                                                                : hex(key.character, 2);
    }
    state_.push_back(line);

    int changes = 0;
    for (const std::uint8_t c : changed_) changes += c;
    // The number of DAC entries that changed since the look before.
    state_.push_back(std::to_string(changes) + (changes == 1 ? " entry changed" : " entries changed"));
    state_.push_back(selected_line());
}

std::string Inspector::selected_line() const {
    if (selected_ < 0) return "entry: point at a swatch";
    const auto& levels = dac_[static_cast<std::size_t>(selected_)];
    return "entry " + std::to_string(selected_) + ": red " + std::to_string(levels[0]) + " green " +
           std::to_string(levels[1]) + " blue " + std::to_string(levels[2]);
}

// Widens the dirty range of the memory view's rows. update_sheet sets it back to empty, max and 0,
// after using it.
void Inspector::memory_dirty(int first, int last) {
    memory_dirty_first_ = std::min(memory_dirty_first_, first);
    memory_dirty_last_ = std::max(memory_dirty_last_, last);
}

namespace {

// The sheet's layout.
constexpr int kGap = 8;
// The left column is as wide as kStateColumns characters of the font.
constexpr int kLeft = Inspector::kStateColumns * kGlyphWidth;  // the left column: palette and state
static_assert(kGap + kLeft + kGap == Inspector::kLeftColumnWidth);
// The palette is centred in the left column.
constexpr int kPaletteLeft = kGap + (kLeft - 16 * Inspector::kSwatch) / 2;
constexpr int kPaletteTop = kGap;

}  // namespace

// Turns a point on the sheet into a palette entry, or -1 outside the grid. For example, a point 1
// pixel into the fourth swatch across and the third down gives 2 * 16 + 3 = 35.
int Inspector::palette_entry_at(int x, int y) const {
    const int column = x - kPaletteLeft;
    const int row = y - kPaletteTop;
    if (column < 0 || row < 0 || column >= 16 * kSwatch || row >= 16 * kSwatch) return -1;
    return row / kSwatch * 16 + column / kSwatch;
}

const FrameImage& Inspector::update_sheet() {
    // The state lines go under the palette. The memory view starts to the right of the left
    // column, and the sheet is as tall as the taller of the two sides.
    const int state_top = kGap + palette_.height + kGap;
    const int left_height = state_top + kStateLines * kGlyphHeight + kGap;
    const int memory_left = kGap + kLeft + kGap;
    const int width = memory_left + memory_.width + kGap;
    const int height = std::max(left_height, kGap + memory_.height + kGap);
    // A sheet of a new size is cleared and every part is copied into it again.
    const bool everything = sheet_.width != width || sheet_.height != height;
    const Rgb background{0x18, 0x18, 0x20};
    // Rows changed by this call; the marks are cleared on every call.
    sheet_rows_.assign(static_cast<std::size_t>(height), 0);
    const auto touched = [this](int first, int last) {
        std::fill(sheet_rows_.begin() + first, sheet_rows_.begin() + last, std::uint8_t{1});
    };
    if (everything) {
        sheet_.reshape(width, height);
        fill(sheet_, 0, 0, width, height, background);
        touched(0, height);
        palette_dirty_ = true;
        memory_dirty(0, memory_.height);
    }
    const auto blit = [this](const FrameImage& image, int x, int y, int first, int last) {
        for (int row = first; row < last; ++row) {
            std::memcpy(sheet_.pixel(x, y + row), image.pixel(0, row), static_cast<std::size_t>(image.width) * 3);
        }
    };
    if (palette_dirty_) {
        blit(palette_, kPaletteLeft, kPaletteTop, 0, palette_.height);
        touched(kPaletteTop, kPaletteTop + palette_.height);
        palette_dirty_ = false;
    }
    // Each state line is cut to the column's width, and at most kStateLines are drawn.
    if (state_ != sheet_state_ || everything) {
        fill(sheet_, kGap, state_top, kLeft, kStateLines * kGlyphHeight, background);
        int y = state_top;
        for (std::size_t i = 0; i < state_.size() && i < kStateLines; ++i, y += kGlyphHeight) {
            draw_text(sheet_, kGap, y, std::string_view(state_[i]).substr(0, kLeft / kGlyphWidth), Rgb{0xE0, 0xE0, 0xE0});
        }
        touched(state_top, state_top + kStateLines * kGlyphHeight);
        sheet_state_ = state_;
    }
    // Only the dirty rows of the memory view are copied, kept inside its height.
    if (memory_dirty_first_ < memory_dirty_last_) {
        const int first = std::max(0, memory_dirty_first_);
        const int last = std::min(memory_.height, memory_dirty_last_);
        blit(memory_, memory_left, kGap, first, last);
        touched(kGap + first, kGap + last);
    }
    // The range is left empty, so the next call copies nothing unless something draws.
    memory_dirty_first_ = std::numeric_limits<int>::max();
    memory_dirty_last_ = 0;
    return sheet_;
}

}  // namespace host
