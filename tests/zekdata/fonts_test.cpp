// The four fonts: blanks, letters that are there and read as themselves, and colours
// that the scenes can show.
#include <algorithm>
#include <functional>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "platform/vga_font.hpp"
#include "tests/zekdata/support.hpp"

namespace zekdata_test {
namespace {

// A font laid out as a sheet: glyph g at columns cell * g .. cell * g + cell - 1.
struct Sheet {
    std::string_view file;
    Bytes (*make)();
    int width;    // bytes per sheet row
    int cell;     // glyph width and height read by the scene
    char base;    // character of glyph 0
    int glyphs;   // glyphs the scene can address
    std::string blanks;
    int unused_column;  // a column that is never read, or -1
};

const std::array<Sheet, 3> sheets = {{
    {"VELTOR10 intro panels", zekdata::make_panel_font, 705, 16, '0', 44, "@[", 704},
    {"VELTOR11 end scroller", zekdata::make_end_font, 689, 16, '0', 43, "@", 688},
    {"VELTOR04 wave scroller", zekdata::make_big_font, 960, 32, '>', 30, "[", -1},
}};

using Pixel = std::function<bool(int x, int y)>;

// The text-mode colours of the wave scroller (palette registers 1..6 reprogrammed).
constexpr std::array<std::array<int, 3>, 16> text_colours = {{{0, 0, 0},    {21, 0, 42},  {42, 0, 63},  {42, 42, 63},
                                                             {0, 0, 21},   {0, 0, 42},   {0, 0, 63},   {42, 42, 42},
                                                             {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                                             {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}}};

// The pixels that make a glyph's letter: for the 16x16 fonts every drawn pixel, for the
// wave scroller's big letters those that stand out from the black screen and the dark
// blues around them (brightness at least that of the purple).
Pixel glyph_ink(const Bytes& data, const Sheet& s, char ch) {
    const int g = ch - s.base;
    return [&data, &s, g](int x, int y) {
        if (x < 0 || y < 0 || x >= s.cell || y >= s.cell) return false;
        const int v = data.at(static_cast<std::size_t>(y * s.width + s.cell * g + x));
        if (s.cell != 32) return v != 0;
        const auto& c = text_colours.at(static_cast<std::size_t>(v));
        return c[0] + c[1] + c[2] >= 63;
    };
}

std::vector<bool> image(const Pixel& ink, int w, int h) {
    std::vector<bool> out;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) out.push_back(ink(x, y));
    return out;
}

// Reading a glyph: both the glyph and each candidate character of the 8x16 character
// generator are cut to the box around their ink and sampled on a 12x12 grid; the glyph
// reads as the candidate whose sample differs in the fewest places.
constexpr int grid = 12;

std::vector<bool> normalised(const Pixel& ink, int w, int h) {
    int x0 = w, x1 = -1, y0 = h, y1 = -1;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (!ink(x, y)) continue;
            x0 = std::min(x0, x), x1 = std::max(x1, x);
            y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
    }
    std::vector<bool> out;
    if (x1 < 0) return out;
    for (int j = 0; j < grid; ++j) {
        for (int i = 0; i < grid; ++i) {
            out.push_back(ink(x0 + static_cast<int>((i + 0.5) / grid * (x1 - x0 + 1)),
                              y0 + static_cast<int>((j + 0.5) / grid * (y1 - y0 + 1))));
        }
    }
    return out;
}

Pixel rom_glyph(char ch) {
    return [ch](int x, int y) {
        if (x < 0 || y < 0 || x > 7 || y > 15) return false;
        const auto line = platform::vga_rom_font[static_cast<unsigned char>(ch)][static_cast<std::size_t>(y)];
        return ((line >> (7 - x)) & 1) != 0;
    };
}

char read_as(const Pixel& ink, int size, std::string_view candidates) {
    const std::vector<bool> seen = normalised(ink, size, size);
    char best = '?';
    int best_diff = 1 << 30;
    for (const char c : candidates) {
        const std::vector<bool> ref = normalised(rom_glyph(c), 8, 16);
        int diff = 0;
        for (std::size_t i = 0; i < ref.size() && i < seen.size(); ++i) diff += seen[i] != ref[i];
        if (diff < best_diff) best_diff = diff, best = c;
    }
    return best;
}

const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
const std::string digits = "0123456789";

TEST(FontSheets, BlankGlyphsAndUnusedColumnsAreZero) {
    for (const Sheet& s : sheets) {
        SCOPED_TRACE(std::string(s.file));
        const Bytes data = s.make();
        for (const char blank : s.blanks) {
            const std::vector<bool> px = image(glyph_ink(data, s, blank), s.cell, s.cell);
            EXPECT_EQ(std::count(px.begin(), px.end(), true), 0) << "blank '" << blank << "'";
        }
        if (s.unused_column >= 0) {
            for (int y = 0; y < s.cell; ++y) {
                EXPECT_EQ(data.at(static_cast<std::size_t>(y * s.width + s.unused_column)), 0);
            }
        }
    }
}

TEST(FontSheets, EveryLetterPresentAndDifferentFromTheOthers) {
    for (const Sheet& s : sheets) {
        SCOPED_TRACE(std::string(s.file));
        const Bytes data = s.make();
        std::set<std::vector<bool>> seen;
        std::string characters = letters + "?";
        if (s.base == '0') characters += digits;
        for (const char c : characters) {
            const std::vector<bool> px = image(glyph_ink(data, s, c), s.cell, s.cell);
            EXPECT_GE(std::count(px.begin(), px.end(), true), s.cell) << "'" << c << "' has hardly any ink";
            EXPECT_TRUE(seen.insert(px).second) << "'" << c << "' looks like an earlier glyph";
        }
    }
}

TEST(FontSheets, LettersReadAsThemselves) {
    const std::string candidates = letters + digits;
    for (const Sheet& s : sheets) {
        SCOPED_TRACE(std::string(s.file));
        const Bytes data = s.make();
        std::string characters = letters;
        if (s.base == '0') characters += digits;
        for (const char c : characters) {
            EXPECT_EQ(read_as(glyph_ink(data, s, c), s.cell, candidates), c);
        }
    }
}

TEST(FontSheets, WaveScrollerShowsAnExclamationMarkForTheAt) {
    // A narrow glyph whose letter pixels form a tall bar over a short dot.
    const Sheet& s = sheets[2];
    const Bytes data = s.make();
    const Pixel ink = glyph_ink(data, s, '@');
    int left = 32, right = -1;
    std::vector<int> runs;  // heights of the vertical runs of rows that hold ink
    int run = 0;
    for (int y = 0; y <= 32; ++y) {
        bool any = false;
        for (int x = 0; x < 32; ++x) {
            if (!ink(x, y)) continue;
            any = true;
            left = std::min(left, x), right = std::max(right, x);
        }
        if (any) {
            ++run;
        } else if (run > 0) {
            runs.push_back(run);
            run = 0;
        }
    }
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_GE(runs[0], 2 * runs[1]);
    EXPECT_LE(right - left + 1, 12);
}

TEST(FontSheets, PanelFontValuesHaveFadeRamps) {
    // A panel pixel of value v is shown as v - dim, dim 12 (darkest) .. 1 (full): the
    // working palette's entries v-12 .. v-1 must climb from near black to the colour.
    const Bytes font = zekdata::make_panel_font();
    const Bytes palette = zekdata::make_working_palette();
    const std::set<int> values(font.begin(), font.end());
    ASSERT_GE(values.size(), 2u);
    for (const int v : values) {
        if (v == 0) continue;
        SCOPED_TRACE(v);
        ASSERT_GE(v, 13);
        EXPECT_LE(brightness(palette, v - 12), 15) << "the fade must start near black";
        EXPECT_GE(brightness(palette, v - 1), 40) << "the full colour must be visible";
        for (int e = v - 12; e < v - 1; ++e) EXPECT_LT(brightness(palette, e), brightness(palette, e + 1)) << e;
    }
}

TEST(FontSheets, ColoursTheScenesShow) {
    // The end scroller's DAC is black except 3, 8..13 and 15; the wave scroller's
    // colours must be 0..7, since an upper half of 8 or more blinks.
    const std::set<int> end_visible = {3, 8, 9, 10, 11, 12, 13, 15};
    const Bytes end = zekdata::make_end_font();
    for (const std::uint8_t v : end) {
        if (v != 0) {
            ASSERT_TRUE(end_visible.contains(v)) << int(v);
        }
    }
    const Bytes big = zekdata::make_big_font();
    EXPECT_LE(*std::max_element(big.begin(), big.end()), 7);
}

// The ball font: 44 glyphs of 128 bytes, cell k set when byte 2k + 1 is not zero.
std::vector<bool> ball_glyph(const Bytes& font, char ch) {
    std::vector<bool> cells;
    for (int k = 0; k < 64; ++k) cells.push_back(font.at(static_cast<std::size_t>(128 * (ch - '0') + 2 * k + 1)) != 0);
    return cells;
}

TEST(BallFont, BlankHasNoBallAndUnreadBytesAreZero) {
    const Bytes font = zekdata::make_ball_font();
    const std::vector<bool> blank = ball_glyph(font, '[');
    EXPECT_EQ(std::count(blank.begin(), blank.end(), true), 0);
    for (std::size_t i = 0; i < font.size(); i += 2) ASSERT_EQ(font[i], 0) << "byte " << i;
}

TEST(BallFont, LettersAndDigitsPresentAndDistinct) {
    const Bytes font = zekdata::make_ball_font();
    std::set<std::vector<bool>> seen;
    for (const char c : letters + digits) {
        const std::vector<bool> cells = ball_glyph(font, c);
        EXPECT_GE(std::count(cells.begin(), cells.end(), true), 6) << "'" << c << "'";
        EXPECT_TRUE(seen.insert(cells).second) << "'" << c << "' looks like an earlier glyph";
    }
}

TEST(BallFont, LettersTheRightWayRound) {
    // Too coarse to tell every letter from every other, but none may be closer to its
    // letter in the character generator mirrored or upside down than to the letter
    // itself, and most must be clearly closer to the letter.
    const Bytes font = zekdata::make_ball_font();
    int compared = 0, right_way = 0;
    for (const char c : letters + digits) {
        const Pixel upright = rom_glyph(c);
        const Pixel mirrored = [upright](int x, int y) { return upright(7 - x, y); };
        const Pixel flipped = [upright](int x, int y) { return upright(x, 15 - y); };
        const std::vector<bool> want = normalised(upright, 8, 16);
        const std::vector<bool> seen = normalised(
            [&font, c](int x, int y) {
                return x >= 0 && y >= 0 && x < 8 && y < 8 && ball_glyph(font, c).at(static_cast<std::size_t>(8 * y + x));
            },
            8, 8);
        auto diff = [&seen](const std::vector<bool>& other) {
            int d = 0;
            for (std::size_t i = 0; i < seen.size(); ++i) d += seen[i] != other[i];
            return d;
        };
        for (const Pixel& wrong : {mirrored, flipped}) {
            const std::vector<bool> other = normalised(wrong, 8, 16);
            if (other == want) continue;  // symmetric that way
            EXPECT_LE(diff(want), diff(other)) << "'" << c << "'";
            ++compared;
            right_way += diff(want) < diff(other);
        }
    }
    EXPECT_GE(4 * right_way, 3 * compared);
}

TEST(BallFont, GlyphsFillTheirCellsTopToBottom) {
    // Legible 8x8 letters use the whole height: the top and bottom rows of 'E', 'Z'
    // and 'T' (whose bars run along them) are set.
    const Bytes font = zekdata::make_ball_font();
    for (const char c : std::string("EZ")) {
        const std::vector<bool> cells = ball_glyph(font, c);
        EXPECT_GE(std::count(cells.begin(), cells.begin() + 8, true), 4) << "top row of '" << c << "'";
        EXPECT_GE(std::count(cells.end() - 8, cells.end(), true), 4) << "bottom row of '" << c << "'";
    }
    const std::vector<bool> t = ball_glyph(font, 'T');
    EXPECT_GE(std::count(t.begin(), t.begin() + 8, true), 5);
}

}  // namespace
}  // namespace zekdata_test
