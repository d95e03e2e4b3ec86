#include "scenes/ball_scroller.hpp"

#include "frame/input_poll.hpp"
#include "platform/pc.hpp"
#include "store/ems_store.hpp"
#include "video/planar_screen.hpp"

namespace scenes {

using namespace platform;

BallScrollerState ball_scroller;

namespace {

constexpr std::uint16_t kSequencerIndex = 0x3C4;
constexpr std::uint16_t kSequencerData = 0x3C5;
constexpr std::uint8_t kMapMask = 0x02;

constexpr std::uint16_t kCells = 64;
constexpr std::uint16_t kColumnWidth = 80;
constexpr std::int16_t kScrollStep = 2;
constexpr std::int16_t kScrollLimit = -80;
constexpr std::uint16_t kBandOffset = 52 * 80;  // line 52 of the draw page

// The ball: 1 rim, 9 body, 7 highlight; 0 marks a corner byte that is not written.
constexpr std::array<std::array<std::uint8_t, 8>, 6> kBallSprite = {{
    {0, 1, 1, 1, 1, 1, 1, 0},
    {1, 9, 9, 9, 7, 7, 9, 1},
    {1, 9, 9, 9, 9, 9, 7, 1},
    {1, 9, 9, 9, 9, 9, 9, 1},
    {1, 9, 9, 9, 9, 9, 9, 1},
    {0, 1, 1, 1, 1, 1, 1, 0},
}};
// From the ball's top-left byte to one past its last: five rows down, eight across.
constexpr std::uint16_t kSpriteSpan = 5 * kBallBufferWidth + 8;

// The ball with its top-left corner at buffer offset o. An offset from the table that
// would put any of its bytes past the buffer is not drawn: the table comes from a
// data file, and the buffer must hold whatever it says.
void ball_sprite(std::uint16_t frame, std::uint16_t o) {
    if (o > kBallBufferBytes - kSpriteSpan) return;
    for (std::uint16_t r = 0; r < kBallSprite.size(); ++r) {
        for (std::uint16_t b = 0; b < kBallSprite[r].size(); ++b) {
            const std::uint8_t colour = kBallSprite[r][b];
            if (colour == 0) continue;
            memory::poke8(frame, static_cast<std::uint16_t>(kBallBuffer + o + kBallBufferWidth * r + b), colour);
        }
    }
}

}  // namespace

void copy_ball_band() {
    const std::uint16_t frame = store::ems_store.page_frame_segment;
    const std::uint16_t page = video::screen.draw_page;
    const auto window = static_cast<std::uint16_t>(-ball_scroller.ball_scroll);  // buffer column 0..78
    io::out(kSequencerIndex, kMapMask);
    for (std::uint16_t q = 0; q < 4; ++q) {
        io::out(kSequencerData, static_cast<std::uint8_t>(1u << q));
        for (std::uint16_t r = 0; r < kBallBufferRows; ++r) {
            for (std::uint16_t b = 0; b < 80; ++b) {
                const auto from = static_cast<std::uint16_t>(kBallBuffer + kBallBufferWidth * r + 4 * b + q + window);
                memory::poke8(page, static_cast<std::uint16_t>(kBandOffset + 80 * r + b), memory::peek8(frame, from));
            }
        }
    }
}

void draw_ball_scroller() {
    auto& s = ball_scroller;
    const std::uint16_t frame = store::ems_store.page_frame_segment;

    for (std::size_t n = 0; n < s.ball_column_x.size(); ++n) {
        const std::uint16_t x = s.ball_column_x[n];
        // The column's screen x plus 80 picks its block of offsets.
        const auto p = static_cast<std::uint16_t>(x + kColumnWidth + s.ball_scroll);
        const std::uint8_t g = s.ball_columns[n];
        for (std::uint16_t k = 0; k < kCells; ++k) {
            if (memory::peek8(frame, static_cast<std::uint16_t>(kBallGlyphBytes * g + 2 * k + 1)) == 0) continue;
            const std::uint16_t offset = memory::peek16(frame, static_cast<std::uint16_t>(kBallOffsets + 64 * p + 2 * k));
            ball_sprite(frame, static_cast<std::uint16_t>(x + offset));
        }
    }

    copy_ball_band();

    memory::fill32(frame, kBallBuffer, 0, kBallBufferBytes / 4);  // rep stosd

    s.ball_scroll = static_cast<std::int16_t>(s.ball_scroll - kScrollStep);
    if (s.ball_scroll > kScrollLimit) return;
    // One column further: every glyph moves left and the next character comes in.
    s.ball_scroll = 0;
    for (std::size_t i = 0; i + 1 < s.ball_columns.size(); ++i) s.ball_columns[i] = s.ball_columns[i + 1];
    s.ball_text_index = static_cast<std::uint16_t>(s.ball_text_index + 1);
    if (ball_text[s.ball_text_index % ball_text.size()] == '\0') s.ball_text_index = 0;
    s.ball_columns[5] = static_cast<std::uint8_t>(ball_text[s.ball_text_index % ball_text.size()] - '0');
}

std::uint16_t run_ball_scroller_scene() {
    do {
        draw_ball_scroller();  // into page 1, as the path flight left the draw page
        video::show_page1();
        video::wait_retrace();
        draw_ball_scroller();
        video::show_page0();
        video::wait_retrace();
        if (const std::uint16_t abort_code = frame::poll_input()) return abort_code;
    } while (ball_scroller.ball_text_index != 0);
    return 0;
}

}  // namespace scenes
