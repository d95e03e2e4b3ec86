/*
 * Draws the zoom animation over the starfield, two frames per loop iteration, flipping pages
 * between them. On each frame, run_zoom_animation_scene takes three stars off star_count before
 * draw_stars adds one back. zoom_step then advances the animation frame and the size, and plots
 * the scaled frame through zoom_plot into the draw page.
 */
#include "scenes/zoom_animation.hpp"

#include "frame/input_poll.hpp"
#include "platform/pc.hpp"
#include "scenes/starfield.hpp"
#include "store/ems_store.hpp"
#include "video/planar_screen.hpp"

namespace scenes {

using namespace platform;

ZoomAnimationState zoom_animation;

namespace {

constexpr std::uint16_t kSequencerIndex = 0x3C4;
constexpr std::uint16_t kSequencerData = 0x3C5;
constexpr std::uint8_t kMapMask = 0x02;

constexpr std::uint16_t kWidthLimit = 160;  // a step that reaches it is taken back
constexpr std::uint16_t kEndWidth = 150;    // the loop ends once the width is past it
constexpr std::int16_t kStarsTakenPerFrame = 3;

}  // namespace

// The sequencer's map mask selects plane offset & 3, and the byte sits at offset >> 2: 320 x 101 +
// 161 = 32,481 is plane 1, byte 8,120.
void zoom_plot(std::uint16_t screen_offset, std::uint8_t value) {
    io::out(kSequencerIndex, kMapMask);
    io::out(kSequencerData, video::plane_mask[screen_offset & 3]);
    memory::poke8(video::screen.draw_page, static_cast<std::uint16_t>(screen_offset >> 2), value);
}

void zoom_step() {
    auto& s = zoom_animation;

    // The next frame: the first call draws frame 1, frame 0 comes eighteenth.
    s.zoom_frame_offset = static_cast<std::uint16_t>(s.zoom_frame_offset + kZoomFrameBytes);
    // Offsets run from 3,630 to 61,710, then 65,340 turns to 0.
    if (s.zoom_frame_offset == kZoomFramesBytes) s.zoom_frame_offset = 0;

    // Grow by a 32nd of the width, at least 1, never to 160.
    std::uint16_t step = s.zoom_width / 32;
    // From width 1 the step is 1 up to 64, then 2, 3 and 4: the width reaches 149 on the 95th call
    // and 153 on the 96th.
    if (step == 0) step = 1;
    s.zoom_height = static_cast<std::uint16_t>(s.zoom_height + step);
    s.zoom_width = static_cast<std::uint16_t>(s.zoom_width + step);
    if (s.zoom_width >= kWidthLimit) {
        s.zoom_height = static_cast<std::uint16_t>(s.zoom_height - step);
        s.zoom_width = static_cast<std::uint16_t>(s.zoom_width - step);
    }

    // Width and height stay equal; at 153 the square covers 85 to 237 across and 25 to 177 down.
    s.zoom_left = static_cast<std::uint16_t>(160 - s.zoom_width / 2);
    s.zoom_top = static_cast<std::uint16_t>(100 - s.zoom_height / 2);

    const std::uint16_t frame = store::ems_store.page_frame_segment;
    for (std::uint16_t i = 0; i < s.zoom_width; ++i) {
        // Nearest-neighbour sampling: pixel i of the square reads column 66 i / width of the
        // frame.
        const auto sx = static_cast<std::uint16_t>(kZoomFrameWidth * i / s.zoom_width);
        for (std::uint16_t j = 0; j < s.zoom_height; ++j) {
            const auto sy = static_cast<std::uint16_t>(kZoomFrameHeight * j / s.zoom_height);
            const std::uint8_t v =
                memory::peek8(frame, static_cast<std::uint16_t>(s.zoom_frame_offset + kZoomFrameWidth * sy + sx));
            if (v == 0) continue;  // transparent: the stars show through
            zoom_plot(static_cast<std::uint16_t>(320 * (s.zoom_top + 1 + j) + s.zoom_left + 1 + i), v);
        }
    }
}

std::uint16_t run_zoom_animation_scene() {
    auto& stars = starfield.star_count;
    do {
        // Three stars come off here and one goes back in draw_stars: 200 becomes 198 on the first
        // frame and 8 after the 96 frames it takes to reach width 153.
        stars = static_cast<std::int16_t>(stars - kStarsTakenPerFrame);
        video::show_page1();
        video::wait_retrace();
        video::clear_page();
        draw_stars();
        zoom_step();
        stars = static_cast<std::int16_t>(stars - kStarsTakenPerFrame);
        video::show_page0();
        video::wait_retrace();
        video::clear_page();
        draw_stars();
        zoom_step();
        if (const std::uint16_t abort_code = frame::poll_input()) return abort_code;
    } while (zoom_animation.zoom_width < kEndWidth);
    return 0;
}

}  // namespace scenes
