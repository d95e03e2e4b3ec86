// What a run writes to files: displayed frames as PNG, the converter's output as WAV,
// the event trace as JSON Lines, and both frames and sound as a video.
#pragma once

#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "host/frame_list.hpp"
#include "host/options.hpp"
#include "host/video_encoder.hpp"
#include "platform/host.hpp"

namespace host {

class Recorder {
public:
    // Opens the files; throws std::runtime_error when one cannot be created.
    explicit Recorder(const Options& options);
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    bool wants_frame(std::uint64_t frame) const;
    void frame(std::uint64_t frame, const platform::FrameImage& image);
    void audio(std::span<const std::uint8_t> samples);
    void trace(const platform::TraceEvent& event);
    // Completes the WAV header and flushes everything.
    void finish();

private:
    std::optional<std::filesystem::path> frames_directory_;
    std::vector<FrameRange> frame_list_;
    std::ofstream wav_;
    std::uint32_t wav_samples_ = 0;
    std::ofstream trace_;
    std::unique_ptr<VideoEncoder> video_;
};

// One trace event as a JSON object on one line.
std::string trace_json(const platform::TraceEvent& event);

}  // namespace host
