// How the palette entries are shared out, and the fixed colours of the scenes that
// bring their own.
#pragma once

namespace zekdata::colours {

// The working palette (VELTOR02), used by the starfield, the intro panels, the zooming
// animation and the first picture.
namespace working {
// Stars: a star's colour is z >> 2, 5 at the far end to 16 at the near end.
inline constexpr int star_first = 5;
inline constexpr int star_last = 16;
// The intro panels' font values. A panel pixel of font value v is drawn as v - dim,
// dim from 12 (darkest) to 1 (full), so entries v-12 .. v-1 are v's fade ramp.
inline constexpr int panel_shadow = 29;     // ramp 17..28
inline constexpr int panel_body = 41;       // ramp 29..40
inline constexpr int panel_highlight = 53;  // ramp 41..52
inline constexpr int panel_fade_steps = 12;
// The zooming animation.
inline constexpr int ring_first = 64;  // 16 shades of the gold ring
inline constexpr int ring_count = 16;
inline constexpr int chrome_first = 80;  // 16 shades of the chrome letters
inline constexpr int chrome_count = 16;
inline constexpr int stud_first = 96;  // 8 shades of the glowing studs
inline constexpr int stud_count = 8;
inline constexpr int outline = 104;      // dark outline of the letters
inline constexpr int disc_first = 112;  // 16 shades of the emblem's inner disc
inline constexpr int disc_count = 16;
// The first picture.
inline constexpr int sky_first = 128;  // 32 shades of the dusk sky
inline constexpr int sky_count = 32;
inline constexpr int sun_first = 160;  // 16 shades of the sun, top to bottom
inline constexpr int sun_count = 16;
inline constexpr int far_hills_first = 176;  // 8 shades
inline constexpr int near_hills_first = 184;  // 8 shades
inline constexpr int hills_count = 8;
inline constexpr int ground_first = 192;  // 8 shades
inline constexpr int ground_count = 8;
inline constexpr int grid_first = 200;  // 8 shades of the grid lines, far to near
inline constexpr int grid_count = 8;
inline constexpr int logo_first = 208;  // 32 shades of the chrome logo, top to bottom
inline constexpr int logo_count = 32;
inline constexpr int logo_outline = 240;
inline constexpr int logo_highlight = 241;
inline constexpr int logo_edge = 242;
inline constexpr int logo_shadow = 244;
inline constexpr int twinkle_first = 248;  // 8 greys for the sky's stars
inline constexpr int twinkle_count = 8;
}  // namespace working

// The second picture's own palette (VELTOR08).
namespace target {
inline constexpr int space_first = 1;  // 15 dark shades of empty space
inline constexpr int space_count = 15;
inline constexpr int star_first = 16;  // 16 greys
inline constexpr int star_count = 16;
inline constexpr int planet_first = 32;  // 64 shades of the planet's surface
inline constexpr int planet_count = 64;
inline constexpr int ring_first = 96;  // 32 shades of the planet's rings
inline constexpr int ring_count = 32;
inline constexpr int moon_first = 128;  // 32 greys
inline constexpr int moon_count = 32;
inline constexpr int nebula_first = 160;  // 32 shades of the nebula
inline constexpr int nebula_count = 32;
inline constexpr int haze_first = 192;  // 32 shades of the planet's atmosphere
inline constexpr int haze_count = 32;
}  // namespace target

// Text-mode colours during the wave scroller (palette registers 1..6 reprogrammed).
// Only 0..7 show in the upper half of a cell: with blinking on, attribute bit 7 makes
// an upper colour of 8 or more show as that colour minus 8 and blink the lower half.
namespace wave {
inline constexpr int purple = 1;    // 21, 0, 42
inline constexpr int violet = 2;    // 42, 0, 63
inline constexpr int lavender = 3;  // 42, 42, 63
inline constexpr int dark_blue = 4;  // 0, 0, 21
inline constexpr int blue = 5;       // 0, 0, 42
inline constexpr int bright_blue = 6;  // 0, 0, 63
inline constexpr int light_grey = 7;  // 42, 42, 42: the top edges of the strokes
}  // namespace wave

// The zoom-in scene's cell colours (DAC entries 1..6).
namespace cell {
inline constexpr int dusk = 1;      // 20, 10, 40
inline constexpr int mauve = 2;     // 30, 20, 50
inline constexpr int lilac = 3;     // 40, 30, 60
inline constexpr int navy = 4;      // 0, 0, 40
inline constexpr int sea = 5;       // 5, 10, 50
inline constexpr int sky = 6;       // 10, 20, 60
}  // namespace cell

// The end scroller's DAC: every entry black but these.
namespace end {
inline constexpr int dark_red = 3;   // 20, 0, 0
inline constexpr int silver = 8;     // 55, 55, 55
inline constexpr int ember = 9;      // 20, 0, 0
inline constexpr int rust = 10;      // 30, 15, 5
inline constexpr int copper = 11;    // 40, 25, 10
inline constexpr int amber = 12;     // 50, 35, 15
inline constexpr int gold = 13;      // 55, 45, 15
inline constexpr int pale_gold = 15;  // 60, 55, 20
}  // namespace end

// Entries of the VGA's default 256-colour palette used by the third picture.
namespace vga {
inline constexpr int black = 0;
inline constexpr int white = 15;
inline constexpr int light_magenta = 13;
inline constexpr int grey_first = 16;  // 16..31: black to white
// The hue runs: 24 hues from blue over magenta, red, yellow, green, cyan back to blue,
// in nine runs: strong, half and pale at full intensity, then the same at medium and
// at low intensity.
inline constexpr int hue_run(int run, int hue) { return 32 + 24 * run + hue; }
inline constexpr int hue_blue = 0;
inline constexpr int hue_violet = 2;
inline constexpr int hue_magenta = 4;
inline constexpr int hue_red = 8;
inline constexpr int hue_orange = 10;
inline constexpr int hue_yellow = 12;
inline constexpr int hue_cyan = 20;
}  // namespace vga

}  // namespace zekdata::colours
