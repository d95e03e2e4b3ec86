// The zooming animation: a gold ring with six glowing studs that turns one sixth of a
// revolution per 18-frame cycle, around a dark glass disc with slowly turning spokes,
// and the chrome letters ZEK across the middle with a glint sweeping over them.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "tools/zekdata/colours.hpp"
#include "tools/zekdata/common.hpp"
#include "tools/zekdata/zekdata.hpp"

namespace zekdata {

namespace {

constexpr int frame_width = 66;
constexpr int frame_height = 55;
constexpr int frame_count = 18;

// The frame is shown stretched to a square on the screen, whose pixels are 1.2 times
// taller than wide; positions below are in units of the square's width, with the
// vertical axis scaled by 1.2 so that circles come out round.
constexpr double aspect = 1.2;
constexpr double disc_radius = 0.385;
constexpr double ring_centre = 0.43;
constexpr double ring_half_width = 0.045;
constexpr double stud_radius = 0.06;

int shade(int first, int count, double level) {
    return first + round_clamp(level * (count - 1), 0, count - 1);
}

}  // namespace

std::vector<std::uint8_t> make_zoom_frames() {
    namespace w = colours::working;
    constexpr double pi = std::numbers::pi;
    // Light from the upper left, towards the viewer.
    const double lx = -0.5, ly = -0.6, lz = 0.62;
    const double ll = std::sqrt(lx * lx + ly * ly + lz * lz);

    // The letters: dots 0.025 wide and 0.035 high, 22 dots of text centred.
    const double pitch_x = 0.025 * frame_width;
    const double pitch_y = 0.035 / aspect * frame_height;
    const double text_w = text_width("ZEK", pitch_x);
    const double text_h = 10 * pitch_y;
    const GlyphScale scale{.left = (frame_width - text_w) / 2,
                           .top = (frame_height - text_h) / 2,
                           .pitch_x = pitch_x,
                           .pitch_y = pitch_y,
                           .pen_x = 2.0,
                           .pen_y = 2.0};
    Mask letters(frame_width, frame_height);
    draw_text(letters, "ZEK", scale);
    const Mask outline = letters.dilated(1).minus(letters);

    Bytes out;
    out.reserve(static_cast<std::size_t>(frame_width * frame_height * frame_count));
    for (int n = 0; n < frame_count; ++n) {
        const double cycle = static_cast<double>(n) / frame_count;
        const double turn = cycle * pi / 3;     // the studs: one sixth of a turn per cycle
        const double spokes = cycle * pi / 6;   // the spokes: one twelfth
        const double glint = -0.6 + 1.2 * cycle;  // across the letters and off again
        Canvas frame(frame_width, frame_height);
        for (int r = 0; r < frame_height; ++r) {
            for (int c = 0; c < frame_width; ++c) {
                const double u = (c + 0.5) / frame_width - 0.5;
                const double v = ((r + 0.5) / frame_height - 0.5) * aspect;
                const double d = std::sqrt(u * u + v * v);
                const double a = std::atan2(v, u);
                int colour = 0;
                if (d < disc_radius) {
                    const double lit = 0.45 + 0.45 * (-u - v) / disc_radius;
                    const double spoke = 0.5 + 0.5 * std::cos(12 * (a - spokes));
                    colour = shade(w::disc_first, w::disc_count, 0.15 + 0.55 * lit + 0.25 * spoke * (1 - d / disc_radius));
                } else if (std::fabs(d - ring_centre) <= ring_half_width) {
                    const double q = (d - ring_centre) / ring_half_width;
                    const double h = std::sqrt(std::max(0.0, 1 - q * q));
                    const double dot = (q * std::cos(a) * lx + q * std::sin(a) * ly + h * lz) / ll;
                    colour = shade(w::ring_first, w::ring_count, 0.2 + 0.8 * std::max(0.0, dot));
                }
                for (int k = 0; k < 6; ++k) {
                    const double sa = -pi / 2 + k * pi / 3 + turn;
                    const double su = ring_centre * std::cos(sa);
                    const double sv = ring_centre * std::sin(sa);
                    const double e = std::hypot(u - su, v - sv) / stud_radius;
                    if (e < 1.0) {
                        const double spot = std::hypot(u - su + 0.35 * stud_radius, v - sv + 0.35 * stud_radius) / stud_radius;
                        colour = shade(w::stud_first, w::stud_count, std::clamp(1.1 - 0.8 * spot, 0.0, 1.0));
                    }
                }
                if (letters.at(c, r)) {
                    const double down = (r + 0.5 - scale.top) / text_h;
                    double level = 0.95 - 0.6 * down;
                    const double across = u + 0.5 * v;
                    const double g = std::fabs(across - glint);
                    if (g < 0.08) level = std::max(level, 1.0 - g / 0.16);
                    colour = shade(w::chrome_first, w::chrome_count, level);
                } else if (outline.at(c, r)) {
                    colour = w::outline;
                }
                frame.set(c, r, static_cast<std::uint8_t>(colour));
            }
        }
        out.insert(out.end(), frame.bytes().begin(), frame.bytes().end());
    }
    return out;
}

}  // namespace zekdata
