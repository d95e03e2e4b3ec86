#include "host/core/picture/scaling.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace host {

namespace {

constexpr double kAspect = 4.0 / 3.0;
// How far integer scaling's shape may stray from 4:3, as a ratio.
constexpr double kIntegerTolerance = 1.15;

// Floor division for a possibly negative numerator.
constexpr std::int64_t floor_div(std::int64_t n, std::int64_t d) {
    return n >= 0 ? n / d : -((-n + d - 1) / d);
}

// How far the shape of w x h is from 4:3, as the logarithm of the ratio.
double aspect_error(int w, int h) {
    return std::abs(std::log(static_cast<double>(w) / static_cast<double>(h) / kAspect));
}

}  // namespace

std::optional<Scaling> scaling_named(std::string_view name) {
    if (name == "sharp") return Scaling::sharp;
    if (name == "nearest") return Scaling::nearest;
    if (name == "integer") return Scaling::integer;
    return std::nullopt;
}

std::string_view scaling_name(Scaling scaling) {
    switch (scaling) {
    case Scaling::sharp: return "sharp";
    case Scaling::nearest: return "nearest";
    case Scaling::integer: return "integer";
    }
    return "sharp";
}

std::optional<Look> look_named(std::string_view name) {
    if (name == "sharp") return Look::sharp;
    if (name == "crt") return Look::crt;
    return std::nullopt;
}

int crt_lines(int src_h) {
    // A 31 kHz monitor draws about 400 or 480 lines; a mode of fewer is double-scanned.
    return src_h < 300 ? 2 * src_h : src_h;
}

bool crt_shows_lines(int src_h, int out_h) {
    return src_h > 0 && out_h >= 2 * crt_lines(src_h);
}

CrtRow crt_row(int src_h, int out_h, int y) {
    // Row y spans [y, y + 1) of out_h rows, that is [y, y + 1) * lines / out_h of the
    // CRT's lines; each line is lit across its first kLit part and dim after it (at
    // two rows a line, one row lit and one dim).
    constexpr double kLit = 0.6;
    const int lines = crt_lines(src_h);
    const double from = static_cast<double>(y) * lines / out_h;
    const double to = static_cast<double>(y + 1) * lines / out_h;
    const auto line = static_cast<int>(std::floor((from + to) / 2));
    double lit = 0;
    for (int l = static_cast<int>(std::floor(from)); l <= static_cast<int>(std::floor(to)); ++l) {
        const double band_from = l;
        const double band_to = band_from + kLit;
        lit += std::max(0.0, std::min(to, band_to) - std::max(from, band_from));
    }
    const double share = std::clamp(lit / (to - from), 0.0, 1.0);
    CrtRow row;
    row.source = std::clamp(line * src_h / lines, 0, src_h - 1);
    row.light = kCrtGap + static_cast<int>(std::lround(share * (256 - kCrtGap)));
    return row;
}

Factors integer_factors(int src_w, int src_h, int out_w, int out_h) {
    std::optional<Factors> within;  // the largest within the tolerance
    std::optional<Factors> nearest;
    const auto area = [&](const Factors& f) { return static_cast<long>(f.x) * src_w * f.y * src_h; };
    for (int y = 1; y * src_h <= out_h; ++y) {
        for (int x = 1; x * src_w <= out_w; ++x) {
            const Factors f{x, y};
            const double error = aspect_error(x * src_w, y * src_h);
            if (error <= std::log(kIntegerTolerance) + 1e-9 && (!within || area(f) > area(*within))) within = f;
            if (!nearest) {
                nearest = f;
                continue;
            }
            const double best = aspect_error(nearest->x * src_w, nearest->y * src_h);
            if (error < best - 1e-9 || (std::abs(error - best) <= 1e-9 && area(f) > area(*nearest))) nearest = f;
        }
    }
    if (within) return *within;
    return nearest.value_or(Factors{});
}

Rect picture_rect(Scaling scaling, int src_w, int src_h, int out_w, int out_h) {
    int w = 0;
    int h = 0;
    if (scaling == Scaling::integer) {
        const Factors f = integer_factors(src_w, src_h, out_w, out_h);
        w = f.x * src_w;
        h = f.y * src_h;
    } else if (static_cast<long>(out_w) * 3 <= static_cast<long>(out_h) * 4) {
        w = out_w;
        h = static_cast<int>((static_cast<long>(out_w) * 3 + 2) / 4);
    } else {
        h = out_h;
        w = static_cast<int>((static_cast<long>(out_h) * 4 + 1) / 3);
    }
    w = std::max(w, 1);
    h = std::max(h, 1);
    return {(out_w - w) / 2, (out_h - h) / 2, w, h};
}

