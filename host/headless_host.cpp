#include "host/headless_host.hpp"

#include <algorithm>
#include <iostream>

#include "host/run.hpp"
#include "platform/machine.hpp"

namespace host {

namespace {

// A program that has spun this long on an empty keyboard with no key left in the
// script would wait for ever.
constexpr platform::Time kHopelessKeyWait = 10 * platform::kUnitsPerSecond;

}  // namespace

HeadlessHost::HeadlessHost(std::vector<InputEvent> input, Recorder& recorder, ShowStopper& stopper, bool quiet,
                           Progress* progress)
    : input_(std::move(input)), recorder_(recorder), stopper_(stopper), quiet_(quiet), progress_(progress) {}

void HeadlessHost::frame_start(std::uint64_t frame, platform::Machine& machine) {
    if (progress_ != nullptr) progress_->frame(frame);
    for (; next_input_ < input_.size() && input_[next_input_].frame <= frame; ++next_input_) {
        const InputEvent& event = input_[next_input_];
        if (event.key) machine.keyboard().press(*event.key);
        if (event.mouse_buttons) machine.mouse().set_buttons(*event.mouse_buttons);
    }
    if (!recorder_.failure().empty()) stopper_.request("an output failed");
    stopper_.frame_start(frame, machine);
    // A program that has long waited for a key, with none in the buffer and none to
    // come, would wait for ever.
    const bool keys_left = std::any_of(input_.begin() + static_cast<std::ptrdiff_t>(next_input_), input_.end(),
                                       [](const InputEvent& e) { return e.key.has_value(); });
    if (!keys_left && machine.keyboard().empty() && machine.keyboard_wait() > kHopelessKeyWait) {
        throw HostStop{"the program waits for a key, and the input script has none left", 1};
    }
}

bool HeadlessHost::wants_frame(std::uint64_t frame) {
    return recorder_.wants_frame(frame);
}

void HeadlessHost::frame(std::uint64_t frame, const platform::FrameImage& image) {
    recorder_.frame(frame, image);
}

void HeadlessHost::audio(std::span<const std::uint8_t> samples) {
    recorder_.audio(samples);
}

void HeadlessHost::console_line(std::string_view line) {
    if (quiet_) return;
    if (progress_ != nullptr) progress_->interrupt();
    std::cout << line << std::endl;
}

void HeadlessHost::notice(std::string_view message) {
    if (quiet_) return;
    if (progress_ != nullptr) progress_->interrupt();
    std::cerr << "zekdemo: " << message << '\n';
}

void HeadlessHost::trace(const platform::TraceEvent& event) {
    recorder_.trace(event);
}

}  // namespace host
