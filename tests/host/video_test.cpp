// Videos for sharing and keeping: the size, the frame rate, the sound's rate, the kind
// of file by its name, the CRT look. Where ffmpeg is at hand, the videos themselves:
// what ffprobe says of them, their frames against the headless PNGs (losslessly
// encoded, each picture pixel's block sampled at its centre), and their sound against
// the run's own WAV at the first cue and the last.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/core/picture/scaling.hpp"
#include "host/core/record/video_settings.hpp"
#include "platform/clock.hpp"
#include "tests/support/fixture_data.hpp"
#include "tests/support/show_data.hpp"

namespace {

TEST(Video, SizesAndKindsFromTheCommandLineAndTheName) {
    struct Size {
        const char* text;
        bool ok;
        int width, height;
    };
    for (const Size& k : {Size{"1080p", true, 1440, 1080}, Size{"2160p", true, 2880, 2160},
                          Size{"640x480", true, 640, 480}, Size{"1920x1080", true, 1920, 1080},
                          Size{"641x480", false, 0, 0}, Size{"8x8", false, 0, 0}, Size{"640x", false, 0, 0},
                          Size{"x480", false, 0, 0}, Size{"-640x480", false, 0, 0}, Size{"99999x480", false, 0, 0},
                          Size{"720p", false, 0, 0}}) {
        int width = 0;
        int height = 0;
        EXPECT_EQ(host::parse_video_size(k.text, width, height), k.ok) << k.text;
        if (k.ok) {
            EXPECT_EQ(std::pair(width, height), std::pair(k.width, k.height)) << k.text;
        }
    }
    host::VideoSettings lossless;
    lossless.lossless = true;
    using Kind = host::VideoKind;
    EXPECT_EQ(host::video_kind("a.mp4", {}), Kind::h264);
    EXPECT_EQ(host::video_kind("a.mp4", lossless), Kind::h264_lossless);
    EXPECT_EQ(host::video_kind("a.MKV", {}), Kind::ffv1);
    EXPECT_EQ(host::video_kind("a.webm", {}), Kind::vp9);
    EXPECT_EQ(host::video_kind("dir.gif/a.Gif", {}), Kind::gif);
    for (const char* other : {"a", "a.avi", "a.mov", "mp4", "a.mp4.part"}) {
        EXPECT_EQ(host::video_kind(other, {}), std::nullopt) << other;
    }
}

TEST(Video, EachOutputFrameIsTheVgaFrameOnScreenAtItsInstant) {
    EXPECT_EQ(host::vga_frame_shown(0, 60), 0u);
    EXPECT_EQ(host::vga_frame_shown(60, 60), 70u);             // 1 s: 70.086 frames in
    EXPECT_EQ(host::vga_frame_shown(6000, 60), 7008u);         // 100 s: 7008.6
    EXPECT_EQ(host::vga_frame_shown(7, 60), 8u);               // 116.7 ms: frame 8 began at 114.1 ms
    EXPECT_EQ(host::vga_frame_shown(50, 50), 70u);
    // Never back, and never more than two VGA frames on (60 is less than 70.086).
    for (std::uint64_t k = 1; k < 20'000; ++k) {
        const std::uint64_t step = host::vga_frame_shown(k, 60) - host::vga_frame_shown(k - 1, 60);
        ASSERT_TRUE(step == 1 || step == 2) << k;
    }
}

TEST(Crt, EachLineOfA200LineModeIsTwoLitLinesWithDimGapsBetween) {
    EXPECT_EQ(host::crt_lines(200), 400);
    EXPECT_EQ(host::crt_lines(400), 400);
    EXPECT_EQ(host::crt_lines(480), 480);
    EXPECT_FALSE(host::crt_shows_lines(200, 799));  // fewer than two pixels a line
    EXPECT_TRUE(host::crt_shows_lines(200, 800));
    EXPECT_TRUE(host::crt_shows_lines(400, 1080));
    for (const int height : {800, 1080, 2160}) {
        SCOPED_TRACE(height);
        std::vector<int> light;
        std::vector<int> source;
        for (int y = 0; y < height; ++y) {
            const host::CrtRow row = host::crt_row(200, height, y);
            ASSERT_GE(row.light, host::kCrtGap);
            ASSERT_LE(row.light, 256);
            light.push_back(row.light);
            source.push_back(row.source);
        }
        // 400 lit lines, each a peak between dimmer rows, the gaps well under half
        // as light; each source line shown twice.
        int peaks = 0;
        for (std::size_t y = 0; y < light.size(); ++y) {
            const int before = y > 0 ? light[y - 1] : 0;
            const int after = y + 1 < light.size() ? light[y + 1] : 0;
            if (light[y] > before && light[y] >= after) ++peaks;
        }
        EXPECT_EQ(peaks, 400);
        EXPECT_EQ(source.front(), 0);
        EXPECT_EQ(source.back(), 199);
        EXPECT_TRUE(std::is_sorted(source.begin(), source.end()));
        EXPECT_LE(*std::min_element(light.begin(), light.end()), 128);
        EXPECT_EQ(*std::max_element(light.begin(), light.end()), 256);
    }
}

TEST(Crt, TheScalerLightsEachRowOfAPictureAsItsLineAndFallsBackBelowTwoPixelsALine) {
    platform::FrameImage image;
    image.resize(320, 200);
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) image.pixel(x, y)[0] = image.pixel(x, y)[1] = image.pixel(x, y)[2] = 200;
    }
    host::SoftwareScaler scaler;
    scaler.set_look(host::Look::crt);
    for (const int height : {1080, 600}) {
        SCOPED_TRACE(height);
        const int width = height * 4 / 3;
        std::vector<std::uint32_t> out(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        scaler.scale(image, host::Scaling::sharp, host::PixelLayout{}, out.data(), width, width, height);
        for (int y = 0; y < height; ++y) {
            const int expected = host::crt_shows_lines(200, height) ? 200 * host::crt_row(200, height, y).light >> 8 : 200;
            const std::uint32_t row_start = out[static_cast<std::size_t>(y) * static_cast<std::size_t>(width)];
            ASSERT_EQ(static_cast<int>(row_start & 0xFF), expected) << "row " << y;
            ASSERT_EQ(out[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(width / 2)],
                      row_start);
        }
    }
}