int prescale_factor(int src, int out) {
    return std::max(1, out / std::max(src, 1));
}

namespace {

// Sharp scaling's taps with the image enlarged `k` times before its linear filter, or
// nearest neighbour's when k is 0.
std::vector<Tap> taps_enlarged(int src, int out, std::int64_t k) {
    std::vector<Tap> taps(static_cast<std::size_t>(std::max(out, 0)));
    if (src <= 0) return taps;
    const std::int64_t s = src;
    const std::int64_t o = out;
    for (std::int64_t i = 0; i < o; ++i) {
        Tap& tap = taps[static_cast<std::size_t>(i)];
        if (k == 0) {
            // The source pixel under the output pixel's centre.
            tap.a = tap.b = static_cast<int>(std::min((2 * i + 1) * s / (2 * o), s - 1));
            continue;
        }
        // The output pixel's centre in the enlarged image, p = num / den, less half a
        // pixel: the linear filter blends the two enlarged pixels either side of it.
        const std::int64_t num = (2 * i + 1) * s * k - o;
        const std::int64_t den = 2 * o;
        const std::int64_t i0 = floor_div(num, den);
        const std::int64_t fraction = num - i0 * den;  // 0 .. den-1
        tap.a = static_cast<int>(std::clamp<std::int64_t>(floor_div(i0, k), 0, s - 1));
        tap.b = static_cast<int>(std::clamp<std::int64_t>(floor_div(i0 + 1, k), 0, s - 1));
        tap.weight = tap.a == tap.b ? 0 : static_cast<int>((fraction * 256 + o) / den);
        if (tap.weight == 256) {
            tap.a = tap.b;
            tap.weight = 0;
        } else if (tap.weight == 0) {
            tap.b = tap.a;
        }
    }
    return taps;
}

}  // namespace

std::vector<Tap> axis_taps(Scaling scaling, int src, int out) {
    return taps_enlarged(src, out, scaling == Scaling::sharp ? prescale_factor(src, out) : 0);
}

std::vector<Tap> crt_column_taps(int src, int out) {
    return taps_enlarged(src, out, std::max(1, prescale_factor(src, out) / 2));
}

namespace {

// Pixels `a` and `b` blended with the weight of `b`, 0 to 256, each byte on its own:
// (a * (256 - weight) + b * weight) / 256, rounded down. Two bytes at a time in each
// half of a 32-bit word: no byte's sum reaches the next.
std::uint32_t blend_pixel(std::uint32_t a, std::uint32_t b, std::uint32_t weight) {
    constexpr std::uint32_t kLanes = 0x00FF00FF;
    const std::uint32_t keep = 256 - weight;
    const std::uint32_t even = (((a & kLanes) * keep + (b & kLanes) * weight) >> 8) & kLanes;
    const std::uint32_t odd = (((a >> 8) & kLanes) * keep + ((b >> 8) & kLanes) * weight) & ~kLanes;
    return even | odd;
}

// Each byte of `a` and `b` blended with one weight of `b` for every byte, as
// blend_pixel does.
void blend_bytes(const std::uint8_t* a, const std::uint8_t* b, int weight, std::uint8_t* out, std::size_t n) {
    const auto w = static_cast<std::uint16_t>(weight);
    const auto v = static_cast<std::uint16_t>(256 - weight);
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(a[i] * v + b[i] * w) >> 8);
    }
}

// Each byte of `a` at `light` of 256.
void light_bytes(const std::uint8_t* a, int light, std::uint8_t* out, std::size_t n) {
    if (light >= 256) {
        std::memcpy(out, a, n);
        return;
    }
    const auto l = static_cast<std::uint16_t>(light);
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(a[i] * l) >> 8);
}

