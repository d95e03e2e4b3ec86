// Palette upload, pause and the two fades: pass counts, retrace counts and levels.
#include "tests/support/program_fixture.hpp"
#include "video/palette.hpp"
#include "video/planar_screen.hpp"

namespace {

using namespace platform;
using namespace video;

class PaletteTest : public testing_support::ProgramTest {
protected:
    void SetUp() override { planar_screen(); }

    struct Counts {
        std::uint64_t uploads;
        std::uint64_t retraces;
    };
    // Starts half a frame in, so no routine begins at a retrace. It then counts DAC block uploads
    // and frames crossed while the routine runs, and expects each routine to end inside a retrace.
    template <typename Routine>
    Counts measure(Routine routine) {
        machine.advance_to(machine.now() + kUnitsPerFrame / 2);  // start mid-frame
        const std::uint64_t uploads = machine.video_bios().dac_block_calls();
        const std::uint64_t frame = machine.frame();
        routine();
        EXPECT_TRUE(machine.in_retrace());
        return {machine.video_bios().dac_block_calls() - uploads, machine.frame() - frame};
    }
};

TEST_F(PaletteTest, UploadSendsTheWorkingPaletteToTheDac) {
    // Bytes cycle 0..63, so entry 0 is (0, 1, 2) and entry 255, bytes 765..767, is (61, 62, 63)
    // after mod 64.
    for (std::size_t i = 0; i < 768; ++i) palettes.working_palette[i] = static_cast<std::uint8_t>(i % 64);
    upload_palette();
    EXPECT_EQ(machine.vga().dac(0), (std::array<std::uint8_t, 3>{0, 1, 2}));
    EXPECT_EQ(machine.vga().dac(255), (std::array<std::uint8_t, 3>{61, 62, 63}));
}

TEST_F(PaletteTest, PauseIsOneHundredRetraces) {
    // The hook-free pause crosses 100 frames and sends nothing to the DAC.
    const auto counts = measure([] { pause_frames(); });
    EXPECT_EQ(counts.retraces, 100u);
    EXPECT_EQ(counts.uploads, 0u);
}

TEST_F(PaletteTest, FadeOutFromSixtyThreeTakesSixtyFourPasses) {
    for (std::size_t i = 0; i < 768; ++i) palettes.working_palette[i] = static_cast<std::uint8_t>(i % 64);
    std::vector<std::array<std::uint8_t, 3>> dac_after_pass;
    // The hook samples entry 10 of the DAC at each frame start during the fade.
    host.on_frame_start = [&](std::uint64_t, Machine& m) { dac_after_pass.push_back(m.vga().dac(10)); };
    // The largest byte is 63, so it takes 64 passes of one upload and one retrace each to bring
    // every byte to 0.
    const auto counts = measure([] { fade_out(); });
    EXPECT_EQ(counts.uploads, 64u);
    EXPECT_EQ(counts.retraces, 64u);
    for (const auto level : palettes.working_palette) ASSERT_EQ(level, 0);
    // Entry 10 starts at (30, 31, 32): each component reaches 0 at the pass of its value.
    ASSERT_GE(dac_after_pass.size(), 33u);
    EXPECT_EQ(dac_after_pass[28], (std::array<std::uint8_t, 3>{1, 2, 3}));  // after pass 29
    // After pass 30 red is at 0; green and blue trail by one and two.
    EXPECT_EQ(dac_after_pass[29], (std::array<std::uint8_t, 3>{0, 1, 2}));
    // Blue, starting at 32, is the last of the three to reach 0.
    EXPECT_EQ(dac_after_pass[31], (std::array<std::uint8_t, 3>{0, 0, 0}));
}

TEST_F(PaletteTest, FadeOutOfBlackIsOnePass) {
    // An all-zero working palette still costs one upload and one retrace.
    const auto counts = measure([] { fade_out(); });
    EXPECT_EQ(counts.uploads, 1u);
    EXPECT_EQ(counts.retraces, 1u);
}

TEST_F(PaletteTest, FadeInFromBlackTakesTwiceTheLargestPlusOneRetraces) {
    // (i * 5) % 41 spans 0..40 and reaches 40 (i = 8 gives 40). That is 40 steps of one plus a
    // pass at the end, and each pass takes two retraces.
    for (std::size_t i = 0; i < 768; ++i) palettes.target_palette[i] = static_cast<std::uint8_t>((i * 5) % 41);
    const auto counts = measure([] { fade_in(); });
    EXPECT_EQ(counts.uploads, 41u);       // the largest byte is 40
    EXPECT_EQ(counts.retraces, 2u * 41u);
    EXPECT_EQ(palettes.working_palette, palettes.target_palette);
}

TEST_F(PaletteTest, FadeInToItselfIsOnePassOfTwoRetraces) {
    // Even with nothing to change, fade_in makes one pass of two retraces.
    palettes.working_palette.fill(7);
    palettes.target_palette.fill(7);
    const auto counts = measure([] { fade_in(); });
    EXPECT_EQ(counts.uploads, 1u);
    EXPECT_EQ(counts.retraces, 2u);
}

TEST_F(PaletteTest, FadeInOfAByteAboveItsTargetWrapsThroughZero) {
    palettes.working_palette.fill(20);
    palettes.target_palette.fill(20);
    // This byte is the only one above its target.
    palettes.working_palette[100] = 21;
    std::vector<std::uint8_t> levels;
    host.on_frame_start = [&](std::uint64_t, Machine&) { levels.push_back(palettes.working_palette[100]); };
    const auto counts = measure([] { fade_in(); });
    // The byte keeps rising instead of falling: 21 up to 255, then 0 and up to 20, which is 255
    // steps. With the extra pass that ends every fade in, that makes 256 uploads at two retraces
    // each.
    EXPECT_EQ(counts.uploads, 256u);
    EXPECT_EQ(counts.retraces, 512u);
    EXPECT_EQ(palettes.working_palette[100], 20);
    // The sampled levels must include the top of the wrap, 255, and its bottom, 0.
    EXPECT_NE(std::find(levels.begin(), levels.end(), 255), levels.end());
    EXPECT_NE(std::find(levels.begin(), levels.end(), 0), levels.end());
}

}  // namespace
