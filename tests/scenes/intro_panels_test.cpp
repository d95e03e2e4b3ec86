// The intro text panels: composing a panel from the font sheet, drawing it over the
// stars with its brightness offset, the 450-frame panel cycle, and scene B's loop.
#include <vector>

#include "scenes/intro_panels.hpp"
#include "scenes/starfield.hpp"
#include "store/ems_store.hpp"
#include "tests/support/program_fixture.hpp"
#include "video/planar_screen.hpp"

namespace {

using namespace platform;
using scenes::intro_panels;

constexpr std::uint16_t kSheetBytes = 705 * 16;
constexpr std::uint16_t kImageBytes = 192 * 48;
constexpr std::uint16_t kPageOffset1 = 16'000;  // page 1 in video memory
constexpr std::uint8_t kStar = 0x55;            // what the stars left on the page

// Where panel pixel (0, 0) lands on the screen.
constexpr int kPanelX = 64;
constexpr int kPanelY = 76;

class IntroPanelsTest : public testing_support::ProgramTest {
protected:
    void SetUp() override {
        planar_screen();
        reserve_ems();
        store::map_ems_pages({15, 16, 17, 18});
        video::screen.draw_page = video::page0;
    }

    static std::uint16_t frame() { return store::ems_store.page_frame_segment; }
    static void put(std::uint32_t offset, std::uint8_t value) {
        memory::poke8(frame(), static_cast<std::uint16_t>(offset), value);
    }
    static std::uint8_t get(std::uint32_t offset) { return memory::peek8(frame(), static_cast<std::uint16_t>(offset)); }

    // Every font sheet pixel the same non-zero value: every glyph, the blank included,
    // is a solid block.
    static void solid_sheet(std::uint8_t value) {
        for (std::uint32_t i = 0; i < kSheetBytes; ++i) put(i, value);
    }

