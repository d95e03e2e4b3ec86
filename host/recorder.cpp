/*
 * Writes the show's outputs as they come: a video through VideoEncoder, listed frames as PNG
 * files, raw audio bytes into a WAV file, and trace events as one JSON object per line. The
 * constructor opens everything and throws if an output cannot be made. finish() must be called at
 * the end to write the WAV header's real length and close the trace and video.
 */
#include "host/recorder.hpp"

#include <array>
#include <cstdio>
#include <stdexcept>

#include "host/png_file.hpp"
#include "host/wav_file.hpp"
#include "platform/clock.hpp"

namespace host {

namespace {

std::string json_string(char c) {
    const auto code = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') return std::string("\"\\") + c + "\"";
    if (code < 0x20 || code >= 0x7F) {
        std::array<char, 16> escaped{};
        std::snprintf(escaped.data(), escaped.size(), "\"\\u%04x\"", code);
        return escaped.data();
    }
    return std::string("\"") + c + "\"";
}

}  // namespace

std::string trace_json(const platform::TraceEvent& event) {
    using Kind = platform::TraceEvent::Kind;
    std::string line = "{\"frame\":" + std::to_string(event.frame) + ",\"event\":";
    switch (event.kind) {
    case Kind::mode: line += "\"mode\",\"mode\":" + std::to_string(event.value); break;
    case Kind::key: line += "\"key\",\"char\":" + json_string(static_cast<char>(event.value)); break;
    case Kind::scene_start: line += "\"scene_start\",\"scene\":" + json_string(event.scene); break;
    case Kind::scene_end:
        line += "\"scene_end\",\"scene\":" + json_string(event.scene);
        // The passes field appears only when the value is positive.
        if (event.value > 0) line += ",\"passes\":" + std::to_string(event.value);
        break;
    case Kind::cue: line += "\"cue\",\"n\":" + std::to_string(event.value); break;
    case Kind::abort: line += "\"abort\",\"code\":" + std::to_string(event.value); break;
    case Kind::exit: line += "\"exit\",\"status\":" + std::to_string(event.value); break;
    }
    return line + "}";
}

Recorder::Recorder(const Options& options)
    : frames_directory_(options.frames_directory),
      frame_list_(options.frame_list.empty() ? std::vector<FrameRange>{} : parse_frame_list(options.frame_list)) {
    if (options.video_file) video_ = std::make_unique<VideoEncoder>(*options.video_file);
    if (frames_directory_) {
        std::error_code error;
        // A creation error is ignored here; the check below decides, so an existing directory
        // passes.
        std::filesystem::create_directories(*frames_directory_, error);
        if (!std::filesystem::is_directory(*frames_directory_)) {
            throw std::runtime_error("cannot create the frames directory " + frames_directory_->string());
        }
    }
    if (options.wav_file) {
        wav_.open(*options.wav_file, std::ios::binary);
        if (!wav_) throw std::runtime_error("cannot write " + options.wav_file->string());
        // A header with length 0 holds the place; finish() rewrites it with the real count.
        write_wav_header(wav_, 0);
    }
    if (options.trace_file) {
        trace_.open(*options.trace_file);
        if (!trace_) throw std::runtime_error("cannot write " + options.trace_file->string());
    }
}

Recorder::~Recorder() = default;

bool Recorder::wants_frame(std::uint64_t frame) const {
    // A video wants every frame; PNG frames only when a frames directory is set and the frame is
    // listed.
    return video_ || (frames_directory_ && frame_listed(frame_list_, frame));
}

void Recorder::frame(std::uint64_t frame, const platform::FrameImage& image) {
    if (video_) video_->frame(image);
    if (!frames_directory_ || !frame_listed(frame_list_, frame)) return;
    std::array<char, 32> name{};
    std::snprintf(name.data(), name.size(), "frame_%06llu.png", static_cast<unsigned long long>(frame));
    write_png(*frames_directory_ / name.data(), image);
}

void Recorder::audio(std::span<const std::uint8_t> samples) {
    if (video_) video_->audio(samples);
    if (!wav_.is_open()) return;
    wav_.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size()));
    // wav_samples_ counts bytes, not samples, and is what finish() puts in the header.
    wav_samples_ += static_cast<std::uint32_t>(samples.size());
}

void Recorder::trace(const platform::TraceEvent& event) {
    if (trace_.is_open()) trace_ << trace_json(event) << '\n';
}

void Recorder::finish() {
    if (wav_.is_open()) {
        // An odd byte count gets one pad byte. The header still gets the unpadded count.
        if (wav_samples_ % 2 == 1) wav_.put(0);  // RIFF chunks are word-aligned
        wav_.seekp(0);
        write_wav_header(wav_, wav_samples_);
        wav_.close();
    }
    if (trace_.is_open()) trace_.close();
    if (video_) video_->finish();
}

}  // namespace host
