// The three 320x200 pictures and the zoom-in scene's 80x50 cell picture.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "tools/zekdata/colours.hpp"
#include "tools/zekdata/common.hpp"
#include "tools/zekdata/zekdata.hpp"

namespace zekdata {

namespace {

constexpr int screen_w = 320;
constexpr int screen_h = 200;
// Pixels of the 320x200 modes are 1.2 times taller than wide.
constexpr double pixel_aspect = 1.2;

// Picks one of count shades for level 0..1 with ordered dithering, so that smooth
// gradients show no bands.
std::uint8_t dithered(int first, int count, double level, int x, int y) {
    const double pos = std::clamp(level, 0.0, 1.0) * (count - 1);
    const int index = std::min(count - 1, static_cast<int>(std::floor(pos + bayer4(x, y))));
    return static_cast<std::uint8_t>(first + std::max(0, index));
}

std::uint8_t u8(int v) { return static_cast<std::uint8_t>(v); }

// Draws text in one colour with a one-pixel outline in another.
void outlined_text(Canvas& canvas, std::string_view text, const GlyphScale& scale, int ink, int edge) {
    Mask m(canvas.width(), canvas.height());
    draw_text(m, text, scale);
    const Mask around = m.dilated(1).minus(m);
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x) {
            if (m.at(x, y)) canvas.set(x, y, u8(ink));
            else if (around.at(x, y)) canvas.set(x, y, u8(edge));
        }
    }
}

}  // namespace

