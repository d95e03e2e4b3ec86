// The video BIOS (interrupt 10h): mode sets with their register files, DAC contents
// and cleared memory; the mode number; one palette register; a block of DAC
// registers; and the teletype output on the text screen that DOS prints through.
#pragma once

#include <cstdint>
#include <span>

#include "platform/link.hpp"
#include "platform/types.hpp"
#include "platform/vga.hpp"

namespace platform {

class VideoBios {
public:
    VideoBios(Vga& vga, bool vga_present);

    // Service 00h. Returns false when the mode is not one this adapter knows, and
    // nothing changes.
    bool set_mode(std::uint8_t mode);
    // Service 0Fh.
    VideoModeInfo mode_info() const;
    // Service 1000h.
    void set_palette_register(std::uint8_t reg, std::uint8_t value);
    // Service 1012h, with the table as the BIOS read it from memory: red, green, blue
    // for each entry from `first` on.
    void set_dac_block(std::uint8_t first, std::uint16_t count, std::span<const std::uint8_t> table);
    // Service 0Eh on page 0: line feed moves down in the same column, carriage return
    // goes back to column 0, and the screen scrolls when the cursor passes the last row.
    void teletype(char character);

    std::uint64_t dac_block_calls() const { return dac_block_calls_; }

private:
    void scroll_text_up();

    // The adapter the BIOS drives; an assignment of another BIOS's state keeps it.
    Link<Vga> vga_;
    bool vga_present_;
    std::uint8_t mode_ = 0x03;
    std::uint64_t dac_block_calls_ = 0;
};

}  // namespace platform
