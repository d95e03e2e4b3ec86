#include "store/data_files.hpp"

#include <string>

#include "platform/pc.hpp"
#include "sound/sample_player.hpp"
#include "store/ems_store.hpp"
#include "store/program_memory.hpp"

namespace store {

using namespace platform;

LoaderState loader;

namespace {

constexpr std::size_t kFileCodeAt = 6;
constexpr std::uint8_t kFailureStatus = 1;

// A data file that is not there: nothing is read in its place. The show cannot go on
// without it, so it gives back what it holds, in the exit path's order (mode, sound,
// EMS), and says which file it missed. The pages go back after the message, so that a
// release that fails as well is told under it.
[[noreturn]] void data_file_missing() {
    video_bios::set_mode(0x03);
    if (sound::sampler_running()) sound::stop_sampler();
    const std::string name(loader.data_file_name.data(), 12);
    dos::print_string("Hmm, " + name + " is missing, put it beside the demo...\n\r$");
    ems_release_after_message();
    dos::terminate(kFailureStatus);
}

// One load: the whole file at segment:offset.
void load(std::string_view file_code, std::uint16_t segment, std::uint16_t offset) {
    loader.load_segment = segment;
    loader.load_offset = offset;
    loader.load_length = data_file_length(file_code);
    load_data_file(file_code);
}

}  // namespace

void load_data_file(std::string_view file_code) {
    loader.data_file_name[kFileCodeAt] = file_code[0];
    loader.data_file_name[kFileCodeAt + 1] = file_code[1];
    const DosResult opened = dos::open_file({loader.data_file_name.data(), loader.data_file_name.size()});
    if (opened.carry) data_file_missing();
    dos::read_file(opened.ax, loader.load_length, Far{loader.load_segment, loader.load_offset});
    dos::close_file(opened.ax);
}

void run_load_sequence() {
    const std::uint16_t frame = ems_store.page_frame_segment;
    const auto buffer = [](int i) { return sound::sample_buffer_segment(i); };

    load("00", kStarTableSegment, 0);        // star_x, star_y, star_z
    map_ems_pages({0, 1, 2, 3});
    load("01", frame, 0);                    // the zooming animation
    load("02", kWorkingPaletteSegment, 0);   // palette of scenes A to C
    map_ems_pages({4, 5, 6, 7});
    load("03", frame, 0);                    // first picture
    map_ems_pages({8, 9});
    load("04", frame, 0);                    // the wave scroller's font
    load("05", kCellPictureSegment, 0);      // the cell picture
    load("06", kTrailShapeSegment, 0);       // the dot trail's shape
    map_ems_pages({10});
    load("07", frame, 0);                    // the dot path
    load("08", kTargetPaletteSegment, 0);    // palette of the second picture
    map_ems_pages({11, 12, 13, 14});
    load("09", frame, 0);                    // second picture
    map_ems_pages({15, 16, 17, 18});
    load("10", frame, 0);                    // the intro panels' font
    map_ems_pages({19, 20, 21, 22});
    load("11", frame, 0);                    // the end scroller's font
    map_ems_pages({23, 24, 25, 26});
    load("12", frame, 0);                    // third picture
    map_ems_pages({27, 28, 29, 30});
    load("13", frame, 0);                    // the ball font
    load("14", frame, 6'000);                // the ball offsets
    load("S0", buffer(0), 0);
    load("S1", buffer(1), 0);
    load("S2", buffer(2), 0);
    load("S3", buffer(3), 0);
    load("S4", buffer(2), 40'000);           // after S2, zeros between
    load("S5", buffer(4), 0);
}

}  // namespace store
