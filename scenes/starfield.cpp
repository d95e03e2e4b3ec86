#include "scenes/starfield.hpp"

#include <algorithm>

#include "frame/input_poll.hpp"
#include "platform/pc.hpp"
#include "video/planar_screen.hpp"

namespace scenes {

using namespace platform;
using video::screen;

StarfieldState starfield;

namespace {

constexpr std::int16_t kCentreX = 160;
constexpr std::int16_t kCentreY = 100;
constexpr std::int16_t kNearest = 64;  // a z of 65 or more restarts
constexpr std::int16_t kFarthest = 20;

// ((p - centre) x z) >> 6 + centre, as the show computes it: the difference and the
// product in 16 bits, the product read as signed, the shift arithmetic (rounding
// towards minus infinity).
std::int16_t project(std::int16_t p, std::int16_t z, std::int16_t centre) {
    const auto difference = static_cast<std::uint16_t>(p - centre);
    // Multiplied as unsigned 32-bit: two 16-bit values promoted to int can overflow it.
    const auto product = static_cast<std::int16_t>(
        static_cast<std::uint16_t>(static_cast<std::uint32_t>(difference) * static_cast<std::uint16_t>(z)));
    return static_cast<std::int16_t>((product >> 6) + centre);
}

}  // namespace

void draw_stars() {
    auto& s = starfield;
    s.star_count = static_cast<std::int16_t>(s.star_count + 1);
    if (s.star_count == kStars + 1) s.star_count = kStars;
    // A count outside 0 to 200 never comes from the callers; the loops stay inside
    // the tables whatever it is.
    const auto active = static_cast<std::size_t>(std::clamp<int>(s.star_count, 0, kStars));

    for (std::size_t i = 0; i < active; ++i) {
        auto z = static_cast<std::int16_t>(s.star_z[i] + 1);
        if (z >= kNearest + 1) z = kFarthest;
        s.star_z[i] = z;
    }
    for (std::size_t i = 0; i < active; ++i) {
        const std::int16_t z = s.star_z[i];
        const std::int16_t sx = project(s.star_x[i], z, kCentreX);
        const std::int16_t sy = project(s.star_y[i], z, kCentreY);
        const auto a = static_cast<std::uint16_t>(static_cast<std::uint16_t>(sy) * 320u + static_cast<std::uint16_t>(sx));
        video::set_map_mask(video::plane_mask[a & 3]);
        const auto colour = static_cast<std::uint8_t>((static_cast<std::uint16_t>(z) >> 2) & 0xFF);
        memory::poke8(screen.draw_page, static_cast<std::uint16_t>(a >> 2), colour);
    }
}

std::uint16_t run_starfield_scene() {
    do {
        video::show_page1();
        video::wait_retrace();
        video::clear_page();
        draw_stars();
        video::show_page0();
        video::wait_retrace();
        video::clear_page();
        draw_stars();
        if (const std::uint16_t abort_code = frame::poll_input()) return abort_code;
    } while (starfield.star_count != kStars);
    return 0;
}

}  // namespace scenes