std::vector<std::uint8_t> make_first_picture() {
    // Title picture: a dusk sky with stars, a striped setting sun behind two rows of
    // hills, a neon grid floor and a big chrome "ZEK" across the sky.
    namespace w = colours::working;
    Canvas pic(screen_w, screen_h);
    constexpr int horizon = 140;

    // Sky.
    for (int y = 0; y < horizon; ++y) {
        for (int x = 0; x < screen_w; ++x) {
            pic.set(x, y, dithered(w::sky_first, w::sky_count, y / (horizon - 1.0), x, y));
        }
    }
    Rng rng(0x5EED0003);
    for (int i = 0; i < 90; ++i) {
        const int x = rng.below(screen_w);
        const int y = rng.below(85);
        const int bright = rng.below(w::twinkle_count);
        pic.set(x, y, u8(w::twinkle_first + std::max(0, bright - y / 20)));
        if (bright == w::twinkle_count - 1 && y > 2) {
            for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                pic.set(x + dx, y + dy, u8(w::twinkle_first + 3));
            }
        }
    }

    // The sun, sinking, with dark bands across its lower half that widen downwards.
    const double sun_x = 160, sun_y = 128, sun_r = 58;
    for (int y = 0; y < horizon; ++y) {
        for (int x = 0; x < screen_w; ++x) {
            const double dx = x - sun_x;
            const double dy = (y - sun_y) * pixel_aspect;
            if (dx * dx + dy * dy > sun_r * sun_r) continue;
            if (y > 100) {
                const int phase = (y - 100) % 8;
                if (phase < 1 + (y - 100) * 4 / (horizon - 100)) continue;
            }
            const double top = sun_y - sun_r / pixel_aspect;
            pic.set(x, y, dithered(w::sun_first, w::sun_count, (y - top) / (horizon - top), x, y));
        }
    }

    // Hills: far ones in haze, near ones darker, both low in the middle so that the
    // sun shows between them.
    for (int x = 0; x < screen_w; ++x) {
        const double side = std::fabs(x - 160.0) / 160.0;
        const double far_h = (5 + 20 * fractal_noise(x / 38.0, 1.5, 11, 4)) * (0.3 + 0.7 * side);
        const double near_h = (2 + 26 * fractal_noise(x / 26.0, 7.5, 23, 4)) * side * side;
        for (int y = static_cast<int>(horizon - far_h); y < horizon; ++y) {
            pic.set(x, y, dithered(w::far_hills_first, w::hills_count, (y - (horizon - far_h)) / 24.0, x, y));
        }
        for (int y = static_cast<int>(horizon - near_h); y < horizon; ++y) {
            pic.set(x, y, dithered(w::near_hills_first, w::hills_count, 1.0 - (y - (horizon - near_h)) / 20.0, x, y));
        }
    }

    // The floor: a dark plain with a perspective grid that glows brighter nearby.
    for (int y = horizon; y < screen_h; ++y) {
        const double depth = (y - horizon + 1.0) / (screen_h - horizon);  // 0 far .. 1 near
        for (int x = 0; x < screen_w; ++x) {
            pic.set(x, y, dithered(w::ground_first, w::ground_count, depth, x, y));
        }
        // Cross lines: evenly spaced in distance, so they crowd towards the horizon.
        bool cross = false;
        for (int k = 0; k < 40; ++k) {
            const double line_y = horizon + (screen_h - horizon) * 1.0 / (1.0 + 0.45 * k);
            if (std::fabs(y - line_y) < 0.5) cross = true;
        }
        for (int x = 0; x < screen_w; ++x) {
            // Lines running away from the viewer meet at (160, horizon).
            const double spread = (x - 160.0) / std::max(depth, 0.02);
            const double nearest = std::round(spread / 36.0) * 36.0;
            const bool along = std::fabs(spread - nearest) * depth < 0.6;
            if (along || cross) pic.set(x, y, dithered(w::grid_first, w::grid_count, depth, x, y));
        }
    }

    // The logo: bold chrome letters, sky-blue above their middle and gold below, lit
    // from the upper left, with a dark outline and a drop shadow.
    const double pitch_x = 9.0, pitch_y = 6.5;
    const GlyphScale logo{.left = (screen_w - text_width("ZEK", pitch_x)) / 2,
                          .top = 8,
                          .pitch_x = pitch_x,
                          .pitch_y = pitch_y,
                          .pen_x = 12,
                          .pen_y = 10};
    Mask ink(screen_w, screen_h);
    draw_text(ink, "ZEK", logo);
    const Mask body = ink.dilated(2);
    const Mask shadow = body.shifted(5, 5).minus(body);
    const double top = logo.top, height = 10 * pitch_y + 2;
    for (int y = 0; y < screen_h; ++y) {
        for (int x = 0; x < screen_w; ++x) {
            if (shadow.at(x, y)) {
                pic.set(x, y, u8(w::logo_shadow));
            } else if (ink.at(x, y)) {
                const double f = std::clamp((y + 0.5 - top) / height, 0.0, 1.0);
                int colour = 0;
                const int half = w::logo_count / 2;
                if (f < 0.5) {
                    colour = w::logo_first + half - 1 - round_clamp(f * 2 * (half - 1), 0, half - 1);
                } else {
                    colour = w::logo_first + half + round_clamp((f - 0.5) * 2 * (half - 1), 0, half - 1);
                }
                if (!ink.at(x - 1, y - 1)) colour = w::logo_highlight;
                else if (!ink.at(x + 1, y + 1) || !ink.at(x + 2, y + 2)) colour = w::logo_edge;
                pic.set(x, y, u8(colour));
            } else if (body.at(x, y)) {
                pic.set(x, y, u8(w::logo_outline));
            }
        }
    }

    // A line of small type under the logo.
    const std::string_view line = "A FREE AUDIOVISUAL SHOW";
    outlined_text(pic, line,
                  {.left = (screen_w - text_width(line, 1)) / 2, .top = 82, .pitch_x = 1, .pitch_y = 1, .pen_x = 1, .pen_y = 1},
                  w::twinkle_first + w::twinkle_count - 1, w::logo_outline);
    return pic.bytes();
}

