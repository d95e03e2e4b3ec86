/*
 * Implements the VGA's port traffic, block writes to the graphics window, and the loads the video
 * BIOS makes on a mode set. Attribute, CRT controller, DAC and most sequencer writes go through
 * set_display_register, which flags the display changed only when a value differs, while memory
 * writes flag 4 KB blocks. A change of map mask or chain-4 bit is passed on through
 * update_window_plane to any connected DirectAccess. The constructor leaves mode 03h's registers,
 * the EGA palette and every block marked.
 */
#include "platform/vga.hpp"

#include <algorithm>


namespace platform {

using namespace vga_reg;

Vga::Vga() {
    mark_all_blocks();
    load_registers(vga_mode_03_registers());
    load_dac(vga_ega_dac());
}

// ---------------------------------------------------------------------------
// Ports

void Vga::write_port(std::uint16_t port, std::uint8_t value) {
    switch (port) {
    case vga_port::attribute:
        // The port alternates between index and data on each write, starting from index after
        // input_status_read or load_registers: writing 10h then 01h sets mode control to graphics.
        if (attribute_flip_flop_is_data_) {
            // Only the index's five low bits pick the register.
            set_display_register(attribute_[attribute_index_ & 0x1F], value);
        } else {
            attribute_index_ = value;
        }
        attribute_flip_flop_is_data_ = !attribute_flip_flop_is_data_;
        break;
    case vga_port::misc_output_write: misc_output_ = value; break;
    case vga_port::sequencer_index: write_sequencer_index(value); break;
    case vga_port::sequencer_data: write_sequencer_data(value); break;
    // Setting either DAC index restarts at the red component.
    case vga_port::dac_read_index:
        dac_read_index_ = value;
        dac_read_component_ = 0;
        break;
    case vga_port::dac_write_index:
        dac_write_index_ = value;
        dac_write_component_ = 0;
        break;
    case vga_port::dac_data:
        // Levels are kept to 6 bits and written red, green, blue; after blue the index moves on:
        // 3C8h=5 then 3Fh, 0, 0 sets entry 5 to full red and leaves the index at 6.
        set_display_register(dac_[dac_write_index_][static_cast<std::size_t>(dac_write_component_)],
                             static_cast<std::uint8_t>(value & 0x3F));
        if (++dac_write_component_ == 3) {
            dac_write_component_ = 0;
            ++dac_write_index_;  // 8-bit index: 255 wraps to 0, as on the hardware
        }
        break;
    case vga_port::graphics_index: graphics_index_ = value; break;
    case vga_port::graphics_data: graphics_[graphics_index_ & 15] = value; break;
    case vga_port::crtc_index: crtc_index_ = value; break;
    case vga_port::crtc_data: set_display_register(crtc_[crtc_index_ & 31], value); break;
    default: break;
    }
}

std::uint8_t Vga::read_port(std::uint16_t port) {
    switch (port) {
    case vga_port::attribute: return attribute_index_;
    case vga_port::attribute_read: return attribute_[attribute_index_ & 0x1F];
    case vga_port::sequencer_index: return sequencer_index_;
    case vga_port::sequencer_data: return sequencer_[sequencer_index_ & 7];
    // The DAC mask reads as FFh, all bits enabled, and writes to it have no effect.
    case vga_port::dac_mask: return 0xFF;
    case vga_port::dac_data: {
        const auto level = dac_[dac_read_index_][static_cast<std::size_t>(dac_read_component_)];
        // Reads step through components and entries like writes, but with their own index and
        // component.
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

// The window addresses the planes through the map mask and the read map, or, with
// chain-4 on, through the address's two low bits. Text modes keep their characters
// in the text memory at 0xB8000, so the window's odd/even addressing is not modelled.

void Vga::fill_window32(std::uint16_t offset, std::uint32_t value, std::uint16_t count) {
    // Also keeps end - 1 below from wrapping when count and offset are both 0.
    if (count == 0) return;
    if (chain_4()) {
        for (std::uint32_t k = 0; k < count; ++k) write_window32(static_cast<std::uint16_t>(offset + 4 * k), value);
        return;
    }
    // end is one past the last byte written: offset FFCh with count 2 gives 1004h, marking blocks
    // 0 and 1.
    const std::size_t end = offset + 4u * count;
    for (std::size_t block = offset / kBlockSize; block <= (end - 1) / kBlockSize; ++block) {
        plane_block_written_[block] = true;
    }
    std::array<std::uint8_t, 4> bytes{};
    for (unsigned i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    // When all four bytes are equal, as for 0 or 0F0F0F0Fh, each plane takes one fill instead of a
    // copy per doubleword.
    const bool one_byte = value == bytes[0] * 0x01010101u;  // a clear, most often
    const MapMaskPlanes& targets = kMapMaskPlanes[sequencer_[seq_map_mask] & 0x0F];
    for (unsigned t = 0; t < targets.count; ++t) {
        Plane& plane = planes_[targets.plane[t]];
        if (one_byte) {
            std::fill(plane.begin() + offset, plane.begin() + static_cast<std::ptrdiff_t>(end), bytes[0]);
            continue;
        }
        for (std::size_t at = offset; at < end; at += 4) std::copy(bytes.begin(), bytes.end(), plane.begin() + static_cast<std::ptrdiff_t>(at));
    }
}

// ---------------------------------------------------------------------------
// What the BIOS loads

void Vga::load_registers(const VgaModeRegisters& registers) {
    misc_output_ = registers.misc_output;
    // Registers beyond the mode table's lengths are zeroed, so nothing of the previous mode
    // survives.
    sequencer_.fill(0);
    graphics_.fill(0);
    crtc_.fill(0);
    attribute_.fill(0);
    std::copy(registers.sequencer.begin(), registers.sequencer.end(), sequencer_.begin());
    std::copy(registers.crtc.begin(), registers.crtc.end(), crtc_.begin());
    std::copy(registers.graphics.begin(), registers.graphics.end(), graphics_.begin());
    std::copy(registers.attribute.begin(), registers.attribute.end(), attribute_.begin());
    attribute_flip_flop_is_data_ = false;
    display_changed_ = true;
    // The map mask and chain-4 bit may differ now, so the connected DirectAccess is told its plane
    // again.
    update_window_plane();
}

void Vga::load_dac(const DacTable& table) {
    dac_ = table;
    display_changed_ = true;
}

void Vga::clear_planes(std::uint8_t plane_mask, std::size_t step) {
    for (std::size_t p = 0; p < 4; ++p) {
        // Only planes in the mask are cleared, and a step of 2, for instance, clears even offsets
        // only. Marking sits inside the loop, so a mask of 0 marks nothing.
        if ((plane_mask & (1u << p)) == 0) continue;
        for (std::size_t offset = 0; offset < kPlaneSize; offset += step) planes_[p][offset] = 0;
        plane_block_written_.fill(true);
    }
}

void Vga::fill_text(std::uint8_t character, std::uint8_t attribute) {
    // Writes all 16,384 character cells, not only those the display shows.
    for (std::size_t offset = 0; offset < kTextSize; offset += 2) {
        text_[offset] = character;
        text_[offset + 1] = attribute;
    }
    text_block_written_.fill(true);
}

void Vga::set_dac(std::uint8_t index, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    // Each component is compared on its own, so setting an entry to its current colour leaves the
    // display unmarked.
    set_display_register(dac_[index][0], static_cast<std::uint8_t>(red & 0x3F));
    set_display_register(dac_[index][1], static_cast<std::uint8_t>(green & 0x3F));
    set_display_register(dac_[index][2], static_cast<std::uint8_t>(blue & 0x3F));
}

void Vga::set_attribute_register(std::uint8_t index, std::uint8_t value) {
    set_display_register(attribute_[index & 0x1F], value);
}

std::uint16_t Vga::start_address() const {
    // Register 0Ch gives the high byte and 0Dh the low: 01h and 40h give 0140h.
    return static_cast<std::uint16_t>((crtc_[crtc_start_address_high] << 8) |
                                      crtc_[crtc_start_address_low]);
}

std::uint16_t Vga::cursor_location() const {
    return static_cast<std::uint16_t>((crtc_[crtc_cursor_location_high] << 8) |
                                      crtc_[crtc_cursor_location_low]);
}

void Vga::set_cursor_location(std::uint16_t cell) {
    // Each half marks the display only if it changes.
    set_display_register(crtc_[crtc_cursor_location_high], static_cast<std::uint8_t>(cell >> 8));
    set_display_register(crtc_[crtc_cursor_location_low], static_cast<std::uint8_t>(cell & 0xFF));
}


}  // namespace platform
