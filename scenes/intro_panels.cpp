/*
 * Draws the intro panels over the starfield. panel_step counts one tick per frame. On tick 1,
 * compose_panel renders the next 36 characters into the panel image and intro_text_pos moves on by
 * 36. Ticks 2 to 12 lower panel_dim from 12 to 1, ticks 302 to 312 raise it back to 12, and every
 * tick from 2 to 312 calls blit_panel. Ticks 313 to 449 draw no panel, and tick 450 starts the
 * cycle again. The scene loop calls panel_step after the stars on both pages.
 */
#include "scenes/intro_panels.hpp"

#include "frame/input_poll.hpp"
#include "platform/pc.hpp"
#include "scenes/starfield.hpp"
#include "store/ems_store.hpp"
#include "video/planar_screen.hpp"

namespace scenes {

using namespace platform;

IntroPanelsState intro_panels;

namespace {

constexpr std::uint16_t kSequencerIndex = 0x3C4;
constexpr std::uint16_t kSequencerData = 0x3C5;
constexpr std::uint8_t kMapMask = 0x02;

constexpr std::uint16_t kGlyphSize = 16;
constexpr std::uint16_t kPanelColumns = 12;
// Panel pixel (0, 0) lands on screen pixel (64, 76): 76 lines of 80 bytes, 16 bytes in.
constexpr std::uint16_t kPanelScreenOffset = 76 * 80 + 64 / 4;

// The panel cycle, in frames counted by panel_tick.
constexpr std::uint16_t kComposeTick = 1;
constexpr std::uint16_t kFadeInEnd = 12;
constexpr std::uint16_t kFullEnd = 301;
constexpr std::uint16_t kFadeOutEnd = 312;
constexpr std::uint16_t kCycleEnd = 450;

}  // namespace

void compose_panel() {
    const std::uint16_t frame = store::ems_store.page_frame_segment;
    for (std::uint16_t k = 0; k < kPanelChars; ++k) {
        const char c = intro_text[static_cast<std::size_t>(intro_panels.intro_text_pos + k) % intro_text.size()];
        const auto g = static_cast<std::uint8_t>(c - '0');
        const std::uint16_t line = k / kPanelColumns;
        const std::uint16_t column = k % kPanelColumns;
        for (std::uint16_t r = 0; r < kGlyphSize; ++r) {
            const auto from = static_cast<std::uint16_t>(kGlyphSize * g + kPanelFontWidth * r);
            const auto to = static_cast<std::uint16_t>(kPanelImage + kPanelWidth * (kGlyphSize * line + r) +
                                                       kGlyphSize * column);
            // One glyph row: 16 bytes, moved as four 32-bit words.
            for (std::uint16_t b = 0; b < kGlyphSize; ++b) {
                memory::poke8(frame, static_cast<std::uint16_t>(to + b),
                              memory::peek8(frame, static_cast<std::uint16_t>(from + b)));
            }
        }
    }
}

void blit_panel() {
    const std::uint16_t frame = store::ems_store.page_frame_segment;
    const std::uint16_t page = video::screen.draw_page;
    io::out(kSequencerIndex, kMapMask);
    for (std::uint16_t p = 0; p < 4; ++p) {
        // The map mask index is sent once; each later write to the data port selects the next
        // single plane.
        io::out(kSequencerData, static_cast<std::uint8_t>(1u << p));
        for (std::uint16_t y = 0; y < kPanelHeight; ++y) {
            for (std::uint16_t i = 0; i < kPanelWidth / 4; ++i) {
                const std::uint8_t v =
                    memory::peek8(frame, static_cast<std::uint16_t>(kPanelImage + kPanelWidth * y + 4 * i + p));
                if (v == 0) continue;  // transparent: the stars show through
                memory::poke8(page, static_cast<std::uint16_t>(kPanelScreenOffset + 80 * y + i),
                              static_cast<std::uint8_t>(v - intro_panels.panel_dim));
            }
        }
    }
}

void panel_step() {
    auto& s = intro_panels;
    s.panel_tick = static_cast<std::uint16_t>(s.panel_tick + 1);
    const std::uint16_t t = s.panel_tick;
    if (t == kComposeTick) {
        compose_panel();
        s.intro_text_pos = static_cast<std::uint16_t>(s.intro_text_pos + kPanelChars);
    } else if (t <= kFadeInEnd) {
        s.panel_dim = static_cast<std::uint8_t>(s.panel_dim - 1);
        blit_panel();
    } else if (t <= kFullEnd) {
        blit_panel();
    } else if (t <= kFadeOutEnd) {
        s.panel_dim = static_cast<std::uint8_t>(s.panel_dim + 1);
        blit_panel();
    } else if (t >= kCycleEnd) {
        s.panel_tick = 0;
    }
}

std::uint16_t run_intro_panels_scene() {
    do {
        video::show_page1();
        video::wait_retrace();
        video::clear_page();
        draw_stars();
        panel_step();
        video::show_page0();
        video::wait_retrace();
        video::clear_page();
        draw_stars();
        panel_step();
        if (const std::uint16_t abort_code = frame::poll_input()) return abort_code;
    } while (intro_panels.intro_text_pos != kIntroTextBytes);
    return 0;
}

}  // namespace scenes