std::vector<std::uint8_t> make_second_picture() {
    // A ringed planet lit from the upper left in a starry sky with a nebula, and a
    // small cratered moon.
    namespace t = colours::target;
    Canvas pic(screen_w, screen_h);
    const double lx = -0.55, ly = -0.5, lz = 0.67;

    // Space, the nebula and the stars.
    for (int y = 0; y < screen_h; ++y) {
        for (int x = 0; x < screen_w; ++x) {
            const double n = fractal_noise(x / 70.0, y / 55.0, 31, 5);
            const double band = std::exp(-std::pow((x * 0.55 - y * 1.0 + 10) / 70.0, 2));
            const double glow = std::clamp((n - 0.42) * 2.6 * band, 0.0, 1.0);
            if (glow > 0.03) {
                pic.set(x, y, dithered(t::nebula_first, t::nebula_count, glow, x, y));
            } else {
                pic.set(x, y, dithered(t::space_first, t::space_count, n * 0.8, x, y));
            }
        }
    }
    Rng rng(0x5EED0009);
    for (int i = 0; i < 260; ++i) {
        const int x = rng.below(screen_w);
        const int y = rng.below(screen_h);
        const int level = rng.below(t::star_count);
        pic.set(x, y, u8(t::star_first + level));
        if (level > 13) {
            for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                pic.set(x + dx, y + dy, u8(t::star_first + level / 2));
            }
        }
    }

    // The planet and its rings. Ring coordinates: the ring plane seen tilted, so a
    // circle of radius rho appears as an ellipse rho wide and rho * tilt high, turned
    // by a small angle.
    const double px = 196, py = 112, pr = 62;
    const double tilt = 0.28, turn = -0.26;
    const double ct = std::cos(turn), st = std::sin(turn);
    auto ring_density = [](double rho) {
        if (rho < 1.25 || rho > 2.15) return 0.0;
        if (rho > 1.72 && rho < 1.79) return 0.08;  // the gap
        const double fine = 0.5 + 0.5 * std::sin(rho * 61.0) * std::sin(rho * 23.0);
        return std::clamp(0.55 + 0.4 * fine - 0.5 * std::fabs(rho - 1.6), 0.1, 1.0);
    };
    for (int y = 0; y < screen_h; ++y) {
        for (int x = 0; x < screen_w; ++x) {
            const double dx = (x - px) / pr;
            const double dy = (y - py) * pixel_aspect / pr;
            // Ring plane position of this pixel.
            const double rx = dx * ct + dy * st;
            const double ry = (-dx * st + dy * ct) / tilt;
            const double rho = std::sqrt(rx * rx + ry * ry);
            const bool near_side = ry > 0;
            const double d2 = dx * dx + dy * dy;
            const double ring = ring_density(rho);
            auto draw_ring = [&] {
                // Half of the ring behind the planet falls into its shadow.
                const double lit = (ry < 0 && std::fabs(rx) < 1.0) ? 0.25 : 1.0;
                pic.set(x, y, dithered(t::ring_first, t::ring_count, ring * lit, x, y));
            };
            if (d2 < 1.0) {
                if (ring > 0 && near_side) {
                    draw_ring();
                    continue;
                }
                const double nz = std::sqrt(1.0 - d2);
                const double light = std::max(0.0, dx * lx + dy * ly + nz * lz);
                // Latitude bands in the planet's own frame, which is turned like the rings.
                const double lat = -dx * st + dy * ct;
                const double bands = 0.12 * std::sin(lat * 13.0 + 2.0 * fractal_noise(dx * 3, lat * 9, 41, 3)) +
                                     0.06 * std::sin(lat * 31.0);
                const double level = 0.04 + 0.92 * light * (0.88 + bands);
                pic.set(x, y, dithered(t::planet_first, t::planet_count, level, x, y));
                if (nz < 0.22 && light > 0.05) {
                    // A thin bright atmosphere on the lit limb.
                    pic.set(x, y, dithered(t::haze_first, t::haze_count, light * (1 - nz / 0.22), x, y));
                }
            } else if (ring > 0) {
                draw_ring();
            } else if (d2 < 1.06 * 1.06) {
                const double rim = (1.06 - std::sqrt(d2)) / 0.06;
                const double side = std::max(0.0, (dx * lx + dy * ly) / std::sqrt(d2));
                if (side > 0.1) pic.set(x, y, dithered(t::haze_first, t::haze_count, rim * side * 0.8, x, y));
            }
        }
    }

    // The moon, with a few craters.
    const double mx = 62, my = 52, mr = 19;
    Rng craters(0x5EED0010);
    struct Crater {
        double x, y, r;
    };
    std::vector<Crater> pits;
    for (int i = 0; i < 7; ++i) {
        pits.push_back({craters.unit() * 1.4 - 0.7, craters.unit() * 1.4 - 0.7, 0.1 + 0.18 * craters.unit()});
    }
    for (int y = 0; y < screen_h; ++y) {
        for (int x = 0; x < screen_w; ++x) {
            const double dx = (x - mx) / mr;
            const double dy = (y - my) * pixel_aspect / mr;
            const double d2 = dx * dx + dy * dy;
            if (d2 >= 1.0) continue;
            const double nz = std::sqrt(1.0 - d2);
            double light = std::max(0.0, dx * lx + dy * ly + nz * lz);
            for (const Crater& c : pits) {
                const double e = std::hypot(dx - c.x, dy - c.y) / c.r;
                if (e < 1.0) light *= 0.6 + 0.3 * e;
            }
            light *= 0.85 + 0.15 * fractal_noise(dx * 4, dy * 4, 53, 3);
            pic.set(x, y, dithered(t::moon_first, t::moon_count, 0.05 + 0.95 * light, x, y));
        }
    }
    return pic.bytes();
}

