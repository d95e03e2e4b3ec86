// How the picture of a display mode fills a window: where it goes, at 4:3 as a CRT
// shows every mode, and how its pixels are scaled there.
//
//   sharp    each pixel made a whole number of pixels tall and wide (nearest
//            neighbour), then that image filtered linearly to the final size: edges
//            stay crisp, and every line and column comes out the same size, give or
//            take one blended pixel at its edge (what emulators call sharp bilinear)
//   nearest  nearest neighbour straight to the final size: crisp, but lines come
//            out unequal when the size is not a whole multiple
//   integer  a whole multiple of each axis, the largest that fits and keeps within
//            15% of 4:3 (or else the nearest to 4:3), nearest neighbour, with
//            borders
//
// The software scaler here writes 32-bit pixels; the window uses it where the only
// graphics acceleration is itself software, and the graphics card does the same
// sums otherwise.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/frame_image.hpp"

namespace host {

enum class Scaling { sharp, nearest, integer };

std::optional<Scaling> scaling_named(std::string_view name);
std::string_view scaling_name(Scaling scaling);

// How the screen looks: plainly scaled (sharp, the default), or as a CRT shows it.
//
//   crt   each of the screen's lines a lit line and a dimmer gap, as a double-scanned
//         31 kHz VGA monitor shows them: a 200-line mode as 400 lines (each line
//         twice), a 400-line mode and text mode as 400, a 480-line mode as 480;
//         across, a little softer than sharp. Where the output has fewer than two
//         pixels for each of those lines, plain scaling, as lines that small cannot
//         be shown.
enum class Look { sharp, crt };

std::optional<Look> look_named(std::string_view name);

// The lines a CRT draws for a mode of `src_h` lines.
int crt_lines(int src_h);
// Whether `out_h` output rows show the CRT's lines (two rows or more for each).
bool crt_shows_lines(int src_h, int out_h);
// Output row `y` of `out_h` on a CRT look: the source row it shows, and its light,
// 0 to 256 (a lit line 256, the gap between two lines kCrtGap, a row across the edge
// of a lit line in between, by how much of it the lit line covers).
struct CrtRow {
    int source = 0;
    int light = 256;
};
inline constexpr int kCrtGap = 80;
CrtRow crt_row(int src_h, int out_h, int y);

struct Rect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

// Where a source picture of src_w x src_h goes in an output of out_w x out_h: the
// largest 4:3 rectangle that fits, centred; for integer scaling, the source size times
// the whole factors of integer_factors(), centred.
Rect picture_rect(Scaling scaling, int src_w, int src_h, int out_w, int out_h);

// Integer scaling's factors: of the pairs that fit, the one of the largest picture
// whose shape is within 15% of 4:3; when none is, the one nearest 4:3, the larger on
// a tie. 1 x 1 when nothing fits.
struct Factors {
    int x = 1;
    int y = 1;
};
Factors integer_factors(int src_w, int src_h, int out_w, int out_h);

// The whole-number factor by which sharp scaling enlarges each axis before its linear
// filter: the largest that does not exceed the output, at least 1.
int prescale_factor(int src, int out);

// One output column or row of a scaled axis: the two source pixels it is made of and
// the weight of the second, 0 to 256.
struct Tap {
    int a = 0;
    int b = 0;
    int weight = 0;
};

// The taps of an axis of `src` pixels scaled to `out`.
std::vector<Tap> axis_taps(Scaling scaling, int src, int out);
// Across on a CRT look: sharp scaling's taps with half its whole-number enlargement, so
// that each edge blends over about two output pixels instead of one.
std::vector<Tap> crt_column_taps(int src, int out);

// 32-bit pixels, with the bit position of each 8-bit colour channel.
struct PixelLayout {
    int red_shift = 16;
    int green_shift = 8;
    int blue_shift = 0;
};

// Output rows first to last-1.
struct RowSpan {
    int first = 0;
    int last = 0;
    friend bool operator==(const RowSpan&, const RowSpan&) = default;
};

// Scales an image into a rectangle of 32-bit pixels. From one picture to the next it
// works out again only the output rows that a changed source row reaches; the taps
// are worked out again only when the sizes or the scaling change.
class SoftwareScaler {
public:
    // `pixels` points at the first of `width` x `height` pixels; `stride` is the
    // distance from one row to the next, in pixels. `changed_rows`, when given, has a
    // non-zero byte for each source row that differs from the last image scaled, and
    // the pixels hold what the last call put there; without it every row is scaled.
    // Returns the output rows written.
    const std::vector<RowSpan>& scale(const platform::FrameImage& image, Scaling scaling, const PixelLayout& layout,
                                      std::uint32_t* pixels, int stride, int width, int height,
                                      const std::vector<std::uint8_t>* changed_rows = nullptr);
    // The CRT look from the next call on (or plain scaling again).
    void set_look(Look look) { look_ = look; }

private:
    // What one output row is made of: source rows `a` and `b` blended with the weight
    // of `b` (the same row and weight 0 when it is one row), at `light` of 256. Rows
    // are named by the first of a run of equal source rows, so that equal rows are
    // scaled once.
    struct RowRecipe {
        int a = -1;
        int b = -1;
        int weight = 0;
        int light = 256;
        friend bool operator==(const RowRecipe&, const RowRecipe&) = default;
    };

    bool prepare(const platform::FrameImage& image, Scaling scaling, const PixelLayout& layout, int width,
                 int height);
    // The first row of the run of equal source rows that `y` belongs to, in this image.
    int first_of_equal_rows(const platform::FrameImage& image, int y);
    RowRecipe recipe(const platform::FrameImage& image, int y);
    void write_row(const platform::FrameImage& image, const RowRecipe& recipe, std::uint32_t* out);
    // Source row `y` packed into 32-bit pixels, and scaled across, each from a cache of
    // the last two rows asked for.
    const std::uint32_t* packed_row(const platform::FrameImage& image, int y);
    const std::uint32_t* across_row(const platform::FrameImage& image, int y);

    // A cache of two rows, keyed by source row, the one used less recently replaced.
    struct RowCache {
        std::vector<std::uint32_t> rows[2];
        int held[2] = {-1, -1};
        int newer = 0;
        void resize(std::size_t n);
        void forget() { held[0] = held[1] = -1; }
        // The slot holding `y`, or -1; `take` makes a slot hold `y` and returns it.
        int find(int y);
        int take(int y);
    };

    Scaling scaling_ = Scaling::sharp;
    Look look_ = Look::sharp;
    Look prepared_look_ = Look::sharp;
    std::vector<int> row_light_;  // on a CRT look, each output row's light, 0 to 256
    PixelLayout layout_;
    int src_w_ = 0, src_h_ = 0, out_w_ = 0, out_h_ = 0;
    std::vector<Tap> columns_;
    std::vector<Tap> rows_;
    int column_repeat_ = 0;  // each pixel this many times across with no blending, or 0
    RowCache packed_;        // source rows as 32-bit pixels
    RowCache across_;        // source rows scaled across (when not a plain repeat)
    std::vector<std::uint32_t> blended_;  // a packed row blended or lit before its repeat
    // For each source row, the first of its run of equal rows, valid where its stamp
    // is this call's.
    std::vector<int> run_first_;
    std::vector<std::uint32_t> run_stamp_;
    std::uint32_t stamp_ = 0;
    std::vector<std::uint8_t> all_rows_;
    std::vector<RowSpan> written_;
};

}  // namespace host
