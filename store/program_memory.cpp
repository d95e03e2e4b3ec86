/*
 * Binds the program's tables and sample buffers to fixed segments on the machine, so that file
 * reads and BIOS table calls aimed at those segments reach the objects the scenes, palettes and
 * sample player use.
 */
#include "store/program_memory.hpp"

#include <span>

#include "platform/pc.hpp"
#include "scenes/dot_trail.hpp"
#include "scenes/picture_zoom.hpp"
#include "scenes/starfield.hpp"
#include "sound/sample_player.hpp"
#include "video/palette.hpp"

namespace store {

namespace {

// The size comes from the caller's byte constant, not from sizeof.
template <typename Object>
std::span<std::uint8_t> bytes_of(Object& object, std::size_t size) {
    // The tables are arrays of bytes and little-endian 16-bit words, read from the
    // files as raw bytes.
    return {reinterpret_cast<std::uint8_t*>(&object), size};
}

}  // namespace

void attach_program_memory() {
    using platform::program::place_data;
    place_data(kStarTableSegment, bytes_of(scenes::starfield, scenes::kStarTableBytes));
    place_data(kWorkingPaletteSegment, video::palettes.working_palette);
    place_data(kTargetPaletteSegment, video::palettes.target_palette);
    place_data(kTrailShapeSegment, bytes_of(scenes::dot_trail, scenes::kTrailShapeBytes));
    place_data(kCellPictureSegment, scenes::picture_zoom.cell_picture);
    // Buffer i goes to sound::sample_buffer_segment(i), for i from 0 to kSampleBuffers - 1.
    for (int i = 0; i < sound::kSampleBuffers; ++i) {
        place_data(sound::sample_buffer_segment(i), sound::sample_buffer[static_cast<std::size_t>(i)]);
    }
}

}  // namespace store
