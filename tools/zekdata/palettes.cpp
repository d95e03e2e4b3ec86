// The two palette files: the working palette of the starfield scenes, the intro
// panels, the zooming animation and the first picture, and the second picture's own.
#include "tools/zekdata/colours.hpp"
#include "tools/zekdata/common.hpp"
#include "tools/zekdata/zekdata.hpp"

namespace zekdata {

namespace {

// A panel font value's fade ramp: entries v-12 .. v-1 climb from a twelfth of the
// colour up to the full colour at v-1.
void panel_ramp(Palette& p, int font_value, Rgb full) {
    const int steps = colours::working::panel_fade_steps;
    for (int k = 0; k < steps; ++k) {
        p.set(font_value - steps + k, mix({0, 0, 0}, full, (k + 1.0) / steps));
    }
}

}  // namespace

std::vector<std::uint8_t> make_working_palette() {
    namespace w = colours::working;
    Palette p;
    p.set(0, {0, 0, 0});
    p.gradient(1, 4, {{3, 3, 8}, {12, 12, 26}});

    // Stars: blue-white, from dim (far) to full (near).
    const int star_count = w::star_last - w::star_first + 1;
    for (int i = 0; i < star_count; ++i) {
        const double level = 10.0 + 53.0 * i / (star_count - 1);
        p.set(w::star_first + i, {round_clamp(level * 0.78, 0, 63), round_clamp(level * 0.87, 0, 63),
                                  round_clamp(level, 0, 63)});
    }

    // The intro panels: a dark blue drop shadow, a pale steel-blue body and white tops.
    panel_ramp(p, w::panel_shadow, {8, 12, 38});
    panel_ramp(p, w::panel_body, {34, 46, 63});
    panel_ramp(p, w::panel_highlight, {63, 63, 63});
    p.gradient(w::panel_highlight, w::ring_first - w::panel_highlight, {{6, 6, 12}, {20, 20, 30}});

    // The zooming emblem.
    p.gradient(w::ring_first, w::ring_count, {{8, 4, 0}, {36, 20, 4}, {60, 46, 14}, {63, 62, 44}});
    p.gradient(w::chrome_first, w::chrome_count, {{2, 6, 20}, {10, 26, 48}, {36, 52, 63}, {63, 63, 63}});
    p.gradient(w::stud_first, w::stud_count, {{0, 14, 30}, {0, 40, 58}, {36, 63, 63}, {60, 63, 63}});
    p.set(w::outline, {2, 2, 8});
    p.gradient(w::outline + 1, w::disc_first - w::outline - 1, {{4, 4, 10}, {10, 10, 20}});
    p.gradient(w::disc_first, w::disc_count, {{3, 0, 8}, {12, 3, 22}, {24, 8, 38}});

    // The first picture: dusk sky, a striped sun, two rows of hills, a neon grid floor
    // and the chrome logo.
    p.gradient(w::sky_first, w::sky_count,
               {{1, 0, 8}, {8, 2, 20}, {24, 5, 32}, {46, 12, 32}, {62, 30, 16}, {63, 50, 22}});
    p.gradient(w::sun_first, w::sun_count, {{63, 63, 36}, {63, 50, 12}, {63, 24, 14}, {52, 6, 30}});
    p.gradient(w::far_hills_first, w::hills_count, {{16, 4, 26}, {30, 10, 38}});
    p.gradient(w::near_hills_first, w::hills_count, {{4, 1, 10}, {14, 3, 22}});
    p.gradient(w::ground_first, w::ground_count, {{2, 0, 6}, {9, 1, 16}});
    p.gradient(w::grid_first, w::grid_count, {{18, 4, 28}, {63, 18, 56}});
    p.gradient(w::logo_first, w::logo_count / 2, {{12, 22, 56}, {40, 52, 63}, {63, 63, 63}});
    p.gradient(w::logo_first + w::logo_count / 2, w::logo_count / 2,
               {{8, 6, 20}, {36, 16, 8}, {63, 44, 14}, {63, 62, 40}});
    p.set(w::logo_outline, {2, 0, 6});
    p.set(w::logo_highlight, {63, 63, 63});
    p.set(w::logo_edge, {6, 6, 16});
    p.set(w::logo_edge + 1, {12, 12, 24});
    p.set(w::logo_shadow, {4, 0, 10});
    p.gradient(w::logo_shadow + 1, 3, {{8, 2, 16}, {12, 4, 22}});
    p.gradient(w::twinkle_first, w::twinkle_count, {{20, 20, 28}, {63, 63, 63}});
    return p.bytes();
}

std::vector<std::uint8_t> make_target_palette() {
    namespace t = colours::target;
    Palette p;
    p.set(0, {0, 0, 0});
    p.gradient(t::space_first, t::space_count, {{0, 0, 2}, {4, 2, 10}});
    p.gradient(t::star_first, t::star_count, {{8, 8, 12}, {63, 63, 63}});
    p.gradient(t::planet_first, t::planet_count,
               {{2, 1, 3}, {18, 6, 5}, {42, 20, 8}, {58, 40, 20}, {63, 58, 44}});
    p.gradient(t::ring_first, t::ring_count, {{4, 4, 8}, {20, 22, 30}, {44, 46, 52}, {62, 62, 63}});
    p.gradient(t::moon_first, t::moon_count, {{2, 2, 4}, {30, 30, 34}, {60, 60, 63}});
    p.gradient(t::nebula_first, t::nebula_count,
               {{1, 0, 4}, {8, 2, 18}, {24, 4, 32}, {44, 10, 40}, {60, 30, 50}});
    p.gradient(t::haze_first, t::haze_count, {{0, 4, 10}, {10, 30, 50}, {40, 60, 63}});
    return p.bytes();
}

}  // namespace zekdata
