// Scene H, the ball scroller: across the third picture, a band 48 lines high (screen
// lines 52..99) shows a text in glyphs made of balls, scrolling from right to left by
// two pixels a frame. Each glyph is 64 cells; every set cell becomes an 8x6 ball, and
// where each ball lands is looked up, for the glyph's place on the screen, in a table
// of offsets. The balls are drawn into a 400x48 buffer in the EMS page frame, whose
// visible 320 pixels are then copied into the band of the draw page.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace scenes {

inline constexpr std::uint16_t kBallGlyphBytes = 128;     // 64 cells of two bytes
inline constexpr std::uint16_t kBallOffsets = 6'000;      // frame offset of the offset table
inline constexpr std::uint16_t kBallBuffer = 32'000;      // frame offset of the 400x48 buffer
inline constexpr std::uint16_t kBallBufferWidth = 400;
inline constexpr std::uint16_t kBallBufferRows = 48;
inline constexpr std::uint16_t kBallBufferBytes = kBallBufferWidth * kBallBufferRows;  // 19,200
inline constexpr std::uint8_t kBallBlank = '[' - '0';     // glyph 43

// Three blanks, a word of seven letters, a blank, a word of eight, five blanks, and the
// terminator. The first character is never shown; the last blanks empty the band.
inline constexpr std::string_view ball_text{"[[[ZEKDEMO[REBOOTED[[[[[", 25};
static_assert(ball_text.size() == 25 && ball_text[24] == '\0');

struct BallScrollerState {
    // Columns 0..4 are shown; column 5 is the next to come in.
    std::array<std::uint8_t, 6> ball_columns = {kBallBlank, kBallBlank, kBallBlank,
                                                kBallBlank, kBallBlank, kBallBlank};
    std::array<std::uint16_t, 5> ball_column_x = {0, 80, 160, 240, 320};  // buffer x
    std::int16_t ball_scroll = -78;      // 0, -2, ..., -78
    std::uint16_t ball_text_index = 0;   // character of ball_text taken last
};

extern BallScrollerState ball_scroller;

// One frame: the balls into the buffer, the band onto the draw page, the buffer
// cleared, the scroll advanced.
void draw_ball_scroller();
// The visible window of the buffer into lines 52..99 of the draw page, plane by plane.
void copy_ball_band();

// The scene's frame loop; returns the abort code of the poll that ended it, or 0.
std::uint16_t run_ball_scroller_scene();

}  // namespace scenes
