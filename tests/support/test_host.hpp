// A host for tests: records everything the machine hands out, delivers scripted
// input at frame starts, and composes the frames that a test asks for.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/host.hpp"
#include "platform/machine.hpp"

namespace testing_support {

class TestHost : public platform::Host {
public:
    // Keys pressed at the start of a frame.
    std::multimap<std::uint64_t, platform::Keystroke> keys;
    // Mouse buttons from a frame on.
    std::map<std::uint64_t, std::uint16_t> mouse;
    // Frames to compose and keep; all frames when `keep_all_frames`.
    std::set<std::uint64_t> frames_wanted;
    bool keep_all_frames = false;

    std::vector<std::string> lines;
    std::vector<std::string> notices;
    std::vector<platform::TraceEvent> events;
    std::vector<std::uint8_t> audio_samples;
    std::map<std::uint64_t, platform::FrameImage> frames;
    std::function<void(std::uint64_t, platform::Machine&)> on_frame_start;

    void frame_start(std::uint64_t frame, platform::Machine& machine) override;
    bool wants_frame(std::uint64_t frame) override;
    void frame(std::uint64_t frame, const platform::FrameImage& image) override;
    void audio(std::span<const std::uint8_t> samples) override;
    void console_line(std::string_view line) override;
    void notice(std::string_view message) override;
    void trace(const platform::TraceEvent& event) override;

    // Events of one kind, in order.
    std::vector<platform::TraceEvent> events_of(platform::TraceEvent::Kind kind) const;
};

// The 80x25 text screen as 25 strings of 80 characters.
std::vector<std::string> screen_rows(const platform::Machine& machine);

}  // namespace testing_support
