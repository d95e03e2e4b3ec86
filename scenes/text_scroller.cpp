/*
 * Scrolls a message in a 32x32 font across the text grid, one pass per loop, without waiting for
 * retrace. Each pass, feed_scroll_column moves the next font column from the EMS page frame into a
 * ring of 90 columns kept twice. render_wave then draws the 36-row window onto the grid with each
 * column pair lowered, and copy_scroll_window refills window rows 2 to 33 from the ring with each
 * row shifted. All of them share text_scroller, and init_text_grid must run first, since
 * set_text_pixel only changes attributes.
 */
#include "scenes/text_scroller.hpp"

#include <algorithm>

#include "frame/input_poll.hpp"
#include "platform/pc.hpp"
#include "store/ems_store.hpp"

namespace scenes {

using namespace platform;

TextScrollerState text_scroller;

namespace {

constexpr std::uint16_t kCells = 2'000;
constexpr std::uint16_t kBlackHalfBlock = 0x00DC;  // character 220 on attribute 0

constexpr std::int16_t kGlyphWidth = 32;
constexpr std::int16_t kRelaxFromChar = 55;
constexpr std::uint16_t kRelaxPeriod = 60;  // a step on the call after the 60th: every 61
constexpr std::int8_t kRestingDrop = 9;

}  // namespace

void init_text_grid() {
    video_bios::set_mode(0x03);
    video_bios::set_palette_register(4, 0x08);
    video_bios::set_palette_register(5, 0x01);
    video_bios::set_palette_register(6, 0x09);
    video_bios::set_palette_register(1, 0x21);
    video_bios::set_palette_register(2, 0x0D);
    video_bios::set_palette_register(3, 0x0F);
    for (std::uint16_t cell = 0; cell < kCells; ++cell) {
        // poke16 stores the low byte first, so the character goes to the even byte and attribute 0
        // to the odd one.
        memory::poke16(kTextSegment, static_cast<std::uint16_t>(2 * cell), kBlackHalfBlock);
    }
}

void set_text_pixel(std::uint8_t x, std::uint8_t y, std::uint8_t colour) {
    // Each text row is 160 bytes and holds two pixel rows, and the +1 picks the attribute byte: x
    // = 3, y = 5 gives 320 + 6 + 1 = 327, and the low nibble is used because y is odd.
    const auto offset = static_cast<std::uint16_t>(160 * (y / 2) + 2 * x + 1);
    std::uint8_t attribute = memory::peek8(kTextSegment, offset);
    if (y % 2 == 0) {
        attribute = static_cast<std::uint8_t>((attribute & 0x0F) | static_cast<std::uint8_t>(colour << 4));
    } else {
        attribute = static_cast<std::uint8_t>((attribute & 0xF0) | colour);
    }
    memory::poke8(kTextSegment, offset, attribute);
}

void relax_waves() {
    auto& s = text_scroller;
    s.relax_tick = static_cast<std::uint16_t>(s.relax_tick + 1);
    // Returns on calls 1 to 60 and takes a step on the 61st; nine steps, 549 calls, bring every
    // drop from 0 or 18 to 9 and every shift to 0.
    if (s.relax_tick <= kRelaxPeriod) return;
    s.relax_tick = 0;
    for (auto& drop : s.column_drop_table) {
        const auto d = static_cast<std::int8_t>(drop);
        if (d < kRestingDrop) drop = static_cast<std::uint8_t>(drop + 1);
        if (d > kRestingDrop) drop = static_cast<std::uint8_t>(drop - 1);
    }
    for (auto& shift : s.row_shift_table) {
        if (shift != 0) shift = static_cast<std::int16_t>(shift - 1);
    }
}

void feed_scroll_column() {
    auto& s = text_scroller;
    if (s.scroll_text_pos >= kRelaxFromChar) relax_waves();

    s.glyph_column = static_cast<std::int16_t>(s.glyph_column + 1);
    if (s.glyph_column >= s.glyph_column_end) {
        // The next character; the zero byte at the end of the text is one more blank.
        s.scroll_text_pos = static_cast<std::int16_t>(s.scroll_text_pos + 1);
        char c = big_scroll_text[static_cast<std::size_t>(s.scroll_text_pos) % big_scroll_text.size()];
        if (c == '\0') {
            c = '[';
            s.scroll_text_pos = 0;
        }
        // 'A' is 3 past '>', so its columns are 96 to 127; '[' takes the last glyph, 928 to 959.
        s.glyph_column = static_cast<std::int16_t>(kGlyphWidth * static_cast<std::uint8_t>(c - '>'));
        s.glyph_column_end = static_cast<std::int16_t>(s.glyph_column + kGlyphWidth);
    }

    const std::uint16_t frame = store::ems_store.page_frame_segment;
    for (std::uint16_t r = 0; r < kRingRows; ++r) {
        const std::uint8_t b = memory::peek8(frame, static_cast<std::uint16_t>(kBigFontWidth * r + s.glyph_column));
        s.scroll_ring[r][s.ring_column] = b;
        s.scroll_ring[r][s.ring_column + kRingHeld] = b;
    }

    s.ring_column = static_cast<std::uint16_t>(s.ring_column + 1);
    if (s.ring_column >= kRingHeld) s.ring_column = 0;
}

void copy_scroll_window() {
    auto& s = text_scroller;
    s.shift_phase = static_cast<std::uint16_t>(s.shift_phase + 2);
    // The index runs through entries 1 to 46, then goes back to 15; adding row 31 keeps it under
    // 80.
    if (s.shift_phase >= 94) s.shift_phase = 30;  // back one period of 32 entries

    for (std::uint16_t r = 0; r < kRingRows; ++r) {
        const auto shift = static_cast<std::uint16_t>(s.row_shift_table[s.shift_phase / 2u + r]);
        // ring_column is the oldest column after a feed; 89 + 5 + 80 stays within the 180 columns
        // written.
        const auto from = static_cast<std::uint16_t>(s.ring_column + shift);
        const auto row = s.scroll_ring[r].begin() + from;
        std::copy(row, row + kWindowWidth, s.scroll_window.begin() + (r + 2) * kWindowWidth);
    }
}

void render_wave() {
    auto& s = text_scroller;
    s.drop_phase = static_cast<std::uint16_t>(s.drop_phase + 4);
    if (s.drop_phase == 280) s.drop_phase = 0;  // back one period of 140 entries

    // With the starting table a pair moves at most two text pixels a pass, and the black rows at
    // each end overwrite where it was.
    for (std::uint16_t r = 0; r < kWindowRows; ++r) {
        for (std::uint16_t k = 0; k < kWindowWidth / 2; ++k) {
            const std::uint8_t d = s.column_drop_table[s.drop_phase / 2u + k];
            const auto y = static_cast<std::uint8_t>(r + d);
            const std::size_t at = r * kWindowWidth + 2u * k;
            set_text_pixel(static_cast<std::uint8_t>(2 * k), y, s.scroll_window[at]);
            set_text_pixel(static_cast<std::uint8_t>(2 * k + 1), y, s.scroll_window[at + 1]);
        }
    }
}

std::uint16_t run_text_scroller_scene() {
    do {
        feed_scroll_column();
        render_wave();  // the window as the previous pass's copy left it
        copy_scroll_window();
        text_scroller.passes += 1;
        if (const std::uint16_t abort_code = frame::poll_input()) return abort_code;
    } while (text_scroller.scroll_text_pos != 0);
    return 0;
}

}  // namespace scenes