// ---- the videos themselves ---------------------------------------------------------

bool have_ffmpeg() {
    return std::system("command -v ffprobe >/dev/null 2>&1 && command -v ffmpeg >/dev/null 2>&1") == 0;
}

std::string run(const std::string& command) {
    const testing_support::Ran ran = testing_support::run_command(command);
    EXPECT_EQ(ran.status, 0) << command << "\n" << ran.output;
    return ran.output;
}

std::string zekdemo(const std::string& arguments) {
    return std::string(ZEKDEMO_PATH) + " --headless --data " + testing_support::generated_data().string() + " " +
           arguments;
}

std::vector<std::uint8_t> read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A picture or a video's frame as ffmpeg decodes it, RGB.
std::vector<std::uint8_t> rgb_of(const std::filesystem::path& file, const std::string& select,
                                 const std::filesystem::path& out) {
    run("ffmpeg -nostdin -loglevel error -y -i " + file.string() + " " + select +
        " -frames:v 1 -f rawvideo -pix_fmt rgb24 " + out.string());
    return read_file(out);
}

TEST(VideoFile, SixtyFramesASecondAt1080pShowTheHeadlessFramesAnd48kHzSound) {
    if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
    const testing_support::TemporaryDirectory directory("video_1080p");
    const auto mp4 = directory.path() / "clip.mp4";
    const auto mkv = directory.path() / "clip.mkv";
    // A span of scene D's pictures: the whole screen drawn.
    const std::string span = "--from frame:3000 --until frame:3020 --video-size 1080p --video-fps 60";
    run(zekdemo(span + " --video " + mp4.string() + " 2>&1"));
    const std::string streams =
        run("ffprobe -v error -show_entries stream=codec_type,width,height,r_frame_rate,sample_rate,"
            "display_aspect_ratio -of csv=p=0 " + mp4.string());
    EXPECT_NE(streams.find("video,1440,1080,4:3,60/1"), std::string::npos) << streams;
    EXPECT_NE(streams.find("audio,48000"), std::string::npos) << streams;

    // Losslessly, output frame 9 is VGA frame 3000 + 10 (9 / 60 s = 10.5 VGA frames).
    run(zekdemo(span + " --video " + mkv.string() + " --frames " + directory.path().string() +
                " --frame-list 3010 2>&1"));
    const std::vector<std::uint8_t> frame = rgb_of(mkv, "-vf 'select=eq(n\\,9)'", directory.path() / "frame.rgb");
    const std::vector<std::uint8_t> png =
        rgb_of(directory.path() / "frame_003010.png", "", directory.path() / "png.rgb");
    ASSERT_EQ(frame.size(), 1440u * 1080u * 3u);
    ASSERT_EQ(png.size(), 320u * 200u * 3u);
    int differ = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            // The centre of the pixel's 4.5 x 5.4 block.
            const int cx = (2 * x + 1) * 1440 / 640;
            const int cy = (2 * y + 1) * 1080 / 400;
            for (std::size_t c = 0; c < 3; ++c) {
                if (frame[(static_cast<std::size_t>(cy) * 1440 + static_cast<std::size_t>(cx)) * 3 + c] !=
                    png[(static_cast<std::size_t>(y) * 320 + static_cast<std::size_t>(x)) * 3 + c]) {
                    ++differ;
                }
            }
        }
    }
    EXPECT_EQ(differ, 0) << "of the frame's pixels, at their blocks' centres";
}

