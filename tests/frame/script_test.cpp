// The demo script from setup to exit, run headless on the free data set: the order of
// its steps, their durations in frames, what the frames show, the sound cues, and
// the aborts that leave through the exit path.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <iterator>

#include "platform/machine.hpp"
#include "platform/pc.hpp"
#include "sound/sample_player.hpp"
#include "tests/support/show_data.hpp"
#include "tests/support/show_run.hpp"

namespace {

using namespace platform;
using namespace testing_support;
using Kind = TraceEvent::Kind;

// At frame 0 'c' chooses the run with samples and space the silent one; later in the show space
// and End abort.
constexpr Keystroke kC{0x2E, 'c'};
constexpr Keystroke kSpace{0x39, 0x20};
constexpr Keystroke kEnd{0x4F, 0x00};
constexpr Keystroke kKeypadEnd{0x4F, '1'};

std::vector<std::uint8_t> data_file(const std::string& code) {
    std::ifstream in(generated_data() / ("VELTOR" + code + ".ZEK"), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int largest(const std::vector<std::uint8_t>& bytes) {
    return *std::max_element(bytes.begin(), bytes.end());
}

ShowRunOptions show(std::multimap<std::uint64_t, Keystroke> keys) {
    ShowRunOptions options;
    options.data_directory = generated_data();
    options.keys = std::move(keys);
    return options;
}

// Scene events match on their scene letter and all others on their value; the first match wins,
// and when nothing matches the failure is recorded and 0 returned so the test goes on.
std::uint64_t frame_of(const ShowRun& run, Kind kind, int value = 0, char scene = 0) {
    for (const auto& e : run.host.events) {
        if (e.kind == kind && (kind == Kind::scene_start || kind == Kind::scene_end ? e.scene == scene : e.value == value)) {
            return e.frame;
        }
    }
    ADD_FAILURE() << "no such event";
    return 0;
}

// Scene E's end event carries its number of passes; -1 when scene E never ended.
int scene_e_passes(const ShowRun& run) {
    for (const auto& e : run.host.events) {
        if (e.kind == Kind::scene_end && e.scene == 'E') return e.value;
    }
    return -1;
}

std::string event_text(const TraceEvent& e) {
    switch (e.kind) {
    case Kind::mode: return "mode " + std::to_string(e.value);
    case Kind::key: return "key";
    case Kind::scene_start: return std::string("start ") + e.scene;
    case Kind::scene_end: return std::string("end ") + e.scene;
    case Kind::cue: return "cue " + std::to_string(e.value);
    case Kind::abort: return "abort " + std::to_string(e.value);
    case Kind::exit: return "exit " + std::to_string(e.value);
    case Kind::stop: return "stop " + e.detail;
    }
    return "";
}

std::vector<std::string> event_texts(const ShowRun& run) {
    std::vector<std::string> texts;
    for (const auto& e : run.host.events) texts.push_back(event_text(e));
    return texts;
}

// One run of each kind, shared by the tests that only read their results.
const ShowRun& run_with_samples() {
    // A static local built by a lambda runs the show once, on the first call; every later test
    // reads that same run.
    static const ShowRun run = [] {
        ShowRun r;
        run_show(r, show({{0, kC}}));
        return r;
    }();
    return run;
}

const ShowRun& run_silent() {
    static const ShowRun run = [] {
        ShowRun r;
        run_show(r, show({{0, kSpace}}));
        return r;
    }();
    return run;
}

TEST(DemoScript, WithSamplesEveryStepComesInOrder) {
    const ShowRun& run = run_with_samples();
    EXPECT_EQ(event_texts(run),
              (std::vector<std::string>{"mode 19", "mode 3", "key", "mode 18", "mode 19", "cue 1", "start A",
                                        "end A", "start B", "end B", "start C", "end C", "cue 2", "cue 3",
                                        "mode 3", "start E", "end E", "cue 4", "mode 19", "start F", "end F",
                                        "start G", "end G", "mode 18", "mode 19", "start H", "end H",
                                        "start I", "mode 19", "end I", "mode 3", "cue 5", "exit 0"}));
    // Status 0, no EMS handle left, and the timer back at divisor 0xFFFF with the BIOS handler.
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.ems_handles_in_use, 0u);
    EXPECT_EQ(run.timer_divisor, 0xFFFF);
    EXPECT_EQ(run.timer_vector, Machine::kBiosTimerHandler);
}

// Each stretch is the range of a sample file that a cue plays: S1 and S5 from byte 1, S4 from byte
// 128, S3 in two halves of 21,020 bytes; the largest step between neighbouring bytes inside them
// bounds every step in the output.
TEST(DemoScript, SoundOfTheWholeShowHasNoClickAtAJoinAndNoClippedRun) {
    // The stretches of the samples that the cues play, each without a jump inside it.
    struct Stretch {
        std::string code;
        std::size_t first, end;
    };
    const std::array<Stretch, 7> stretches = {{{"S0", 0, 51'383},
                                               {"S1", 1, 65'535},
                                               {"S2", 0, 36'070},
                                               {"S3", 0, 21'020},
                                               {"S3", 21'020, 42'040},
                                               {"S4", 128, 18'463},
                                               {"S5", 1, 31'044}}};
    int music = 0;  // the largest step inside the music
    for (const Stretch& s : stretches) {
        const auto bytes = data_file(s.code);
        for (std::size_t i = s.first; i + 1 < s.end; ++i) music = std::max(music, std::abs(bytes[i + 1] - bytes[i]));
    }
    const std::vector<std::uint8_t>& sound = run_with_samples().host.audio_samples;
    ASSERT_GT(sound.size(), 1'000'000u);
    // Every stretch is heard; where one begins after something else, and wherever a
    // cue cuts in, the step is no larger than the music's own.
    for (const Stretch& s : stretches) {
        const auto bytes = data_file(s.code);
        const auto begin = bytes.begin() + static_cast<std::ptrdiff_t>(s.first);
        // The first 256 bytes of each stretch must appear somewhere in the output, so each is
        // heard from its start at least once.
        const auto heard = std::search(sound.begin(), sound.end(), begin, begin + 256);
        EXPECT_NE(heard, sound.end()) << s.code << " from byte " << s.first << " is never heard";
    }
    std::size_t rest = sound.size() - 1;  // the level the converter keeps after the player stops
    while (rest > 0 && sound[rest - 1] == sound.back()) --rest;
    // A step larger than the music's largest counts as a click; before the final steady level, a
    // sample at 0 or 255 followed by the same value counts as a clipped run, so the held level at
    // the end is left out of that check.
    for (std::size_t i = 0; i + 1 < sound.size(); ++i) {
        ASSERT_LE(std::abs(sound[i + 1] - sound[i]), music) << "a click at sample " << i;
        if (i < rest && (sound[i] == 0 || sound[i] == 255)) {
            ASSERT_NE(sound[i + 1], sound[i]) << "a run of clipped samples at sample " << i;
        }
    }
}

TEST(DemoScript, SilentShowWritesNoCueAfterTheFirstAndNeverStartsThePlayer) {
    const ShowRun& run = run_silent();
    EXPECT_EQ(event_texts(run),
              (std::vector<std::string>{"mode 19", "mode 3", "key", "mode 18", "mode 19", "cue 1", "start A",
                                        "end A", "start B", "end B", "start C", "end C", "mode 3", "start E",
                                        "end E", "mode 19", "start F", "end F", "start G", "end G", "mode 18",
                                        "mode 19", "start H", "end H", "start I", "mode 19", "end I", "mode 3",
                                        "exit 0"}));
    EXPECT_EQ(run.timer_divisor, 0);  // never reprogrammed
    EXPECT_EQ(run.timer_vector, Machine::kBiosTimerHandler);
    EXPECT_EQ(run.ems_handles_in_use, 0u);
    // Without sound the program ends in the frame of its last mode set.
    ASSERT_GE(run.host.events.size(), 2u);
    // The last two events, mode 3 and exit, fall in the same frame.
    EXPECT_EQ(run.host.events.back().frame, run.host.events[run.host.events.size() - 2].frame);
}

TEST(DemoScript, DurationsInFrames) {
    // One fade-out pass per palette level up to the largest: a largest level of 63 gives 64
    // passes.
    const auto fade_out_passes = static_cast<std::uint64_t>(largest(data_file("02")) + 1);
    // Two retraces per level of the second palette: a largest level of 63 gives 128 retraces.
    const auto fade_in_retraces = static_cast<std::uint64_t>(2 * (largest(data_file("08")) + 1));
    for (const ShowRun* run : {&run_with_samples(), &run_silent()}) {
        const bool silent = run == &run_silent();
        SCOPED_TRACE(silent ? "silent" : "with samples");
        EXPECT_EQ(frame_of(*run, Kind::scene_end, 0, 'A') - frame_of(*run, Kind::scene_start, 0, 'A'), 200u);
        const std::uint64_t show_start = frame_of(*run, Kind::scene_end, 0, 'C');
        const std::uint64_t text_mode = frame_of(*run, Kind::scene_start, 0, 'E');
        if (silent) {
            // pause, fade-out, fade-in, pause, the eight frames of the drop
            EXPECT_EQ(text_mode - show_start, 100u + fade_out_passes + fade_in_retraces + 100u + 8u);
        } else {
            // With samples the pause and both fades lie between cues 2 and 3, and the wait for the
            // sound follows them.
            EXPECT_EQ(frame_of(*run, Kind::cue, 3) - frame_of(*run, Kind::cue, 2),
                      100u + fade_out_passes + fade_in_retraces);
            EXPECT_GT(text_mode - frame_of(*run, Kind::cue, 3), 8u);  // the sound holds the picture
        }
        // the scenes paced by the retrace last a fixed number of frames
        for (const auto& [scene, frames] : std::vector<std::pair<char, std::uint64_t>>{
                 {'B', 2'252}, {'C', 96}, {'F', 40}, {'G', 676}, {'H', 922}, {'I', 1'496}}) {
            // Each scene's length is its end frame less its start frame.
            EXPECT_EQ(frame_of(*run, Kind::scene_end, 0, scene) - frame_of(*run, Kind::scene_start, 0, scene), frames)
                << scene;
        }
        // the text-mode scene runs as fast as the machine reads text memory
        EXPECT_EQ(scene_e_passes(*run), 3'041);
        // 3,041 passes take between 15 and 30 seconds at about 70 frames a second.
        const std::uint64_t e_frames = frame_of(*run, Kind::scene_end, 0, 'E') - text_mode;
        EXPECT_GE(e_frames, 15u * 70u);
        EXPECT_LE(e_frames, 30u * 70u);
        // the pause after scene G, then the slide-in; the slide-out after scene H
        EXPECT_EQ(frame_of(*run, Kind::scene_start, 0, 'H') - frame_of(*run, Kind::scene_end, 0, 'G'), 100u + 200u);
        // One frame after scene H ends, then the 200-frame slide-out.
        EXPECT_EQ(frame_of(*run, Kind::scene_start, 0, 'I') - frame_of(*run, Kind::scene_end, 0, 'H'), 1u + 200u);
    }
    // The fifth sample, 31,044 bytes at 11,363.6 a second, holds the end for 2.73 s.
    const ShowRun& run = run_with_samples();
    // 2.73 s at about 70 frames a second is about 191.2 frames, so the exit falls 191 or 192
    // frames after cue 5.
    const std::uint64_t held = frame_of(run, Kind::exit) - frame_of(run, Kind::cue, 5);
    EXPECT_GE(held, 191u);
    EXPECT_LE(held, 192u);
    EXPECT_EQ(frame_of(run_silent(), Kind::exit), frame_of(run_silent(), Kind::scene_end, 0, 'I'));
}

TEST(DemoScript, CostOfTextMemoryReadsSetsTheLengthOfSceneEAndNothingElse) {
    ShowRun slow;
    ShowRunOptions options = show({{0, kSpace}});
    // Doubling the cost of a text-memory read must double only scene E's frames.
    options.profile = "default,read-ns=4630";  // twice the default
    run_show(slow, options);
    const ShowRun& normal = run_silent();
    ASSERT_EQ(event_texts(slow), event_texts(normal));
    // The pass count is fixed, so only the time per pass changes.
    EXPECT_EQ(scene_e_passes(slow), scene_e_passes(normal));
    const auto e_frames = [](const ShowRun& run) {
        return static_cast<double>(frame_of(run, Kind::scene_end, 0, 'E') - frame_of(run, Kind::scene_start, 0, 'E'));
    };
    EXPECT_NEAR(e_frames(slow), 2 * e_frames(normal), 2.0);
    // Every other step keeps its frames: the events before scene E's end fall on the
    // same frames, those after it all move by the same amount.
    const auto e_end = static_cast<std::size_t>(
        std::find_if(normal.host.events.begin(), normal.host.events.end(),
                     [](const TraceEvent& e) { return e.kind == Kind::scene_end && e.scene == 'E'; }) -
        normal.host.events.begin());
    // The shift is measured at scene E's end event itself; every event from there on must move by
    // exactly that many frames, and every earlier one by none.
    const std::uint64_t shift = slow.host.events[e_end].frame - normal.host.events[e_end].frame;
    for (std::size_t i = 0; i < normal.host.events.size(); ++i) {
        EXPECT_EQ(slow.host.events[i].frame, normal.host.events[i].frame + (i >= e_end ? shift : 0))
            << event_text(normal.host.events[i]);
    }
}

// Start address and sample channel at every frame start of a run with samples.
struct FrameLog {
    // The display start address at the frame start.
    std::uint16_t start;
    // The segment of the sample buffer the player is reading.
    std::uint16_t buffer;
    // The byte offset the player has reached in that buffer.
    std::uint16_t position;
};

// The show is run afresh, and its on_frame_start callback appends one entry per frame.
std::vector<FrameLog> log_frames(const std::multimap<std::uint64_t, Keystroke>& keys) {
    std::vector<FrameLog> log;
    ShowRun run;
    ShowRunOptions options = show(keys);
    options.on_frame_start = [&](std::uint64_t, Machine& machine) {
        log.push_back({machine.vga().start_address(), sound::SampleChannel.current_buffer,
                       sound::SampleChannel.position});
    };
    run_show(run, options);
    return log;
}

TEST(DemoScript, ScreenDropBeginsWhenTheThirdSampleHasPlayedThirtyThousandBytes) {
    const auto log = log_frames({{0, kC}});
    const std::uint16_t third = sound::sample_buffer_segment(2);
    // 65,376 is 160 below 0 in a 16-bit address, two lines of 80 above page 0.
    const auto drop = std::find_if(log.begin(), log.end(), [](const FrameLog& f) { return f.start == 65'376; });
    ASSERT_NE(drop, log.end());
    EXPECT_EQ(drop->buffer, third);
    EXPECT_GE(drop->position, 30'000);
    const auto before = *(drop - 1);
    // The frame before the drop is the last one in which the third sample had not yet reached byte
    // 30,000.
    EXPECT_TRUE(before.buffer != third || before.position < 30'000);
    EXPECT_EQ(before.start, 0);
    // The distance below 0 doubles each frame: 160, 320, 640 up to 20,480, which is 2 to 256 lines
    // of 80.
    const std::array<std::uint16_t, 8> starts = {65'376, 65'216, 64'896, 64'256, 62'976, 60'416, 55'296, 45'056};
    for (std::size_t i = 0; i < starts.size(); ++i) EXPECT_EQ((drop + static_cast<std::ptrdiff_t>(i))->start, starts[i]);
}

TEST(DemoScript, SlidesMoveTheStartAddressOneLineAFrame) {
    const auto log = log_frames({{0, kSpace}});
    const auto slide_in = std::find_if(log.begin(), log.end(), [](const FrameLog& f) { return f.start == 80; });
    ASSERT_NE(slide_in, log.end());
    // Slide-in frame n has start n × 80, from 80 up to 16,000.
    for (std::uint16_t n = 1; n <= 200; ++n) ASSERT_EQ((slide_in + n - 1)->start, n * 80) << n;
    const auto slide_out = std::find_if(slide_in + 200, log.end(), [](const FrameLog& f) { return f.start == 15'920; });
    ASSERT_NE(slide_out, log.end());
    // Slide-out frame n has start 16,000 - n × 80, from 15,920 down to 0.
    for (std::uint16_t n = 1; n <= 200; ++n) ASSERT_EQ((slide_out + n - 1)->start, 16'000 - n * 80) << n;
}

TEST(DemoScript, TransitionsWriteTheTextScreenAndTheDacTablesOfTheLaterScenes) {
    ShowRun run;
    ShowRunOptions options = show({{0, kSpace}});
    std::vector<std::uint8_t> text;
    std::array<std::array<std::uint8_t, 3>, 256> dac{};
    std::uint64_t pause_frame = 0;
    options.on_frame_start = [&](std::uint64_t frame, Machine& machine) {
        // the pause after scene G: the DAC of scenes F and G, the text screen of step 27
        for (const auto& e : run.host.events) {
            // The events are scanned as they are recorded; scene G's end is already in the list by
            // the time the frame 50 later starts, so the capture happens once.
            if (e.kind == Kind::scene_end && e.scene == 'G' && frame == e.frame + 50) {
                pause_frame = frame;
                // 4,000 bytes: 80 × 25 cells of a character and an attribute.
                for (std::uint16_t i = 0; i < 4'000; ++i) text.push_back(machine.vga().text(i));
                for (int i = 0; i < 256; ++i) dac[static_cast<std::size_t>(i)] = machine.vga().dac(static_cast<std::uint8_t>(i));
            }
        }
    };
    run_show(run, options);
    ASSERT_NE(pause_frame, 0u);
    // The first 1,000 cells are zero; cell 1,000 holds character 0xDC with attribute 0.
    for (std::size_t i = 0; i < 2'000; ++i) ASSERT_EQ(text[i], 0) << i;
    EXPECT_EQ(text[2'000], 0xDC);
    EXPECT_EQ(text[2'001], 0x00);
    EXPECT_EQ(dac[1], (std::array<std::uint8_t, 3>{20, 10, 40}));
    EXPECT_EQ(dac[6], (std::array<std::uint8_t, 3>{10, 20, 60}));
    EXPECT_EQ(dac[10], (std::array<std::uint8_t, 3>{10, 10, 10}));
    EXPECT_EQ(dac[21], (std::array<std::uint8_t, 3>{30, 30, 30}));
    EXPECT_EQ(dac[22], (std::array<std::uint8_t, 3>{0, 0, 0}));
    EXPECT_EQ(dac[34], (std::array<std::uint8_t, 3>{20, 20, 20}));
    EXPECT_EQ(dac[45], (std::array<std::uint8_t, 3>{60, 60, 60}));
    // Entry 7 was never written, so it keeps the BIOS default.
    EXPECT_EQ(dac[7], (std::array<std::uint8_t, 3>{42, 42, 42}));   // the BIOS default
    EXPECT_EQ(dac[58], vga_default_256_dac()[58]);
}

// ---------------------------------------------------------------------------
// What the frames show

using Rgb = std::array<std::uint8_t, 3>;

Rgb rgb_at(const FrameImage& image, int x, int y) {
    const auto* p = image.pixel(x, y);
    return {p[0], p[1], p[2]};
}

// Three bytes per palette index, each level widened by Vga::expand_level to the image's RGB scale.
Rgb colour_of(const std::vector<std::uint8_t>& palette, std::uint8_t index) {
    return {Vga::expand_level(palette[index * 3u]), Vga::expand_level(palette[index * 3u + 1]),
            Vga::expand_level(palette[index * 3u + 2])};
}

// Counts the pixels whose three channels are not all zero.
int lit_pixels(const FrameImage& image) {
    int lit = 0;
    for (std::size_t i = 0; i < image.rgb.size(); i += 3) lit += (image.rgb[i] | image.rgb[i + 1] | image.rgb[i + 2]) != 0;
    return lit;
}

long brightness(const FrameImage& image) {
    long sum = 0;
    for (const auto v : image.rgb) sum += v;
    return sum;
}

// The frames to capture come from the events of the shared run with samples; the show is then run
// again with the same input, keeping images only of those frames.
class ShowFrames : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const ShowRun& plan = run_with_samples();
        a = frame_of(plan, Kind::scene_start, 0, 'A');
        picture = frame_of(plan, Kind::cue, 2);
        drop_end = frame_of(plan, Kind::scene_start, 0, 'E');
        third = frame_of(plan, Kind::scene_start, 0, 'H');
        const auto fade_out_passes = static_cast<std::uint64_t>(largest(data_file("02")) + 1);
        // The fade-out begins 101 frames after cue 2, once the 100-frame pause has passed.
        fade_start = picture + 101;
        // The last frame of the fade-out, one pass per palette level.
        fade_end = fade_start + static_cast<std::uint64_t>(fade_out_passes) - 1;
        ShowRunOptions options = show({{0, kC}});
        options.frames = {a + 1, a + 2, a + 4, a + 6, picture + 1, picture + 50, fade_start + 10,
                          fade_start + 30, fade_end, drop_end - 7, drop_end, third};
        run = new ShowRun;
        run_show(*run, options);
    }
    static void TearDownTestSuite() {
        delete run;
        run = nullptr;
    }
    // at() throws for a frame that was not in the capture list.
    static const FrameImage& frame(std::uint64_t n) { return run->host.frames.at(n); }

    // Created in SetUpTestSuite and deleted in TearDownTestSuite.
    static inline ShowRun* run = nullptr;
    static inline std::uint64_t a = 0, picture = 0, fade_start = 0, fade_end = 0, drop_end = 0, third = 0;
};

TEST_F(ShowFrames, SceneAStartsWithOneStarThatMovesOutwardAndBrightens) {
    EXPECT_EQ(lit_pixels(frame(a + 1)), 0);  // page 1, not drawn yet
    EXPECT_EQ(lit_pixels(frame(a + 2)), 1);  // star 0 alone
    EXPECT_EQ(lit_pixels(frame(a + 4)), 3);
    // Star 0, from the star file, at its z on each of those frames.
    const auto stars = data_file("00");
    // The star file is three arrays of 200 little-endian words, x, y and z, so star 0's values sit
    // at words 0, 200 and 400.
    const auto word = [&](std::size_t i) { return static_cast<std::int16_t>(stars[2 * i] | stars[2 * i + 1] << 8); };
    const int x = word(0), y = word(200);
    int z = word(400);
    const auto palette = data_file("02");
    double last_distance = -1;
    int last_luma = -1;
    for (const std::uint64_t n : {a + 2, a + 4, a + 6}) {
        // z rises by one per call and wraps to 20 on reaching 65.
        z = z + 1 >= 65 ? 20 : z + 1;
        if (n != a + 2) z = z + 1 >= 65 ? 20 : z + 1;  // two calls between frames of one page
        // Projection about the centre: x = 224 at z = 40 gives (64 × 40 / 64) + 160 = 200.
        const int sx = static_cast<int>(std::floor((x - 160) * z / 64.0)) + 160;
        const int sy = static_cast<int>(std::floor((y - 100) * z / 64.0)) + 100;
        // The colour index is z / 4: z = 40 gives palette entry 10.
        const Rgb colour = colour_of(palette, static_cast<std::uint8_t>(z >> 2));
        EXPECT_EQ(rgb_at(frame(n), sx, sy), colour) << "frame " << n;
        const double distance = std::hypot(sx - 160, sy - 100);
        const int luma = colour[0] + colour[1] + colour[2];
        // z of 22 or less means star 0 may have wrapped to 20 since the last frame, so it could
        // have moved inward.
        if (z > 22) {  // unless star 0 restarted in between
            EXPECT_GE(distance, last_distance);
            EXPECT_GE(luma, last_luma);
        }
        last_distance = distance;
        last_luma = luma;
    }
}

TEST_F(ShowFrames, FirstPictureAppearsInTheWorkingPaletteAndFadesToBlack) {
    const auto picture_bytes = data_file("03");
    const auto palette = data_file("02");
    for (const std::uint64_t n : {picture + 1, picture + 50}) {
        // Every third row and fifth column of the picture, shown in palette 02.
        for (int y = 0; y < 200; y += 3) {
            for (int x = 0; x < 320; x += 5) {
                ASSERT_EQ(rgb_at(frame(n), x, y), colour_of(palette, picture_bytes[static_cast<std::size_t>(y * 320 + x)]))
                    << "frame " << n << " pixel " << x << "," << y;
            }
        }
    }
    EXPECT_LT(brightness(frame(fade_start + 10)), brightness(frame(picture + 50)));
    EXPECT_LT(brightness(frame(fade_start + 30)), brightness(frame(fade_start + 10)));
    EXPECT_EQ(lit_pixels(frame(fade_end)), 0);
}

TEST_F(ShowFrames, DropShowsTheSecondPictureFallingOffTheBottom) {
    const auto picture_bytes = data_file("09");
    const auto palette = data_file("08");
    // The drop's eight frames end with the frame in which text mode is set. The first
    // shows two lines of the memory above page 0, which starts out zero.
    const FrameImage& first = frame(drop_end - 7);
    EXPECT_EQ(rgb_at(first, 10, 0), colour_of(palette, 0));
    for (int x = 0; x < 320; x += 7) {
        // Row 0 of the picture appears on screen row 2, so screen row 199 shows picture row 197.
        ASSERT_EQ(rgb_at(first, x, 2), colour_of(palette, picture_bytes[static_cast<std::size_t>(x)])) << x;
        ASSERT_EQ(rgb_at(first, x, 199), colour_of(palette, picture_bytes[static_cast<std::size_t>(197 * 320 + x)])) << x;
    }
    // the last: the picture starts 256 lines down, out of view
    for (int y = 0; y < 200; y += 9) EXPECT_EQ(rgb_at(frame(drop_end), 100, y), colour_of(palette, 0));
}

TEST_F(ShowFrames, ThirdPictureHasSlidInCompletelyInTheDefaultPalette) {
    const auto picture_bytes = data_file("12");
    const auto& dac = vga_default_256_dac();
    for (int y = 0; y < 200; y += 3) {
        for (int x = 0; x < 320; x += 5) {
            const auto& entry = dac[picture_bytes[static_cast<std::size_t>(y * 320 + x)]];
            ASSERT_EQ(rgb_at(frame(third), x, y),
                      (Rgb{Vga::expand_level(entry[0]), Vga::expand_level(entry[1]), Vga::expand_level(entry[2])}))
                << x << "," << y;
        }
    }
}

// ---------------------------------------------------------------------------
// Aborts

struct AbortCase {
    // keys and mouse are keyed by frame; mouse holds the button mask set at that frame.
    const char* name;
    std::multimap<std::uint64_t, Keystroke> keys;
    std::map<std::uint64_t, std::uint16_t> mouse;
    // The abort value the run must record.
    int code;
    char scene;  // where the abort is taken
};

class DemoAbort : public ::testing::TestWithParam<AbortCase> {};

// Each case runs twice, once with 'c' and once with space inserted at frame 0; the multimap keeps
// both keys when the case also has one at frame 0.
TEST_P(DemoAbort, LeavesThroughTheExitPath) {
    const AbortCase& c = GetParam();
    for (const Keystroke setup_key : {kC, kSpace}) {
        const bool silent = setup_key == kSpace;
        SCOPED_TRACE(std::string(c.name) + (silent ? ", silent" : ", with samples"));
        ShowRun run;
        ShowRunOptions options = show(c.keys);
        options.keys.insert({0, setup_key});
        options.mouse = c.mouse;
        run_show(run, options);
        const auto texts = event_texts(run);
        const auto abort = std::find(texts.begin(), texts.end(), "abort " + std::to_string(c.code));
        ASSERT_NE(abort, texts.end());
        // The last scene started before the abort names where it was taken.
        const auto last_start = std::find_if(std::make_reverse_iterator(abort), texts.rend(),
                                             [](const std::string& t) { return t.starts_with("start "); });
        ASSERT_NE(last_start, texts.rend());
        EXPECT_EQ(*last_start, std::string("start ") + c.scene);
        // The event just before the abort is not a scene end, so the abort came from inside the
        // scene's loop.
        EXPECT_FALSE((abort - 1)->starts_with("end "));  // taken inside the scene's loop
        const std::vector<std::string> tail(abort + 1, texts.end());
        // After an abort only text mode, cue 5 when sound is on, and exit 0 follow.
        EXPECT_EQ(tail, silent ? (std::vector<std::string>{"mode 3", "exit 0"})
                               : (std::vector<std::string>{"mode 3", "cue 5", "exit 0"}));
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.ems_handles_in_use, 0u);
        EXPECT_EQ(run.timer_vector, Machine::kBiosTimerHandler);
    }
}

// Frames lie inside the named scene in both runs; input during the picture show is acted on only
// once scene E polls, and an End at frame 5,330 is taken in scene H.
INSTANTIATE_TEST_SUITE_P(
    Inputs, DemoAbort,
    ::testing::Values(AbortCase{"space in scene A", {{50, kSpace}}, {}, 1, 'A'},
                      AbortCase{"End in scene A", {{50, kEnd}}, {}, 2, 'A'},
                      AbortCase{"keypad End in scene A", {{50, kKeypadEnd}}, {}, 2, 'A'},
                      AbortCase{"left button in scene A", {}, {{50, 1}}, 1, 'A'},
                      AbortCase{"middle and right buttons in scene A", {}, {{50, 6}}, 6, 'A'},
                      AbortCase{"space in scene B", {{1'000, kSpace}}, {}, 1, 'B'},
                      AbortCase{"End in scene C", {{2'500, kEnd}}, {}, 2, 'C'},
                      AbortCase{"space during the picture show", {{2'700, kSpace}}, {}, 1, 'E'},
                      AbortCase{"button held from the picture show", {}, {{2'700, 2}}, 2, 'E'},
                      AbortCase{"End in scene E", {{3'500, kEnd}}, {}, 2, 'E'},
                      AbortCase{"space in scene G", {{4'900, kSpace}}, {}, 1, 'G'},
                      AbortCase{"End between scenes G and H of both runs", {{5'330, kEnd}}, {}, 2, 'H'},
                      AbortCase{"button in scene H", {}, {{5'900, 1}}, 1, 'H'},
                      AbortCase{"End in scene I", {{7'000, kEnd}}, {}, 2, 'I'}));

TEST(DemoScript, OtherKeysDuringTransitionsAreDrainedWithoutEffect) {
    ShowRun run;
    // Escape, a letter, an arrow and Enter at frames 300 to 302 cause no abort and leave the event
    // list as in the shared run with samples.
    run_show(run, show({{0, kC}, {300, Keystroke{0x01, 0x1B}}, {300, Keystroke{0x1E, 'a'}},
                        {301, Keystroke{0x48, 0}}, {302, Keystroke{0x1C, 0x0D}}}));
    EXPECT_TRUE(run.host.events_of(Kind::abort).empty());
    EXPECT_EQ(event_texts(run), event_texts(run_with_samples()));
}

TEST(DemoScript, SameInputGivesTheSameSoundByteForByte) {
    ShowRun again;
    run_show(again, show({{0, kC}}));
    EXPECT_EQ(again.host.audio_samples, run_with_samples().host.audio_samples);
    // More than 113,640 output samples are compared.
    EXPECT_GT(again.host.audio_samples.size(), 11'364u * 10);
}

}  // namespace

namespace {

// The converter's level at output sample i, from a tick grid that starts at time 0 (the
// player starts in the first frame when the setup key is already waiting).
std::uint64_t tick_before(std::uint64_t sample) {
    // The sample's time divided by one player tick, kSampleDivisor PIT clocks in machine units,
    // gives the number of ticks passed; any sample before the end of the first tick gives 0.
    return audio_sample_time(sample) / (sound::kSampleDivisor * kUnitsPerPitClock);
}

TEST(DemoScript, FirstCuePlaysTheFirstSampleFromTheFirstTick) {
    const ShowRun& run = run_with_samples();
    const auto& audio = run.host.audio_samples;
    const auto first = data_file("S0");
    // up to the second cue
    const std::uint64_t end = frame_of(run, Kind::cue, 2) * kAudioRateHz * kUnitsPerFrame / kUnitsPerSecond;
    ASSERT_GT(end, 11'364u * 2);
    EXPECT_EQ(audio[0], 128);  // before the first tick
    for (std::uint64_t i = 1; i < end; ++i) {
        const std::uint64_t tick = tick_before(i);
        // Tick t plays byte t - 1, looping: with S0 of 51,383 bytes, tick 51,384 plays byte 0
        // again.
        const std::uint8_t expected = tick == 0 ? 128 : first[(tick - 1) % first.size()];
        ASSERT_EQ(audio[i], expected) << "sample " << i;
    }
}

TEST(DemoScript, FifthCuePlaysTheLastSampleFromItsSecondByteToTheEnd) {
    const ShowRun& run = run_with_samples();
    const auto& audio = run.host.audio_samples;
    const auto last = data_file("S5");
    // A stretch of the last 2.7 s, found in the file, must then follow it tick by tick.
    const std::uint64_t from = audio.size() - 11'364u * 5 / 2;
    const std::uint64_t to = audio.size() - 11'364u / 10;
    std::vector<std::uint8_t> probe;
    // 64 bytes are taken, one at each output sample where a new tick begins.
    for (std::uint64_t i = from; probe.size() < 64; ++i) {
        if (tick_before(i) != tick_before(i - 1)) probe.push_back(audio[i]);
    }
    const auto found = std::search(last.begin(), last.end(), probe.begin(), probe.end());
    ASSERT_NE(found, last.end());
    std::uint64_t first_tick = from;
    while (tick_before(first_tick) == tick_before(first_tick - 1)) ++first_tick;
    // The offset turns a tick number into a file index: probe found at byte 3,000 with first_tick
    // in tick 50,000 gives -47,000, so tick 50,010 must play byte 3,010.
    const auto offset = static_cast<std::int64_t>(found - last.begin()) - static_cast<std::int64_t>(tick_before(first_tick));
    for (std::uint64_t i = first_tick; i < to; ++i) {
        const auto index = static_cast<std::int64_t>(tick_before(i)) + offset;
        // The index must stay within S5 and never reach byte 0.
        ASSERT_GE(index, 1);  // byte 0 is never played
        ASSERT_LT(index, static_cast<std::int64_t>(last.size()));
        ASSERT_EQ(audio[i], last[static_cast<std::size_t>(index)]) << "sample " << i;
    }
}

}  // namespace
