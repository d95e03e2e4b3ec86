// The palette: the working palette that goes to the DAC, the target palette that the
// fade-in climbs to, and the pauses and fades between the starfield and the pictures,
// all paced by the vertical retrace.
#pragma once

#include <array>
#include <cstdint>

namespace video {

using Palette = std::array<std::uint8_t, 768>;  // 256 x red, green, blue; levels 0 to 63

struct PaletteState {
    Palette working_palette{};
    Palette target_palette{};
    std::uint8_t palette_changed = 0;
};

extern PaletteState palettes;

void upload_palette();
void pause_frames();
void fade_out();
void fade_in();

}  // namespace video
