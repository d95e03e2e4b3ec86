// What a run writes to files: displayed frames as PNG, the converter's output as WAV,
// the event trace as JSON Lines, both frames and sound as a video, and the input that
// reached the machine as an input script.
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

#include "host/core/record/abrupt_end.hpp"
#include "host/core/record/frame_list.hpp"
#include "host/core/play/recording.hpp"
#include "host/core/play/trace_json.hpp"
#include "host/core/record/video_encoder.hpp"
#include "host/core/record/video_settings.hpp"
#include "host/core/record/wav_file.hpp"
#include "platform/host.hpp"

namespace host {

// The files a run writes; each is written only when named.
struct RecorderSettings {
    std::optional<std::filesystem::path> frames_directory;
    std::vector<FrameRange> frame_list;  // the frames written there; empty: every one
    std::optional<std::filesystem::path> wav_file;
    std::optional<std::filesystem::path> trace_file;
    std::optional<std::filesystem::path> video_file;
    VideoSettings video;
    // The input that reached the machine, as a script for --input.
    std::optional<std::filesystem::path> input_file;
};

class Recorder final : public Recording {
public:
    // Opens the files; throws std::runtime_error when one cannot be created.
    explicit Recorder(const RecorderSettings& settings);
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
    // muxed, the input written); returns what went wrong, a line each, the first
    // failure first.
    std::vector<std::string> finish(const std::vector<InputEvent>& input) override;

private:
    void fail(std::string problem);

    std::optional<std::filesystem::path> frames_directory_;
    std::vector<FrameRange> frame_list_;
    std::unique_ptr<WavWriter> wav_;
    std::optional<std::filesystem::path> trace_path_;
    std::ofstream trace_;
    std::unique_ptr<AbruptEndTrace> trace_abrupt_end_;
    std::unique_ptr<VideoEncoder> video_;
    std::optional<std::filesystem::path> input_file_;
    std::string failure_;
    std::vector<std::string> problems_;
    bool finished_ = false;
};

}  // namespace host
