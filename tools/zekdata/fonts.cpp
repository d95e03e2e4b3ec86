// The four font files, all scaled and shaded from the 8x16 character generator.
#include <algorithm>
#include <array>
#include <bit>
#include <limits>

#include "tools/zekdata/colours.hpp"
#include "tools/zekdata/common.hpp"
#include "tools/zekdata/zekdata.hpp"

namespace zekdata {

namespace {

// Copies a glyph-sized canvas into a font sheet at column x0.
void paste(Bytes& sheet, int sheet_width, const Canvas& glyph, int x0) {
    for (int y = 0; y < glyph.height(); ++y) {
        for (int x = 0; x < glyph.width(); ++x) {
            sheet[static_cast<std::size_t>(y * sheet_width + x0 + x)] = glyph.get(x, y);
        }
    }
}

// The 16x16 letter shape shared by the intro panels' and the end scroller's fonts:
// two pixels per source column, 1.4 lines per source row, strokes two pixels thick,
// the letter from (1, 1), leaving the right column and the bottom line for a shadow.
Mask small_letter(unsigned char ch) {
    Mask m(16, 16);
    draw_glyph(m, ch, {.left = 1, .top = 1, .pitch_x = 2, .pitch_y = 1.4, .pen_x = 2, .pen_y = 2});
    return m;
}

// A 16x16 font sheet of glyph_count glyphs from '0', blank at '@' and from code
// blank_from on, each glyph painted by paint(letter mask) -> canvas.
template <typename Paint>
Bytes small_font_sheet(int sheet_width, int glyph_count, int blank_from, Paint paint) {
    Bytes sheet(static_cast<std::size_t>(sheet_width) * 16, 0);
    for (int g = 0; g < glyph_count; ++g) {
        const auto ch = static_cast<unsigned char>('0' + g);
        if (ch == '@' || g >= blank_from) continue;
        paste(sheet, sheet_width, paint(small_letter(ch)), 16 * g);
    }
    return sheet;
}

// A small letter in colours: `body(y)` on line y, `highlight` on the top edge of each
// stroke, and `shadow` one pixel down and right of the ink.
template <typename Body>
Canvas shade_small_letter(const Mask& ink, Body body, int highlight, int shadow) {
    Canvas c(16, 16);
    const Mask shade = ink.shifted(1, 1).minus(ink);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            if (ink.at(x, y)) {
                const bool top_edge = !ink.at(x, y - 1);
                c.set(x, y, static_cast<std::uint8_t>(top_edge ? highlight : body(y)));
            } else if (shade.at(x, y)) {
                c.set(x, y, static_cast<std::uint8_t>(shadow));
            }
        }
    }
    return c;
}

}  // namespace

std::vector<std::uint8_t> make_panel_font() {
    // Pale steel-blue letters with white top edges and a dark blue drop shadow; each
    // value is a font colour whose fade ramp lies in the twelve entries below it.
    namespace w = colours::working;
    return small_font_sheet(705, 44, 43, [](const Mask& ink) {
        return shade_small_letter(ink, [](int) { return w::panel_body; }, w::panel_highlight, w::panel_shadow);
    });
}

std::vector<std::uint8_t> make_end_font() {
    // Burnished gold: bright at the top of each letter, darkening to ember red at the
    // bottom, pale gold top edges and a dark red drop shadow.
    namespace e = colours::end;
    static constexpr std::array<int, 16> by_line = {e::gold,   e::gold,   e::gold,   e::gold,
                                                    e::amber,  e::amber,  e::amber,  e::copper,
                                                    e::copper, e::copper, e::rust,   e::rust,
                                                    e::rust,   e::ember,  e::ember,  e::ember};
    return small_font_sheet(689, 43, 43, [](const Mask& ink) {
        return shade_small_letter(
            ink, [](int y) { return by_line[static_cast<std::size_t>(y)]; }, e::pale_gold, e::dark_red);
    });
}