// Each of `n` pixels `K` times over.
template <std::size_t K>
void repeat_pixels(const std::uint32_t* in, std::uint32_t* out, std::size_t n) {
    std::size_t x = 0;
#if defined(__SSE2__)
    // Four pixels at a time, spread over K stores of four: the window's surface is
    // written at the speed of memory, not of one store a pixel.
    for (; x + 4 <= n; x += 4, out += 4 * K) {
        const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
        auto* to = reinterpret_cast<__m128i*>(out);
        if constexpr (K == 2) {
            _mm_storeu_si128(to, _mm_unpacklo_epi32(four, four));
            _mm_storeu_si128(to + 1, _mm_unpackhi_epi32(four, four));
        } else if constexpr (K == 3) {
            _mm_storeu_si128(to, _mm_shuffle_epi32(four, _MM_SHUFFLE(1, 0, 0, 0)));
            _mm_storeu_si128(to + 1, _mm_shuffle_epi32(four, _MM_SHUFFLE(2, 2, 1, 1)));
            _mm_storeu_si128(to + 2, _mm_shuffle_epi32(four, _MM_SHUFFLE(3, 3, 3, 2)));
        } else if constexpr (K == 4) {
            _mm_storeu_si128(to, _mm_shuffle_epi32(four, _MM_SHUFFLE(0, 0, 0, 0)));
            _mm_storeu_si128(to + 1, _mm_shuffle_epi32(four, _MM_SHUFFLE(1, 1, 1, 1)));
            _mm_storeu_si128(to + 2, _mm_shuffle_epi32(four, _MM_SHUFFLE(2, 2, 2, 2)));
            _mm_storeu_si128(to + 3, _mm_shuffle_epi32(four, _MM_SHUFFLE(3, 3, 3, 3)));
        }
    }
#endif
    for (; x < n; ++x, out += K) {
        for (std::size_t i = 0; i < K; ++i) out[i] = in[x];
    }
}

void repeat_pixels(const std::uint32_t* in, std::uint32_t* out, std::size_t n, std::size_t k) {
    switch (k) {
    case 1: std::memcpy(out, in, n * 4); return;
    case 2: repeat_pixels<2>(in, out, n); return;
    case 3: repeat_pixels<3>(in, out, n); return;
    case 4: repeat_pixels<4>(in, out, n); return;
    default:
        for (std::size_t x = 0; x < n; ++x) std::fill_n(out + x * k, k, in[x]);
    }
}

// Packs a row of 8-bit RGB into 32-bit pixels with the channels at these bits.
template <int Red, int Green, int Blue>
void pack_row(const std::uint8_t* rgb, std::uint32_t* packed, std::size_t n) {
    std::size_t x = 0;
    if constexpr (Red == 16 && Green == 8 && Blue == 0 && std::endian::native == std::endian::little) {
        // Four bytes at a time, R G B and the next pixel's R, turned round: R G B
        // where they belong, the fourth byte shifted out. Not for the last pixel,
        // whose fourth byte is not there to read.
        for (; x + 1 < n; ++x, rgb += 3) {
            std::uint32_t four;
            std::memcpy(&four, rgb, 4);
            packed[x] = __builtin_bswap32(four) >> 8;
        }
    }
    for (; x < n; ++x, rgb += 3) {
        packed[x] = static_cast<std::uint32_t>(rgb[0]) << Red | static_cast<std::uint32_t>(rgb[1]) << Green |
                    static_cast<std::uint32_t>(rgb[2]) << Blue;
    }
}

const std::uint8_t* bytes(const std::uint32_t* pixels) {
    return reinterpret_cast<const std::uint8_t*>(pixels);
}

std::uint8_t* bytes(std::uint32_t* pixels) {
    return reinterpret_cast<std::uint8_t*>(pixels);
}

}  // namespace

void SoftwareScaler::RowCache::resize(std::size_t n) {
    for (auto& row : rows) row.assign(n, 0);
    forget();
}

int SoftwareScaler::RowCache::find(int y) {
    for (int slot = 0; slot < 2; ++slot) {
        if (held[slot] == y) {
            newer = slot;
            return slot;
        }
    }
    return -1;
}

int SoftwareScaler::RowCache::take(int y) {
    newer = 1 - newer;
    held[newer] = y;
    return newer;
}

