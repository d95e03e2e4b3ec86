// The text-mode wave scroller: half-cell text pixels, the feed of the message into the
// ring, the shifted copy into the window, the lowered columns on the text page, the
// calming of both waves, and scene E's loop, which runs as fast as text memory lets it.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "scenes/text_scroller.hpp"
#include "store/ems_store.hpp"
#include "tests/support/program_fixture.hpp"

namespace {

using namespace platform;
using scenes::text_scroller;

constexpr std::uint16_t kTextBytes = 4'320;  // 27 rows of cells: 25 shown, 2 beyond
constexpr std::uint8_t kHalfBlock = 220;
constexpr int kPasses = 3'041;               // 95 characters of 32 columns and one more
constexpr int kRelaxFromPass = 32 * (55 - 1) + 2;  // the pass after the one that starts index 55

class TextScrollerTest : public testing_support::ProgramTest {
protected:
    explicit TextScrollerTest(const std::string& profile = "default") : ProgramTest(profile) {}

    void SetUp() override {
        reserve_ems();
        store::map_ems_pages({8, 9});
        scenes::init_text_grid();
    }

    // Sheet column `col`, row `r`: rows 0 and 1 spell the column number, the rest vary.
    static std::uint8_t sheet_byte(int col, int r) {
        if (r == 0) return static_cast<std::uint8_t>(col & 0xFF);
        if (r == 1) return static_cast<std::uint8_t>(col >> 8);
        return static_cast<std::uint8_t>((col * 3 + r) & 0xFF);
    }
    static void load_sheet() {
        for (int r = 0; r < 33; ++r) {
            for (int col = 0; col < 960; ++col) {
                memory::poke8(store::ems_store.page_frame_segment, static_cast<std::uint16_t>(960 * r + col),
                              sheet_byte(col, r));
            }
        }
    }
    std::uint8_t attribute(int x, int cell_row) const {
        return machine.vga().text(static_cast<std::uint16_t>(160 * cell_row + 2 * x + 1));
    }
    // The colour of text pixel (x, y): a nibble of its cell's attribute.
    std::uint8_t text_pixel(int x, int y) const {
        const std::uint8_t a = attribute(x, y / 2);
        return static_cast<std::uint8_t>(y % 2 == 0 ? a >> 4 : a & 0x0F);
    }
};

// The tables after `steps` steps of relaxation from their start: each drop one nearer
// 9, each shift one nearer 0, never past.
std::array<std::uint8_t, 280> relaxed_drops(int steps) {
    std::array<std::uint8_t, 280> table = scenes::kColumnDropStart;
    for (auto& d : table) d = static_cast<std::uint8_t>(d < 9 ? std::min(d + steps, 9) : std::max(d - steps, 9));
    return table;
}
std::array<std::int16_t, 80> relaxed_shifts(int steps) {
    std::array<std::int16_t, 80> table = scenes::kRowShiftStart;
    for (auto& s : table) s = static_cast<std::int16_t>(std::max(s - steps, 0));
    return table;
}

// ---------------------------------------------------------------------------
// set_text_pixel

struct PixelCase {
    std::uint8_t x, y, colour;
    std::uint16_t offset;  // of the attribute byte
    std::uint8_t attribute_before, attribute_after;
};

class SetTextPixel : public TextScrollerTest, public ::testing::WithParamInterface<PixelCase> {};

TEST_P(SetTextPixel, WritesOneNibbleOfOneAttributeAndLeavesEverythingElse) {
    const PixelCase& c = GetParam();
    // Every attribute a different value, so that a write to the wrong cell shows.
    for (std::uint16_t o = 1; o < kTextBytes + 2; o = static_cast<std::uint16_t>(o + 2)) {
        machine.vga().write_text(o, static_cast<std::uint8_t>(o * 7));
    }
    machine.vga().write_text(c.offset, c.attribute_before);
    std::vector<std::uint8_t> before;
    for (std::uint16_t o = 0; o < kTextBytes + 2; ++o) before.push_back(machine.vga().text(o));
    FrameImage shown_before;
    machine.vga().compose(shown_before, 0, 0);

    scenes::set_text_pixel(c.x, c.y, c.colour);

    EXPECT_EQ(machine.vga().text(c.offset), c.attribute_after);
    int changed_elsewhere = 0;
    for (std::uint16_t o = 0; o < kTextBytes + 2; ++o) {
        if (o != c.offset) changed_elsewhere += machine.vga().text(o) != before[o];
    }
    EXPECT_EQ(changed_elsewhere, 0);  // the character bytes included
    // Rows 50 to 53 lie beyond the 4,000 bytes on display.
    FrameImage shown_after;
    machine.vga().compose(shown_after, 0, 0);
    EXPECT_EQ(shown_after.rgb == shown_before.rgb, c.offset >= 4'000);
}

INSTANTIATE_TEST_SUITE_P(TextScroller, SetTextPixel,
    ::testing::Values(PixelCase{0, 0, 0x5, 1, 0x00, 0x50},         // upper half: high nibble
                      PixelCase{0, 1, 0x5, 1, 0x50, 0x55},         // lower half: low nibble
                      PixelCase{3, 10, 0x6, 807, 0x12, 0x62},
                      PixelCase{3, 11, 0x0, 807, 0x12, 0x10},
                      PixelCase{79, 49, 0xF, 3'999, 0x23, 0x2F},   // the last cell shown
                      PixelCase{0, 50, 0x3, 4'001, 0x00, 0x30},    // the largest drop's rows
                      PixelCase{40, 51, 0x6, 4'081, 0x71, 0x76},
                      PixelCase{79, 53, 0x2, 4'319, 0x00, 0x02}));

// ---------------------------------------------------------------------------
// feed_scroll_column

TEST_F(TextScrollerTest, FeedReadsTheTextFromIndexOneThirtyTwoColumnsACharacter) {
    load_sheet();
    for (auto& row : text_scroller.scroll_ring) std::fill(row.begin() + 180, row.end(), 0xEE);

    for (int n = 1; n <= kPasses; ++n) {
        scenes::feed_scroll_column();

        const int index = (n - 1) / 32 + 1;  // index 0 is never read
        const char c = scenes::big_scroll_text[static_cast<std::size_t>(index)];
        const int glyph = (c == '\0' ? '[' : c) - '>';  // the end of the text feeds a blank
        const int expected_column = 32 * glyph + (n - 1) % 32;
        ASSERT_EQ(text_scroller.scroll_text_pos, c == '\0' ? 0 : index) << "feed " << n;

        const auto at = static_cast<std::size_t>((n - 1) % 90);
        ASSERT_EQ(text_scroller.ring_column, n % 90) << "feed " << n;
        for (std::size_t r = 0; r < 32; ++r) {
            ASSERT_EQ(text_scroller.scroll_ring[r][at], sheet_byte(expected_column, static_cast<int>(r)))
                << "feed " << n << " row " << r;
            ASSERT_EQ(text_scroller.scroll_ring[r][at + 90], text_scroller.scroll_ring[r][at])
                << "feed " << n << " row " << r;
        }
    }
    for (const auto& row : text_scroller.scroll_ring) {
        EXPECT_TRUE(std::all_of(row.begin() + 180, row.end(), [](std::uint8_t b) { return b == 0xEE; }));
    }
}

TEST_F(TextScrollerTest, WavesRelaxFromThePassAfterIndex55StartsEverySixtyFirstCall) {
    for (int n = 1; n <= kPasses; ++n) {
        scenes::feed_scroll_column();
        const int calls = std::max(n - kRelaxFromPass + 1, 0);
        ASSERT_EQ(text_scroller.relax_tick, calls % 61) << "feed " << n;
        ASSERT_EQ(text_scroller.column_drop_table, relaxed_drops(calls / 61)) << "feed " << n;
        ASSERT_EQ(text_scroller.row_shift_table, relaxed_shifts(calls / 61)) << "feed " << n;
    }
}

// ---------------------------------------------------------------------------
// relax_waves

// The drops change smoothly enough that the border rows of the window, two text
// pixels high, always cover what the previous pass left: the phase moves two entries
// a pass and a relaxation step moves each entry by one.
TEST_F(TextScrollerTest, WaveTablesRepeatTheirPeriodAndDropsChangeByAtMostOne) {
    const auto& drops = text_scroller.column_drop_table;
    const auto& shifts = text_scroller.row_shift_table;
    for (std::size_t i = 0; i + 140 < drops.size(); ++i) EXPECT_EQ(drops[i + 140], drops[i]) << "drop " << i;
    for (std::size_t i = 0; i + 32 < shifts.size(); ++i) EXPECT_EQ(shifts[i + 32], shifts[i]) << "shift " << i;
    for (std::size_t i = 0; i + 2 < drops.size(); ++i) {
        EXPECT_LE(std::abs(drops[i + 1] - drops[i]), 1) << "drop " << i;
        EXPECT_LE(std::abs(drops[i + 2] - drops[i]), 1) << "drop " << i;
    }
    EXPECT_EQ(*std::max_element(drops.begin(), drops.end()), 18);
}

TEST_F(TextScrollerTest, RelaxStepsOnEverySixtyFirstCallUntilShiftsAreZeroAndDropsNine) {
    for (int call = 1; call <= 61 * 12; ++call) {
        scenes::relax_waves();
        const int steps = call / 61;
        ASSERT_EQ(text_scroller.column_drop_table, relaxed_drops(steps)) << "call " << call;
        ASSERT_EQ(text_scroller.row_shift_table, relaxed_shifts(steps)) << "call " << call;
        const auto& shifts = text_scroller.row_shift_table;
        const auto& drops = text_scroller.column_drop_table;
        if (call % 61 == 0) {
            const bool flat = std::all_of(shifts.begin(), shifts.end(), [](std::int16_t s) { return s == 0; });
            const bool level = std::all_of(drops.begin(), drops.end(), [](std::uint8_t d) { return d == 9; });
            EXPECT_EQ(flat, steps >= 5) << "step " << steps;
            EXPECT_EQ(level, steps >= 9) << "step " << steps;
        }
    }
}

TEST_F(TextScrollerTest, RelaxStepComparesDropsAsSignedBytesAndMovesEveryNonZeroShift) {
    struct Drop {
        std::uint8_t before, after;
    };
    const std::vector<Drop> drops = {{0, 1}, {8, 9}, {9, 9}, {10, 9}, {18, 17}, {127, 126}, {128, 129}, {255, 0}};
    struct Shift {
        std::int16_t before, after;
    };
    const std::vector<Shift> shifts = {{0, 0}, {1, 0}, {5, 4}, {-3, -4}};
    for (std::size_t i = 0; i < drops.size(); ++i) text_scroller.column_drop_table[i] = drops[i].before;
    for (std::size_t i = 0; i < shifts.size(); ++i) text_scroller.row_shift_table[i] = shifts[i].before;
    text_scroller.relax_tick = 60;

    scenes::relax_waves();

    EXPECT_EQ(text_scroller.relax_tick, 0);
    for (std::size_t i = 0; i < drops.size(); ++i) {
        EXPECT_EQ(text_scroller.column_drop_table[i], drops[i].after) << "drop " << int{drops[i].before};
    }
    for (std::size_t i = 0; i < shifts.size(); ++i) {
        EXPECT_EQ(text_scroller.row_shift_table[i], shifts[i].after) << "shift " << shifts[i].before;
    }
}

// ---------------------------------------------------------------------------
// copy_scroll_window

TEST_F(TextScrollerTest, ShiftPhaseRunsTwoToNinetyTwoOnceThenThirtyToNinetyTwo) {
    std::vector<int> phases;
    for (int p = 2; p <= 92; p += 2) phases.push_back(p);
    for (int round = 0; round < 2; ++round) {
        for (int p = 30; p <= 92; p += 2) phases.push_back(p);
    }
    for (std::size_t call = 0; call < phases.size(); ++call) {
        scenes::copy_scroll_window();
        ASSERT_EQ(text_scroller.shift_phase, phases[call]) << "call " << call + 1;
    }
}

struct CopyCase {
    std::uint16_t ring_column;
    std::uint16_t phase_before, phase_after;
};

class CopyScrollWindow : public TextScrollerTest, public ::testing::WithParamInterface<CopyCase> {};

TEST_P(CopyScrollWindow, CopiesEachRingRowFromTheOldestColumnPlusItsShift) {
    const CopyCase& c = GetParam();
    for (std::size_t r = 0; r < 32; ++r) {
        for (std::size_t pos = 0; pos < 190; ++pos) {
            text_scroller.scroll_ring[r][pos] = static_cast<std::uint8_t>(pos + 37 * r);
        }
    }
    // Shifts of any size the copy can take, each entry telling its index.
    for (std::size_t i = 0; i < 80; ++i) text_scroller.row_shift_table[i] = static_cast<std::int16_t>(i % 11);
    std::fill(text_scroller.scroll_window.begin(), text_scroller.scroll_window.end(), 0xEE);
    text_scroller.ring_column = c.ring_column;
    text_scroller.shift_phase = c.phase_before;

    scenes::copy_scroll_window();

    ASSERT_EQ(text_scroller.shift_phase, c.phase_after);
    for (std::size_t row = 0; row < 36; ++row) {
        for (std::size_t col = 0; col < 80; ++col) {
            std::uint8_t expected = 0xEE;  // the border rows are never written
            if (row >= 2 && row < 34) {
                const std::size_t r = row - 2;
                const std::size_t shift = (c.phase_after / 2 + r) % 11;
                expected = text_scroller.scroll_ring[r][c.ring_column + shift + col];
            }
            ASSERT_EQ(text_scroller.scroll_window[80 * row + col], expected) << "row " << row << " col " << col;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(TextScroller, CopyScrollWindow,
                         ::testing::Values(CopyCase{0, 0, 2}, CopyCase{45, 40, 42}, CopyCase{89, 90, 92},
                                           CopyCase{17, 92, 30}));  // one period back

// ---------------------------------------------------------------------------
// render_wave

struct RenderCase {
    std::uint16_t phase_before, phase_after;
};

class RenderWave : public TextScrollerTest, public ::testing::WithParamInterface<RenderCase> {};

TEST_P(RenderWave, LowersEachColumnPairByItsDropAndDrawsEveryWindowByte) {
    const RenderCase& c = GetParam();
    for (std::size_t row = 0; row < 36; ++row) {
        for (std::size_t col = 0; col < 80; ++col) {
            text_scroller.scroll_window[80 * row + col] = static_cast<std::uint8_t>((row * 5 + col * 3 + 1) & 0x0F);
        }
    }
    // Drops from 0 to the largest, 18, each entry telling its index.
    for (std::size_t i = 0; i < 280; ++i) text_scroller.column_drop_table[i] = static_cast<std::uint8_t>(i % 19);
    for (std::uint16_t o = 1; o < kTextBytes; o = static_cast<std::uint16_t>(o + 2)) machine.vga().write_text(o, 0x99);
    std::vector<std::uint8_t> characters;
    for (std::uint16_t o = 0; o < kTextBytes; o = static_cast<std::uint16_t>(o + 2)) characters.push_back(machine.vga().text(o));
    text_scroller.drop_phase = c.phase_before;

    scenes::render_wave();

    ASSERT_EQ(text_scroller.drop_phase, c.phase_after);
    int wrong = 0;
    for (int x = 0; x < 80; ++x) {
        const int drop = (c.phase_after / 2 + x / 2) % 19;
        for (int y = 0; y < 54; ++y) {
            const int row = y - drop;
            const std::uint8_t expected = row >= 0 && row < 36
                                              ? text_scroller.scroll_window[static_cast<std::size_t>(80 * row + x)]
                                              : std::uint8_t{0x9};
            wrong += text_pixel(x, y) != expected;
        }
    }
    EXPECT_EQ(wrong, 0);
    int characters_changed = 0;
    for (std::uint16_t o = 0; o < kTextBytes; o = static_cast<std::uint16_t>(o + 2)) {
        characters_changed += machine.vga().text(o) != characters[o / 2];
    }
    EXPECT_EQ(characters_changed, 0);
}

INSTANTIATE_TEST_SUITE_P(TextScroller, RenderWave,
                         ::testing::Values(RenderCase{0, 4}, RenderCase{100, 104}, RenderCase{272, 276},
                                           RenderCase{276, 0}));  // one period back

// ---------------------------------------------------------------------------
// init_text_grid

TEST_F(TextScrollerTest, GridIsBlackHalfBlocksAndColoursOneToSixShowTheirShades) {
    int black_half_blocks = 0;
    for (std::uint16_t o = 0; o < 4'000; o = static_cast<std::uint16_t>(o + 2)) {
        black_half_blocks += machine.vga().text(o) == kHalfBlock && machine.vga().text(static_cast<std::uint16_t>(o + 1)) == 0;
    }
    EXPECT_EQ(black_half_blocks, 2'000);

    // Cell (c, 0) shows colour c in its upper half and black in its lower half.
    struct Shade {
        std::uint8_t colour, red, green, blue;  // 6-bit levels of the default DAC
    };
    const std::array<Shade, 6> shades = {
        Shade{1, 21, 0, 42}, Shade{2, 42, 0, 63}, Shade{3, 42, 42, 63},
        Shade{4, 0, 0, 21},  Shade{5, 0, 0, 42},  Shade{6, 0, 0, 63},
    };
    for (const Shade& s : shades) scenes::set_text_pixel(s.colour, 0, s.colour);
    FrameImage shown;
    machine.vga().compose(shown, 0, 0);
    ASSERT_EQ(shown.width, 720);  // cells of 9 x 16 dots
    for (const Shade& s : shades) {
        const std::uint8_t* upper = shown.pixel(9 * s.colour + 4, 3);
        const std::uint8_t* lower = shown.pixel(9 * s.colour + 4, 12);
        EXPECT_EQ(upper[0], Vga::expand_level(s.red)) << "colour " << int{s.colour};
        EXPECT_EQ(upper[1], Vga::expand_level(s.green)) << "colour " << int{s.colour};
        EXPECT_EQ(upper[2], Vga::expand_level(s.blue)) << "colour " << int{s.colour};
        EXPECT_EQ(lower[0] + lower[1] + lower[2], 0) << "colour " << int{s.colour};
    }
}

// ---------------------------------------------------------------------------
// Scene E's loop

class ScrollerSceneRun : public TextScrollerTest, public ::testing::WithParamInterface<std::uint32_t> {
protected:
    ScrollerSceneRun() : TextScrollerTest("default,read-ns=" + std::to_string(GetParam())) {}
    // What one read of text memory costs on this machine.
    static Time read_cost() { return nanoseconds(GetParam()); }
};

TEST_P(ScrollerSceneRun, RunsThreeThousandFortyOnePassesPacedOnlyByTextMemoryReads) {
    const Time start = machine.now();

    EXPECT_EQ(scenes::run_text_scroller_scene(), 0);

    EXPECT_EQ(text_scroller.passes, static_cast<std::uint32_t>(kPasses));
    EXPECT_EQ(text_scroller.scroll_text_pos, 0);
    // Each pass reads the 2,880 attributes it rewrites, and waits for nothing else.
    EXPECT_EQ(machine.now() - start, static_cast<Time>(kPasses) * 2'880 * read_cost());
    const int relax_calls = kPasses - kRelaxFromPass + 1;
    EXPECT_EQ(text_scroller.relax_tick, relax_calls % 61);
    EXPECT_EQ(text_scroller.row_shift_table, relaxed_shifts(relax_calls / 61));
    EXPECT_EQ(text_scroller.column_drop_table, relaxed_drops(relax_calls / 61));
}

TEST_P(ScrollerSceneRun, AbortIsTakenAfterTheFeedTheRenderAndTheCopy) {
    // The ring as a few passes would leave it: every column coloured.
    for (auto& row : text_scroller.scroll_ring) std::fill(row.begin(), row.begin() + 180, 0x3);
    machine.keyboard().press({0x39, 0x20});
    const Time start = machine.now();

    EXPECT_EQ(scenes::run_text_scroller_scene(), 1);

    EXPECT_EQ(text_scroller.passes, 1u);
    EXPECT_EQ(machine.now() - start, 2'880 * read_cost());
    EXPECT_EQ(text_scroller.ring_column, 1);
    EXPECT_EQ(text_scroller.drop_phase, 4);
    EXPECT_EQ(text_scroller.shift_phase, 2);
    // The render drew the window before the copy filled it: the page is still black,
    // and the window holds the coloured ring in rows 2 to 33 for the next pass.
    int coloured = 0;
    for (std::uint16_t o = 1; o < 4'000; o = static_cast<std::uint16_t>(o + 2)) coloured += machine.vga().text(o) != 0;
    EXPECT_EQ(coloured, 0);
    const auto& window = text_scroller.scroll_window;
    EXPECT_TRUE(std::all_of(window.begin(), window.begin() + 2 * 80, [](std::uint8_t b) { return b == 0; }));
    EXPECT_TRUE(std::all_of(window.begin() + 2 * 80, window.begin() + 34 * 80, [](std::uint8_t b) { return b == 3; }));
    EXPECT_TRUE(std::all_of(window.begin() + 34 * 80, window.end(), [](std::uint8_t b) { return b == 0; }));
}

// At no cost at all the scene takes no time: nothing in it waits.
INSTANTIATE_TEST_SUITE_P(TextScroller, ScrollerSceneRun, ::testing::Values(2'315u, 1'000u, 0u));

}  // namespace
