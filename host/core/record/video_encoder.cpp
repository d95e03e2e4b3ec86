#include "host/core/record/video_encoder.hpp"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <fstream>
#include <numeric>
#include <stdexcept>
#include <string>

#include "host/core/record/wav_file.hpp"
#include "platform/clock.hpp"

extern char** environ;

namespace host {

namespace {

// Runs a program with these arguments, never through a shell; returns its pid. With
// `stdin_pipe`, the child's standard input is a pipe whose writing end is returned.
int spawn(const std::vector<std::string>& arguments, int* stdin_pipe) {
    std::vector<char*> argv;
    for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // A group of its own: Ctrl+C in the terminal is for zekdemo, which then finishes
    // the video, and must not kill the encoder under it.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Its signals as a program's are at its start, whatever zekdemo's thread blocks.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t no_signals;
    sigemptyset(&no_signals);
    posix_spawnattr_setsigmask(&attributes, &no_signals);
    int fds[2] = {-1, -1};
    if (stdin_pipe != nullptr) {
        if (pipe(fds) != 0) throw std::runtime_error("cannot make a pipe for ffmpeg");
        posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[1]);
    }
    pid_t pid = -1;
    const int error = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (stdin_pipe != nullptr) close(fds[0]);
    if (error != 0) {
        if (stdin_pipe != nullptr) close(fds[1]);
        throw std::runtime_error("cannot run ffmpeg (Debian package: ffmpeg)");
    }
    if (stdin_pipe != nullptr) *stdin_pipe = fds[1];
    return pid;
}

int wait_for(int pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

std::optional<VideoKind> video_kind(const std::filesystem::path& file, const VideoSettings& settings) {
    std::string extension = file.extension().string();
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == ".gif") return VideoKind::gif;
    if (extension == ".webm") return VideoKind::vp9;
    if (extension == ".mkv") return VideoKind::ffv1;
    if (extension == ".mp4") return settings.lossless ? VideoKind::h264_lossless : VideoKind::h264;
    return std::nullopt;
}

std::string video_file_problem(const std::filesystem::path& file) {
    if (!video_kind(file, {})) {
        return "--video takes a file ending in " + std::string(kVideoKindsText) + ", not '" + file.string() + "'";
    }
    const std::filesystem::path directory = file.has_parent_path() ? file.parent_path() : ".";
    std::error_code error;
    if (!std::filesystem::is_directory(directory, error)) {
        return "cannot write " + file.string() + ": there is no directory " + directory.string();
    }
    // The encoder writes its parts beside the video, and renames the whole into place.
    if (access(directory.c_str(), W_OK | X_OK) != 0) {
        return "cannot write " + file.string() + ": the directory " + directory.string() + " cannot be written";
    }
    if (std::filesystem::is_directory(file, error)) return "cannot write " + file.string() + ": it is a directory";
    return {};
}

bool parse_video_size(std::string_view text, int& width, int& height) {
    if (text == "1080p") {
        width = 1440;
        height = 1080;
        return true;
    }
    if (text == "2160p") {
        width = 2880;
        height = 2160;
        return true;
    }
    const std::size_t x = text.find('x');
    if (x == std::string_view::npos) return false;
    const auto number = [](std::string_view digits, int& value) {
        if (digits.empty() || digits.size() > 5) return false;
        value = 0;
        for (const char c : digits) {
            if (c < '0' || c > '9') return false;
            value = value * 10 + (c - '0');
        }
        return true;
    };
    int w = 0;
    int h = 0;
    // Even sizes only: the encoders' 4:2:0 colour takes pixels in pairs.
    if (!number(text.substr(0, x), w) || !number(text.substr(x + 1), h)) return false;
    if (w < 16 || h < 16 || w > 7680 || h > 4320 || w % 2 != 0 || h % 2 != 0) return false;
    width = w;
    height = h;
    return true;
}

std::uint64_t vga_frame_shown(std::uint64_t output_frame, unsigned fps) {
    // Output frame k begins at k / fps s; VGA frame n at n x 359,200 / 25,175,000 s.
    constexpr std::uint64_t kDotsPerFrame = platform::kDotsPerLine * platform::kLinesPerFrame;
    return output_frame * platform::kDotClockHz / (std::uint64_t{fps} * kDotsPerFrame);
}

namespace {

// A GIF's delays are whole hundredths of a second, and browsers show a delay of one
// hundredth as ten: two hundredths a frame.
constexpr unsigned kGifFramesPerSecond = 50;

// The picture's frame rate as ffmpeg reads it.
std::string frame_rate(unsigned fps) {
    if (fps != 0) return std::to_string(fps);
    return std::to_string(platform::kDotClockHz) + "/" +
           std::to_string(platform::kDotsPerLine * platform::kLinesPerFrame);
}

// The picture's encoder, as ffmpeg's arguments.
std::vector<std::string> picture_codec(VideoKind kind, const VideoSettings& settings) {
    const auto quality = [&](int fallback) { return std::to_string(settings.quality.value_or(fallback)); };
    switch (kind) {
    case VideoKind::h264: {
        // From about 1080p at 60 frames a second, x264's fastest preset, so that the
        // whole show still encodes in about its own time on two cores; the file comes
        // out about twice as large (12 Mbit/s at 1080p60, what video sites ask for).
        const double pixels_a_second = static_cast<double>(settings.width) * settings.height *
                                       (settings.fps != 0 ? settings.fps : 70.086);
        const char* preset = pixels_a_second > 60e6 ? "ultrafast" : "veryfast";
        return {"-c:v", "libx264", "-preset", preset, "-crf", quality(18), "-pix_fmt", "yuv420p"};
    }
    case VideoKind::h264_lossless:
        return {"-c:v", "libx264rgb", "-preset", "veryfast", "-qp", "0", "-pix_fmt", "bgr0"};
    case VideoKind::ffv1:
        return {"-c:v", "ffv1", "-level", "3", "-pix_fmt", "bgr0"};
    case VideoKind::vp9:
        if (settings.lossless) {
            return {"-c:v", "libvpx-vp9", "-lossless", "1", "-deadline", "realtime", "-cpu-used", "8", "-row-mt", "1",
                    "-pix_fmt", "yuv444p"};
        }
        return {"-c:v", "libvpx-vp9", "-crf", quality(31), "-b:v", "0", "-deadline", "realtime", "-cpu-used", "8",
                "-row-mt", "1", "-pix_fmt", "yuv420p"};
    case VideoKind::gif:
        // Each frame's own palette, made of its colours (at most the DAC's 256), used
        // without dithering: the colours are the frame's exactly.
        return {"-vf",
                "split[a][b];[a]palettegen=max_colors=256:reserve_transparent=0:stats_mode=single[p];"
                "[b][p]paletteuse=new=1:dither=none",
                "-loop", "0"};
    }
    return {};
}

}  // namespace

VideoEncoder::VideoEncoder(std::filesystem::path output, const VideoSettings& settings)
    : settings_(settings),
      kind_(video_kind(output, settings).value_or(VideoKind::h264)),
      output_(std::move(output)),
      // NUT keeps each frame's time exactly (Matroska rounds it to the millisecond).
      picture_file_(output_.string() + (kind_ == VideoKind::gif ? ".picture.gif" : ".picture.nut")),
      sound_file_(output_.string() + ".sound.wav"),
      picture_unfinished_(picture_file_),
      sound_unfinished_(sound_file_) {
    if (const std::string problem = video_file_problem(output_); !problem.empty()) throw std::runtime_error(problem);
    fps_ = kind_ == VideoKind::gif ? kGifFramesPerSecond : settings_.fps;
    if (kind_ == VideoKind::gif) {
        // Each colour one of the DAC's: no blending.
        if (settings_.scaling == Scaling::sharp) settings_.scaling = Scaling::nearest;
        settings_.look = Look::sharp;
    }
    scaler_.set_look(settings_.look);
    scaled_.assign(static_cast<std::size_t>(settings_.width) * static_cast<std::size_t>(settings_.height), 0);
    // Writing into a pipe whose reader has gone must fail with an error, not a signal.
    std::signal(SIGPIPE, SIG_IGN);
    // The scaler's pixels: 0x00RRGGBB, in memory B G R 0 on a little-endian machine.
    const std::string pixel_format = std::endian::native == std::endian::little ? "bgr0" : "0rgb";
    std::vector<std::string> arguments = {
        "ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-f", "rawvideo", "-pix_fmt", pixel_format,
        "-video_size", std::to_string(settings_.width) + "x" + std::to_string(settings_.height),
        "-framerate", frame_rate(fps_), "-i", "-"};
    for (const std::string& a : picture_codec(kind_, settings_)) arguments.push_back(a);
    // Square pixels: the frame's shape is its size's (1440x1080 is 4:3).
    const int common = std::gcd(settings_.width, settings_.height);
    for (const std::string& a : {std::string("-aspect"), std::to_string(settings_.width / common) + ":" +
                                                              std::to_string(settings_.height / common)}) {
        arguments.push_back(a);
    }
    arguments.push_back(picture_file_.string());
    pid_ = spawn(arguments, &pipe_);
    encoder_ = std::make_unique<AbruptEndChild>(pid_);
}

VideoEncoder::~VideoEncoder() {
    if (!finished_) {
        if (pipe_ >= 0) close(pipe_);
        if (pid_ > 0) wait_for(pid_);
        std::error_code ignored;
        std::filesystem::remove(picture_file_, ignored);
        std::filesystem::remove(sound_file_, ignored);
    }
}

void VideoEncoder::frame(const platform::FrameImage& image) {
    const std::uint64_t n = vga_frames_++;
    bool scaled = false;
    // Every VGA frame at its own rate; otherwise the output frames that begin while
    // this one is on screen (none for some, at 60 or 50 a second).
    while (fps_ == 0 ? !scaled : vga_frame_shown(output_frames_, fps_) <= n) {
        if (!scaled) {
            const Rect where = picture_rect(settings_.scaling, image.width, image.height, settings_.width,
                                            settings_.height);
            if (!(where == picture_)) {
                std::fill(scaled_.begin(), scaled_.end(), 0);  // the borders black
                picture_ = where;
            }
            const auto offset = static_cast<std::size_t>(where.y) * static_cast<std::size_t>(settings_.width) +
                                static_cast<std::size_t>(where.x);
            scaler_.scale(image, settings_.scaling, PixelLayout{}, scaled_.data() + offset, settings_.width,
                          where.w, where.h);
            scaled = true;
        }
        write_scaled();
        ++output_frames_;
    }
}

void VideoEncoder::write_scaled() {
    const auto* data = reinterpret_cast<const std::uint8_t*>(scaled_.data());
    std::size_t left = scaled_.size() * sizeof(std::uint32_t);
    while (left > 0) {
        const ssize_t written = write(pipe_, data, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("ffmpeg stopped taking frames");
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
}

void VideoEncoder::audio(std::span<const std::uint8_t> samples) {
    sound_.insert(sound_.end(), samples.begin(), samples.end());
}

void VideoEncoder::finish() {
    close(pipe_);
    pipe_ = -1;
    const int picture_status = wait_for(pid_);
    encoder_.reset();
    pid_ = -1;
    finished_ = true;
    if (picture_status != 0) throw std::runtime_error("ffmpeg could not encode the frames");
    std::error_code ignored;
    if (kind_ == VideoKind::gif) {
        // No sound: the picture is the file.
        std::filesystem::remove(sound_file_, ignored);
        std::error_code renamed;
        std::filesystem::rename(picture_file_, output_, renamed);
        if (renamed) throw std::runtime_error("cannot write " + output_.string() + ": " + renamed.message());
        return;
    }
    // Muxed under a temporary name of the same kind, and renamed when whole.
    const std::filesystem::path part =
        output_.parent_path() / (output_.stem().string() + ".part" + output_.extension().string());
    const AbruptEndTemporary unfinished(part);
    int status = -1;
    try {
        write_wav_file(sound_file_, sound_);
        std::vector<std::string> arguments = {"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-i",
                                              picture_file_.string(), "-i", sound_file_.string(), "-c:v", "copy"};
        // Opus takes 48,000 Hz only; AAC only the standard rates, of which ffmpeg
        // takes the nearest (11,025 Hz) for the converter's own.
        if (!settings_.native_audio || kind_ == VideoKind::vp9) {
            for (const char* a : {"-af", "aresample=48000:resampler=soxr:precision=28", "-ar", "48000"}) {
                arguments.emplace_back(a);
            }
        }
        std::vector<std::string> sound_codec = {"-c:a", "aac", "-b:a", "192k"};
        if (kind_ == VideoKind::vp9) sound_codec = {"-c:a", "libopus", "-b:a", "128k"};
        if (kind_ == VideoKind::ffv1) sound_codec = {"-c:a", "flac"};
        if (kind_ == VideoKind::h264_lossless) sound_codec = {"-c:a", "alac"};
        arguments.insert(arguments.end(), sound_codec.begin(), sound_codec.end());
        arguments.push_back(part.string());
        const int pid = spawn(arguments, nullptr);
        const AbruptEndChild muxer(pid);
        status = wait_for(pid);
    } catch (...) {
        std::filesystem::remove(picture_file_, ignored);
        std::filesystem::remove(sound_file_, ignored);
        throw;
    }
    std::filesystem::remove(picture_file_, ignored);
    std::filesystem::remove(sound_file_, ignored);
    if (status != 0) {
        std::filesystem::remove(part, ignored);
        throw std::runtime_error("ffmpeg could not write " + output_.string());
    }
    std::error_code renamed;
    std::filesystem::rename(part, output_, renamed);
    if (renamed) throw std::runtime_error("cannot write " + output_.string() + ": " + renamed.message());
}

}  // namespace host