std::vector<std::uint8_t> make_third_picture() {
    // For the VGA's default palette: an eighties sunset of horizontal colour bands,
    // stars in the dark top, a striped sun on the horizon, dark hills and a magenta
    // grid floor. Lines 52..99 lie under the ball scroller's band.
    namespace v = colours::vga;
    Canvas pic(screen_w, screen_h);
    constexpr int horizon = 150;
    // Sky bands from the top down: deep blue, violet, magenta, red, orange, yellow.
    static constexpr std::array<int, 17> sky = {
        v::hue_run(6, v::hue_blue),    v::hue_run(3, v::hue_blue),    v::hue_run(3, v::hue_violet),
        v::hue_run(3, v::hue_magenta), v::hue_run(0, v::hue_violet),  v::hue_run(0, v::hue_violet + 1),
        v::hue_run(0, v::hue_magenta), v::hue_run(0, v::hue_magenta + 1), v::hue_run(0, v::hue_magenta + 2),
        v::hue_run(0, v::hue_magenta + 3), v::hue_run(0, v::hue_red), v::hue_run(0, v::hue_red + 1),
        v::hue_run(0, v::hue_orange),  v::hue_run(0, v::hue_orange + 1), v::hue_run(0, v::hue_yellow),
        v::hue_run(1, v::hue_yellow),  v::hue_run(2, v::hue_yellow)};
    for (int y = 0; y < horizon; ++y) {
        // Whole lines of one colour; neighbouring bands interleave line by line where
        // they meet.
        const double pos = std::pow(y / (horizon - 1.0), 1.3) * (sky.size() - 1);
        const double row_threshold = bayer4(0, y) * 0.999;
        const auto band = std::min(sky.size() - 1, static_cast<std::size_t>(std::floor(pos + row_threshold)));
        for (int x = 0; x < screen_w; ++x) pic.set(x, y, u8(sky[band]));
    }
    Rng rng(0x5EED0012);
    for (int i = 0; i < 70; ++i) {
        const int x = rng.below(screen_w);
        const int y = rng.below(50);
        pic.set(x, y, u8(rng.below(3) == 0 ? v::white : v::grey_first + 10 + rng.below(5)));
    }

    // The sun: yellow at the top to red at the horizon, cut by widening black bands.
    const double sun_x = 160, sun_r = 64;
    static constexpr std::array<int, 6> sun = {
        v::hue_run(1, v::hue_yellow), v::hue_run(0, v::hue_yellow), v::hue_run(0, v::hue_orange + 1),
        v::hue_run(0, v::hue_orange), v::hue_run(0, v::hue_red + 1), v::hue_run(0, v::hue_red)};
    for (int y = 0; y < horizon; ++y) {
        const double dy = (y - horizon) * pixel_aspect;
        const double top = horizon - sun_r / pixel_aspect;
        if (y > 118 && (y - 118) % 7 < 1 + (y - 118) / 9) continue;
        for (int x = 0; x < screen_w; ++x) {
            const double dx = x - sun_x;
            if (dx * dx + dy * dy >= sun_r * sun_r) continue;
            const auto k = static_cast<std::size_t>(std::clamp((y - top) / (horizon - top) * sun.size(), 0.0, sun.size() - 1.0));
            pic.set(x, y, u8(sun[k]));
        }
    }

    // Hills at the horizon, dark purple, lower in the middle.
    for (int x = 0; x < screen_w; ++x) {
        const double side = std::fabs(x - 160.0) / 160.0;
        const double h = (3 + 22 * fractal_noise(x / 30.0, 3.5, 61, 4)) * (0.25 + 0.75 * side * side);
        for (int y = static_cast<int>(horizon - h); y < horizon; ++y) {
            pic.set(x, y, u8(y < horizon - h + 2 ? v::hue_run(3, v::hue_magenta) : v::hue_run(6, v::hue_magenta)));
        }
    }

    // The floor: black with a grid, magenta nearby fading to dark violet far away.
    for (int y = horizon; y < screen_h; ++y) {
        const double depth = (y - horizon + 1.0) / (screen_h - horizon);
        const int line_colour = depth > 0.55 ? v::light_magenta
                                : depth > 0.25 ? v::hue_run(0, v::hue_magenta)
                                               : v::hue_run(3, v::hue_magenta);
        bool cross = false;
        for (int k = 0; k < 40; ++k) {
            const double line_y = horizon + (screen_h - horizon) * 1.0 / (1.0 + 0.5 * k);
            if (std::fabs(y - line_y) < 0.5) cross = true;
        }
        for (int x = 0; x < screen_w; ++x) {
            const double spread = (x - 160.0) / std::max(depth, 0.02);
            const double nearest = std::round(spread / 40.0) * 40.0;
            const bool along = std::fabs(spread - nearest) * depth < 0.6;
            pic.set(x, y, u8(along || cross ? line_colour : v::black));
        }
    }
    return pic.bytes();
}