bool SoftwareScaler::prepare(const platform::FrameImage& image, Scaling scaling, const PixelLayout& layout,
                             int width, int height) {
    const bool same = scaling == scaling_ && look_ == prepared_look_ && image.width == src_w_ &&
                      image.height == src_h_ && width == out_w_ && height == out_h_ &&
                      layout.red_shift == layout_.red_shift &&
                      layout.green_shift == layout_.green_shift && layout.blue_shift == layout_.blue_shift;
    if (same) return false;
    scaling_ = scaling;
    layout_ = layout;
    src_w_ = image.width;
    src_h_ = image.height;
    out_w_ = width;
    out_h_ = height;
    prepared_look_ = look_;
    row_light_.clear();
    if (look_ == Look::crt && crt_shows_lines(src_h_, out_h_)) {
        columns_ = crt_column_taps(src_w_, out_w_);
        rows_.assign(static_cast<std::size_t>(out_h_), Tap{});
        row_light_.resize(static_cast<std::size_t>(out_h_));
        for (int y = 0; y < out_h_; ++y) {
            const CrtRow row = crt_row(src_h_, out_h_, y);
            rows_[static_cast<std::size_t>(y)] = Tap{row.source, row.source, 0};
            row_light_[static_cast<std::size_t>(y)] = row.light;
        }
    } else {
        columns_ = axis_taps(scaling, src_w_, out_w_);
        rows_ = axis_taps(scaling, src_h_, out_h_);
    }
    // A whole multiple across: each pixel repeated, with nothing blended.
    column_repeat_ = 0;
    if (out_w_ % src_w_ == 0) {
        const int k = out_w_ / src_w_;
        bool repeats = true;
        for (int x = 0; x < out_w_ && repeats; ++x) {
            const Tap& tap = columns_[static_cast<std::size_t>(x)];
            repeats = tap.weight == 0 && tap.a == x / k;
        }
        if (repeats) column_repeat_ = k;
    }
    packed_.resize(static_cast<std::size_t>(src_w_));
    across_.resize(static_cast<std::size_t>(out_w_));
    blended_.assign(static_cast<std::size_t>(src_w_), 0);
    run_first_.assign(static_cast<std::size_t>(src_h_), 0);
    run_stamp_.assign(static_cast<std::size_t>(src_h_), 0);
    stamp_ = 0;
    all_rows_.assign(static_cast<std::size_t>(src_h_), 1);
    return true;
}

int SoftwareScaler::first_of_equal_rows(const platform::FrameImage& image, int y) {
    const auto row_bytes = static_cast<std::size_t>(src_w_) * 3;
    const auto known = [&](int r) { return run_stamp_[static_cast<std::size_t>(r)] == stamp_; };
    int top = y;
    while (top > 0 && !known(top) && std::memcmp(image.pixel(0, top), image.pixel(0, top - 1), row_bytes) == 0) --top;
    const int first = known(top) ? run_first_[static_cast<std::size_t>(top)] : top;
    for (int r = top; r <= y; ++r) {
        run_first_[static_cast<std::size_t>(r)] = first;
        run_stamp_[static_cast<std::size_t>(r)] = stamp_;
    }
    return first;
}

SoftwareScaler::RowRecipe SoftwareScaler::recipe(const platform::FrameImage& image, int y) {
    const Tap& tap = rows_[static_cast<std::size_t>(y)];
    RowRecipe r;
    r.a = first_of_equal_rows(image, tap.a);
    r.b = tap.weight == 0 ? r.a : first_of_equal_rows(image, tap.b);
    r.weight = r.a == r.b ? 0 : tap.weight;  // a blend of equal rows is that row
    r.light = row_light_.empty() ? 256 : row_light_[static_cast<std::size_t>(y)];
    return r;
}

const std::uint32_t* SoftwareScaler::packed_row(const platform::FrameImage& image, int y) {
    if (const int slot = packed_.find(y); slot >= 0) return packed_.rows[slot].data();
    std::uint32_t* packed = packed_.rows[packed_.take(y)].data();
    const std::uint8_t* rgb = image.pixel(0, y);
    const auto src_w = static_cast<std::size_t>(src_w_);
    if (layout_.red_shift == 16 && layout_.green_shift == 8 && layout_.blue_shift == 0) {
        pack_row<16, 8, 0>(rgb, packed, src_w);  // what X11 and most displays use
    } else if (layout_.red_shift == 0 && layout_.green_shift == 8 && layout_.blue_shift == 16) {
        pack_row<0, 8, 16>(rgb, packed, src_w);
    } else {
        const auto red = std::uint32_t{1} << layout_.red_shift;
        const auto green = std::uint32_t{1} << layout_.green_shift;
        const auto blue = std::uint32_t{1} << layout_.blue_shift;
        for (std::size_t x = 0; x < src_w; ++x, rgb += 3) packed[x] = rgb[0] * red | rgb[1] * green | rgb[2] * blue;
    }
    return packed;
}