std::vector<std::uint8_t> make_big_font() {
    // 30 glyphs of 32x32 text pixels for '>' .. '['. Bold letters four pixels per source
    // column and 2.6 lines per source row, shaded lavender to violet to purple from top
    // to bottom with light grey top edges, outlined in blue with a dark blue shadow to the
    // lower right. '@' is drawn as '!', '[' is the blank.
    namespace v = colours::wave;
    constexpr int sheet_width = 960;
    constexpr int sheet_height = 33;
    Bytes sheet(static_cast<std::size_t>(sheet_width) * sheet_height, 0);
    for (int g = 0; g < 29; ++g) {
        unsigned char ch = static_cast<unsigned char>('>' + g);
        if (ch == '@') ch = '!';
        Mask ink(32, 32);
        draw_glyph(ink, ch, {.left = 2, .top = 2, .pitch_x = 4, .pitch_y = 2.6, .pen_x = 5, .pen_y = 4});
        const Mask outline = ink.dilated(1).minus(ink);
        const Mask shadow = ink.dilated(1).shifted(1, 1).minus(ink.dilated(1));
        Canvas c(32, 32);
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                int colour = 0;
                if (ink.at(x, y)) {
                    if (!ink.at(x, y - 1)) {
                        colour = v::light_grey;
                    } else {
                        colour = y < 11 ? v::lavender : (y < 20 ? v::violet : v::purple);
                    }
                } else if (outline.at(x, y)) {
                    colour = v::blue;
                } else if (shadow.at(x, y)) {
                    colour = v::dark_blue;
                }
                c.set(x, y, static_cast<std::uint8_t>(colour));
            }
        }
        paste(sheet, sheet_width, c, 32 * g);
    }
    return sheet;
}

namespace {

// One glyph of the ball font: the letter's ten rows (4..13, with the tail row 14 folded
// into 13) brought down to eight by merging the two pairs of neighbouring rows that
// differ least, preferring to spread the merges apart; columns 1..7 of the source go
// to cell columns 1..7. Returns eight row bit patterns, bit 7 = cell column 0.
std::array<std::uint8_t, 8> ball_rows(unsigned char ch) {
    struct Row {
        std::uint8_t bits;
        int height;  // source rows merged into it
    };
    std::vector<Row> rows;
    for (int r = 4; r <= 13; ++r) {
        std::uint8_t bits = 0;
        for (int c = 1; c <= 7; ++c) {
            const bool on = font_dot(ch, c, r) || (r == 13 && font_dot(ch, c, 14));
            if (on) bits = static_cast<std::uint8_t>(bits | (0x80u >> c));
        }
        rows.push_back({bits, 1});
    }
    while (rows.size() > 8) {
        std::size_t best = 0;
        int best_cost = std::numeric_limits<int>::max();
        for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
            const int differ = std::popcount(static_cast<unsigned>(rows[i].bits ^ rows[i + 1].bits));
            const int cost = differ * 16 + rows[i].height + rows[i + 1].height;
            if (cost < best_cost) {
                best_cost = cost;
                best = i;
            }
        }
        rows[best] = {static_cast<std::uint8_t>(rows[best].bits | rows[best + 1].bits),
                      rows[best].height + rows[best + 1].height};
        rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(best) + 1);
    }
    std::array<std::uint8_t, 8> out{};
    for (std::size_t i = 0; i < 8; ++i) out[i] = rows[i].bits;
    return out;
}

}  // namespace

std::vector<std::uint8_t> make_ball_font() {
    // 44 glyphs for '0' .. '[', 128 bytes each: cell k (row k / 8, column k % 8) is set
    // when its second byte is non-zero. Glyph 43 ('[') is the blank.
    Bytes out(44 * 128, 0);
    for (int g = 0; g < 43; ++g) {
        const auto rows = ball_rows(static_cast<unsigned char>('0' + g));
        for (int r = 0; r < 8; ++r) {
            for (int c = 0; c < 8; ++c) {
                if ((rows[static_cast<std::size_t>(r)] >> (7 - c)) & 1u) {
                    out[static_cast<std::size_t>(128 * g + 2 * (8 * r + c) + 1)] = 1;
                }
            }
        }
    }
    return out;
}

}  // namespace zekdata
