#include "host/web/web_host.hpp"

#include <array>
#include <cstring>

#include "host/core/play/keys.hpp"
#include "host/core/play/trace_json.hpp"
#include "host/web/web_page.hpp"

namespace host {

namespace {

// Running late, the machine still gives the browser its turn this often (seconds).
constexpr double kLongestRun = 0.05;
// Half the time between two animation frames of a 60 Hz display (seconds).
constexpr double kHalfDisplayFrame = 0.5 / 60;

}  // namespace

double PageClock::now() {
    return page::now_ms() / 1000.0;
}

void PageClock::wait_until(double when, bool still) {
    double now = PageClock::now();
    // While the show changes, a frame due before the next animation frame's middle
    // starts now: the display shows it no sooner either way.
    const double soon = still ? when : when - kHalfDisplayFrame;
    if (now >= soon && now - last_turn_ <= kLongestRun) return;
    bool woken = false;
    do {
        woken = page::wait_until(when * 1000.0, !still);
        last_turn_ = now = PageClock::now();
    } while (now < soon && !woken);
}

void WebFrontend::take_events(Session& session) {
    report_input(session);
    if (input_.data_pending && (!input_.keys.empty() || input_.mouse_buttons != 0 || !input_.player.empty())) {
        // Whatever the viewer does next may have the program read its files.
        page::finish_loading_data();
        input_.data_pending = false;
    }
    for (; !input_.keys.empty(); input_.keys.pop_front()) {
        if (const auto key = keystroke_named(input_.keys.front())) session.press(*key);
    }
    session.set_mouse_buttons(input_.mouse_buttons);
    if (input_.hold_changed) {
        input_.hold_changed = false;
        session.hold_after(input_.hold_after);
    }
    if (input_.restart_directory) session.stopper().request("the page chose other data files");
    take_player_requests(session);
    if (inspector_.toggled) {
        // Opened while the machine waits (paused): the machine as it stands.
        inspector_.toggled = false;
        if (inspector_.open && session.machine() != nullptr) inspect(session, *session.machine());
    }
}

void WebFrontend::machine_at_frame(Session& session, const platform::Machine& machine) {
    if (inspector_.open) inspect(session, machine);
}

void WebFrontend::inspect(Session& session, const platform::Machine& machine) {
    inspector_.inspector.look(machine, session.frame(), session.scene_of(session.frame()));
    inspector_.frame = session.frame();
    page::inspected(session.frame());
}

void WebFrontend::take_player_requests(Session& session) {
    for (; !input_.player.empty(); input_.player.pop_front()) session.act(input_.player.front());
}

void WebFrontend::wait_for_events(Session& session) {
    page::wait_for_input();
    take_events(session);
}

void WebFrontend::state_changed(Session& session) {
    // Held as the page asked: the canvas shows the frame before this one.
    if (session.held()) page::held(session.frame() - 1);
    if (session.surveys_made() != surveys_told_) {
        surveys_told_ = session.surveys_made();
        page::chapters_changed();
    }
    page::player_changed();
}

void WebFrontend::restarted() {
    // The program started again: the input that reaches it is told afresh.
    input_reported_ = 0;
    page::input_restarted();
}

void WebFrontend::show(std::uint64_t frame, const platform::FrameImage& picture,
                       const std::vector<std::uint8_t>* rows) {
    const auto width = static_cast<std::size_t>(picture.width);
    const auto height = static_cast<std::size_t>(picture.height);
    // Only the rows that can differ from the picture on the canvas, when they are
    // known and the picture keeps its size (a blinking cursor: two rows of 400).
    const bool same_size = rgba_.size() == width * height * 4 && rgba_width_ == width;
    std::size_t first = 0;
    std::size_t last = height;
    if (rows != nullptr && same_size) {
        while (first < height && (*rows)[first] == 0) ++first;
        while (last > first && (*rows)[last - 1] == 0) --last;
    }
    rgba_.resize(width * height * 4);
    rgba_width_ = width;
    // A pixel a store: red, green, blue and an opaque alpha, in memory order.
    const std::uint8_t* from = picture.rgb.data() + first * width * 3;
    std::uint8_t* to = rgba_.data() + first * width * 4;
    for (std::size_t n = (last - first) * width; n > 0; --n, from += 3, to += 4) {
        const std::array<std::uint8_t, 4> pixel = {from[0], from[1], from[2], 0xFF};
        std::memcpy(to, pixel.data(), 4);
    }
    page::show_frame(frame, rgba_, picture.width, picture.height, static_cast<int>(first), static_cast<int>(last));
}

void WebFrontend::same_picture(std::uint64_t frame) {
    page::same_frame(frame);
}

void WebFrontend::play(std::span<const std::uint8_t> samples) {
    page::play(samples, frame_);
}

void WebFrontend::cut_sound() {
    page::cut_sound();
}

std::optional<double> WebFrontend::sound_latency() {
    const double latency = page::sound_latency();
    if (latency < 0) return std::nullopt;
    return latency;
}

double WebFrontend::picture_latency() {
    return page::picture_latency();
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
