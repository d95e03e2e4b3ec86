// What --video writes: its size, frame rate, sound, quality, and kind (by the file's
// name; see video_encoder.hpp).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "host/core/picture/scaling.hpp"

namespace host {

enum class VideoKind { h264, h264_lossless, ffv1, vp9, gif };

struct VideoSettings {
    int width = 640;
    int height = 480;
    // Output frames a second: 0 for the VGA's own 70.086.
    unsigned fps = 0;
    // The converter's own rate instead of 48,000 Hz.
    bool native_audio = false;
    // The encoder's constant quality (x264's CRF 0-51, VP9's 0-63; lower is better),
    // none for the default; or lossless.
    std::optional<int> quality;
    bool lossless = false;
    Scaling scaling = Scaling::sharp;
    Look look = Look::sharp;
};

// The kind of video a file's name asks for, with the settings; nothing for a name of
// any other kind (kVideoKindsText lists those taken).
std::optional<VideoKind> video_kind(const std::filesystem::path& file, const VideoSettings& settings);
inline constexpr std::string_view kVideoKindsText = ".mp4, .mkv, .webm or .gif";

// Why a video cannot be written as `file` (a kind not taken, a directory that is not
// there or cannot be written), in words that name the file; empty when it can. Asked
// before the run, so that nothing is rendered for a file that cannot be.
std::string video_file_problem(const std::filesystem::path& file);

// "1440x1080", "1080p" (1440x1080) or "2160p" (2880x2160): false when it is none.
bool parse_video_size(std::string_view text, int& width, int& height);

// Which VGA frame, counted from the first recorded, is on screen when output frame
// `output_frame` of a video of `fps` frames a second begins.
std::uint64_t vga_frame_shown(std::uint64_t output_frame, unsigned fps);

}  // namespace host