// The instant (s) at which a sound first departs from its first level after `after`
// seconds: 8-bit unsigned samples at `rate`, or 16-bit signed ones.
double first_change(const std::vector<std::uint8_t>& samples, bool sixteen, double rate, double after, int threshold) {
    const std::size_t size = sixteen ? 2 : 1;
    const auto level = [&](std::size_t i) {
        if (!sixteen) return (static_cast<int>(samples[i]) - 128) * 256;
        return static_cast<int>(static_cast<std::int16_t>(samples[2 * i] | samples[2 * i + 1] << 8));
    };
    const std::size_t count = samples.size() / size;
    auto i = static_cast<std::size_t>(after * rate);
    if (i >= count) return -1;
    const int start = level(i);
    for (; i < count; ++i) {
        if (std::abs(level(i) - start) > threshold) return static_cast<double>(i) / rate;
    }
    return -1;
}

TEST(VideoFile, SoundAndPictureKeepInStepToTheLastCueAtSixtyFramesASecond) {
    if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
    const testing_support::TemporaryDirectory directory("video_sync");
    const auto video = directory.path() / "show.mkv";
    const auto wav = directory.path() / "show.wav";
    const auto trace = directory.path() / "trace.jsonl";
    run(zekdemo("--video-size 160x120 --video-fps 60 --video " + video.string() + " --wav " + wav.string() +
                " --trace " + trace.string() + " 2>&1"));
    run("ffmpeg -nostdin -loglevel error -y -i " + video.string() + " -f s16le -ac 1 " +
        (directory.path() / "sound.raw").string());
    const std::vector<std::uint8_t> decoded = read_file(directory.path() / "sound.raw");
    std::vector<std::uint8_t> converter = read_file(wav);
    converter.erase(converter.begin(), converter.begin() + 44);
    // The cues, from the trace.
    std::vector<double> cues;
    std::ifstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("\"cue\"") == std::string::npos) continue;
        const std::uint64_t frame = std::stoull(line.substr(line.find(':') + 1));
        cues.push_back(platform::seconds(platform::frame_start(frame)));
    }
    ASSERT_GE(cues.size(), 2u);
    // How long the video's picture runs: its frames at 60 a second.
    const std::string frames = run("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                   "stream=nb_read_frames -of csv=p=0 " + video.string());
    const double picture_seconds = std::stod(frames) / 60.0;
    const double sound_seconds = static_cast<double>(decoded.size() / 2) / 48'000.0;
    // The picture ends with the output frame on screen when the program ended, in the
    // middle of a VGA frame.
    EXPECT_NEAR(picture_seconds, sound_seconds, 2.0 / 60) << "the picture and the sound end together";
    for (const double cue : {cues.front(), cues.back()}) {
        SCOPED_TRACE(cue);
        const double in_wav = first_change(converter, false, platform::kAudioRateHz, cue - 0.05, 512);
        const double in_video = first_change(decoded, true, 48'000.0, cue - 0.05, 512);
        ASSERT_GT(in_wav, 0);
        EXPECT_NEAR(in_video, in_wav, 1.0 / 60) << "the cue's sound, in the video and in the run";
    }
}

TEST(VideoFile, AGifOfSceneAHasTheFramesColoursExactly) {
    if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
    const testing_support::TemporaryDirectory directory("video_gif");
    const auto gif = directory.path() / "a.gif";
    // Scene A, the starfield, runs from frame 194 to 340 with the setup key at 140.
    const std::string span = "--from frame:250 --until frame:340 ";
    run(zekdemo(span + "--video " + gif.string() + " 2>&1"));
    // One second in, at 50 frames a second: 70 VGA frames on from the first.
    const std::uint64_t shown = 250 + host::vga_frame_shown(50, 50);
    run(zekdemo(span + "--frames " + directory.path().string() + " --frame-list " + std::to_string(shown) + " 2>&1"));
    char name[32];
    std::snprintf(name, sizeof name, "frame_%06llu.png", static_cast<unsigned long long>(shown));
    const std::vector<std::uint8_t> frame = rgb_of(gif, "-vf 'select=gte(t\\,1)'", directory.path() / "gif.rgb");
    const std::vector<std::uint8_t> png = rgb_of(directory.path() / name, "", directory.path() / "png.rgb");
    ASSERT_EQ(frame.size(), 640u * 480u * 3u);
    ASSERT_EQ(png.size(), 320u * 200u * 3u);
    int differ = 0;
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            for (std::size_t c = 0; c < 3; ++c) {
                // The pixel under the output pixel's centre.
                const auto sy = static_cast<std::size_t>((2 * y + 1) * 200 / 960);
                const std::size_t from = (sy * 320 + static_cast<std::size_t>(x / 2)) * 3;
                if (frame[(static_cast<std::size_t>(y) * 640 + static_cast<std::size_t>(x)) * 3 + c] != png[from + c]) ++differ;
            }
        }
    }
    EXPECT_EQ(differ, 0) << "the GIF's frame against the PNG, by nearest neighbour";
}

}  // namespace
