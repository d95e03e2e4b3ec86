/*
 * Draws the 45 copies of the dot trail and runs the path flight. draw_dot_trail settles the end
 * state and the feed slot's band, shifts the history down one entry when the fade allows, then
 * scales the shape about each entry, placed relative to entry 0, and plots it dot by dot. The
 * scene loop calls feed_path_point after each drawn frame, so the next frame shifts a new path
 * point into the history.
 */
#include "scenes/dot_trail.hpp"

#include "frame/input_poll.hpp"
#include "platform/pc.hpp"
#include "store/ems_store.hpp"
#include "video/planar_screen.hpp"

namespace scenes {

using namespace platform;

DotTrailState dot_trail;

namespace {

constexpr std::uint16_t kSequencerIndex = 0x3C4;
constexpr std::uint16_t kSequencerData = 0x3C5;
constexpr std::uint8_t kMapMask = 0x02;

constexpr std::int16_t kAdvanceFromFade = 8;
constexpr std::int16_t kTopLine = 2;  // lines 0 and 1 never receive dots

// ((p - v) x s) >> 6 + centre, as the trail computes it: the difference and the
// product in 16 bits, the product read as signed, the shift arithmetic.
std::int16_t project(std::int16_t p, std::int16_t v, std::uint16_t s, std::int16_t centre) {
    // Example: p 10, v 0, s 64 gives 640 >> 6 = 10, plus centre 160, pixel 170; with s 110 it
    // gives 1100 >> 6 = 17, so pixel 177.
    const auto difference = static_cast<std::uint16_t>(p - v);
    const auto product = static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(difference) * s));
    return static_cast<std::int16_t>((product >> 6) + centre);
}

// Point `index` of the path into the feed slot: x doubled, y as it stands.
void feed_path_point() {
    auto& t = dot_trail;
    const std::uint16_t frame = store::ems_store.page_frame_segment;
    // The path lies at offset 0 of the page frame, 630 x bytes and then 630 y bytes; doubling
    // spreads the x bytes over 0..510.
    t.trail_x[kTrailCopies] = static_cast<std::int16_t>(2 * memory::peek8(frame, t.path_index));
    t.trail_y[kTrailCopies] = memory::peek8(frame, static_cast<std::uint16_t>(kPathPoints + t.path_index));
    t.path_index = static_cast<std::uint16_t>(t.path_index + 1);
}

}  // namespace

void draw_dot_trail() {
    auto& t = dot_trail;

    // Entry 0 holding the end band means every entry fed since the path ended has moved all the
    // way down: the trail is drained. While the path plays, the oldest band comes back in as the
    // newest, so the bands cycle through the trail.
    if (t.trail_band[0] == kBandEnd) t.trail_end = 2;
    t.trail_band[kTrailCopies] = t.trail_end == 0 ? t.trail_band[0] : kBandEnd;

    if (t.trail_fade >= kAdvanceFromFade) {
        for (std::size_t i = 0; i < kTrailCopies; ++i) {
            t.trail_band[i] = t.trail_band[i + 1];
            t.trail_x[i] = t.trail_x[i + 1];
            t.trail_y[i] = t.trail_y[i + 1];
        }
    }

    const std::uint16_t page = video::screen.draw_page;
    for (std::size_t i = 0; i < kTrailCopies; ++i) {
        const auto vx = static_cast<std::int16_t>(t.trail_x[i] + 160 - t.trail_x[0]);
        const auto vy = static_cast<std::int16_t>(t.trail_y[i] + 100 - t.trail_y[0]);
        const std::uint16_t s = t.trail_scale[i];
        const std::uint16_t b = t.trail_band[i];
        // For the nearest copy, scale 110 in the bright band at fade 20, this gives 13 + 20 + 24 =
        // 57.
        const auto colour = static_cast<std::uint8_t>((s >> 3) + static_cast<std::uint16_t>(t.trail_fade) + b);
        for (std::size_t j = 0; j < kShapeDots; ++j) {
            const std::int16_t px = project(t.trail_shape_x[j], vx, s, 160);
            if (px < 0 || px > 319) continue;
            const std::int16_t py = project(t.trail_shape_y[j], vy, s, 100);
            if (py < kTopLine || py > 199) continue;
            io::out(kSequencerIndex, kMapMask);
            io::out(kSequencerData, video::plane_mask[static_cast<std::size_t>(px & 3)]);
            memory::poke8(page, static_cast<std::uint16_t>(80 * py + px / 4), colour);
        }
    }
}

std::uint16_t run_path_flight_scene() {
    auto& t = dot_trail;
    t.path_index = 0;
    do {
        video::clear_page();  // page 1
        draw_dot_trail();
        video::show_page1();
        video::wait_retrace();
        feed_path_point();
        video::clear_page();  // page 0
        draw_dot_trail();
        video::show_page0();
        video::wait_retrace();
        feed_path_point();
        // path_index rises by 2 a loop, so this fires at 630, once points 628 and 629 have been
        // fed.
        if (static_cast<std::int16_t>(t.path_index) >= static_cast<std::int16_t>(kPathPoints - 1)) {
            t.path_index = 0;  // the path again from its start while the trail drains
            t.trail_end = 1;
        }
        if (const std::uint16_t abort_code = frame::poll_input()) return abort_code;
    } while (t.trail_end != 2);
    return 0;
}

}  // namespace scenes
