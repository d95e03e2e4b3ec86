// --video: the displayed frames, scaled to the video's size at 4:3 as a CRT shows every
// mode, and the converter's sound, encoded by ffmpeg (run as a separate program) into
// one file. The file's name chooses the kind of video:
//
//   .mp4                  H.264 and AAC: for sharing; --video-quality lossless makes
//                         it H.264's lossless RGB and ALAC (few players read that)
//   .mkv                  FFV1 and FLAC in Matroska: lossless, for keeping
//   .webm                 VP9 and Opus (VP9's lossless mode with --video-quality
//                         lossless)
//   .gif                  an animated GIF without sound, at 50 frames a second (a
//                         GIF's delays are whole hundredths), by nearest neighbour so
//                         that each frame's colours are exactly the DAC's
//
// At the VGA's own 70.086 frames a second each frame is written once; at 60 (or a
// GIF's 50) each output frame is the VGA frame on screen at its instant, so that the
// picture keeps to the sound over the whole show. The sound goes in at 48,000 Hz
// through ffmpeg's SoX resampler (a linear-phase low-pass filter), or at the
// converter's own rate where the codec takes it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/core/record/abrupt_end.hpp"
#include "host/core/picture/scaling.hpp"
#include "host/core/record/video_settings.hpp"
#include "platform/frame_image.hpp"

namespace host {

class VideoEncoder {
public:
    // Starts ffmpeg; throws std::runtime_error when it cannot be started.
    VideoEncoder(std::filesystem::path output, const VideoSettings& settings);
    ~VideoEncoder();
    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;

    // The next VGA frame.
    void frame(const platform::FrameImage& image);
    void audio(std::span<const std::uint8_t> samples);
    // Ends the picture stream and muxes it with the sound; throws on failure.
    void finish();

private:
    void write_scaled();

    VideoSettings settings_;
    VideoKind kind_;
    unsigned fps_ = 0;  // output frames a second; 0: every VGA frame
    std::uint64_t vga_frames_ = 0;
    std::uint64_t output_frames_ = 0;
    SoftwareScaler scaler_;
    std::vector<std::uint32_t> scaled_;
    Rect picture_;
    std::filesystem::path output_;
    std::filesystem::path picture_file_;
    std::filesystem::path sound_file_;
    // What a process that must end at once removes and stops.
    AbruptEndTemporary picture_unfinished_;
    AbruptEndTemporary sound_unfinished_;
    std::unique_ptr<AbruptEndChild> encoder_;
    std::vector<std::uint8_t> sound_;
    int pid_ = -1;
    int pipe_ = -1;
    bool finished_ = false;
};

}  // namespace host
