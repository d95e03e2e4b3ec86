/*
 * Implements the test host's callbacks. Each frame start delivers that frame's scripted keys and
 * mouse buttons and then the test's own hook. Everything the machine hands out (frames, audio,
 * console lines, notices, trace events) is appended to public fields that a test reads afterwards.
 */
#include "tests/support/test_host.hpp"

namespace testing_support {

void TestHost::frame_start(std::uint64_t frame, platform::Machine& machine) {
    const auto [first, last] = keys.equal_range(frame);
    // Every keystroke scripted for this frame is pressed, several in the order they were inserted.
    for (auto it = first; it != last; ++it) machine.keyboard().press(it->second);
    // The mouse map is looked up by exact frame, so buttons are set only on the frames listed.
    if (const auto found = mouse.find(frame); found != mouse.end()) machine.mouse().set_buttons(found->second);
    if (on_frame_start) on_frame_start(frame, machine);
}

bool TestHost::wants_frame(std::uint64_t frame) {
    return keep_all_frames || frames_wanted.count(frame) > 0;
}

void TestHost::frame(std::uint64_t frame, const platform::FrameImage& image) {
    // A frame delivered twice keeps its latest image.
    frames[frame] = image;
}

void TestHost::audio(std::span<const std::uint8_t> samples) {
    audio_samples.insert(audio_samples.end(), samples.begin(), samples.end());
}

void TestHost::console_line(std::string_view line) {
    lines.emplace_back(line);
}

void TestHost::notice(std::string_view message) {
    notices.emplace_back(message);
}

void TestHost::trace(const platform::TraceEvent& event) {
    events.push_back(event);
}

std::vector<platform::TraceEvent> TestHost::events_of(platform::TraceEvent::Kind kind) const {
    std::vector<platform::TraceEvent> found;
    for (const auto& event : events) {
        if (event.kind == kind) found.push_back(event);
    }
    return found;
}

std::vector<std::string> screen_rows(const platform::Machine& machine) {
    std::vector<std::string> rows;
    for (std::uint16_t row = 0; row < 25; ++row) {
        std::string text;
        for (std::uint16_t column = 0; column < 80; ++column) {
            // Cells are two bytes apart and the first byte of each is read, so the character at
            // row 1, column 3 comes from offset (80 + 3) * 2 = 166.
            text.push_back(static_cast<char>(machine.vga().text(static_cast<std::uint16_t>((row * 80 + column) * 2))));
        }
        rows.push_back(text);
    }
    return rows;
}

}  // namespace testing_support
