// The headless host: no window and no audio device. The machine's virtual clock runs
// as fast as the processor allows; input comes from a script of frame-stamped events,
// so that the same inputs give the same frames and sound on every run.
#pragma once

#include <vector>

#include "host/input_script.hpp"
#include "host/progress.hpp"
#include "host/recorder.hpp"
#include "host/stop.hpp"
#include "platform/host.hpp"

namespace host {

class HeadlessHost : public platform::Host {
public:
    // A quiet host says nothing (the console and the notices go nowhere); with a
    // progress line, it tells that of every frame start.
    HeadlessHost(std::vector<InputEvent> input, Recorder& recorder, ShowStopper& stopper, bool quiet = false,
                 Progress* progress = nullptr);

    void frame_start(std::uint64_t frame, platform::Machine& machine) override;
    bool wants_frame(std::uint64_t frame) override;
    void frame(std::uint64_t frame, const platform::FrameImage& image) override;
    void audio(std::span<const std::uint8_t> samples) override;
    void console_line(std::string_view line) override;
    void notice(std::string_view message) override;
    void trace(const platform::TraceEvent& event) override;

private:
    std::vector<InputEvent> input_;
    std::size_t next_input_ = 0;
    Recorder& recorder_;
    ShowStopper& stopper_;
    bool quiet_;
    Progress* progress_;
};

}  // namespace host
