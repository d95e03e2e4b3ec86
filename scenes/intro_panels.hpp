// Scene B, the intro text panels: while the starfield flies at its full count, panels
// of three lines of twelve characters fade in at the centre of the screen, stay, and
// fade out; a sixth, blank panel ends the scene.
//
// A panel is composed once into an off-screen image in the EMS page frame and copied
// onto the hidden page every frame, its zero pixels transparent and a brightness
// offset subtracted from all others: the fade.
#pragma once

#include <array>
#include <cstdint>

#include "scenes/text_block.hpp"

namespace scenes {

inline constexpr std::uint16_t kPanelChars = 36;       // 3 lines of 12
inline constexpr std::uint16_t kIntroTextBytes = 216;  // six panels
inline constexpr std::uint16_t kPanelFontWidth = 705;  // 44 glyphs of 16x16 and a spare column
inline constexpr std::uint16_t kPanelImage = 0x7FFF;   // frame offset of the 192x48 panel image
inline constexpr std::uint16_t kPanelWidth = 192;
inline constexpr std::uint16_t kPanelHeight = 48;

// Six panels of three lines, '@' the blank; the sixth is blank and only ends the scene.
inline constexpr std::array<char, kIntroTextBytes> intro_text = text_block<18, 12>(
    {
        "WELCOME TO", "THE MEGA", "LAME SHOW",
        "A DOS DEMO", "REBUILT FOR", "TODAYS PCS",
        "ALL ITS DATA", "IS FREE TO", "SHARE",
        "STARS AND", "SAMPLES AND", "EMS PAGES",
        "READY", "SIT BACK", "AND ENJOY",
        "", "", "",
    },
    '@', '0', '[');

struct IntroPanelsState {
    std::uint16_t intro_text_pos = 0;  // offset in intro_text of the next panel to compose
    std::uint16_t panel_tick = 0;      // 1 to 450 over one panel cycle
    std::uint8_t panel_dim = 12;       // subtracted from every drawn pixel: 12 darkest, 1 brightest
};

extern IntroPanelsState intro_panels;

// Once per frame after draw_stars: advances the panel cycle and draws the panel into
// the draw page when the cycle shows it.
void panel_step();
// The 36 characters at intro_text_pos, glyph by glyph, into the panel image.
void compose_panel();
// The panel image over the draw page, plane by plane, zero pixels transparent.
void blit_panel();

// The scene's frame loop; returns the abort code of the poll that ended it, or 0.
std::uint16_t run_intro_panels_scene();

}  // namespace scenes
