// Scene I, the end scroller: on a 320x400 variant of the planar screen, a closing text
// of 88 lines in a 16x16 font rises from the bottom one pixel line per frame. Nothing
// on the screen is ever moved: all of video memory is a ring of lines, the display
// start moves down one line a frame, and each frame one new row of the text is drawn
// into the line just below the visible screen.
#pragma once

#include <array>
#include <cstdint>

#include "scenes/text_block.hpp"

namespace scenes {

inline constexpr std::uint16_t kEndLines = 88;
inline constexpr std::uint16_t kEndLineChars = 20;
inline constexpr std::uint16_t kEndFontWidth = 689;      // 43 glyphs of 16x16 and a spare column
inline constexpr std::uint16_t kEndRowBytes = 320;
inline constexpr std::uint16_t kEndBufferBytes = 17 * kEndRowBytes;  // 16 glyph rows and a blank one

// The closing text, '0' to 'Z' only, '@' the blank; the last 24 lines are blank, so
// that the text has scrolled out when the show ends.
inline constexpr std::array<char, kEndLines * kEndLineChars> end_text = text_block<kEndLines, kEndLineChars>(
    {
        "THE MEGA LAME", "ZEK DEMO", "",
        "A SELF RUNNING SHOW", "FOR A 386 PC WITH", "VGA AND EMS AND A", "DAC ON ITS PRINTER", "PORT", "",
        "REBUILT AS PORTABLE", "C PLUS PLUS ON A", "SMALL EMULATED PC", "OF ITS OWN", "",
        "EVERY PICTURE FONT", "TABLE AND SAMPLE", "YOU SAW AND HEARD", "COMES FROM A FREE",
        "DATA SET THAT THE", "ZEKDATA TOOL MAKES", "",
        "PICTURES DRAWN IN", "CODE", "LETTERS FROM", "GNU UNIFONT", "MUSIC FROM A SMALL", "SYNTHESISER", "",
        "SHARE IT AND CHANGE", "IT AS YOU LIKE", "",
        "THE SHOW READS 21", "RAW FILES", "VELTOR00 TO VELTOR14", "AND VELTORS0 TO S5", "",
        "DATA FILES IN THE", "DOCS FOLDER GIVES", "EVERY NAME LENGTH", "AND LAYOUT", "",
        "MAKE FILES OF YOUR", "OWN AND PUT THEM IN", "THE DATA FOLDER",
        "ZEKDATA CHECK TELLS", "WHAT THE SHOW WILL", "MAKE OF THEM", "",
        "SPACE OR END OR A", "MOUSE BUTTON LEAVES", "THE SHOW AT ANY TIME", "",
        "THANKS FOR WATCHING", "",
        "KEEP THE OLD SHOWS", "RUNNING", "", "", "THE END",
        // lines 64 to 87: blank
    },
    '@', '0', 'Z');

// DAC entries 3 to 15 during the scene; every other entry is black.
inline constexpr std::array<std::uint8_t, 39> end_palette = {
    20, 0,  0,   //  3
    0,  0,  0,   //  4
    0,  0,  0,   //  5
    0,  0,  0,   //  6
    0,  0,  0,   //  7
    55, 55, 55,  //  8
    20, 0,  0,   //  9
    30, 15, 5,   // 10
    40, 25, 10,  // 11
    50, 35, 15,  // 12
    55, 45, 15,  // 13
    0,  0,  0,   // 14
    60, 55, 20,  // 15
};

struct EndScrollerState {
    std::array<std::uint8_t, kEndBufferBytes> end_line_buffer{};  // row 16 stays 0
    std::uint16_t end_start_address = 0;  // CRTC start address, +80 a frame, wrapping at 65,536
    std::uint16_t end_row_offset = 0;     // buffer offset of the row drawn this frame
    std::int16_t end_line_index = -1;     // end_text line now in the buffer (-1: none yet)
};

extern EndScrollerState end_scroller;

// The 400-line screen, its palette, and the scene's first frame.
void start_end_scroller();
// One frame: the start address a line further, the retrace, the next row.
void end_scroller_frame();
// The next row of the line buffer into the line just below the visible screen.
void draw_end_row(std::uint16_t start_address);
// The next text line into the line buffer.
void render_end_line();

// The scene's loop after start_end_scroller; returns the abort code of the poll that
// ended it, or 0.
std::uint16_t run_end_scroller_scene();

}  // namespace scenes