    // The byte of screen pixel (x, y) in the page at `page_offset` of video memory.
    std::uint8_t& pixel(int x, int y, std::size_t page_offset = 0) {
        return machine.vga().plane(x & 3)[page_offset + static_cast<std::size_t>(y * 80 + (x >> 2))];
    }
    static bool in_panel(int x, int y) {
        return x >= kPanelX && x < kPanelX + 192 && y >= kPanelY && y < kPanelY + 48;
    }
};

// ---------------------------------------------------------------------------
// compose_panel

// Arbitrary sheet contents, zeros included, so that a byte taken from the wrong place shows.
std::uint8_t sheet_byte(std::uint32_t i) {
    return static_cast<std::uint8_t>((i * 2'654'435'761u) >> 24);
}

class ComposePanel : public IntroPanelsTest, public ::testing::WithParamInterface<int> {};

TEST_P(ComposePanel, CopiesEachGlyphRowToItsLineAndColumnOfTheImage) {
    const int panel = GetParam();
    const auto first = static_cast<std::size_t>(36 * panel);
    for (std::uint32_t i = 0; i < kSheetBytes; ++i) put(i, sheet_byte(i));

    // Character k of the panel is on line k / 12, column k % 12; row r of its glyph g
    // is the 16 sheet bytes at 16g + 705r.
    std::vector<std::uint8_t> expected(kImageBytes);
    for (std::size_t k = 0; k < 36; ++k) {
        const auto g = static_cast<std::uint8_t>(scenes::intro_text[first + k] - '0');
        const std::size_t line = k / 12;
        const std::size_t column = k % 12;
        for (std::size_t r = 0; r < 16; ++r) {
            for (std::size_t b = 0; b < 16; ++b) {
                expected[192 * (16 * line + r) + 16 * column + b] =
                    sheet_byte(static_cast<std::uint32_t>(16 * g + 705 * r + b));
            }
        }
    }
    // Whatever was there before must go: the image starts as the opposite of the result.
    for (std::uint32_t i = 0; i < kImageBytes; ++i) put(0x7FFF + i, static_cast<std::uint8_t>(~expected[i]));
    put(0x7FFE, 0xA5);
    put(0x7FFF + kImageBytes, 0x5A);

    intro_panels.intro_text_pos = static_cast<std::uint16_t>(first);
    scenes::compose_panel();

    int wrong = 0;
    for (std::uint32_t i = 0; i < kImageBytes; ++i) wrong += get(0x7FFF + i) != expected[i];
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(get(0x7FFE), 0xA5);
    EXPECT_EQ(get(0x7FFF + kImageBytes), 0x5A);
    EXPECT_EQ(intro_panels.intro_text_pos, first);  // panel_step moves it on, not the composition
}

INSTANTIATE_TEST_SUITE_P(IntroPanels, ComposePanel, ::testing::Range(0, 6));

// ---------------------------------------------------------------------------
// blit_panel

struct BlitCase {
    std::uint8_t dim;
    std::uint16_t draw_page;
};

class BlitPanel : public IntroPanelsTest, public ::testing::WithParamInterface<BlitCase> {};

// Panel pixel (x, y): zeros, values below every dim, and values up to 255.
std::uint8_t panel_value(int x, int y) {
    return static_cast<std::uint8_t>(x * 3 + y * 7);
}

TEST_P(BlitPanel, DrawsNonZeroPixelsLessTheDimAtTheCentreOverWhatIsThere) {
    const BlitCase& c = GetParam();
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 192; ++x) put(static_cast<std::uint32_t>(0x7FFF + 192 * y + x), panel_value(x, y));
    }
    for (int p = 0; p < 4; ++p) {
        for (std::size_t o = 0; o < 2u * kPageOffset1; ++o) machine.vga().plane(p)[o] = kStar;
    }
    // Another routine left no plane selected and the sequencer on another register.
    video::set_map_mask(0x00);
    io::out(vga_port::sequencer_index, vga_reg::seq_clocking_mode);
    intro_panels.panel_dim = c.dim;
    video::screen.draw_page = c.draw_page;

    scenes::blit_panel();

    const std::size_t drawn = c.draw_page == video::page0 ? 0 : kPageOffset1;
    const std::size_t other = c.draw_page == video::page0 ? kPageOffset1 : 0;
    int wrong = 0;
    int wrong_elsewhere = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            std::uint8_t expected = kStar;
            if (in_panel(x, y)) {
                const std::uint8_t v = panel_value(x - kPanelX, y - kPanelY);
                if (v != 0) expected = static_cast<std::uint8_t>(v - c.dim);  // modulo 256
            }
            wrong += pixel(x, y, drawn) != expected;
            wrong_elsewhere += pixel(x, y, other) != kStar;
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(wrong_elsewhere, 0);
}

INSTANTIATE_TEST_SUITE_P(IntroPanels, BlitPanel,
                         ::testing::Values(BlitCase{1, video::page0},    // full brightness
                                           BlitCase{11, video::page1},   // first fade-in step
                                           BlitCase{12, video::page0}));  // darkest

// ---------------------------------------------------------------------------
// panel_step

TEST_F(IntroPanelsTest, PanelCycleComposesFadesInHoldsFadesOutAndRestsFor450Frames) {
    constexpr std::uint8_t kFont = 0x80;
    solid_sheet(kFont);

    // What each frame of a cycle draws: nothing (0) or the panel at a dim.
    std::vector<int> cycle;
    cycle.push_back(0);                                  // composition
    for (int d = 11; d >= 1; --d) cycle.push_back(d);    // fade-in
    cycle.insert(cycle.end(), 289, 1);                   // full brightness
    for (int d = 2; d <= 12; ++d) cycle.push_back(d);    // fade-out
    cycle.insert(cycle.end(), 138, 0);                   // rest
    ASSERT_EQ(cycle.size(), 450u);

    int compositions = 0;
    for (std::size_t call = 0; call < 2 * cycle.size() + 1; ++call) {
        const std::size_t t = call % cycle.size();
        pixel(kPanelX, kPanelY) = 0;
        pixel(kPanelX + 191, kPanelY + 47) = 0;
        scenes::panel_step();
        if (t == 0) ++compositions;

        const int expected_dim = cycle[t];
        const int drawn = expected_dim == 0 ? 0 : kFont - expected_dim;
        ASSERT_EQ(pixel(kPanelX, kPanelY), drawn) << "call " << call + 1;
        ASSERT_EQ(pixel(kPanelX + 191, kPanelY + 47), drawn) << "call " << call + 1;
        if (expected_dim != 0) {
            ASSERT_EQ(intro_panels.panel_dim, expected_dim) << "call " << call + 1;
        }
        ASSERT_EQ(intro_panels.intro_text_pos, 36 * compositions) << "call " << call + 1;
        if (t == cycle.size() - 1) {
            EXPECT_EQ(intro_panels.panel_tick, 0);
            EXPECT_EQ(intro_panels.panel_dim, 12);
        }
    }
}

// ---------------------------------------------------------------------------
// Scene B's loop

class IntroPanelsScene : public IntroPanelsTest {
protected:
    void SetUp() override {
        IntroPanelsTest::SetUp();
        // All 200 stars out, on the line to the top left corner: never in the panel.
        for (std::size_t i = 0; i < scenes::kStars; ++i) {
            scenes::starfield.star_x[i] = 0;
            scenes::starfield.star_y[i] = 0;
            scenes::starfield.star_z[i] = 20;
        }
        scenes::starfield.star_count = scenes::kStars;
    }
};

TEST_F(IntroPanelsScene, LastsTwoThousandTwoHundredFiftyTwoFramesAndDrawsTheBlankPanelOnce) {
    constexpr std::uint8_t kFont = 0x80;
    solid_sheet(kFont);  // the blank glyph too, so that the sixth panel shows
    const std::uint64_t first = machine.frame();

    EXPECT_EQ(scenes::run_intro_panels_scene(), 0);

    EXPECT_EQ(machine.frame() - first, 2 * 1126u);
    EXPECT_EQ(intro_panels.intro_text_pos, 216);
    EXPECT_EQ(intro_panels.panel_dim, 11);
    EXPECT_EQ(intro_panels.panel_tick, 2);
    EXPECT_EQ(scenes::starfield.star_count, 200);
    EXPECT_EQ(video::screen.draw_page, video::page1);
    // The last frame (page 1) drew the sixth panel at its first fade-in step; the one
    // before (page 0) composed it and drew no panel.
    int wrong_last = 0;
    int wrong_before = 0;
    for (int y = kPanelY; y < kPanelY + 48; ++y) {
        for (int x = kPanelX; x < kPanelX + 192; ++x) {
            wrong_last += pixel(x, y, kPageOffset1) != kFont - 11;
            wrong_before += pixel(x, y) != 0;
        }
    }
    EXPECT_EQ(wrong_last, 0);
    EXPECT_EQ(wrong_before, 0);
}

struct AbortCase {
    std::uint64_t key_frame;  // frame of the scene, from 1, at whose start space is pressed
    std::uint64_t frames;     // frames the scene lasts
};

class PanelSceneAbort : public IntroPanelsScene, public ::testing::WithParamInterface<AbortCase> {};

TEST_P(PanelSceneAbort, IsTakenAfterBothFramesOfThePass) {
    const AbortCase& c = GetParam();
    const std::uint64_t first = machine.frame();
    host.keys.insert({first + c.key_frame, Keystroke{0x39, 0x20}});

    EXPECT_EQ(scenes::run_intro_panels_scene(), 1);

    EXPECT_EQ(machine.frame() - first, c.frames);
    EXPECT_EQ(intro_panels.panel_tick, c.frames);  // one panel step a frame
    EXPECT_EQ(video::screen.draw_page, video::page1);
}

INSTANTIATE_TEST_SUITE_P(IntroPanels, PanelSceneAbort,
                         ::testing::Values(AbortCase{1, 2}, AbortCase{2, 2}, AbortCase{3, 4}, AbortCase{4, 4}));

}  // namespace
