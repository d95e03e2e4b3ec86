// A host that shows pictures composes a frame only when its picture can have changed
// since the last one composed (what the VGA marks as changed, tests/platform), the
// blinks change a text picture only with their phase and go through four pictures,
// which are shown again rather than composed, and over a whole show no change of
// picture goes unseen.
#include <gtest/gtest.h>

#include <functional>

#include "host/core/play/picture_watch.hpp"
#include "host/core/play/run.hpp"
#include "platform/machine.hpp"
#include "tests/support/show_data.hpp"

namespace {

using platform::Vga;
using Change = host::PictureWatch::Change;

Vga text_screen() {
    Vga vga;
    vga.load_registers(platform::vga_mode_03_registers());
    vga.load_dac(platform::vga_ega_dac());
    vga.fill_text('A', 0x07);
    return vga;
}

Vga graphics_screen() {
    Vga vga;
    vga.load_registers(platform::vga_mode_13_registers());
    vga.load_dac(platform::vga_default_256_dac());
    return vga;
}

TEST(PictureWatch, AChangeSinceTheLastCompositionIsAPicture) {
    Vga vga = text_screen();
    host::PictureWatch watch;
    platform::FrameImage image;
    EXPECT_EQ(watch.look(vga, 0, 0), Change::picture);
    vga.compose(image, 0, 0);
    EXPECT_EQ(watch.look(vga, 0, 1), Change::none);
    vga.write_text(0, 'B');
    EXPECT_EQ(watch.look(vga, 0, 2), Change::picture);
    // Until it is composed, the change stands.
    EXPECT_EQ(watch.look(vga, 0, 3), Change::picture);
    vga.compose(image, 0, 3);
    EXPECT_EQ(watch.look(vga, 0, 4), Change::none);
}

TEST(PictureWatch, StartAddressBlinkPhaseAndForgetting) {
    Vga vga = text_screen();
    host::PictureWatch watch;
    platform::FrameImage image;
    EXPECT_EQ(watch.look(vga, 0, 8), Change::picture);
    vga.compose(image, 0, 8);
    EXPECT_EQ(watch.look(vga, 0, 15), Change::none);
    EXPECT_EQ(watch.look(vga, 0, 16), Change::blinks);    // the next blink phase
    EXPECT_EQ(watch.look(vga, 80, 17), Change::picture);  // another start address
    vga.compose(image, 80, 17);
    EXPECT_EQ(watch.look(vga, 80, 18), Change::none);
    watch.forget();
    EXPECT_EQ(watch.look(vga, 80, 19), Change::picture);
}

// Composes, keeps and checks frames `first` to `last` as the window does: where the
// watch has a picture kept for a blink state, it is the one the VGA composes, and the
// rows it may differ in from the frame before hold all that do.
void follow_blinks(host::PictureWatch& watch, Vga& vga, std::uint64_t first, std::uint64_t last,
                   std::uint64_t& kept_shown, std::uint64_t& rows_told) {
    platform::FrameImage image;
    platform::FrameImage before;
    if (first > 0) vga.compose(before, 0, first - 1);
    std::vector<std::uint8_t> differ;
    for (std::uint64_t frame = first; frame <= last; ++frame) {
        const Change change = watch.look(vga, 0, frame);
        vga.compose(image, 0, frame);
        const host::PictureWatch::Kept kept = watch.kept();
        if (change == Change::blinks && kept.picture != nullptr) {
            ++kept_shown;
            EXPECT_EQ(kept.picture->rgb, image.rgb) << "frame " << frame;
            if (kept.rows != nullptr) {
                ++rows_told;
                EXPECT_TRUE(host::differing_rows(before, image, differ)) << "frame " << frame;
                for (std::size_t y = 0; y < differ.size(); ++y) {
                    EXPECT_FALSE(differ[y] != 0 && (*kept.rows)[y] == 0) << "frame " << frame << ", row " << y;
                }
            }
        }
        if (change != Change::none) watch.keep(image);
        before = image;
    }
}

TEST(PictureWatch, BlinkPicturesAreShownAgainUntilThePictureChanges) {
    Vga vga = text_screen();
    vga.write_text(1, 0x87);  // a blinking character
    vga.set_cursor_location(2);
    host::PictureWatch watch;
    std::uint64_t kept_shown = 0;
    std::uint64_t rows_told = 0;
    // The four states are composed in the first 32 frames, the first of them (whose
    // text had only then changed) once more at frame 32; then they are only shown
    // again.
    follow_blinks(watch, vga, 0, 31, kept_shown, rows_told);
    EXPECT_EQ(kept_shown, 0u);
    follow_blinks(watch, vga, 32, 95, kept_shown, rows_told);
    EXPECT_EQ(kept_shown, 7u);
    EXPECT_EQ(rows_told, 7u);

    // A change of text forgets them: the new text's states are composed afresh.
    vga.write_text(4, 'Z');
    EXPECT_EQ(watch.look(vga, 0, 96), Change::picture);
    EXPECT_EQ(watch.kept().picture, nullptr);
    watch.forget();
    kept_shown = rows_told = 0;
    follow_blinks(watch, vga, 96, 127, kept_shown, rows_told);
    EXPECT_EQ(kept_shown, 0u);
    follow_blinks(watch, vga, 128, 159, kept_shown, rows_told);
    EXPECT_EQ(kept_shown, 3u);
}

// Text that changes at every frame is never kept: nothing is copied for nothing.
TEST(PictureWatch, TextThatChangesAtEveryFrameIsNotKept) {
    Vga vga = text_screen();
    host::PictureWatch watch;
    platform::FrameImage image;
    for (std::uint64_t frame = 0; frame < 40; ++frame) {
        vga.write_text(0, static_cast<std::uint8_t>('A' + frame % 26));
        ASSERT_EQ(watch.look(vga, 0, frame), Change::picture);
        vga.compose(image, 0, frame);
        watch.keep(image);
        ASSERT_EQ(watch.kept().picture, nullptr) << "frame " << frame;
    }
    // Still from here (frame 40 begins a blink phase): that state is kept.
    EXPECT_EQ(watch.look(vga, 0, 40), Change::blinks);
    EXPECT_EQ(watch.kept().picture, nullptr);
    vga.compose(image, 0, 40);
    watch.keep(image);
    ASSERT_NE(watch.kept().picture, nullptr);
    EXPECT_EQ(watch.kept().picture->rgb, image.rgb);
}

TEST(PictureWatch, DifferingRows) {
    platform::FrameImage a;
    a.resize(4, 5);
    platform::FrameImage b = a;
    b.pixel(3, 1)[2] = 9;
    b.pixel(0, 4)[0] = 1;
    std::vector<std::uint8_t> rows;
    EXPECT_TRUE(host::differing_rows(a, b, rows));
    EXPECT_EQ(rows, (std::vector<std::uint8_t>{0, 1, 0, 0, 1}));
    const std::vector<std::uint8_t> only_row_4{0, 0, 0, 0, 1};
    EXPECT_TRUE(host::differing_rows(a, b, rows, &only_row_4));
    EXPECT_EQ(rows, only_row_4);
    const std::vector<std::uint8_t> only_row_2{0, 0, 1, 0, 0};
    EXPECT_FALSE(host::differing_rows(a, b, rows, &only_row_2));
    EXPECT_EQ(rows, (std::vector<std::uint8_t>(5, 0)));
}

TEST(PictureWatch, GraphicsPicturesAreNotKept) {
    Vga vga = graphics_screen();
    host::PictureWatch watch;
    platform::FrameImage image;
    EXPECT_EQ(watch.look(vga, 0, 0), Change::picture);
    vga.compose(image, 0, 0);
    watch.keep(image);
    EXPECT_EQ(watch.look(vga, 0, 32), Change::none);
    EXPECT_EQ(watch.kept().picture, nullptr);
}

// What the watch relies on: the VGA's blinks (cursor and blinking characters) keep
// their state for as long as its blink phase stays the same.
TEST(PictureWatch, TheBlinksChangeOnlyWithTheBlinkPhase) {
    Vga vga = text_screen();
    vga.write_text(1, 0x87);  // a blinking character
    vga.set_cursor_location(2);
    platform::FrameImage first;
    platform::FrameImage image;
    for (std::uint64_t group = 0; group < 8; ++group) {
        const std::uint64_t start = group * Vga::kCursorBlinkFrames;
        ASSERT_EQ(vga.blink_phase(start), group);
        vga.compose(first, 0, start);
        for (std::uint64_t frame = start + 1; frame < start + Vga::kCursorBlinkFrames; ++frame) {
            EXPECT_EQ(vga.blink_phase(frame), group);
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
        said_changed = watch.look(machine.vga(), machine.vga().start_address(), frame) != Change::none;
    }
    bool wants_frame(std::uint64_t) override { return true; }
    void frame(std::uint64_t frame, const platform::FrameImage& image) override {
        ++frames;
        const host::PictureWatch::Kept kept = watch.kept();
        if (said_changed && kept.picture != nullptr && kept.picture->rgb != image.rgb) wrongly_kept.push_back(frame);
        watch.keep(image);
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
    std::vector<std::uint64_t> wrongly_kept;
};

TEST(PictureWatch, NoChangeGoesUnseenInTheWholeShow) {
    EveryFrame host;
    platform::Machine machine(platform::Profile{}, &host, testing_support::generated_data());
    EXPECT_EQ(host::run_program_on(machine), 0);
    EXPECT_GT(host.frames, 8000u);
    EXPECT_GT(host.changes, 7000u);
    EXPECT_TRUE(host.unseen.empty()) << host.unseen.size() << " unseen, the first at frame " << host.unseen.front();
    EXPECT_TRUE(host.wrongly_kept.empty()) << host.wrongly_kept.size() << " kept pictures wrong, the first at frame "
                                           << host.wrongly_kept.front();
}

}  // namespace
