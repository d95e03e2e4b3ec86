// What a shown frame costs the live window on the processor, piece by piece: telling
// whether the picture can have changed, composing it, and scaling it to the window in
// software, for the text screen and a 320x200 screen. Prints figures; asserts nothing.
#include <chrono>
#include <cstdio>
#include <functional>

#include "host/core/play/picture_watch.hpp"
#include "host/core/picture/scaling.hpp"
#include "platform/vga.hpp"

namespace {

// Returns the mean microseconds per call of `work`, timed on the steady clock and called with each
// round index from 0 to rounds-1; rounds must be above zero, since the total is divided by it.
double microseconds_each(int rounds, const std::function<void(int)>& work) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) work(i);
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / rounds;
}

// `change(vga, i)` changes a byte of the memory that the screen shows.
void measure(const char* name, platform::Vga& vga, const std::function<void(platform::Vga&, int)>& change) {
    constexpr int kRounds = 300;
    platform::FrameImage image;
    host::PictureWatch watch;
    std::printf("%s\n", name);
    // Composes once before any timing, so `image` already holds the picture's width and height,
    // which the scaling loop below needs for its rectangles.
    vga.compose(image, 0, 0);
    std::printf("  unchanged picture, told      %8.1f us\n",
                microseconds_each(kRounds, [&](int) { watch.look(vga, 0, 0); }));
    std::printf("  changed picture, told        %8.1f us\n", microseconds_each(kRounds, [&](int i) {
                    // The change comes before each look, so every timed round has a picture that
                    // can have changed.
                    change(vga, i);
                    watch.look(vga, 0, 0);
                }));
    std::printf("  composed                     %8.1f us\n",
                microseconds_each(kRounds, [&](int i) { vga.compose(image, 0, static_cast<std::uint64_t>(i)); }));
    // One buffer sized for the largest window, 1280 pixels a row; each scale writes from its
    // top-left corner with a row stride of 1280, whatever the rectangle's size.
    std::vector<std::uint32_t> window(1280 * 960);
    host::SoftwareScaler scaler;
    for (const host::Scaling scaling : {host::Scaling::sharp, host::Scaling::nearest, host::Scaling::integer}) {
        for (const auto& [w, h] : {std::pair{960, 720}, std::pair{1280, 960}}) {
            // Only the rectangle's width and height are used here, as the size that the picture is
            // scaled to for this scaling and window.
            const host::Rect r = host::picture_rect(scaling, image.width, image.height, w, h);
            std::printf("  %dx%d to %4dx%-4d %-8s %8.1f us\n", image.width, image.height, r.w, r.h,
                        std::string(host::scaling_name(scaling)).c_str(), microseconds_each(kRounds, [&](int) {
                            scaler.scale(image, scaling, {}, window.data(), 1280, r.w, r.h);
                        }));
        }
    }
}

}  // namespace

int main() {
    platform::Vga text;
    text.load_registers(platform::vga_mode_03_registers());
    text.load_dac(platform::vga_ega_dac());
    text.fill_text('A', 0x07);
    measure("text screen", text, [](platform::Vga& vga, int i) {
        // The round index is the offset, so rounds 0 to 299 each touch a different byte; XOR with
        // 1 flips its low bit, so the byte always differs from before.
        const auto offset = static_cast<std::uint16_t>(i);
        vga.write_text(offset, static_cast<std::uint8_t>(vga.text(offset) ^ 1));
    });

    platform::Vga graphics;
    graphics.load_registers(platform::vga_mode_13_registers());
    graphics.load_dac(platform::vga_default_256_dac());
    // Each byte gets i*7 plus the plane number, e.g. byte 3 of plane 1 gets 22, so the planes hold
    // varied values rather than one repeated one.
    for (int p = 0; p < 4; ++p) {
        for (std::size_t i = 0; i < platform::Vga::kPlaneSize; ++i) graphics.plane(p)[i] = static_cast<std::uint8_t>(i * 7 + static_cast<std::size_t>(p));
    }
    measure("320x200, 256 colours", graphics, [](platform::Vga& vga, int i) {
        const auto offset = static_cast<std::uint16_t>(i);
        vga.write_window(offset, static_cast<std::uint8_t>(vga.read_window(offset) ^ 1));
    });
    return 0;
}