const std::uint32_t* SoftwareScaler::across_row(const platform::FrameImage& image, int y) {
    if (const int slot = across_.find(y); slot >= 0) return across_.rows[slot].data();
    const std::uint32_t* packed = packed_row(image, y);
    std::uint32_t* out = across_.rows[across_.take(y)].data();
    const Tap* columns = columns_.data();
    const auto out_w = static_cast<std::size_t>(out_w_);
    for (std::size_t x = 0; x < out_w; ++x) {
        const Tap& tap = columns[x];
        const std::uint32_t a = packed[tap.a];
        const std::uint32_t b = packed[tap.b];
        // Most columns of a sharp scaling take one pixel, and most neighbours are alike.
        out[x] = tap.weight == 0 || a == b ? a : blend_pixel(a, b, static_cast<std::uint32_t>(tap.weight));
    }
    return out;
}

void SoftwareScaler::write_row(const platform::FrameImage& image, const RowRecipe& recipe, std::uint32_t* out) {
    const auto out_bytes = static_cast<std::size_t>(out_w_) * 4;
    if (column_repeat_ > 0) {
        // Blended and lit before the repeat across: the same sums on fewer pixels.
        const auto src_w = static_cast<std::size_t>(src_w_);
        const std::uint32_t* row = packed_row(image, recipe.a);
        if (recipe.weight != 0) {
            blend_bytes(bytes(row), bytes(packed_row(image, recipe.b)), recipe.weight, bytes(blended_.data()),
                        src_w * 4);
            row = blended_.data();
        }
        if (recipe.light < 256) {
            light_bytes(bytes(row), recipe.light, bytes(blended_.data()), src_w * 4);
            row = blended_.data();
        }
        repeat_pixels(row, out, src_w, static_cast<std::size_t>(column_repeat_));
        return;
    }
    const std::uint32_t* a = across_row(image, recipe.a);
    if (recipe.weight != 0) {
        blend_bytes(bytes(a), bytes(across_row(image, recipe.b)), recipe.weight, bytes(out), out_bytes);
    } else {
        light_bytes(bytes(a), recipe.light, bytes(out), out_bytes);
    }
}

const std::vector<RowSpan>& SoftwareScaler::scale(const platform::FrameImage& image, Scaling scaling,
                                                  const PixelLayout& layout, std::uint32_t* pixels, int stride,
                                                  int width, int height, const std::vector<std::uint8_t>* changed_rows) {
    written_.clear();
    if (image.width <= 0 || image.height <= 0 || width <= 0 || height <= 0) return written_;
    if (prepare(image, scaling, layout, width, height) || changed_rows == nullptr ||
        changed_rows->size() != all_rows_.size()) {
        changed_rows = &all_rows_;
    }
    const std::vector<std::uint8_t>& row_changed = *changed_rows;
    // The caches and the runs of equal rows hold for this image only.
    packed_.forget();
    across_.forget();
    if (++stamp_ == 0) {
        std::fill(run_stamp_.begin(), run_stamp_.end(), 0);
        stamp_ = 1;
    }

    const auto out_bytes = static_cast<std::size_t>(width) * 4;
    RowRecipe last;
    const std::uint32_t* last_out = nullptr;  // the row written last, made by `last`
    for (int y = 0; y < height; ++y) {
        const Tap& tap = rows_[static_cast<std::size_t>(y)];
        const bool changed = row_changed[static_cast<std::size_t>(tap.a)] ||
                             (tap.weight != 0 && row_changed[static_cast<std::size_t>(tap.b)]);
        if (!changed) continue;
        std::uint32_t* out = pixels + static_cast<std::ptrdiff_t>(y) * stride;
        const RowRecipe r = recipe(image, y);
        if (last_out != nullptr && r == last) {
            std::memcpy(out, last_out, out_bytes);
        } else {
            write_row(image, r, out);
            last = r;
        }
        last_out = out;
        if (!written_.empty() && written_.back().last == y) {
            written_.back().last = y + 1;
        } else {
            written_.push_back({y, y + 1});
        }
    }
    return written_;
}

}  // namespace host
