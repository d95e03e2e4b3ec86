// The window composes a frame only when its picture can have changed: each thing the
// picture is made of counts, the blinks change it only every eight frames, and over a
// whole show no change of picture goes unseen.
#include <gtest/gtest.h>

#include <functional>

#include "host/picture_watch.hpp"
#include "host/run.hpp"
#include "platform/machine.hpp"
#include "tests/support/show_data.hpp"

namespace {

using platform::Vga;

Vga text_screen() {
    Vga vga;
    vga.load_registers(platform::vga_mode_03_registers());
    vga.load_dac(platform::vga_ega_dac());
    vga.fill_text('A', 0x07);
    return vga;
}

struct ChangeCase {
    const char* what;
    std::function<void(Vga&)> change;
};

TEST(PictureWatch, EachPartOfThePictureCounts) {
    for (const ChangeCase& c : {
             ChangeCase{"a plane", [](Vga& v) { v.plane(3)[65'535] ^= 1; }},
             ChangeCase{"text memory", [](Vga& v) { v.text(32'767) ^= 1; }},
             ChangeCase{"the DAC", [](Vga& v) { v.set_dac(255, 1, 2, 3); }},
             ChangeCase{"an attribute register", [](Vga& v) { v.set_attribute_register(0x13, 4); }},
             ChangeCase{"a CRTC register", [](Vga& v) {
                            v.write_port(platform::vga_port::crtc_index, platform::vga_reg::crtc_cursor_location_low);
                            v.write_port(platform::vga_port::crtc_data, 77);
                        }},
             ChangeCase{"a sequencer register", [](Vga& v) {
                            v.write_port(platform::vga_port::sequencer_index, platform::vga_reg::seq_clocking_mode);
                            v.write_port(platform::vga_port::sequencer_data, 0x01);
                        }},
             ChangeCase{"a graphics register", [](Vga& v) {
                            v.write_port(platform::vga_port::graphics_index, platform::vga_reg::gc_miscellaneous);
                            v.write_port(platform::vga_port::graphics_data, 0x05);
                        }},
         }) {
        Vga vga = text_screen();
        host::PictureWatch watch;
        EXPECT_TRUE(watch.changed(vga, 0, 0)) << c.what;
        EXPECT_FALSE(watch.changed(vga, 0, 1)) << c.what;
        c.change(vga);
        EXPECT_TRUE(watch.changed(vga, 0, 2)) << c.what;
        EXPECT_FALSE(watch.changed(vga, 0, 3)) << c.what;
    }
}

TEST(PictureWatch, StartAddressBlinkPhaseAndForgetting) {
    const Vga vga = text_screen();
    host::PictureWatch watch;
    EXPECT_TRUE(watch.changed(vga, 0, 8));
    EXPECT_FALSE(watch.changed(vga, 0, 15));
    EXPECT_TRUE(watch.changed(vga, 0, 16));   // the next blink phase
    EXPECT_TRUE(watch.changed(vga, 80, 17));  // another start address
    EXPECT_FALSE(watch.changed(vga, 80, 18));
    watch.forget();
    EXPECT_TRUE(watch.changed(vga, 80, 19));
}

// What the watch relies on: the VGA's blinks (cursor and blinking characters) keep
// their state for eight frames at a time.
TEST(PictureWatch, TheBlinksChangeOnlyEveryEighthFrame) {
    Vga vga = text_screen();
    vga.text(1) = 0x87;  // a blinking character
    vga.set_cursor_location(2);
    platform::FrameImage first;
    platform::FrameImage image;
    for (std::uint64_t group = 0; group < 8; ++group) {
        const std::uint64_t start = group * host::PictureWatch::kBlinkFrames;
        vga.compose(first, 0, start);
        for (std::uint64_t frame = start + 1; frame < start + host::PictureWatch::kBlinkFrames; ++frame) {
            vga.compose(image, 0, frame);
            EXPECT_EQ(image.rgb, first.rgb) << frame;
        }
    }
}

// The whole show, every frame composed: whenever a picture differs from the one
// before, the watch said so before it was composed.
class EveryFrame : public platform::Host {
public:
    void frame_start(std::uint64_t frame, platform::Machine& machine) override {
        if (frame == 10) machine.keyboard().press({0x2E, 'c'});
        said_changed = watch.changed(machine.vga(), machine.vga().start_address(), frame);
    }
    bool wants_frame(std::uint64_t) override { return true; }
    void frame(std::uint64_t frame, const platform::FrameImage& image) override {
        ++frames;
        if (image.width != last.width || image.height != last.height || image.rgb != last.rgb) {
            ++changes;
            if (!said_changed) unseen.push_back(frame);
            last = image;
        }
    }
    void audio(std::span<const std::uint8_t>) override {}
    void console_line(std::string_view) override {}
    void notice(std::string_view) override {}
    void trace(const platform::TraceEvent&) override {}

    host::PictureWatch watch;
    bool said_changed = false;
    platform::FrameImage last;
    std::uint64_t frames = 0;
    std::uint64_t changes = 0;
    std::vector<std::uint64_t> unseen;
};

TEST(PictureWatch, NoChangeGoesUnseenInTheWholeShow) {
    EveryFrame host;
    platform::Machine machine(platform::Profile{}, &host, testing_support::generated_data());
    EXPECT_EQ(host::run_program_on(machine), 0);
    EXPECT_GT(host.frames, 8000u);
    EXPECT_GT(host.changes, 7000u);
    EXPECT_TRUE(host.unseen.empty()) << host.unseen.size() << " unseen, the first at frame " << host.unseen.front();
}

}  // namespace
