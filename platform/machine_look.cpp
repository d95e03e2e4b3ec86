/*
 * Inspect reads the Machine's private state through a const reference. Its methods either forward
 * to the Machine or copy values out, so nothing in the machine changes. Most calls read
 * state_.vga, state_.ems or state_.keyboard directly. display() turns the VGA's scan geometry into
 * a DisplayLayout that lists where each displayed row begins. ems_mapping() converts each
 * page-frame pointer back into a handle and logical page number.
 */
#include "platform/machine_look.hpp"

#include "platform/machine.hpp"

namespace platform {

Time Inspect::now() const {
    return machine_.now();
}

std::uint64_t Inspect::frame() const {
    return machine_.frame();
}

const DacTable& Inspect::dac() const {
    return machine_.state_.vga.dac_;
}

std::span<const std::uint8_t, Vga::kPlaneSize> Inspect::plane(int p) const {
    return machine_.state_.vga.plane(p);
}

std::span<const std::uint8_t, Vga::kTextSize> Inspect::text_memory() const {
    return machine_.state_.vga.text_memory();
}

std::uint8_t Inspect::dac_index_for_attribute(std::uint8_t colour) const {
    return machine_.state_.vga.dac_index_for_attribute(colour);
}

DisplayLayout Inspect::display() const {
    const Vga& vga = machine_.state_.vga;
    // The geometry comes from the latched start address, not the live register, so the layout
    // describes the frame being shown.
    const Vga::ScanGeometry g = vga.scan_geometry(machine_.state_.latched_start_address);
    DisplayLayout layout;
    layout.kind = g.text ? DisplayLayout::Kind::text
                         : g.colour_256 ? DisplayLayout::Kind::colour_256 : DisplayLayout::Kind::colour_16;
    layout.clocks = g.character_clocks;
    layout.start = g.start;
    layout.row_stride = g.row_stride;
    layout.address_shift = g.address_shift;
    layout.chain_4 = vga.chain_4();
    // With zero lines per row, the layout is returned with no rows; this also keeps the modulo and
    // division below from dividing by zero.
    if (g.lines_per_row == 0) return layout;
    if (g.text) {
        // A text row begins where the address counter moves on.
        for (unsigned line = 0; line < g.scan_lines; ++line) {
            const bool new_row = line <= g.line_compare ? line % g.lines_per_row == 0
                                                        : (line - g.line_compare - 1) % g.lines_per_row == 0;
            if (new_row) layout.rows.push_back(vga.row_address(g, line));
        }
    } else {
        // Any leftover scan lines that do not fill a row are dropped; for example, 400 scan lines
        // at 2 lines per row give 200 rows, each addressed at its first line.
        const unsigned height = g.scan_lines / g.lines_per_row;
        layout.rows.reserve(height);
        for (unsigned y = 0; y < height; ++y) layout.rows.push_back(vga.row_address(g, y * g.lines_per_row));
    }
    return layout;
}

std::uint8_t Inspect::video_mode() const {
    return machine_.video_bios().mode_info().mode;
}

std::array<std::optional<EmsMapping>, 4> Inspect::ems_mapping() const {
    std::array<std::optional<EmsMapping>, 4> pages{};
    const Ems& ems = machine_.state_.ems;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        const auto& mapping = ems.mapping_[p];
        // An unmapped physical page, or one whose handle is no longer in the table, stays empty
        // (nullopt).
        if (!mapping) continue;
        const auto handle = ems.handles_.find(mapping->handle);
        if (handle == ems.handles_.end()) continue;
        // The logical page is the distance from the start of the handle's storage to the mapped
        // page pointer, counted in that storage's elements.
        const auto logical = mapping->page - handle->second.data();
        pages[p] = EmsMapping{mapping->handle, static_cast<std::uint16_t>(logical)};
    }
    return pages;
}

std::vector<Keystroke> Inspect::keys() const {
    const auto& buffer = machine_.state_.keyboard.buffer_;
    // Copies the buffer in its own iteration order, which is the order keys() promises.
    return {buffer.begin(), buffer.end()};
}

}  // namespace platform
