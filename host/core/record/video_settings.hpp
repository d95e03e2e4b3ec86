// What --video writes: its size, frame rate, sound, quality, and kind (by the file's
// name; see video_encoder.hpp).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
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

// The kind of video a file's name asks for, with the settings.
VideoKind video_kind(const std::filesystem::path& file, const VideoSettings& settings);

// "1440x1080", "1080p" (1440x1080) or "2160p" (2880x2160): false when it is none.
bool parse_video_size(std::string_view text, int& width, int& height);

// Which VGA frame, counted from the first recorded, is on screen when output frame
// `output_frame` of a video of `fps` frames a second begins.
std::uint64_t vga_frame_shown(std::uint64_t output_frame, unsigned fps);

}  // namespace host