std::vector<std::uint8_t> make_cell_picture() {
    // 80x50 cells in colours 1..6: a blue tiled wall with a round window in the middle,
    // framed by a bevelled lilac ring, the word ZEK on the left and DOT on the right.
    // The window is transparent: the dot tunnel shows through it, and the zoom into
    // cell (40, 25) flies through it.
    namespace c = colours::cell;
    Canvas pic(80, 50);
    // Cells are 4x4 pixels on screen, whose pixels are 1.2 times taller: a round window
    // is 1.2 times wider in cells than high.
    auto radius = [](int x, int y) {
        const double dx = (x + 0.5 - 40.0) / pixel_aspect;
        const double dy = y + 0.5 - 25.0;
        return std::sqrt(dx * dx + dy * dy);
    };
    for (int y = 0; y < 50; ++y) {
        for (int x = 0; x < 80; ++x) {
            const bool grout = x % 8 == 0 || y % 6 == 0;
            const bool lit_edge = x % 8 == 1 || y % 6 == 1;
            int colour = grout ? c::navy : (lit_edge ? c::sky : c::sea);
            const double r = radius(x, y);
            if (r < 7.0) {
                colour = 0;
            } else if (r < 11.0) {
                // The ring, lit from the upper left: bright on the outer upper left and
                // the inner lower right.
                const double dx = x + 0.5 - 40.0, dy = y + 0.5 - 25.0;
                const double facing = (-dx - dy) / std::max(1.0, std::hypot(dx, dy));
                const double slope = r < 9.0 ? -facing : facing;
                colour = slope > 0.35 ? c::lilac : (slope > -0.35 ? c::mauve : c::dusk);
            } else if (r < 12.0) {
                colour = c::navy;
            }
            pic.set(x, y, u8(colour));
        }
    }
    for (const auto& [word, left] : {std::pair{std::string_view("ZEK"), 2}, {std::string_view("DOT"), 56}}) {
        Mask m(80, 50);
        draw_text(m, word, {.left = static_cast<double>(left), .top = 17, .pitch_x = 1, .pitch_y = 1.4, .pen_x = 1, .pen_y = 1.4});
        const Mask shade = m.shifted(1, 1).minus(m);
        for (int y = 0; y < 50; ++y) {
            for (int x = 0; x < 80; ++x) {
                if (m.at(x, y)) pic.set(x, y, u8(c::lilac));
                else if (shade.at(x, y)) pic.set(x, y, u8(c::dusk));
            }
        }
    }
    return pic.bytes();
}

}  // namespace zekdata
