// The samples: audible, within the level bounds, tonal, and joined without clicks
// wherever the player runs from one byte to another that is not its neighbour.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <gtest/gtest.h>

#include "tests/zekdata/support.hpp"

namespace zekdata_test {
namespace {

struct Sample {
    std::string_view file;
    Bytes (*make)();
    std::size_t first;  // first byte played
    std::size_t end;    // one past the last byte played
};

const std::array<Sample, 7> samples = {{
    {"S0 intro loop", zekdata::make_intro_loop, 0, 51383},
    {"S1 bridge", zekdata::make_bridge, 1, 65535},
    {"S2 picture loop", zekdata::make_picture_loop, 0, 36070},
    {"S3 show loop", zekdata::make_show_loop, 0, 21020},
    {"S3 lead-out", zekdata::make_show_loop, 21020, 42040},
    {"S4 tunnel loop", zekdata::make_tunnel_loop, 128, 18463},
    {"S5 final sting", zekdata::make_final_sting, 1, 31044},
}};

// The closing phrase's last 0.8 s, where its resting level glides down to the level
// the player stops on.
constexpr std::size_t kClosingGlide = 9090;

TEST(Samples, LevelsWithinBounds) {
    // The music keeps clear of the converter's ends, 0 and 255.
    for (const Sample& s : samples) {
        SCOPED_TRACE(std::string(s.file));
        const Bytes b = s.make();
        const std::size_t end = s.file.starts_with("S5") ? b.size() - kClosingGlide : b.size();
        const auto [lo, hi] = std::minmax_element(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(end));
        EXPECT_GE(*lo, 20);
        EXPECT_LE(*hi, 235);
    }
}

TEST(Samples, AudibleAndTonalNotNoise) {
    // Loud enough to hear over the converter's steps, and made of tones: white noise
    // crosses the middle level about every other sample, a bass line and chords far
    // less often.
    for (const Sample& s : samples) {
        SCOPED_TRACE(std::string(s.file));
        const Bytes b = s.make();
        double energy = 0;
        int crossings = 0;
        for (std::size_t i = s.first; i < s.end; ++i) {
            const double v = b[i] - 128.0;
            energy += v * v;
            if (i + 1 < s.end && (b[i] < 128) != (b[i + 1] < 128)) ++crossings;
        }
        const double n = static_cast<double>(s.end - s.first);
        EXPECT_GE(std::sqrt(energy / n), 8.0);
        EXPECT_LE(crossings / n, 0.15);
    }
}

TEST(Samples, SustainedThroughoutNotJustABurst) {
    // Every second of a loop or the bridge carries sound.
    for (const Sample& s : samples) {
        if (s.file.starts_with("S5")) continue;  // the sting dies away on purpose
        SCOPED_TRACE(std::string(s.file));
        const Bytes b = s.make();
        const std::size_t window = 11364 / 2;
        for (std::size_t from = s.first; from + window <= s.end; from += window) {
            double energy = 0;
            for (std::size_t i = from; i < from + window; ++i) energy += (b[i] - 128.0) * (b[i] - 128.0);
            EXPECT_GE(std::sqrt(energy / static_cast<double>(window)), 4.0) << "half second from byte " << from;
        }
    }
}

// Every place where the player goes from byte a of one sample to byte b of the same or
// another sample: the loops' wrap-arounds and the joins the show's cues make.
struct Seam {
    std::string_view what;
    Bytes (*from)();
    std::size_t a;
    Bytes (*to)();
    std::size_t b;
};

const std::array<Seam, 9> seams = {{
    {"S0 loops", zekdata::make_intro_loop, 51382, zekdata::make_intro_loop, 0},
    {"S1 into S2", zekdata::make_bridge, 65534, zekdata::make_picture_loop, 0},
    {"S2 loops", zekdata::make_picture_loop, 36069, zekdata::make_picture_loop, 0},
    {"S2 into S3", zekdata::make_picture_loop, 36069, zekdata::make_show_loop, 0},
    {"S3 loops", zekdata::make_show_loop, 21019, zekdata::make_show_loop, 0},
    {"S3 loop into its lead-out", zekdata::make_show_loop, 21019, zekdata::make_show_loop, 21020},
    {"S3 lead-out into S4", zekdata::make_show_loop, 42039, zekdata::make_tunnel_loop, 128},
    {"S4 loops", zekdata::make_tunnel_loop, 18462, zekdata::make_tunnel_loop, 128},
    {"S0 starts the show", nullptr, 0, zekdata::make_intro_loop, 0},
}};

TEST(Samples, JoinsAndLoopsWithoutAClick) {
    constexpr int click = 6;  // largest jump in level allowed at a join
    for (const Seam& s : seams) {
        SCOPED_TRACE(std::string(s.what));
        const int before = s.from ? s.from().at(s.a) : 128;  // the converter rests at 128
        const int after = s.to().at(s.b);
        EXPECT_LE(std::abs(after - before), click) << before << " -> " << after;
    }
}

TEST(Samples, FinalStingGlidesDownToTheLevelThePlayerStopsOn) {
    // The player stops on the zero byte after the file, and the converter keeps that
    // level: the phrase must end beside it, and get there without a click or a clip.
    const Bytes b = zekdata::make_final_sting();
    EXPECT_LE(b.back(), 2);
    const std::size_t glide = b.size() - kClosingGlide;
    int music = 0;  // the largest step before the glide
    for (std::size_t i = 1; i + 1 < glide; ++i) music = std::max(music, std::abs(b[i + 1] - b[i]));
    for (std::size_t i = glide; i < b.size(); ++i) {
        EXPECT_GE(b[i], 1) << "byte " << i << " is clipped";
        if (i + 1 < b.size()) {
            EXPECT_LE(std::abs(b[i + 1] - b[i]), music) << "byte " << i;
        }
    }
    // The music is faded out by its last 50 ms: only the slow glide is left.
    const std::size_t tail = 11364 / 20;
    for (std::size_t i = b.size() - tail; i + 1 < b.size(); ++i) EXPECT_LE(std::abs(b[i + 1] - b[i]), 1) << "byte " << i;
    // ...but it is loud at its start.
    int peak = 0;
    for (std::size_t i = 1; i < 11364 / 4; ++i) peak = std::max(peak, std::abs(b[i] - 128));
    EXPECT_GE(peak, 40);
}

}  // namespace
}  // namespace zekdata_test
