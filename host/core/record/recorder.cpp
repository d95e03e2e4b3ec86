/*
 * Passes each frame, block of samples and trace event to the outputs that were named, and drops an
 * output at its first failure: the failure is kept, that output's writer is reset, and the others
 * go on. finish closes each output once, in order: the input script, the WAV, the trace, then the
 * video. A second call returns the same problems.
 */
#include "host/core/record/recorder.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "host/core/play/input_script.hpp"
#include "host/core/record/png_file.hpp"
#include "host/core/record/wav_file.hpp"
#include "platform/clock.hpp"

namespace host {

namespace {

// The input as an input script: one line, events apart by commas. Tells what went
// wrong, or nothing.
std::string write_input_script(const std::filesystem::path& path, const std::vector<InputEvent>& input) {
    std::ofstream out(path);
    out << input_script_text(input) << "\n";
    out.close();
    // The stream is checked after close, so a failure to write out its buffer counts too.
    if (!out) return "cannot write the input to " + path.string();
    return {};
}

}  // namespace

Recorder::Recorder(const RecorderSettings& settings)
    : frames_directory_(settings.frames_directory), frame_list_(settings.frame_list), input_file_(settings.input_file) {
    if (frames_directory_) {
        std::error_code error;
        std::filesystem::create_directories(*frames_directory_, error);
        // The error from create_directories is not looked at; what counts is whether a directory
        // is there afterwards, which also accepts one that already existed.
        if (!std::filesystem::is_directory(*frames_directory_)) {
            throw std::runtime_error("cannot create the frames directory " + frames_directory_->string());
        }
    }
    if (settings.wav_file) wav_ = std::make_unique<WavWriter>(*settings.wav_file);
    if (settings.trace_file) {
        trace_path_ = settings.trace_file;
        trace_.open(*settings.trace_file);
        if (!trace_) throw std::runtime_error("cannot write " + trace_path_->string() + ": " + std::strerror(errno));
        trace_abrupt_end_ = std::make_unique<AbruptEndTrace>(*settings.trace_file);
    }
    if (settings.video_file) video_ = std::make_unique<VideoEncoder>(*settings.video_file, settings.video);
}

Recorder::~Recorder() = default;

void Recorder::fail(std::string problem) {
    // Only the first problem becomes failure_; every problem is kept for finish to report.
    if (failure_.empty()) failure_ = problem;
    problems_.push_back(std::move(problem));
}

bool Recorder::wants_frame(std::uint64_t frame) const {
    // A video takes every frame, whatever the frame list says.
    return video_ || (frames_directory_ && frame_listed(frame_list_, frame));
}

void Recorder::frame(std::uint64_t frame, const platform::FrameImage& image) {
    if (video_) {
        try {
            video_->frame(image);
        } catch (const std::exception& error) {
            fail(error.what());
            video_.reset();  // ffmpeg is stopped and its unfinished files removed
        }
    }
    if (!frames_directory_ || !frame_listed(frame_list_, frame)) return;
    std::array<char, 32> name{};
    // Six digits, zero-padded: frame 42 is frame_000042.png, and numbers of more digits take more.
    std::snprintf(name.data(), name.size(), "frame_%06llu.png", static_cast<unsigned long long>(frame));
    try {
        write_png(*frames_directory_ / name.data(), image);
    } catch (const std::exception& error) {
        fail(error.what());
        // With the directory reset, no later frame is written as a PNG, and wants_frame asks for
        // frames only for a video.
        frames_directory_.reset();
    }
}

void Recorder::audio(std::span<const std::uint8_t> samples) {
    if (video_) video_->audio(samples);
    if (!wav_) return;
    if (std::string problem = wav_->write(samples); !problem.empty()) {
        fail(std::move(problem));
        wav_.reset();
    }
}

void Recorder::trace(const platform::TraceEvent& event) {
    if (!trace_.is_open()) return;
    // A line at a time, so that the trace can be followed while the show runs.
    trace_ << trace_json(event) << '\n' << std::flush;
    if (!trace_) {
        fail("cannot write " + trace_path_->string() + ": " + std::strerror(errno));
        trace_.close();
        return;
    }
    // After each flushed line, tellp is the length of the whole lines, for an abrupt end to cut
    // back to; a failed tellp's -1 is not passed on.
    if (const std::streamoff whole = trace_.tellp(); trace_abrupt_end_ && whole >= 0) {
        trace_abrupt_end_->whole_up_to(static_cast<std::uint64_t>(whole));
    }
}

std::vector<std::string> Recorder::finish(const std::vector<InputEvent>& input) {
    if (finished_) return problems_;
    finished_ = true;
    if (input_file_) {
        if (std::string problem = write_input_script(*input_file_, input); !problem.empty()) fail(std::move(problem));
    }
    if (wav_) {
        if (std::string problem = wav_->finish(); !problem.empty()) fail(std::move(problem));
        wav_.reset();
    }
    // The registration is released before the close, so an abrupt end from here on no longer cuts
    // the trace.
    trace_abrupt_end_.reset();
    if (trace_.is_open()) {
        trace_.close();
        if (!trace_) fail("cannot write " + trace_path_->string() + ": " + std::strerror(errno));
    }
    if (video_) {
        try {
            video_->finish();
        } catch (const std::exception& error) {
            fail(error.what());
        }
        video_.reset();
    }
    return problems_;
}

}  // namespace host
