#include "host/web/web_host.hpp"

#include "host/core/keys.hpp"
#include "host/core/trace_json.hpp"
#include "host/web/web_page.hpp"

namespace host {

namespace {

// Running late, the machine still gives the browser its turn this often (seconds).
constexpr double kLongestRun = 0.05;

}  // namespace

double PageClock::now() {
    return page::now_ms() / 1000.0;
}

void PageClock::wait_until(double when) {
    double now = PageClock::now();
    while (now < when || now - last_turn_ > kLongestRun) {
        page::wait_for_display();
        last_turn_ = now = PageClock::now();
    }
}

void WebFrontend::take_events(Session& session) {
    report_input(session);
    for (; !input_.keys.empty(); input_.keys.pop_front()) {
        if (const auto key = keystroke_named(input_.keys.front())) session.press(*key);
    }
    session.set_mouse_buttons(input_.mouse_buttons);
    if (input_.hold_changed) {
        input_.hold_changed = false;
        session.hold_after(input_.hold_after);
    }
    if (input_.restart_directory) session.stopper().request("the page chose other data files");
}

void WebFrontend::wait_for_events(Session& session) {
    page::wait_for_input();
    take_events(session);
}

void WebFrontend::state_changed(Session& session) {
    // Held as the page asked: the canvas shows the frame before this one.
    if (session.held()) page::held(session.frame() - 1);
}

void WebFrontend::show(std::uint64_t frame, const platform::FrameImage& picture, const std::vector<std::uint8_t>*) {
    const std::size_t pixels = static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height);
    rgba_.resize(pixels * 4);
    for (std::size_t i = 0; i < pixels; ++i) {
        rgba_[i * 4] = picture.rgb[i * 3];
        rgba_[i * 4 + 1] = picture.rgb[i * 3 + 1];
        rgba_[i * 4 + 2] = picture.rgb[i * 3 + 2];
        rgba_[i * 4 + 3] = 0xFF;
    }
    page::show_frame(frame, rgba_, picture.width, picture.height);
}

void WebFrontend::same_picture(std::uint64_t frame) {
    page::same_frame(frame);
}

void WebFrontend::play(std::span<const std::uint8_t> samples) {
    page::play(samples);
}

void WebFrontend::console_line(std::string_view line) {
    page::console_line(line);
}

void WebFrontend::notice(std::string_view message) {
    page::notice(message);
}

void WebFrontend::traced(const platform::TraceEvent& event) {
    page::trace(trace_json(event));
}

void WebFrontend::report_input(const Session& session) {
    const std::vector<InputEvent>& delivered = session.input().delivered();
    for (; input_reported_ < delivered.size(); ++input_reported_) {
        page::input_delivered(script_event(delivered[input_reported_]));
    }
}

}  // namespace host
