#include "frame/script.hpp"


#include "frame/setup.hpp"
#include "platform/pc.hpp"
#include "scenes/ball_scroller.hpp"
#include "scenes/dot_trail.hpp"
#include "scenes/end_scroller.hpp"
#include "scenes/intro_panels.hpp"
#include "scenes/picture_zoom.hpp"
#include "scenes/starfield.hpp"
#include "scenes/text_scroller.hpp"
#include "scenes/zoom_animation.hpp"
#include "sound/sample_player.hpp"
#include "store/data_files.hpp"
#include "store/ems_store.hpp"
#include "video/palette.hpp"
#include "video/planar_screen.hpp"

namespace frame {

using namespace platform;
using sound::SampleChannel;
using sound::SampleChannelRecord;
using store::map_ems_pages;

namespace {


std::uint16_t buffer(int index) {
    return SampleChannel.buffer[static_cast<std::size_t>(index)];
}

// ---------------------------------------------------------------------------
// Sound cues. Only cue 1 is written in silence.

// The first sample, bytes 0 to 51,382 of buffer 0, repeated from the first tick.
void cue_1() {
    trace::cue(1);
    sound::write_cue([](SampleChannelRecord& channel) {
        channel.next_buffer = buffer(0);
        channel.next_end = 51'383;
    });
}

// The second sample at once, played through, then the third repeated.
void cue_2() {
    trace::cue(2);
    sound::write_cue([](SampleChannelRecord& channel) {
        channel.current_buffer = buffer(1);
        channel.position = 0;
        channel.end = 65'535;
        channel.next_buffer = buffer(2);
        channel.next_end = 36'070;
    });
}

// Holds the picture show until the third sample has begun and reached 30,000; the
// first 21,020 bytes of buffer 3 are armed to follow it.
void cue_3() {
    trace::cue(3);
    sound::wait_for_buffer(buffer(2));
    sound::write_cue([](SampleChannelRecord& channel) {
        channel.next_buffer = buffer(3);
        channel.next_end = 21'020;
    });
    sound::wait_for_position(30'000);
}

// The running pass plays on to byte 42,039; then bytes 40,128 to 58,462 of buffer 2
// repeat to the end of the show.
void cue_4() {
    trace::cue(4);
    sound::write_cue([](SampleChannelRecord& channel) {
        channel.end = 42'040;
        channel.next_buffer = buffer(2);
        channel.next_start = 40'128;
        channel.next_end = 58'463;
    });
}

// The fifth sample from its second byte to its end, about 2.7 s; then the player stops.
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

// ---------------------------------------------------------------------------


// The single end of the show: text mode, the sound, the EMS pages, in that order.
[[noreturn]] void exit_path() {
    video_bios::set_mode(0x03);
    if (setup.silent == 0) cue_5();
    store::ems_release();
    dos::terminate(0);
}

// One scene's frame loop; a non-zero poll inside it leaves for the exit path.
// `passes`, where given, is the scene's own count of its passes, for the trace.
void play_scene(char scene, std::uint16_t (*frame_loop)(), const std::uint32_t* passes = nullptr) {
    trace::scene_start(scene);
    if (!trace::plays_scene(scene)) {
        trace::scene_end(scene);
        return;
    }
    if (const std::uint16_t abort_code = frame_loop()) {
        trace::abort(abort_code);
        exit_path();
    }
    trace::scene_end(scene, passes != nullptr ? static_cast<int>(*passes) : 0);
}

// The picture falls off the bottom edge, twice as far each frame, in eight frames.
void screen_drop() {
    auto v = static_cast<std::int16_t>(-80);
    do {
        v = static_cast<std::int16_t>(2 * v);
        video::set_start_address(static_cast<std::uint16_t>(v));
        video::wait_retrace();
    } while (v > -16'000);
}

// Page 1 rises from the bottom edge, one line a frame, for 200 frames.
void slide_in() {
    std::uint16_t n = 0;
    do {
        n = static_cast<std::uint16_t>(n + video::kBytesPerLine);
        video::set_start_address(n);
        video::wait_retrace();
    } while (n != video::kPageBytes);
}

// Page 0 comes down from the top edge and pushes page 1 out, one line a frame.
void slide_out() {
    std::uint16_t n = video::kPageBytes;
    do {
        n = static_cast<std::uint16_t>(n - video::kBytesPerLine);
        video::set_start_address(n);
        video::wait_retrace();
    } while (n != 0);
}

}  // namespace

void demo_script() {
    // Start
    run_setup();                                     // 1
    key_wait();                                      // 2
    video_bios::set_mode(0x12);                      // 3: both pages black
    video::set_unchained_mode();
    store::run_load_sequence();                      // 4
    cue_1();                                         // 5
    if (setup.silent == 0) sound::start_sampler();   // 6
    map_ems_pages({15, 16, 17, 18});                 // 7: the intro panels' font
    video::upload_palette();                         // 8

    // Scenes A to C, on the planar screen with this palette
    play_scene('A', scenes::run_starfield_scene);    // 9
    play_scene('B', scenes::run_intro_panels_scene); // 10
    map_ems_pages({0, 1, 2, 3});                     // 11: the zooming animation
    play_scene('C', scenes::run_zoom_animation_scene);  // 12

    // Picture show; scene C's last flip left page 0 on the screen
    if (setup.silent == 0) cue_2();                  // 13
    map_ems_pages({4, 5, 6, 7});                     // 14: the first picture
    video::copy_picture_to_planes();                 // 15: straight into the shown page 0
    video::pause_frames();                           // 16
    video::fade_out();                               // 17
    map_ems_pages({11, 12, 13, 14});                 // 18: the second picture
    video::copy_picture_to_planes();                 // 19: unseen while the palette is black
    video::fade_in();                                // 20
    if (setup.silent == 0) {                         // 21
        cue_3();
    } else {
        video::pause_frames();
    }
    screen_drop();                                   // 22

    // Scene E, in text mode
    scenes::init_text_grid();                        // 23
    map_ems_pages({8, 9});                           // 24: the big font; 2 and 3 keep 13, 14
    play_scene('E', scenes::run_text_scroller_scene, &scenes::text_scroller.passes);  // 25

    // Scene F, back on the planar screen
    if (setup.silent == 0) cue_4();                  // 26
    for (std::uint16_t offset = 0; offset < 2'000; ++offset) {  // 27
        memory::poke8(kTextSegment, offset, 0);
    }
    video::set_unchained_mode();                     // 28: the DAC holds the BIOS default
    video_bios::set_dac_block(1, 6, scenes::cell_palette);  // 29
    video::screen.draw_page = video::page0;
    scenes::run_picture_zoom_lead_in();              // 30
    video_bios::set_dac_block(10, 48, scenes::trail_palette);  // 31
    play_scene('F', scenes::run_picture_zoom_scene); // 32

    // Scene G
    scenes::dot_trail.trail_fade = 8;                // 33
    map_ems_pages({10});                             //     the dot path; 1 to 3 keep 9, 13, 14
    play_scene('G', scenes::run_path_flight_scene);  // 34

    // Third picture and slide-in
    video::pause_frames();                           // 35
    map_ems_pages({23, 24, 25, 26});                 // 36: the third picture
    video_bios::set_mode(0x12);                      // 37: both pages black, BIOS palette
    video::set_unchained_mode();
    video::screen.picture_dest = video::kPageBytes;  // 38: into the hidden page 1
    video::copy_picture_to_planes();
    slide_in();                                      // 39
    video::screen.picture_dest = 0;                  // 40: and into page 0
    video::copy_picture_to_planes();
    map_ems_pages({27, 28, 29, 30});                 // 41: ball font, offsets, buffer

    // Scene H
    play_scene('H', scenes::run_ball_scroller_scene);  // 42

    // Slide-out; scene H's last flip left page 0 on the screen
    video::show_page1();                             // 43
    video::wait_retrace();
    video::clear_page();
    slide_out();                                     // 44
    map_ems_pages({19, 20, 21, 22});                 // 45: the end scroller's font

    // Scene I
    trace::scene_start('I');
    if (trace::plays_scene('I')) {
        scenes::start_end_scroller();                    // 46
        if (const std::uint16_t abort_code = scenes::run_end_scroller_scene()) {  // 47
            trace::abort(abort_code);
            exit_path();
        }
    }
    trace::scene_end('I');

    exit_path();                                     // 48 to 51
}

}  // namespace frame
