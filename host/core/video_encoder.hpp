// --video: the displayed frames, scaled to 640x480 as a CRT shows every mode, and the
// converter's sound, encoded by ffmpeg (run as a separate program) into one file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

#include "host/core/abrupt_end.hpp"

#include "platform/frame_image.hpp"

namespace host {

class VideoEncoder {
public:
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 480;

    // Starts ffmpeg; throws std::runtime_error when it cannot be started.
    explicit VideoEncoder(std::filesystem::path output);
    ~VideoEncoder();
    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;

    void frame(const platform::FrameImage& image);
    void audio(std::span<const std::uint8_t> samples);
    // Ends the picture stream and muxes it with the sound; throws on failure.
    void finish();

private:
    std::filesystem::path output_;
    std::filesystem::path picture_file_;
    std::filesystem::path sound_file_;
    // What a process that must end at once removes and stops.
    AbruptEndTemporary picture_unfinished_;
    AbruptEndTemporary sound_unfinished_;
    std::unique_ptr<AbruptEndChild> encoder_;
    std::vector<std::uint8_t> scaled_;
    std::vector<std::uint8_t> sound_;
    int pid_ = -1;
    int pipe_ = -1;
    bool finished_ = false;
};

// Scales an image to width x height by nearest neighbour.
void scale_nearest(const platform::FrameImage& image, int width, int height, std::vector<std::uint8_t>& out);

}  // namespace host
