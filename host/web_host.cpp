#include "host/web_host.hpp"

#include "host/keys.hpp"
#include "host/trace_json.hpp"
#include "host/web_page.hpp"
#include "platform/clock.hpp"
#include "platform/machine.hpp"

namespace host {

namespace {

const double kMsPerFrame = 1000.0 * platform::seconds(platform::kUnitsPerFrame);
// Further behind than this (a hidden tab, a held machine, a slow computer), the show
// does not race to catch up: it goes on from now at its own pace.
constexpr double kMaxLagMs = 250.0;
// Running behind, the machine still gives the browser its turn this often, so that
// the page takes keys and paints.
constexpr double kMaxRunMs = 50.0;

}  // namespace

WebHost::WebHost(PageInput& input, ShowStopper& stopper) : input_(input), stopper_(stopper) {}

void WebHost::frame_start(std::uint64_t frame, platform::Machine& machine) {
    hold(frame);
    if (input_.restart_directory) stopper_.request("the page chose other data files");
    deliver_input(frame, machine);
    stopper_.frame_start(frame, machine);
    // Once the show is asked to end, its way to the exit takes no time.
    if (!stopper_.requested()) keep_pace(frame);
}

void WebHost::hold(std::uint64_t frame) {
    bool told = false;
    while (input_.hold_after && frame > *input_.hold_after && !input_.restart_directory) {
        if (!told) page::held(frame - 1);
        told = true;
        page::wait_for_display();
    }
    if (told) frame_zero_ms_.reset();  // the pause is not lag to make up
}

void WebHost::deliver_input(std::uint64_t frame, platform::Machine& machine) {
    const std::string at = std::to_string(frame) + ":";
    for (; !input_.keys.empty(); input_.keys.pop_front()) {
        const auto key = keystroke_named(input_.keys.front());
        if (!key) continue;
        machine.keyboard().press(*key);
        page::input_delivered(at + input_.keys.front());
    }
    if (input_.mouse_buttons != mouse_buttons_) {
        mouse_buttons_ = input_.mouse_buttons;
        machine.mouse().set_buttons(mouse_buttons_);
        page::input_delivered(at + "mouse=" + std::to_string(mouse_buttons_));
    }
}

void WebHost::keep_pace(std::uint64_t frame) {
    const double frame_offset_ms = static_cast<double>(frame) * kMsPerFrame;
    double now = page::now_ms();
    if (!frame_zero_ms_ || now - (*frame_zero_ms_ + frame_offset_ms) > kMaxLagMs) {
        frame_zero_ms_ = now - frame_offset_ms;
    }
    const double due = *frame_zero_ms_ + frame_offset_ms;
    while (now < due || now - last_yield_ms_ > kMaxRunMs) {
        page::wait_for_display();
        last_yield_ms_ = now = page::now_ms();
    }
}

bool WebHost::wants_frame(std::uint64_t) {
    return true;
}

void WebHost::frame(std::uint64_t frame, const platform::FrameImage& image) {
    const std::size_t pixels = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
    rgba_.resize(pixels * 4);
    for (std::size_t i = 0; i < pixels; ++i) {
        rgba_[i * 4] = image.rgb[i * 3];
        rgba_[i * 4 + 1] = image.rgb[i * 3 + 1];
        rgba_[i * 4 + 2] = image.rgb[i * 3 + 2];
        rgba_[i * 4 + 3] = 0xFF;
    }
    page::show_frame(frame, rgba_, image.width, image.height);
}

void WebHost::audio(std::span<const std::uint8_t> samples) {
    page::play(samples);
}

void WebHost::console_line(std::string_view line) {
    page::console_line(line);
}

void WebHost::notice(std::string_view message) {
    page::notice(message);
}

void WebHost::trace(const platform::TraceEvent& event) {
    page::trace(trace_json(event));
}

}  // namespace host
