// Helpers shared by the data generators: a fixed-seed random generator, value noise,
// byte images, palettes and letter shapes scaled up from the VGA character generator.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace zekdata {

using Bytes = std::vector<std::uint8_t>;

// SplitMix64: a tiny generator whose output depends on nothing but its seed.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : state_(seed) {}
    std::uint32_t next();
    // 0 .. n-1 for n > 0.
    int below(int n);
    // [0, 1)
    double unit();

private:
    std::uint64_t state_;
};

// Smooth value noise in [0, 1] on an integer lattice (cell size 1), and a sum of
// octaves of it, also in [0, 1].
double value_noise(double x, double y, std::uint32_t seed);
double fractal_noise(double x, double y, std::uint32_t seed, int octaves);

// The 4x4 ordered-dither threshold of pixel (x, y), in (0, 1).
double bayer4(int x, int y);

void append_le16(Bytes& out, std::uint16_t value);

// Rounds to the nearest integer and clamps to lo..hi.
int round_clamp(double value, int lo, int hi);

// A byte-per-pixel image; reads outside give 0, writes outside are dropped.
class Canvas {
public:
    Canvas(int width, int height, std::uint8_t fill = 0);
    int width() const { return width_; }
    int height() const { return height_; }
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
    std::uint8_t get(int x, int y) const;
    void set(int x, int y, std::uint8_t value);
    const Bytes& bytes() const { return pixels_; }

private:
    int width_;
    int height_;
    Bytes pixels_;
};

// A one-bit image with the same conventions as Canvas.
class Mask {
public:
    Mask(int width, int height);
    int width() const { return width_; }
    int height() const { return height_; }
    bool at(int x, int y) const;
    void set(int x, int y, bool on = true);
    bool empty() const;
    // Every pixel within the 8-neighbourhood (Chebyshev distance <= radius) of a set pixel.
    Mask dilated(int radius) const;
    // The pixels set in this mask but not in other.
    Mask minus(const Mask& other) const;
    // This mask moved by (dx, dy).
    Mask shifted(int dx, int dy) const;

private:
    int width_;
    int height_;
    std::vector<std::uint8_t> bits_;
};

// 6-bit DAC levels.
struct Rgb {
    int r = 0;
    int g = 0;
    int b = 0;
};

Rgb mix(Rgb a, Rgb b, double t);

// 256 entries of 6-bit red, green, blue levels; bytes() gives the 768-byte file.
class Palette {
public:
    void set(int index, Rgb colour);
    Rgb get(int index) const { return entries_.at(static_cast<std::size_t>(index)); }
    // Entries first .. first+count-1 run through the stops, evenly spaced, first stop at
    // the first entry and last stop at the last entry.
    void gradient(int first, int count, std::initializer_list<Rgb> stops);
    Bytes bytes() const;

private:
    std::array<Rgb, 256> entries_{};
};

// Dot (column, row) of character ch in the 8x16 character generator, column 0 leftmost.
bool font_dot(unsigned char ch, int column, int row);

// Where the letters of the character generator sit in their 8x16 cells: capitals and
// digits use columns 1..7 and rows 4..13, the tail of Q reaches row 14.
inline constexpr int letter_first_column = 1;
inline constexpr int letter_columns = 7;
inline constexpr int letter_first_row = 4;
inline constexpr int letter_rows = 11;

// How a glyph's letter area is laid onto a target image: dot (i, j) of the area (column
// letter_first_column + i, row letter_first_row + j) covers the rectangle starting at
// (left + i*pitch_x, top + j*pitch_y), pitch_x by pitch_y in size, and is drawn with a
// pen of pen_x by pen_y centred on it; a target pixel is set when its centre lies under
// the pen of any set dot. A pen larger than the pitch joins neighbouring dots and makes
// the one-dot strokes of the source bolder.
struct GlyphScale {
    double left = 0;
    double top = 0;
    double pitch_x = 1;
    double pitch_y = 1;
    double pen_x = 1;
    double pen_y = 1;
};

// Draws character ch into mask with the given placement.
void draw_glyph(Mask& mask, unsigned char ch, const GlyphScale& scale);

// Draws text with one glyph every 8 * pitch_x pixels, the first at scale.left.
void draw_text(Mask& mask, std::string_view text, const GlyphScale& scale);

// Width in pixels of the letters of text drawn with this pitch and pen (from the left
// edge of the first letter area to the right edge of the last).
double text_width(std::string_view text, double pitch_x);

}  // namespace zekdata
