// draw_ball_scroller and copy_ball_band: the ball sprite and its unwritten corners, the
// offsets looked up by screen position, the visible window of the buffer, the cleared
// buffer, offsets that would leave the buffer, the column shifts; scene H's frame loop.
#include <array>
#include <string_view>
#include <ostream>
#include <vector>

#include "platform/pc.hpp"
#include "scenes/ball_scroller.hpp"
#include "store/ems_store.hpp"
#include "tests/support/program_fixture.hpp"
#include "video/planar_screen.hpp"

namespace {

using namespace platform;
using scenes::ball_scroller;

// glyph_of('[') = 91 − 48 = 43.
constexpr std::uint8_t kBlank = 43;  // glyph of '['
// The buffer sits at offset 32,000 of the page frame: 48 rows of 400 bytes, 19,200 in all.
constexpr std::size_t kBufferAt = 32'000;
constexpr std::size_t kBufferBytes = 19'200;

// The ball: 1 rim, 9 body, 7 highlight; '.' is not written.
constexpr std::array<std::string_view, 6> kBall = {".111111.", "19997791", "19999971",
                                                   "19999991", "19999991", ".111111."};

// The buffer as the balls should leave it, painted ball after ball.
struct Buffer {
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(kBufferBytes, 0);
    // Row r of a ball at offset o starts at o + 400 × r. Each digit is stored as its value (1, 7
    // or 9), and '.' leaves the byte as it was.
    void ball(std::size_t o) {
        for (std::size_t r = 0; r < kBall.size(); ++r) {
            for (std::size_t b = 0; b < 8; ++b) {
                if (kBall[r][b] != '.') bytes[o + 400 * r + b] = static_cast<std::uint8_t>(kBall[r][b] - '0');
            }
        }
    }
};

// Maps a text character to its glyph number by subtracting '0'.
std::uint8_t glyph_of(char c) { return static_cast<std::uint8_t>(c - '0'); }

class BallScrollerTest : public testing_support::ProgramTest {
protected:
    // Four EMS pages are mapped into the page frame, page 0 is set as the page to draw, all planes
    // are enabled, and the frame's 65,536 bytes are zeroed, so the glyph and offset tables and the
    // buffer all start empty.
    void SetUp() override {
        reserve_ems();
        store::map_ems_pages({27, 28, 29, 30});
        planar_screen();
        video::screen.draw_page = video::page0;
        video::set_map_mask(0x0F);
        for (std::uint32_t o = 0; o < 65'536; ++o) poke(o, 0);
    }
    // The offset is cast to 16 bits, so only offsets below 65,536 address distinct bytes.
    static void poke(std::uint32_t offset, std::uint8_t value) {
        memory::poke8(store::ems_store.page_frame_segment, static_cast<std::uint16_t>(offset), value);
    }
    static std::uint8_t peek(std::uint32_t offset) {
        return memory::peek8(store::ems_store.page_frame_segment, static_cast<std::uint16_t>(offset));
    }
    // Glyph g owns 64 two-byte cells starting at 128 × g. Setting the second byte to 1 makes cell
    // k present. Glyph 43 ends at 5,631, below the offset table.
    static void set_cell(std::uint32_t glyph, std::uint32_t k) { poke(128 * glyph + 2 * k + 1, 1); }
    // The offset table starts at 6,000, with 128 bytes per block, one 16-bit entry per cell. Block
    // 201 ends at 31,855, just below the buffer at 32,000.
    static void set_offset(std::uint32_t block, std::uint32_t k, std::uint16_t value) {
        memory::poke16(store::ems_store.page_frame_segment, static_cast<std::uint16_t>(6000 + 128 * block + 2 * k),
                       value);
    }
    std::vector<std::uint8_t> page_frame() const {
        std::vector<std::uint8_t> bytes(65'536);
        for (std::uint32_t o = 0; o < bytes.size(); ++o) bytes[o] = peek(o);
        return bytes;
    }
    // Unchained layout: plane x & 3, byte base + y × 80 + x / 4 of the page.
    std::uint8_t pixel(int x, int y, std::size_t base = 0) const {
        return machine.vga().plane(x & 3)[base + static_cast<std::size_t>(y * 80 + (x >> 2))];
    }
    void fill_page(std::size_t base, std::uint8_t value) {
        for (int p = 0; p < 4; ++p) {
            for (std::size_t o = 0; o < video::kPageBytes; ++o) machine.vga().plane(p)[base + o] = value;
        }
    }
    // Pixels of lines 52..99 of a page that do not show buffer pixel x - scroll of
    // their row.
    int band_mismatches(const std::vector<std::uint8_t>& buffer, int scroll, std::size_t base = 0) const {
        int wrong = 0;
        for (int r = 0; r < 48; ++r) {
            for (int x = 0; x < 320; ++x) {
                wrong += pixel(x, 52 + r, base) != buffer[static_cast<std::size_t>(400 * r + x - scroll)];
            }
        }
        return wrong;
    }
    // Pixels outside lines 52..99 of a page that no longer hold `value`.
    int outside_band_changed(std::uint8_t value, std::size_t base = 0) const {
        int changed = 0;
        for (int y = 0; y < 200; ++y) {
            if (y >= 52 && y < 100) continue;
            for (int x = 0; x < 320; ++x) changed += pixel(x, y, base) != value;
        }
        return changed;
    }
};

TEST_F(BallScrollerTest, LaterBallCoversAnEarlierOneExceptAtItsFourCorners) {
    // Column 0, glyph 1, cells 0 and 1 at position 80 (scroll 0): block 40.
    ball_scroller.ball_columns[0] = 1;
    ball_scroller.ball_scroll = 0;
    set_cell(1, 0);
    set_cell(1, 1);
    // The ball's top-left corner is at row 10, column 20 of the buffer. With scroll 0 that shows
    // at screen (20, 62).
    constexpr std::uint16_t first = 400 * 10 + 20;
    // Row 13, column 25: the second ball's transparent top-left corner lands on row 3, column 5 of
    // the first ball's body.
    constexpr std::uint16_t second = first + 400 * 3 + 5;  // its top-left corner on the first's body
    // Block 40 is (0 + 80 + 0) / 2 for column 0 at scroll 0.
    set_offset(40, 0, first);
    set_offset(40, 1, second);
    fill_page(0, 0xEE);
    scenes::draw_ball_scroller();

    Buffer expected;
    expected.ball(first);
    expected.ball(second);
    EXPECT_EQ(band_mismatches(expected.bytes, 0), 0);
    EXPECT_EQ(outside_band_changed(0xEE), 0);
    // The first ball at (20, 62): its own corners black, its body under the second's corner.
    EXPECT_EQ(pixel(20, 62), 0);
    EXPECT_EQ(pixel(27, 62), 0);
    EXPECT_EQ(pixel(20, 67), 0);
    EXPECT_EQ(pixel(21, 62), 1);
    EXPECT_EQ(pixel(24, 63), 7);
    // Row 3, column 5 of the first ball is a 9, and the second ball's unwritten corner leaves it
    // showing.
    EXPECT_EQ(pixel(25, 65), 9);  // the second's top-left corner
    EXPECT_EQ(pixel(26, 65), 1);  // the second's rim over the first's body
    // Row 13 + 5 = 18 (screen 70), column 25 + 7 = 32. The first ball ends at row 67, so the
    // zeroed buffer shows there.
    EXPECT_EQ(pixel(32, 70), 0);  // the second's bottom-right corner
}

// One lookup case. For example, block 200 for column 4 at scroll 0 requires x + 80 = 400.
struct BlockCase {
    std::size_t column;
    std::int16_t scroll;
    std::uint32_t block;  // (x + 80 + scroll) / 2
};
std::ostream& operator<<(std::ostream& os, const BlockCase& c) {
    return os << "column " << c.column << " scroll " << c.scroll;
}

class BallScrollerBlock : public BallScrollerTest, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(BallScrollerBlock, CellOffsetComesFromTheBlockOfTheColumnsScreenPosition) {
    const BlockCase& c = GetParam();
    const std::uint16_t x = ball_scroller.ball_column_x[c.column];
    constexpr std::uint16_t target = 400 * 20 + 100;
    constexpr std::uint16_t elsewhere = 400 * 30 + 200;
    // Glyph 2 has only cell 5 set; the first byte of a cell is never read.
    for (std::uint32_t k = 0; k < 64; ++k) {
        // The first bytes of glyph 2 and of the blank glyph are set to 0xFF. Only second bytes
        // mark cells, so these must not add any balls.
        poke(128 * 2 + 2 * k, 0xFF);
        poke(128 * kBlank + 2 * k, 0xFF);
    }
    set_cell(2, 5);
    for (std::uint32_t block = 0; block < 202; ++block) {
        // Every entry of every block points at `elsewhere`, so reading any wrong block or cell
        // would draw a ball there and fail the comparison.
        for (std::uint32_t k = 0; k < 64; ++k) set_offset(block, k, static_cast<std::uint16_t>(elsewhere - x));
    }
    // Stored minus x because the ball is drawn at the column's x plus the offset.
    set_offset(c.block, 5, static_cast<std::uint16_t>(target - x));
    ball_scroller.ball_columns[c.column] = 2;
    ball_scroller.ball_scroll = c.scroll;
    scenes::draw_ball_scroller();

    Buffer expected;
    expected.ball(target);
    EXPECT_EQ(band_mismatches(expected.bytes, c.scroll), 0);
}

INSTANTIATE_TEST_SUITE_P(BallScroller, BallScrollerBlock,
                         ::testing::Values(BlockCase{0, 0, 40}, BlockCase{0, -78, 1}, BlockCase{4, 0, 200},
                                           BlockCase{2, -10, 115}, BlockCase{1, -40, 60}));

struct WindowCase {
    std::size_t page;
    std::int16_t scroll;
};
std::ostream& operator<<(std::ostream& os, const WindowCase& c) {
    return os << "page at " << c.page << " scroll " << c.scroll;
}

class BallScrollerWindow : public BallScrollerTest, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(BallScrollerWindow, BandShowsBufferColumnXMinusScrollOnLines52To99) {
    const WindowCase& c = GetParam();
    std::vector<std::uint8_t> buffer(kBufferBytes);
    for (std::size_t i = 0; i < kBufferBytes; ++i) {
        // The values run from 1 to 255, so a byte that was left zero or never copied cannot match
        // by chance.
        buffer[i] = static_cast<std::uint8_t>(((i % 400) * 3 + (i / 400) * 7) % 255 + 1);
        poke(static_cast<std::uint32_t>(kBufferAt + i), buffer[i]);
    }
    fill_page(0, 0xEE);
    fill_page(video::kPageBytes, 0xDD);
    // kPageBytes − page gives the base of the page that is not drawn to.
    const std::size_t other = video::kPageBytes - c.page;
    video::screen.draw_page = c.page == 0 ? video::page0 : video::page1;
    ball_scroller.ball_scroll = c.scroll;
    // Only plane 0 is enabled beforehand, yet all four planes are checked, so the copy cannot
    // depend on the map mask the caller left.
    video::set_map_mask(0x01);
    scenes::copy_ball_band();

    EXPECT_EQ(band_mismatches(buffer, c.scroll, c.page), 0);
    EXPECT_EQ(outside_band_changed(c.page == 0 ? 0xEE : 0xDD, c.page), 0);
    int other_changed = 0;
    for (int p = 0; p < 4; ++p) {
        for (std::size_t o = 0; o < video::kPageBytes; ++o) {
            other_changed += machine.vga().plane(p)[other + o] != (c.page == 0 ? 0xDD : 0xEE);
        }
    }
    EXPECT_EQ(other_changed, 0);
    int buffer_changed = 0;
    for (std::size_t i = 0; i < kBufferBytes; ++i) {
        // copy_ball_band must leave the buffer as it found it. Clearing it is done by
        // draw_ball_scroller.
        buffer_changed += peek(static_cast<std::uint32_t>(kBufferAt + i)) != buffer[i];
    }
    EXPECT_EQ(buffer_changed, 0);
}

INSTANTIATE_TEST_SUITE_P(BallScroller, BallScrollerWindow,
                         ::testing::Values(WindowCase{0, 0}, WindowCase{0, -2}, WindowCase{video::kPageBytes, -40},
                                           WindowCase{0, -78}));

TEST_F(BallScrollerTest, BufferIsClearedAfterEveryCopy) {
    std::vector<std::uint8_t> buffer(kBufferBytes);
    for (std::size_t i = 0; i < kBufferBytes; ++i) {
        buffer[i] = static_cast<std::uint8_t>(i % 251 + 1);
        poke(static_cast<std::uint32_t>(kBufferAt + i), buffer[i]);
    }
    // Guard bytes just outside the buffer, which the clearing must not touch.
    poke(kBufferAt - 1, 0x77);
    poke(kBufferAt + kBufferBytes, 0x77);
    scenes::draw_ball_scroller();  // scroll -78
    EXPECT_EQ(band_mismatches(buffer, -78), 0);
    int left = 0;
    for (std::size_t i = 0; i < kBufferBytes; ++i) left += peek(static_cast<std::uint32_t>(kBufferAt + i)) != 0;
    EXPECT_EQ(left, 0);
    EXPECT_EQ(peek(kBufferAt - 1), 0x77);
    EXPECT_EQ(peek(kBufferAt + kBufferBytes), 0x77);

    scenes::draw_ball_scroller();  // scroll 0: nothing left to show
    // The buffer was cleared and no glyph has a cell set, so the band at scroll 0 is all zero.
    EXPECT_EQ(band_mismatches(std::vector<std::uint8_t>(kBufferBytes, 0), 0), 0);
}

struct HostileCase {
    std::size_t column;
    std::uint16_t offset;
    bool drawn;
};
std::ostream& operator<<(std::ostream& os, const HostileCase& c) {
    return os << "column " << c.column << " offset " << c.offset;
}

class BallScrollerHostile : public BallScrollerTest, public ::testing::WithParamInterface<HostileCase> {};

// The last place for a ball is row 42, column 392 (buffer offset 17,192): its bottom
// row ends on the buffer's last byte. An offset beyond is not drawn at all, and nothing
// outside the buffer changes.
TEST_P(BallScrollerHostile, BallPastTheBufferEndIsSkipped) {
    const HostileCase& c = GetParam();
    set_cell(1, 0);
    // Cell 0 of every block from 1 to 200 gets the same offset, so the case does not depend on
    // which block the column's position selects.
    for (std::uint32_t block = 1; block <= 200; ++block) set_offset(block, 0, c.offset);
    ball_scroller.ball_columns[c.column] = 1;
    const std::vector<std::uint8_t> before = page_frame();
    scenes::draw_ball_scroller();  // scroll -78: buffer columns 78..397 shown

    Buffer expected;
    // Row 42, column 392 is 42 × 400 + 392 = 17,192. The bottom row of a ball placed there ends at
    // 17,192 + 2,000 + 7 = 19,199, the buffer's last byte. Column 4 reaches the same place with
    // offset 16,872.
    if (c.drawn) expected.ball(ball_scroller.ball_column_x[c.column] + c.offset);
    EXPECT_EQ(band_mismatches(expected.bytes, -78), 0);
    if (c.drawn) {
        EXPECT_EQ(pixel(315, 94), 1);  // buffer column 393 of row 42
    }
    const std::vector<std::uint8_t> after = page_frame();
    int changed = 0;
    for (std::size_t o = 0; o < after.size(); ++o) {
        const bool in_buffer = o >= kBufferAt && o < kBufferAt + kBufferBytes;
        // Inside the buffer every byte must be zero after the call's clearing. Outside it every
        // byte must be unchanged.
        changed += in_buffer ? after[o] != 0 : after[o] != before[o];
    }
    EXPECT_EQ(changed, 0);
}

INSTANTIATE_TEST_SUITE_P(
    BallScroller, BallScrollerHostile,
    ::testing::Values(HostileCase{0, 17'192, true}, HostileCase{4, 16'872, true},
                      HostileCase{0, 17'193, false}, HostileCase{4, 16'873, false},
                      HostileCase{0, 19'199, false}, HostileCase{0, 40'000, false},
                      HostileCase{0, 0xFFFF, false}));

TEST_F(BallScrollerTest, ScrollRunsZeroToMinus78AndIsNeverDrawnAtMinus80) {
    std::vector<std::int16_t> drawn_with;
    for (int call = 1; call <= 81; ++call) {
        drawn_with.push_back(ball_scroller.ball_scroll);
        scenes::draw_ball_scroller();
    }
    std::vector<std::int16_t> expected = {-78};
    // The first call draws at the starting −78. After that each call advances by −2 from 0, so
    // call c draws at −2 × ((c − 2) mod 40): call 41 draws at −78 and call 42 draws at 0 again.
    for (int call = 2; call <= 81; ++call) expected.push_back(static_cast<std::int16_t>(-2 * ((call - 2) % 40)));
    EXPECT_EQ(drawn_with, expected);
}

TEST_F(BallScrollerTest, EveryShiftTakesTheNextCharacterAndTheFirstIsNeverShown) {
    const std::string_view text = scenes::ball_text;
    int calls = 0;
    for (int m = 1; m <= 24; ++m) {
        SCOPED_TRACE(m);
        // Shifts fall on calls 1, 41, 81 and so on, 40 calls apart, matching the scroll cycle.
        const int shift_call = 1 + 40 * (m - 1);
        while (calls < shift_call) {
            scenes::draw_ball_scroller();
            ++calls;
        }
        EXPECT_EQ(ball_scroller.ball_scroll, 0);
        EXPECT_EQ(ball_scroller.ball_text_index, m % 24);  // the terminator sends it back to 0
        // Column i holds character m - 5 + i: blanks before character 1, and character 0
        // only once it comes in again after the terminator, in column 5.
        for (int i = 0; i < 6; ++i) {
            const int j = m - 5 + i;
            // For m = 1, columns 0 to 4 hold blanks (j = −4 to 0) and column 5 holds character 1.
            // For m = 24, column 5 wraps to character 0.
            const std::uint8_t expected = j <= 0 ? kBlank : glyph_of(text[static_cast<std::size_t>(j % 24)]);
            EXPECT_EQ(ball_scroller.ball_columns[static_cast<std::size_t>(i)], expected) << i;
        }
    }
}

class BallScrollerScene : public BallScrollerTest {
protected:
    void SetUp() override {
        BallScrollerTest::SetUp();
        // As the slide-in leaves it: page 1 on display and to draw into.
        video::set_start_address(video::kPageBytes);
        video::screen.draw_page = video::page1;
    }
};

TEST_F(BallScrollerScene, LastsUntilTheTerminatorIn461Passes) {
    const std::string_view text = scenes::ball_text;
    const std::uint64_t first = machine.frame();
    // A return of 0 means the scene ran to the end. 922 frames are two for each of the 461 passes.
    EXPECT_EQ(scenes::run_ball_scroller_scene(), 0);
    EXPECT_EQ(machine.frame() - first, 922u);
    EXPECT_EQ(ball_scroller.ball_text_index, 0);
    // The final columns match shift 24: characters 19 to 23, then character 0.
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(ball_scroller.ball_columns[i], glyph_of(text[19 + i])) << i;
    EXPECT_EQ(ball_scroller.ball_columns[5], glyph_of(text[0]));
    EXPECT_EQ(machine.vga().start_address(), 0);
    EXPECT_EQ(video::screen.draw_page, video::page1);
}

TEST_F(BallScrollerScene, FirstFrameGoesIntoTheShownPageOneAndSpaceEndsAfterTheSecond) {
    fill_page(0, 0xEE);
    fill_page(video::kPageBytes, 0xDD);
    const std::uint64_t first = machine.frame();
    // Space: scan code 0x39, character 0x20. The scene returns 1 when it is ended this way.
    machine.keyboard().press({0x39, 0x20});
    EXPECT_EQ(scenes::run_ball_scroller_scene(), 1);
    EXPECT_EQ(machine.frame() - first, 2u);
    EXPECT_EQ(ball_scroller.ball_scroll, -2);
    const std::vector<std::uint8_t> empty(kBufferBytes, 0);
    // The first frame went into page 1 at scroll −78 and the second into page 0 at scroll 0.
    // Everything outside the band on both pages keeps its fill.
    EXPECT_EQ(band_mismatches(empty, -78, video::kPageBytes), 0);
    EXPECT_EQ(outside_band_changed(0xDD, video::kPageBytes), 0);
    EXPECT_EQ(band_mismatches(empty, 0), 0);
    EXPECT_EQ(outside_band_changed(0xEE), 0);
}

}  // namespace
