// The web host: the show in a browser page. The page's canvas shows each composed
// frame, Web Audio plays the converter's bytes, and the page's keys and mouse buttons
// reach the machine's keyboard BIOS and mouse driver at frame starts.
//
// The machine runs on its virtual clock exactly as headless. At each frame start the
// host gives the browser its turn (the machine is suspended by Asyncify) until the
// wall clock has caught up with the emulated one, so the show keeps 70.086 Hz and
// the page stays live. What reaches the machine, and at which frame, is all that
// differs from a headless run: with the same input the frames are the same.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "host/stop.hpp"
#include "platform/host.hpp"

namespace host {

// What the page has asked for since the last frame start. Its event handlers fill it
// in while the machine is suspended; the host takes it at the next frame start.
struct PageInput {
    std::deque<std::string> keys;  // key names of host/keys.hpp, in order
    std::uint16_t mouse_buttons = 0;
    // Hold the machine after this frame, its picture on the canvas (for tests).
    std::optional<std::uint64_t> hold_after;
    // A data directory to play the show from instead: the running show is ended.
    std::optional<std::string> restart_directory;
};

class WebHost : public platform::Host {
public:
    WebHost(PageInput& input, ShowStopper& stopper);

    void frame_start(std::uint64_t frame, platform::Machine& machine) override;
    bool wants_frame(std::uint64_t frame) override;
    void frame(std::uint64_t frame, const platform::FrameImage& image) override;
    void audio(std::span<const std::uint8_t> samples) override;
    void console_line(std::string_view line) override;
    void notice(std::string_view message) override;
    void trace(const platform::TraceEvent& event) override;

private:
    void hold(std::uint64_t frame);
    void deliver_input(std::uint64_t frame, platform::Machine& machine);
    void keep_pace(std::uint64_t frame);

    PageInput& input_;
    ShowStopper& stopper_;
    std::uint16_t mouse_buttons_ = 0;
    // The wall-clock time of frame 0, moved on when the show falls behind.
    std::optional<double> frame_zero_ms_;
    double last_yield_ms_ = 0;
    std::vector<std::uint8_t> rgba_;
};

}  // namespace host
