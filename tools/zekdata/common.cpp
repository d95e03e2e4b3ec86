/*
 * Supplies the shared building blocks of the data generators: a seeded random source, lattice
 * value noise and its octave sum, a 4×4 ordered-dither threshold, clamped rounding, and 8-bit
 * pixel canvases and on/off masks whose reads outside the bounds give 0 or false and whose writes
 * outside are dropped. Masks take glyphs drawn from the VGA ROM font, scaled and penned, and can
 * be grown, subtracted and shifted. Palette colours are 6-bit DAC components, so every stored
 * value is clamped to 0..63, and `bytes` writes them out three per entry.
 */
#include "tools/zekdata/common.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/vga_font.hpp"

namespace zekdata {

// Each call adds a fixed odd step to the 64-bit state and scrambles a copy, so the sequence
// depends only on the starting state; the upper 32 bits of the result are returned.
std::uint32_t Rng::next() {
    state_ += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return static_cast<std::uint32_t>(z >> 32);
}

// Takes the remainder of `next()`, so results lie in 0..n-1; a bound of zero or less throws rather
// than dividing by zero.
int Rng::below(int n) {
    if (n <= 0) throw std::invalid_argument("Rng::below needs a positive bound");
    return static_cast<int>(next() % static_cast<std::uint32_t>(n));
}

// Dividing by 2^32 keeps the result in [0, 1), since `next()` is at most 2^32 - 1.
double Rng::unit() { return static_cast<double>(next()) / 4294967296.0; }

namespace {

std::uint32_t lattice_hash(std::int32_t x, std::int32_t y, std::uint32_t seed) {
    std::uint32_t h = seed * 0x27D4EB2Du;
    h ^= static_cast<std::uint32_t>(x) * 0x85EBCA6Bu;
    h = (h << 13) | (h >> 19);
    h ^= static_cast<std::uint32_t>(y) * 0xC2B2AE35u;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

// The top 24 bits divided by 2^24 - 1 give a value in [0, 1], both ends included.
double lattice_value(std::int32_t x, std::int32_t y, std::uint32_t seed) {
    return static_cast<double>(lattice_hash(x, y, seed) >> 8) / 16777215.0;
}

// Smoothstep: 0 maps to 0, 0.5 to 0.5 and 1 to 1, with zero slope at both ends, so cell borders
// show no crease.
double smooth(double t) { return t * t * (3.0 - 2.0 * t); }

}  // namespace

// Blends the four corner values of the lattice cell holding (x, y) with smoothed fractions, so the
// result stays in [0, 1]; flooring sends negatives to the cell below, e.g. x = -0.25 gives ix = -1
// and tx = smooth(0.75) = 0.84375.
double value_noise(double x, double y, std::uint32_t seed) {
    const double fx = std::floor(x);
    const double fy = std::floor(y);
    const auto ix = static_cast<std::int32_t>(fx);
    const auto iy = static_cast<std::int32_t>(fy);
    const double tx = smooth(x - fx);
    const double ty = smooth(y - fy);
    const double a = lattice_value(ix, iy, seed);
    const double b = lattice_value(ix + 1, iy, seed);
    const double c = lattice_value(ix, iy + 1, seed);
    const double d = lattice_value(ix + 1, iy + 1, seed);
    const double top = a + (b - a) * tx;
    const double bottom = c + (d - c) * tx;
    return top + (bottom - top) * ty;
}

// Each octave halves its weight, scales coordinates by 2.03 and offsets the seed by 101 per
// octave; dividing by the summed weights (1.75 for three octaves) keeps the result in [0, 1].
double fractal_noise(double x, double y, std::uint32_t seed, int octaves) {
    double sum = 0;
    double weight = 1;
    double total = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += weight * value_noise(x, y, seed + static_cast<std::uint32_t>(o) * 101u);
        total += weight;
        weight *= 0.5;
        x *= 2.03;
        y *= 2.03;
    }
    return sum / total;
}

// Returns the threshold (order + 0.5) / 16, strictly between 0 and 1; e.g. x = 1, y = 0 picks
// order 8, giving 0.53125. Masking with 3 repeats the pattern every four pixels, negative
// coordinates included.
double bayer4(int x, int y) {
    static constexpr std::array<int, 16> order = {0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5};
    return (order[static_cast<std::size_t>((y & 3) * 4 + (x & 3))] + 0.5) / 16.0;
}

// Low byte first: 0x1234 appends 0x34 then 0x12.
void append_le16(Bytes& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFFu));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

int round_clamp(double value, int lo, int hi) {
    const double r = std::round(value);
    if (!(r >= lo)) return lo;  // also catches NaN
    if (r > hi) return hi;
    return static_cast<int>(r);
}

Canvas::Canvas(int width, int height, std::uint8_t fill)
    : width_(width), height_(height),
      pixels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill) {}

std::uint8_t Canvas::get(int x, int y) const {
    if (!inside(x, y)) return 0;
    return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                   static_cast<std::size_t>(x)];
}

void Canvas::set(int x, int y, std::uint8_t value) {
    if (!inside(x, y)) return;
    pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
            static_cast<std::size_t>(x)] = value;
}

Mask::Mask(int width, int height)
    : width_(width), height_(height),
      bits_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0) {}

bool Mask::at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return false;
    return bits_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                 static_cast<std::size_t>(x)] != 0;
}

void Mask::set(int x, int y, bool on) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    bits_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
          static_cast<std::size_t>(x)] = on ? 1 : 0;
}

bool Mask::empty() const {
    return std::none_of(bits_.begin(), bits_.end(), [](std::uint8_t b) { return b != 0; });
}

