#include "scenes/picture_zoom.hpp"

#include "frame/input_poll.hpp"
#include "platform/pc.hpp"
#include "scenes/dot_trail.hpp"
#include "video/planar_screen.hpp"

namespace scenes {

using namespace platform;

PictureZoomState picture_zoom;

namespace {

constexpr std::uint16_t kSequencerIndex = 0x3C4;
constexpr std::uint16_t kSequencerData = 0x3C5;
constexpr std::uint8_t kMapMask = 0x02;

constexpr std::uint16_t kCellColumns = 80;  // of the picture, and 4-pixel columns of the screen
constexpr std::uint16_t kCellRows = 100;    // 2-line rows of the screen
constexpr std::int16_t kCentreColumn = 40;
constexpr std::int16_t kCentreRow = 25;
constexpr std::int16_t kFadeTwiceFromWidth = 25;

// One frame of a pass: the trail, the picture over it, that page shown.
void zoom_frame(std::uint16_t (*show_page)()) {
    video::clear_page();
    draw_dot_trail();
    draw_cell_picture();
    show_page();
    video::wait_retrace();
}

}  // namespace

void draw_cell_picture() {
    auto& z = picture_zoom;
    const std::uint16_t page = video::screen.draw_page;

    // All four planes: every byte paints four adjacent pixels.
    io::out(kSequencerIndex, kMapMask);
    io::out(kSequencerData, 0x0F);

    const auto left = static_cast<std::uint16_t>(z.window_left);
    const auto top = static_cast<std::uint16_t>(z.window_top);
    const auto width = static_cast<std::uint16_t>(z.window_width);
    const auto height = static_cast<std::uint16_t>(z.window_height);
    for (std::uint16_t c = kCellColumns - 1; c >= 1; --c) {
        const auto sx = static_cast<std::uint16_t>(left + static_cast<std::uint32_t>(width) * c / kCellColumns);
        for (std::uint16_t r = kCellRows - 1; r >= 1; --r) {
            const auto sy = static_cast<std::uint16_t>(top + static_cast<std::uint32_t>(height) * r / kCellRows);
            const std::uint8_t v = z.cell_picture[static_cast<std::uint16_t>(kCellColumns * sy + sx) % z.cell_picture.size()];
            if (v == 0) continue;  // transparent: the trail shows through
            memory::poke8(page, static_cast<std::uint16_t>(160 * r + c), v);
            memory::poke8(page, static_cast<std::uint16_t>(160 * r + c + 80), v);
        }
    }

    // Narrow the window about the picture's centre cell (40, 25).
    z.window_width = static_cast<std::int16_t>(z.window_width - 2);
    if (z.window_width <= 0) z.window_width = 1;
    z.window_left = static_cast<std::int16_t>(kCentreColumn - static_cast<std::uint16_t>(z.window_width) / 2);
    z.window_height = static_cast<std::int16_t>(z.window_height - 1);
    if (z.window_height <= 0) z.window_height = 1;
    z.window_top = static_cast<std::int16_t>(kCentreRow - static_cast<std::uint16_t>(z.window_height) / 2);
}

void run_picture_zoom_lead_in() {
    // Straight into page 0, which is on display: the whole picture appears as it is
    // drawn. The script has made page 0 the draw page.
    video::clear_page();
    draw_cell_picture();
    video::show_page0();
}

std::uint16_t run_picture_zoom_scene() {
    auto& fade = dot_trail.trail_fade;
    do {
        zoom_frame(video::show_page1);
        zoom_frame(video::show_page0);
        if (picture_zoom.window_width <= kFadeTwiceFromWidth) fade = static_cast<std::int16_t>(fade - 1);
        zoom_frame(video::show_page1);
        zoom_frame(video::show_page0);
        fade = static_cast<std::int16_t>(fade - 1);
        if (const std::uint16_t abort_code = frame::poll_input()) return abort_code;
    } while (picture_zoom.window_width != 1);
    return 0;
}

}  // namespace scenes
