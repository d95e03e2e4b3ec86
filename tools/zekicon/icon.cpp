#include "tools/zekicon/icon.hpp"

#include <png.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace zekicon {

namespace {

struct Colour {
    double r, g, b;
};

// The VGA's own colours (its 16-colour palette, 0-255).
constexpr Colour kWhite{255, 255, 255};
constexpr Colour kLightCyan{85, 255, 255};
constexpr Colour kYellow{255, 255, 85};
constexpr Colour kLightGrey{170, 170, 170};
constexpr Colour kDarkGrey{85, 85, 85};

// A star's streak, from the middle outwards: its direction in degrees, where it
// starts and ends as a share of the tile's half width, and its colour. The first are
// the brightest and nearest; small sizes draw only those.
struct Streak {
    double degrees;
    double from;
    double to;
    Colour colour;
};

constexpr std::array<Streak, 16> kStreaks = {{
    {-32, 0.42, 0.86, kWhite},
    {148, 0.38, 0.80, kWhite},
    {58, 0.34, 0.70, kLightCyan},
    {-118, 0.36, 0.74, kYellow},
    {12, 0.22, 0.42, kLightGrey},
    {-170, 0.20, 0.40, kLightCyan},
    {100, 0.22, 0.40, kLightGrey},
    {-72, 0.18, 0.34, kWhite},
    {200 - 360, 0.50, 0.62, kDarkGrey},
    {35, 0.56, 0.66, kLightGrey},
    {-5, 0.60, 0.72, kDarkGrey},
    {125, 0.14, 0.24, kYellow},
    {-95, 0.58, 0.70, kLightGrey},
    {80, 0.62, 0.74, kDarkGrey},
    {175, 0.60, 0.70, kLightGrey},
    {-145, 0.14, 0.22, kLightGrey},
}};

constexpr double kPi = 3.14159265358979323846;

// The tile: a rounded square, its corners a fifth of its width round. Coordinates
// from -1 to 1 across the whole picture.
bool inside_tile(double x, double y, double edge) {
    constexpr double radius = 0.36;
    const double inner = edge - radius;
    const double dx = std::max(std::abs(x) - inner, 0.0);
    const double dy = std::max(std::abs(y) - inner, 0.0);
    return std::abs(x) <= edge && std::abs(y) <= edge && dx * dx + dy * dy <= radius * radius;
}

double distance_to_segment(double x, double y, double ax, double ay, double bx, double by) {
    const double vx = bx - ax;
    const double vy = by - ay;
    const double t = std::clamp(((x - ax) * vx + (y - ay) * vy) / (vx * vx + vy * vy), 0.0, 1.0);
    return std::hypot(x - (ax + t * vx), y - (ay + t * vy));
}

// The colour at a point of the tile.
Colour sample(double x, double y, int size, std::size_t streaks) {
    // The background: VGA blue at its darkest in the middle, deepening to black.
    const double r = std::hypot(x, y);
    const double fade = std::clamp(1.0 - r / 1.3, 0.0, 1.0);
    Colour colour{0, 0, 24 + 110 * fade * fade};
    // A streak is at least about a pixel wide, and widens as it nears.
    const double pixel = 2.0 / size;
    for (std::size_t i = 0; i < streaks; ++i) {
        const Streak& streak = kStreaks[i];
        const double angle = streak.degrees * kPi / 180.0;
        const double cx = std::cos(angle);
        const double cy = -std::sin(angle);
        const double d = distance_to_segment(x, y, cx * streak.from, cy * streak.from, cx * streak.to, cy * streak.to);
        // Wider towards its outer end: the star flies at the viewer.
        const double along = std::clamp((x * cx + y * cy - streak.from) / (streak.to - streak.from), 0.0, 1.0);
        const double half_width = std::max(0.55 * pixel, (0.012 + 0.03 * along) * streak.to);
        if (d <= half_width) {
            const double brightness = 0.45 + 0.55 * along;
            colour = {streak.colour.r * brightness, streak.colour.g * brightness, streak.colour.b * brightness};
        }
    }
    // The point the flight heads for: a small white glow.
    const double glow = std::clamp(1.0 - r / std::max(0.10, 1.6 * pixel), 0.0, 1.0);
    colour.r += (255 - colour.r) * glow * glow;
    colour.g += (255 - colour.g) * glow * glow;
    colour.b += (255 - colour.b) * glow * glow;
    return colour;
}

std::uint8_t to_byte(double value) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0, 255.0)));
}

}  // namespace

Picture draw_icon(int size) {
    Picture picture;
    picture.size = size;
    picture.rgba.assign(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4, 0);
    // The tile leaves a margin of a sixteenth all round, as desktop icons do.
    const double edge = 1.0 - 2.0 / 16.0;
    // Small icons keep the nearest streaks alone, so that each stays distinct.
    const std::size_t streaks = size < 24 ? 4 : size < 48 ? 8 : kStreaks.size();
    constexpr int kSamples = 4;
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            double r = 0, g = 0, b = 0, covered = 0;
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    const double x = ((px + (sx + 0.5) / kSamples) / size) * 2.0 - 1.0;
                    const double y = ((py + (sy + 0.5) / kSamples) / size) * 2.0 - 1.0;
                    if (!inside_tile(x, y, edge)) continue;
                    const Colour c = sample(x, y, size, streaks);
                    r += c.r;
                    g += c.g;
                    b += c.b;
                    covered += 1;
                }
            }
            std::uint8_t* out = picture.rgba.data() + (static_cast<std::size_t>(py) * static_cast<std::size_t>(size) +
                                                        static_cast<std::size_t>(px)) * 4;
            if (covered == 0) continue;
            out[0] = to_byte(r / covered);
            out[1] = to_byte(g / covered);
            out[2] = to_byte(b / covered);
            out[3] = to_byte(255.0 * covered / (kSamples * kSamples));
        }
    }
    return picture;
}

namespace {

// libpng reports errors by longjmp: the calls that can jump live here, with nothing
// that has a destructor.
bool encode(std::FILE* file, const Picture& picture, png_bytepp rows) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    const auto side = static_cast<png_uint_32>(picture.size);
    png_set_IHDR(png, info, side, side, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

std::string write_png(const std::filesystem::path& path, const Picture& picture) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return "cannot write " + path.string() + ": " + std::strerror(errno);
    std::vector<png_bytep> rows(static_cast<std::size_t>(picture.size));
    for (std::size_t y = 0; y < rows.size(); ++y) {
        rows[y] = const_cast<png_bytep>(picture.rgba.data() + y * static_cast<std::size_t>(picture.size) * 4);
    }
    const bool encoded = encode(file, picture, rows.data());
    const bool closed = std::fclose(file) == 0;
    if (!encoded || !closed) return "cannot write " + path.string();
    return {};
}

}  // namespace zekicon
