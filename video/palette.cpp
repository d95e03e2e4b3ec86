/*
 * Fades the DAC palette one level per step, uploading the whole working palette and waiting for
 * the vertical retrace after each step. Fade-out lowers components to zero and fade-in raises them
 * to target_palette; both repeat until a pass changes nothing, as recorded in palette_changed.
 */
#include "video/palette.hpp"

#include "platform/pc.hpp"
#include "store/program_memory.hpp"
#include "video/planar_screen.hpp"

namespace video {

using namespace platform;

PaletteState palettes;

namespace {
constexpr int kPauseFrames = 100;
}

void upload_palette() {
    // One BIOS call loads all 256 DAC entries, 768 bytes, starting at colour 0.
    video_bios::set_dac_block(0, 256, Far{store::kWorkingPaletteSegment, 0});
}

void pause_frames() {
    for (int i = 0; i < kPauseFrames; ++i) wait_retrace();
}

void fade_out() {
    do {
        palettes.palette_changed = 0;
        for (auto& level : palettes.working_palette) {
            if (level != 0) {
                --level;
                palettes.palette_changed = 1;
            }
        }
        upload_palette();
        wait_retrace();
    } while (palettes.palette_changed == 1);
}

void fade_in() {
    do {
        palettes.palette_changed = 0;
        for (std::size_t i = 0; i < palettes.working_palette.size(); ++i) {
            if (palettes.working_palette[i] != palettes.target_palette[i]) {
                // only ever up: from 255 a byte wraps to 0 and climbs on
                palettes.working_palette[i] = static_cast<std::uint8_t>(palettes.working_palette[i] + 1);
                palettes.palette_changed = 1;
            }
        }
        upload_palette();
        wait_retrace();
        // The second retrace makes each fade-in step last two frames, twice as long as a fade-out
        // step.
        wait_retrace();
    } while (palettes.palette_changed == 1);
}

}  // namespace video
