// Scene E, the text-mode wave scroller: every cell of the 80x25 text screen holds the
// lower half block, so that the two halves of each cell make an 80x50 grid of coarse
// pixels (text pixels), across which a message in a 32x32 font scrolls from right to
// left. Each of its 32 rows is shifted sideways by one travelling wave and each pair
// of columns lowered by another; from the 55th character on both waves calm down a
// step every 61 passes until the text runs straight and level.
//
// The loop never waits: it draws into the displayed text page as fast as the machine
// reads and writes text memory.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace scenes {

inline constexpr std::uint16_t kRingRows = 32;
inline constexpr std::uint16_t kRingHeld = 90;     // columns held, twice side by side
inline constexpr std::uint16_t kRingWidth = 190;   // positions 180..189 are never written
inline constexpr std::uint16_t kWindowRows = 36;   // rows 0, 1, 34, 35 stay black
inline constexpr std::uint16_t kWindowWidth = 80;
inline constexpr std::uint16_t kBigFontWidth = 960;  // 30 glyphs of 32x32, 33 rows

// The message, '>' to '[' only, '[' the blank; index 0 is never read and the zero byte
// at its end stands for one more '['.
inline constexpr std::string_view big_scroll_text{
    "[YEAH[>>>[BIG[SCROLLING@[PRETTY[COOL[EH[??[[SO@[LETS[RELAX[A[BIT[AND[THINK[OF[SOMETHING[@@@[COOL", 97};
static_assert(big_scroll_text.size() == 97 && big_scroll_text[96] == '\0');

// Sideways shift of a window row, in ring columns: 80 entries of a 32-value period.
inline constexpr std::array<std::int16_t, 80> kRowShiftStart = [] {
    constexpr std::array<std::int16_t, 32> period = {0, 0, 1, 1, 1, 2, 2, 3, 3, 4, 4, 4, 5, 5, 5, 5,
                                                     5, 5, 4, 4, 4, 3, 3, 2, 2, 1, 1, 1, 1, 0, 0, 0};
    std::array<std::int16_t, 80> table{};
    for (std::size_t i = 0; i < table.size(); ++i) table[i] = period[i % period.size()];
    return table;
}();

// Text pixels by which a column pair is lowered: 280 entries of a 140-value period.
inline constexpr std::array<std::uint8_t, 280> kColumnDropStart = [] {
    constexpr std::array<std::uint8_t, 140> period = {
        0,  0,  0,  0,  0,  1,  1,  1,  1,  1,  1,  2,  2,  2,  2,  2,  3,  3,  3,  3,
        4,  4,  4,  4,  5,  5,  5,  6,  6,  6,  7,  7,  7,  8,  8,  8,  9,  9,  9,  10,
        10, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 14, 15, 15, 15, 15, 16, 16, 16,
        16, 16, 16, 17, 17, 17, 17, 17, 18, 18, 18, 18, 18, 18, 17, 17, 17, 17, 17, 16,
        16, 16, 16, 16, 15, 15, 15, 15, 14, 14, 14, 14, 13, 13, 13, 12, 12, 11, 11, 10,
        10, 9,  9,  9,  8,  8,  8,  7,  7,  7,  6,  6,  6,  5,  5,  5,  4,  4,  4,  4,
        3,  3,  3,  3,  2,  2,  2,  2,  2,  1,  1,  1,  1,  1,  1,  0,  0,  0,  0,  0,
    };
    std::array<std::uint8_t, 280> table{};
    for (std::size_t i = 0; i < table.size(); ++i) table[i] = period[i % period.size()];
    return table;
}();

struct TextScrollerState {
    // The last 90 fed columns at positions 0..89 and again at 90..179 of each row, so
    // that any 80 consecutive columns can be read without wrapping.
    std::array<std::array<std::uint8_t, kRingWidth>, kRingRows> scroll_ring{};
    std::array<std::uint8_t, kWindowRows * kWindowWidth> scroll_window{};
    std::array<std::int16_t, 80> row_shift_table = kRowShiftStart;
    std::array<std::uint8_t, 280> column_drop_table = kColumnDropStart;

    std::int16_t scroll_text_pos = 0;   // index in big_scroll_text of the character being fed
    std::int16_t glyph_column = 0;      // font sheet column fed last
    std::int16_t glyph_column_end = 0;  // one past the current glyph
    std::uint16_t ring_column = 0;      // where the next column goes; the oldest after a feed
    std::uint16_t shift_phase = 0;      // twice the row_shift_table index of window row 2
    std::uint16_t drop_phase = 0;       // twice the column_drop_table index of column pair 0
    std::uint16_t relax_tick = 0;       // relax_waves calls since its last step

    std::uint32_t passes = 0;  // passes of the loop, for the event trace
};

extern TextScrollerState text_scroller;

// Text mode 3, the six palette registers of the scene, and a black grid of half-block
// cells.
void init_text_grid();
// One half of one cell: the high nibble of its attribute for an even y, the low
// nibble for an odd y. The character byte is never touched.
void set_text_pixel(std::uint8_t x, std::uint8_t y, std::uint8_t colour);
// The next column of the message into the ring.
void feed_scroll_column();
// The ring, each row shifted by its wave, into rows 2..33 of the window.
void copy_scroll_window();
// The window onto the text page, each column pair lowered by its wave.
void render_wave();
// Both waves one step towards rest, every 61st call.
void relax_waves();

// The scene's loop; returns the abort code of the poll that ended it, or 0.
std::uint16_t run_text_scroller_scene();

}  // namespace scenes
