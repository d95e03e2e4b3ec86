#include "frame/script.hpp"

#include "frame/setup.hpp"
#include "platform/pc.hpp"
#include "sound/sample_player.hpp"
#include "store/data_files.hpp"
#include "store/ems_store.hpp"
#include "video/palette.hpp"
#include "video/planar_screen.hpp"

namespace frame {

using namespace platform;
using sound::SampleChannel;
using sound::SampleChannelRecord;

namespace {

std::uint16_t buffer(int index) {
    return SampleChannel.buffer[static_cast<std::size_t>(index)];
}

// Cue 1, written even in silence: the first sample, bytes 0 to 51,382 of buffer 0,
// repeated from the first tick.
void cue_1() {
    trace::cue(1);
    sound::write_cue([](SampleChannelRecord& channel) {
        channel.next_buffer = buffer(0);
        channel.next_end = 51'383;
    });
}

// Cue 5, on the exit path: the fifth sample from its second byte to its end, then the
// player stops.
void cue_5() {
    trace::cue(5);
    sound::write_cue([](SampleChannelRecord& channel) {
        channel.current_buffer = buffer(4);
        channel.position = 0;
        channel.end = 65'535;
    });
    sound::wait_for_position(31'045);
    sound::stop_sampler();
}

// The single end of the show: text mode, the sound, the EMS pages, in that order.
[[noreturn]] void exit_path() {
    video_bios::set_mode(0x03);
    if (setup.silent == 0) cue_5();
    store::ems_release();
    dos::terminate(0);
}

}  // namespace

void demo_script() {
    run_setup();
    key_wait();

    video_bios::set_mode(0x12);
    video::set_unchained_mode();
    store::run_load_sequence();
    cue_1();
    if (setup.silent == 0) sound::start_sampler();
    store::map_ems_page(15, 0);
    store::map_ems_page(16, 1);
    store::map_ems_page(17, 2);
    store::map_ems_page(18, 3);
    video::upload_palette();

    exit_path();
}

}  // namespace frame
