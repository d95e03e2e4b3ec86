/*
 * Runs the closing scroller on an unchained 320x400 screen. start_end_scroller sets the mode, a
 * black DAC, the registers and the palette. After that, each end_scroller_frame moves the display
 * start one line down and, after the retrace, draw_end_row writes the next row of end_line_buffer
 * into the line just below the visible screen. Every 17 rows, render_end_line fills the buffer
 * with the next text line, so each line of text takes 17 frames: 16 glyph rows and a blank one.
 */
#include "scenes/end_scroller.hpp"

#include <algorithm>

#include "frame/input_poll.hpp"
#include "platform/pc.hpp"
#include "store/ems_store.hpp"
#include "video/planar_screen.hpp"

namespace scenes {

using namespace platform;

EndScrollerState end_scroller;

namespace {

constexpr std::uint16_t kSequencerIndex = 0x3C4;
constexpr std::uint16_t kSequencerData = 0x3C5;
constexpr std::uint16_t kGraphicsIndex = 0x3CE;
constexpr std::uint16_t kCrtcIndex = 0x3D4;
constexpr std::uint8_t kMapMask = 0x02;

constexpr std::uint16_t kScreenBytes = 32'000;  // 400 lines of 80 bytes in each plane
constexpr std::uint16_t kClearedBytes = 64'000;
constexpr std::uint16_t kGlyphSize = 16;

static_assert(std::all_of(end_text.begin() + 64 * kEndLineChars, end_text.end(), [](char c) { return c == '@'; }),
              "the last 24 lines of the closing text are blank");

}  // namespace

void render_end_line() {
    auto& s = end_scroller;
    s.end_line_index = static_cast<std::int16_t>(s.end_line_index + 1);
    if (s.end_line_index >= static_cast<std::int16_t>(kEndLines)) s.end_line_index = 0;

    const std::uint16_t frame = store::ems_store.page_frame_segment;
    const auto line = static_cast<std::uint16_t>(s.end_line_index);
    for (std::uint16_t c = 0; c < kEndLineChars; ++c) {
        const auto g = static_cast<std::uint8_t>(end_text[kEndLineChars * line + c] - '0');
        for (std::uint16_t y = 0; y < kGlyphSize; ++y) {
            for (std::uint16_t x = 0; x < kGlyphSize; ++x) {
                // Glyph g is at column 16g of a font whose rows are kEndFontWidth bytes long,
                // starting at frame offset 0. Character c fills buffer columns 16c to 16c + 15, so
                // 20 characters exactly fill a 320-byte row.
                s.end_line_buffer[kEndRowBytes * y + kGlyphSize * c + x] =
                    memory::peek8(frame, static_cast<std::uint16_t>(kEndFontWidth * y + kGlyphSize * g + x));
            }
        }
    }
}

void draw_end_row(std::uint16_t start_address) {
    auto& s = end_scroller;
    s.end_row_offset = static_cast<std::uint16_t>(s.end_row_offset + kEndRowBytes);
    // Offset 0 is first reached only after rows 1 to 16 of the still empty buffer have been drawn,
    // so the text starts 16 blank lines below the screen. Each later wrap renders the next line
    // before row 0 is drawn.
    if (s.end_row_offset == kEndBufferBytes) {
        s.end_row_offset = 0;
        render_end_line();
    }

    // 400 lines below the start: the first line under the visible screen.
    const std::uint16_t page = video::screen.draw_page;
    io::out(kSequencerIndex, kMapMask);
    for (std::uint16_t q = 0; q < 4; ++q) {
        io::out(kSequencerData, static_cast<std::uint8_t>(1u << q));
        for (std::uint16_t b = 0; b < 80; ++b) {
            // Plane q takes pixels 4b + q of the row, so byte b of the four planes together covers
            // screen x 4b to 4b + 3.
            memory::poke8(page, static_cast<std::uint16_t>(start_address + kScreenBytes + b),
                          s.end_line_buffer[s.end_row_offset + 4u * b + q]);
        }
    }
}

void end_scroller_frame() {
    auto& s = end_scroller;
    s.end_start_address = static_cast<std::uint16_t>(s.end_start_address + 80);
    video::set_start_address(s.end_start_address);
    video::wait_retrace();
    draw_end_row(s.end_start_address);
}

void start_end_scroller() {
    // Mode 13h clears video memory; its first 768 bytes then serve as an all-black
    // table for the whole DAC.
    video_bios::set_mode(0x13);
    video::screen.draw_page = kVideoSegment;
    for (std::uint16_t i = 0; i < 256; ++i) memory::poke8(kVideoSegment, i, 0);
    video_bios::set_dac_block(0, 256, Far{kVideoSegment, 0});

    // Unchained as the planar screen, but every scan line a line of its own: 320x400.
    video::modify_register(kGraphicsIndex, 0x05, 0xEF);
    video::modify_register(kGraphicsIndex, 0x06, 0xFD);
    video::modify_register(kSequencerIndex, 0x04, 0xF7, 0x04);
    video::modify_register(kCrtcIndex, 0x14, 0xBF);
    video::modify_register(kCrtcIndex, 0x17, 0xFF, 0x40);
    video::modify_register(kCrtcIndex, 0x09, 0x70);

    video::set_map_mask(0x0F);
    memory::fill32(kVideoSegment, 0, 0, kClearedBytes / 4);  // rep stosd

    video_bios::set_dac_block(3, 13, end_palette);
    end_scroller_frame();
}

std::uint16_t run_end_scroller_scene() {
    do {
        end_scroller_frame();
        if (const std::uint16_t abort_code = frame::poll_input()) return abort_code;
    } while (end_scroller.end_line_index != static_cast<std::int16_t>(kEndLines - 1));
    return 0;
}

}  // namespace scenes
