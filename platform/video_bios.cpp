/*
 * Drives a Vga through the BIOS video services. A mode set loads a register file and a DAC table
 * from the mode tables, clears the mode's memory, and records the mode number that mode_info
 * reports. Teletype takes the cursor cell from the VGA, writes there, moves the cursor, and
 * scrolls the 80 by 25 text screen by copying text memory up one row.
 */
#include "platform/video_bios.hpp"

#include <algorithm>

namespace platform {

namespace {

constexpr std::uint16_t kTextColumns = 80;
constexpr std::uint16_t kTextRows = 25;
constexpr std::uint8_t kBlankAttribute = 0x07;

}  // namespace

VideoBios::VideoBios(Vga& vga, bool vga_present) : vga_(&vga), vga_present_(vga_present) {
    // The machine comes up in text mode 3 with a blank screen.
    vga_->load_registers(vga_mode_03_registers());
    vga_->load_dac(vga_ega_dac());
    vga_->fill_text(' ', kBlankAttribute);
}

bool VideoBios::set_mode(std::uint8_t mode) {
    switch (mode) {
    case 0x03:
        vga_->load_registers(vga_mode_03_registers());
        vga_->load_dac(vga_ega_dac());
        vga_->fill_text(' ', kBlankAttribute);
        break;
    case 0x12:
        if (!vga_present_) return false;  // a VGA mode: an older adapter ignores the call
        vga_->load_registers(vga_mode_12_registers());
        vga_->load_dac(vga_ega_dac());
        vga_->clear_planes(0x0F, 1);
        break;
    case 0x13:
        if (!vga_present_) return false;
        vga_->load_registers(vga_mode_13_registers());
        vga_->load_dac(vga_default_256_dac());
        // What mode 13h shows: its chained layout uses every fourth byte of each plane.
        vga_->clear_planes(0x0F, 4);
        break;
    default:
        return false;  // not a mode this BIOS knows
    }
    // The mode is recorded only after a successful set, so a refused mode leaves the previous
    // number for mode_info.
    mode_ = mode;
    return true;
}

VideoModeInfo VideoBios::mode_info() const {
    const std::uint8_t columns = mode_ == 0x13 ? 40 : 80;
    return VideoModeInfo{mode_, columns, 0};
}

void VideoBios::set_palette_register(std::uint8_t reg, std::uint8_t value) {
    // Other register numbers are ignored.
    if (reg <= 0x0F || reg == 0x11) vga_->set_attribute_register(reg, value);
}

void VideoBios::set_dac_block(std::uint8_t first, std::uint16_t count, std::span<const std::uint8_t> table) {
    ++dac_block_calls_;
    // Stops after count entries or at the last whole triple, whichever comes first: a 10-byte
    // table with count 5 sets only 3 entries. The entry number wraps at 256.
    for (std::uint16_t i = 0; i < count && i * 3u + 2 < table.size(); ++i) {
        vga_->set_dac(static_cast<std::uint8_t>(first + i), table[i * 3u], table[i * 3u + 1], table[i * 3u + 2]);
    }
}

void VideoBios::scroll_text_up() {
    // Each byte moves down one row (160 bytes); ascending order reads each source before it is
    // overwritten.
    for (std::uint16_t offset = 0; offset < (kTextRows - 1) * kTextColumns * 2; ++offset) {
        vga_->write_text(offset, vga_->text(static_cast<std::uint16_t>(offset + kTextColumns * 2)));
    }
    for (std::uint16_t column = 0; column < kTextColumns; ++column) {
        const auto offset = static_cast<std::uint16_t>(((kTextRows - 1) * kTextColumns + column) * 2);
        vga_->write_text(offset, ' ');
        vga_->write_text(static_cast<std::uint16_t>(offset + 1), kBlankAttribute);
    }
}

void VideoBios::teletype(char character) {
    const std::uint16_t cell = vga_->cursor_location();
    std::uint16_t column = cell % kTextColumns;
    // A cursor past the screen is clamped to row 24.
    auto row = static_cast<std::uint16_t>(std::min<std::uint16_t>(cell / kTextColumns, kTextRows - 1));
    switch (character) {
    case '\r': column = 0; break;
    case '\n': ++row; break;
    case '\b':
        if (column > 0) --column;
        break;
    case '\a': break;
    default:
        // Only the character byte is written; the cell keeps its attribute.
        vga_->write_text(static_cast<std::uint16_t>((row * kTextColumns + column) * 2), static_cast<std::uint8_t>(character));
        if (++column == kTextColumns) {
            column = 0;
            ++row;
        }
        break;
    }
    // A line feed or a wrap on row 24 gives row 25: scroll, then stay on row 24.
    if (row == kTextRows) {
        scroll_text_up();
        row = kTextRows - 1;
    }
    vga_->set_cursor_location(static_cast<std::uint16_t>(row * kTextColumns + column));
}

}  // namespace platform