// Marks the full (2·radius+1)-square around each set bit, clipped at the edges; radius 1 grows by
// a 3×3 block, radius 0 copies.
Mask Mask::dilated(int radius) const {
    Mask out(width_, height_);
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
            if (!at(x, y)) continue;
            for (int dy = -radius; dy <= radius; ++dy) {
                for (int dx = -radius; dx <= radius; ++dx) out.set(x + dx, y + dy);
            }
        }
    }
    return out;
}

// Bits outside `other`'s bounds read false there, so they survive.
Mask Mask::minus(const Mask& other) const {
    Mask out(width_, height_);
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) out.set(x, y, at(x, y) && !other.at(x, y));
    }
    return out;
}

// Bits moved past an edge are lost, not wrapped.
Mask Mask::shifted(int dx, int dy) const {
    Mask out(width_, height_);
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
            if (at(x, y)) out.set(x + dx, y + dy);
        }
    }
    return out;
}

// A t outside 0..1 extrapolates, and the clamp then holds each component to 0..63.
Rgb mix(Rgb a, Rgb b, double t) {
    return {round_clamp(a.r + (b.r - a.r) * t, 0, 63), round_clamp(a.g + (b.g - a.g) * t, 0, 63),
            round_clamp(a.b + (b.b - a.b) * t, 0, 63)};
}

void Palette::set(int index, Rgb colour) {
    auto clamp63 = [](int v) { return std::clamp(v, 0, 63); };
    // `at` throws std::out_of_range for an index outside the entries.
    entries_.at(static_cast<std::size_t>(index)) = {clamp63(colour.r), clamp63(colour.g),
                                                      clamp63(colour.b)};
}

void Palette::gradient(int first, int count, std::initializer_list<Rgb> stops) {
    const std::vector<Rgb> s(stops);
    if (s.empty() || count <= 0) return;
    if (s.size() == 1 || count == 1) {
        for (int i = 0; i < count; ++i) set(first + i, s.front());
        return;
    }
    // Stops are spread evenly over the entries. With count 5 and three stops, segments = 2: entry
    // 1 has pos 0.5 (halfway from stop 0 to 1), entry 3 pos 1.5, and entry 4 pos 2, where k is
    // pulled back to 1 so t = 1 gives the last stop exactly.
    const double segments = static_cast<double>(s.size() - 1);
    for (int i = 0; i < count; ++i) {
        const double pos = segments * i / (count - 1);
        auto k = static_cast<std::size_t>(std::floor(pos));
        if (k >= s.size() - 1) k = s.size() - 2;
        set(first + i, mix(s[k], s[k + 1], pos - static_cast<double>(k)));
    }
}

Bytes Palette::bytes() const {
    Bytes out;
    // One r, g, b triple per entry in index order; 768 bytes is room for 256 entries.
    out.reserve(768);
    for (const Rgb& c : entries_) {
        out.push_back(static_cast<std::uint8_t>(c.r));
        out.push_back(static_cast<std::uint8_t>(c.g));
        out.push_back(static_cast<std::uint8_t>(c.b));
    }
    return out;
}

bool font_dot(unsigned char ch, int column, int row) {
    if (column < 0 || column > 7 || row < 0 || row > 15) return false;
    const std::uint8_t line = platform::vga_rom_font[ch][static_cast<std::size_t>(row)];
    // Bit 7 of a row byte is column 0, the leftmost.
    return ((line >> (7 - column)) & 1u) != 0;
}

// Each dot in the letter window becomes a pen rectangle centred at left + (i + 0.5)·pitch; a pixel
// is set when its centre lies strictly inside it. With pitch 2, pen 2 and left 0, column 0 centres
// at 1 and sets pixels 0 and 1. The scan box is widened by one pixel each side so rounding never
// misses an edge pixel.
void draw_glyph(Mask& mask, unsigned char ch, const GlyphScale& s) {
    for (int j = 0; j < letter_rows; ++j) {
        for (int i = 0; i < letter_columns; ++i) {
            if (!font_dot(ch, letter_first_column + i, letter_first_row + j)) continue;
            const double cx = s.left + (i + 0.5) * s.pitch_x;
            const double cy = s.top + (j + 0.5) * s.pitch_y;
            const int x0 = static_cast<int>(std::floor(cx - s.pen_x / 2)) - 1;
            const int x1 = static_cast<int>(std::ceil(cx + s.pen_x / 2)) + 1;
            const int y0 = static_cast<int>(std::floor(cy - s.pen_y / 2)) - 1;
            const int y1 = static_cast<int>(std::ceil(cy + s.pen_y / 2)) + 1;
            for (int y = y0; y <= y1; ++y) {
                for (int x = x0; x <= x1; ++x) {
                    if (std::fabs(x + 0.5 - cx) < s.pen_x / 2 && std::fabs(y + 0.5 - cy) < s.pen_y / 2) {
                        mask.set(x, y);
                    }
                }
            }
        }
    }
}

void draw_text(Mask& mask, std::string_view text, const GlyphScale& scale) {
    // Works on a copy so the caller's scale is unchanged; each character advances by eight font
    // columns.
    GlyphScale s = scale;
    for (const char c : text) {
        draw_glyph(mask, static_cast<unsigned char>(c), s);
        s.left += 8 * s.pitch_x;
    }
}

double text_width(std::string_view text, double pitch_x) {
    // Returning early for empty text keeps size() - 1 from wrapping; otherwise every glyph but the
    // last counts eight columns and the last counts letter_columns - 1.
    if (text.empty()) return 0;
    return (8.0 * static_cast<double>(text.size() - 1) + letter_columns - 1) * pitch_x;
}

}  // namespace zekdata
