// What a run writes to files, as the session that runs it sees it: the Recorder
// (host/core/record/recorder.hpp), or nothing in the page.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "host/core/play/input_queue.hpp"
#include "platform/frame_image.hpp"
#include "platform/host.hpp"

namespace host {

class Recording {
public:
    virtual ~Recording() = default;
    // Whether any file is written: a run that writes files holds one run, and does
    // not seek.
    virtual bool writes_files() const { return true; }
    virtual bool wants_frame(std::uint64_t frame) const = 0;
    virtual void frame(std::uint64_t frame, const platform::FrameImage& image) = 0;
    virtual void audio(std::span<const std::uint8_t> samples) = 0;
    virtual void trace(const platform::TraceEvent& event) = 0;
    // The first thing that could not be written, or empty.
    virtual const std::string& failure() const = 0;
    // Finishes every file, given the input that reached the machine in the run;
    // returns what went wrong, a line each, the first failure first.
    virtual std::vector<std::string> finish(const std::vector<InputEvent>& input) = 0;
};

}  // namespace host
