/*
 * Carries out platform::Host for one run. Each frame start paces the machine, takes events, waits
 * while the show is paused or held, and delivers input. It then decides whether the frame's
 * picture must be composed. frame(), audio() and trace() hand the machine's output to the
 * recording and the frontend. Pictures pass through present(), which shows them at once or queues
 * them in the PictureDelay, whose length follow_sound_latency() sets each frame. trace() moves the
 * phase from before_skip to skipping on a key, and back to playing when the scene begins.
 */
#include "host/core/session.hpp"

#include <algorithm>
#include <cmath>

#include "platform/machine.hpp"

namespace host {

namespace {

// A program that has spun this long on an empty keyboard, with no key to come, would
// wait for ever.
constexpr platform::Time kHopelessKeyWait = 10 * platform::kUnitsPerSecond;
// On its way to a scene, the show takes the host's events every so many frames.
constexpr std::uint64_t kSkippingEventFrames = 35;

// The scene that a run to `scene` ends at begins with this event.
bool begins_scene(const platform::TraceEvent& event, char scene) {
    using Kind = platform::TraceEvent::Kind;
    // Scene D has no start event of its own: it begins where scene C ends.
    if (scene == 'D') return event.kind == Kind::scene_end && event.scene == 'C';
    return event.kind == Kind::scene_start && event.scene == scene;
}

}  // namespace

Session::Session(Frontend& frontend, Recording* recording, PaceClock* clock)
    : frontend_(frontend),
      recording_(recording),
      show_now_([this](std::uint64_t frame, const platform::FrameImage* picture,
                       const std::vector<std::uint8_t>* rows) { show_now(frame, picture, rows); }) {
    if (clock != nullptr) pacer_.emplace(*clock);
}

void Session::press(platform::Keystroke key) {
    // A key pressed while paused or skipping is dropped, not queued.
    if (takes_input()) input_.add(InputEvent{frame_, key, std::nullopt});
}

void Session::set_mouse_buttons(std::uint16_t buttons) {
    mouse_held_ = buttons;
    // While input is not taken, the machine sees no buttons. An event is queued only on a change,
    // so the same buttons reported twice add one event.
    const std::uint16_t seen = takes_input() ? buttons : 0;
    if (seen == mouse_buttons_) return;
    mouse_buttons_ = seen;
    input_.add(InputEvent{frame_, std::nullopt, seen});
}

void Session::set_paused(bool paused) {
    if (paused == paused_) return;
    paused_ = paused;
    if (pacer_) pacer_->set_paused(paused);
    // Applying the held buttons again releases them for the machine on a pause, and presses them
    // again on resuming.
    set_mouse_buttons(mouse_held_);
    frontend_.state_changed(*this);
}

void Session::skip_to(char scene) {
    skip_scene_ = scene;
    // The phase stays before_skip until trace() sees a key, so the run goes unseen only from the
    // setup key on.
    phase_ = Phase::before_skip;
}

void Session::frame_start(std::uint64_t frame, platform::Machine& machine) {
    frame_ = frame;
    frontend_.frame_begins(frame);
    if (pacer_ && showing()) pacer_->pace(frame, standing_still());
    // While skipping, events are taken only at frames 0, 35, 70 and so on.
    if (phase_ != Phase::skipping || frame % kSkippingEventFrames == 0) frontend_.take_events(*this);
    wait_while_stopped();
    follow_sound_latency();
    // The request comes before input is delivered and the stopper runs, so the failing frame
    // already stops the show and showing() turns false.
    if (recording_ != nullptr && !recording_->failure().empty()) stopper_.request("an output failed");
    input_.deliver(frame, machine);
    stopper_.frame_start(frame, machine);
    if (!input_.keys_to_come() && machine.keyboard().empty() && machine.keyboard_wait() > kHopelessKeyWait) {
        throw HostStop{"the program waits for a key, and the input script has none left", 1};
    }
    look_at_picture(machine);
}

void Session::wait_while_stopped() {
    bool waited = false;
    // A stop request or a signal ends the wait, so a pause cannot block a stop.
    while ((paused_ || held()) && !stopper_.requested() && stop_signal() == 0) {
        if (!waited) {
            // Stopped, the screen shows the machine's own frame.
            delay_.release_all(show_now_);
            if (held()) frontend_.state_changed(*this);
        }
        waited = true;
        frontend_.wait_for_events(*this);
    }
    // The wait is not lag to make up.
    if (waited && pacer_) pacer_->restart();
}

void Session::look_at_picture(platform::Machine& machine) {
    bool compose = recording_ != nullptr && recording_->wants_frame(frame_);
    // A host that shows no pictures composes only for the recording.
    if (!frontend_.shows_pictures()) {
        compose_ = compose;
        return;
    }
    if (!showing()) {
        // While unseen, the watch and delay are emptied, so the first picture after a skip is
        // composed afresh, not compared with a stale one.
        watch_.forget();
        delay_.clear();
        compose_ = compose;
        return;
    }
    bool composed = false;
    switch (watch_.look(machine.vga(), machine.vga().start_address(), frame_)) {
    case PictureWatch::Change::none:
        // When the recording composes anyway, frame() presents the picture, so it is not announced
        // twice.
        if (!compose) present(frame_, nullptr, nullptr);
        break;
    case PictureWatch::Change::blinks:
        // When only the blinks changed, a kept picture and its changed rows are shown without
        // composing, unless the recording needs the frame composed.
        if (const PictureWatch::Kept kept = watch_.kept(); kept.picture != nullptr && !compose) {
            present(frame_, kept.picture, kept.rows);
            break;
        }
        composed = true;
        break;
    case PictureWatch::Change::picture: composed = true; break;
    }
    // A picture shown again, or only the blinks', is nothing new.
    picture_still_ = !composed;
    compose_ = compose || composed;
}

bool Session::wants_frame(std::uint64_t) {
    return compose_;
}

void Session::frame(std::uint64_t frame, const platform::FrameImage& image) {
    if (recording_ != nullptr) recording_->frame(frame, image);
    if (!frontend_.shows_pictures() || !showing()) return;
    watch_.keep(image);
    present(frame, &image, nullptr);
}

void Session::finish() {
    if (showing()) delay_.release_all(show_now_);
    delay_.clear();
}

void Session::follow_sound_latency() {
    std::uint64_t frames = 0;
    if (sound_moved_ && frontend_.shows_pictures()) {
        if (const std::optional<double> latency = frontend_.sound_latency()) {
            static const double frame_seconds = platform::seconds(platform::kUnitsPerFrame);
            // If the sound latency is 0.1 s, the picture latency 0.03 s and a frame 1/70 s, the
            // exact delay is about 4.9 frames.
            const double exact = std::max(0.0, (*latency - frontend_.picture_latency()) / frame_seconds);
            frames = delay_.frames();
            // Within three quarters of a frame of the latency, the delay stays: the
            // latency wavers as the sound device takes its calls.
            if (std::abs(exact - static_cast<double>(frames)) > 0.75) frames = static_cast<std::uint64_t>(std::lround(exact));
        }
    }
    // With no moved sound, no pictures or no latency known, the delay is zero frames.
    delay_.set_frames(frames);
    delay_.release(frame_, show_now_);
}

void Session::present(std::uint64_t frame, const platform::FrameImage* picture, const std::vector<std::uint8_t>* rows) {
    // A picture is shown directly only when nothing is queued, so it never overtakes one still
    // held back.
    if (delay_.frames() == 0 && delay_.empty()) {
        show_now(frame, picture, rows);
        return;
    }
    delay_.add(frame, picture, rows);
    delay_.release(frame_, show_now_);
}

void Session::show_now(std::uint64_t frame, const platform::FrameImage* picture, const std::vector<std::uint8_t>* rows) {
    if (picture != nullptr) {
        frontend_.show(frame, *picture, rows);
    } else {
        frontend_.same_picture(frame);
    }
}

void Session::audio(std::span<const std::uint8_t> samples) {
    if (recording_ != nullptr) recording_->audio(samples);
    bool moved = false;
    for (const std::uint8_t level : samples) {
        // The first sample of the previous call's last level counts against it; the very first
        // sample ever counts as no move.
        if (sound_level_ && level != *sound_level_) moved = true;
        sound_level_ = level;
    }
    sound_still_ = sound_level_.has_value() && !moved;
    // Sound that moves while unseen does not start the delay.
    if (moved && showing()) sound_moved_ = true;
    if (showing()) frontend_.play(samples);
}

void Session::console_line(std::string_view line) {
    frontend_.console_line(line);
}

void Session::notice(std::string_view message) {
    frontend_.notice(message);
}

void Session::trace(const platform::TraceEvent& event) {
    if (recording_ != nullptr) recording_->trace(event);
    frontend_.traced(event);
    if (phase_ == Phase::before_skip && event.kind == platform::TraceEvent::Kind::key) {
        phase_ = Phase::skipping;
        frontend_.state_changed(*this);
    } else if (phase_ == Phase::skipping && begins_scene(event, *skip_scene_)) {
        phase_ = Phase::playing;
        // The unpaced run to the scene is not lag for the pacer to make up.
        if (pacer_) pacer_->restart();
        frontend_.state_changed(*this);
    }
}

}  // namespace host
