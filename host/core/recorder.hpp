// What a run writes to files: displayed frames as PNG, the converter's output as WAV,
// the event trace as JSON Lines, and both frames and sound as a video.
//
// Every write is checked. An output that fails is not written again; the failure is
// kept, so that the host can end the show, and reported when the run ends. Every
// other output is still finished whole.
#pragma once

#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/core/abrupt_end.hpp"
#include "host/core/frame_list.hpp"
#include "host/core/recording.hpp"
#include "host/core/options.hpp"
#include "host/core/trace_json.hpp"
#include "host/core/video_encoder.hpp"
#include "host/core/wav_file.hpp"
#include "platform/host.hpp"

namespace host {

class Recorder final : public Recording {
public:
    // Opens the files; throws std::runtime_error when one cannot be created.
    explicit Recorder(const Options& options);
    ~Recorder() override;
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    bool writes_files() const override { return frames_directory_ || wav_ || trace_path_ || video_; }
    bool wants_frame(std::uint64_t frame) const override;
    void frame(std::uint64_t frame, const platform::FrameImage& image) override;
    void audio(std::span<const std::uint8_t> samples) override;
    void trace(const platform::TraceEvent& event) override;

    const std::string& failure() const override { return failure_; }
    // Finishes every file (the WAV header made true, the trace flushed, the video
    // muxed); returns what went wrong, a line each, the first failure first.
    std::vector<std::string> finish() override;

private:
    void fail(std::string problem);

    std::optional<std::filesystem::path> frames_directory_;
    std::vector<FrameRange> frame_list_;
    std::unique_ptr<WavWriter> wav_;
    std::optional<std::filesystem::path> trace_path_;
    std::ofstream trace_;
    std::unique_ptr<AbruptEndTrace> trace_abrupt_end_;
    std::unique_ptr<VideoEncoder> video_;
    std::string failure_;
    std::vector<std::string> problems_;
    bool finished_ = false;
};

}  // namespace host
