/*
 * Runs the show in a window with live sound as a platform::Host. Each frame_start holds the
 * emulated clock to the wall clock, drains SDL events, waits out a pause and asks PictureWatch
 * whether the picture can have changed, leaving the answer in compose_ for wants_frame to return.
 * frame and audio hand everything to the Recorder and, while showing, also to the window and the
 * AudioRing. trace records each event and moves a --from run from before_skip through skipping to
 * live. Event handling sets redraw_, rebase_ and paused_, and frame starts consume them.
 */
#include "host/live_host.hpp"

#include <SDL.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "host/key_map.hpp"
#include "host/png_file.hpp"
#include "platform/clock.hpp"
#include "platform/machine.hpp"

namespace host {

namespace {

constexpr const char* kTitle = "mEga-LAmE ZeK deMo - zekdemo";
// A machine this far behind the wall clock has stalled (the computer was busy, or
// asleep): the clock starts afresh instead of racing through the frames it missed.
constexpr auto kTooLate = std::chrono::milliseconds(100);
// While paused, how long to wait for an event before looking for a stop signal.
constexpr int kPausedWaitMs = 250;
// While skipping to a scene, the window's events are looked at every so many frames.
constexpr std::uint64_t kSkippingEventFrames = 35;

WindowSettings window_settings(const Options& options) {
    WindowSettings settings;
    settings.scaling = options.scaling;
    settings.fullscreen = options.fullscreen;
    settings.title = kTitle;
    return settings;
}

// The scene --from goes to begins at this event.
bool begins_scene(const platform::TraceEvent& event, char scene) {
    using Kind = platform::TraceEvent::Kind;
    // Scene 'D' is taken to begin when scene 'C' ends, not at a scene_start of its own; every
    // other scene begins at its own scene_start event.
    if (scene == 'D') return event.kind == Kind::scene_end && event.scene == 'C';
    return event.kind == Kind::scene_start && event.scene == scene;
}

}  // namespace

std::filesystem::path screenshot_directory(const Options& options) {
    // The first of video, sound and trace that is set decides, in that order. A bare name such as
    // "out.wav" has no parent path and gives ".".
    for (const auto& file : {options.video_file, options.wav_file, options.trace_file}) {
        if (file) return file->has_parent_path() ? file->parent_path() : std::filesystem::path(".");
    }
    if (options.frames_directory) return *options.frames_directory;
    return ".";
}

std::filesystem::path screenshot_path(const std::filesystem::path& directory, std::uint64_t frame) {
    std::array<char, 40> name{};
    // n = 1 tries the plain name, then -2, -3 and so on. For frame 1234 that is
    // zekdemo_001234.png, then zekdemo_001234-2.png if the first exists.
    for (int n = 1;; ++n) {
        if (n == 1) {
            std::snprintf(name.data(), name.size(), "zekdemo_%06llu.png", static_cast<unsigned long long>(frame));
        } else {
            std::snprintf(name.data(), name.size(), "zekdemo_%06llu-%d.png", static_cast<unsigned long long>(frame), n);
        }
        // With an error code, exists() reports false when it cannot check, so an unreadable
        // directory yields the name just tried.
        std::error_code ignored;
        if (!std::filesystem::exists(directory / name.data(), ignored)) return directory / name.data();
    }
}

// ring_ is declared before audio_out_ in the class, so it is built before audio_out_ is given it.
LiveHost::LiveHost(const Options& options, Recorder& recorder, ShowStopper& stopper)
    : recorder_(recorder),
      stopper_(stopper),
      window_(window_settings(options)),
      ring_(live_audio_settings()),
      audio_out_(ring_),
      screenshot_directory_(screenshot_directory(options)),
      from_scene_(options.from_scene) {
    // A failed open is not fatal: the show goes on, and the destructor's report is skipped.
    if (!audio_out_.open()) {
        std::cerr << "zekdemo: no audio device (" << audio_out_.error() << "); the show runs silent\n";
    }
    // A --from run stays in before_skip until the first key event reaches trace().
    if (from_scene_) phase_ = Phase::before_skip;
}

LiveHost::~LiveHost() {
    // For the live benchmarks: what the ring did to keep the sound in step.
    if (std::getenv("ZEK_SOUND_REPORT") == nullptr || !audio_out_.open()) return;
    const AudioRingCounts counts = ring_.counts();
    std::cerr << "zekdemo: live sound: " << counts.played << " bytes played, " << counts.dropped << " dropped and "
              << counts.repeated << " repeated to hold the fill, " << counts.underruns << " times dry, "
              << counts.stalls << " stalls of the device, " << counts.resettled << " starts again, "
              << counts.skipped << " bytes skipped, " << counts.overflowed << " lost to a full ring; target fill "
              << counts.target << " bytes\n";
}

void LiveHost::update_title() {
    std::string title = kTitle;
    if (phase_ == Phase::skipping) title += std::string(" (on the way to scene ") + *from_scene_ + ")";
    if (paused_) title += " (paused: Pause goes on)";
    window_.set_title(title);
}

// Pausing is refused while skipping. Resuming sets rebase_ so that pace() times frames from the
// resumed frame; otherwise a short pause would leave due times in the past and the machine would
// race through the paused time.
void LiveHost::toggle_pause() {
    if (phase_ == Phase::skipping) return;
    paused_ = !paused_;
    ring_.set_paused(paused_);
    if (!paused_) rebase_ = true;
    update_title();
}

void LiveHost::take_screenshot() {
    const platform::FrameImage& picture = window_.picture();
    // A width of 0 means the window has no picture yet, so there is nothing to save.
    if (picture.width == 0) return;
    // The name uses shown_frame_, the frame last actually shown, which can be earlier than the
    // current frame when the picture has not changed.
    const std::filesystem::path path = screenshot_path(screenshot_directory_, shown_frame_);
    // A failed write is reported on standard error, not thrown, so the show goes on.
    try {
        write_png(path, picture);
        std::cerr << "zekdemo: screenshot of frame " << shown_frame_ << " (" << picture.width << "x"
                  << picture.height << "): " << path.string() << std::endl;
    } catch (const std::exception& error) {
        std::cerr << "zekdemo: no screenshot: " << error.what() << std::endl;
    }
}

void LiveHost::handle(const SDL_Event& event, platform::Machine& machine) {
    switch (event.type) {
    case SDL_QUIT:
        stopper_.request("the window was closed");
        break;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN: redraw_ = true; break;
        default: break;
        }
        break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
        // The window is told its render resources were reset, and redraw_ has the picture put back
        // at the next frame start.
        window_.lost();
        redraw_ = true;
        break;
    case SDL_KEYDOWN: {
        // A key can carry both a host action and a keystroke; each is looked at separately below.
        const KeyAction action = key_action(event.key.keysym, event.key.repeat != 0);
        switch (action.host) {
        case HostKey::fullscreen: window_.toggle_fullscreen(); break;
        case HostKey::screenshot: take_screenshot(); break;
        case HostKey::pause: toggle_pause(); break;
        case HostKey::none: break;
        }
        // A paused machine, or one on its way to a scene, takes no keys.
        if (action.keystroke && !paused_ && phase_ != Phase::skipping) machine.keyboard().press(*action.keystroke);
        break;
    }
    default: break;
    }
}

void LiveHost::pump_events(platform::Machine& machine) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) handle(event, machine);
    // Mouse state is read after the queue is drained. Buttons read as 0 while paused or skipping,
    // so a held button does not reach the machine then.
    const bool buttons_count = !paused_ && phase_ != Phase::skipping;
    machine.mouse().set_buttons(buttons_count ? mouse_buttons(SDL_GetMouseState(nullptr, nullptr)) : 0);
}

void LiveHost::wait_while_paused(platform::Machine& machine) {
    // The loop ends on resume, a stop request or a stop signal. Waiting at most 250 ms per round
    // means a signal is noticed within about that time.
    while (paused_ && !stopper_.requested() && stop_signal() == 0) {
        if (redraw_) {
            window_.redraw();
            redraw_ = false;
        }
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, kPausedWaitMs)) {
            // After the event that ended the wait, the rest of the queue is drained before the
            // next check.
            handle(event, machine);
            while (SDL_PollEvent(&event)) handle(event, machine);
        }
    }
}

void LiveHost::pace(std::uint64_t frame) {
    // The due time is base_time_ plus the emulated time from base_frame_ to this frame, always
    // measured from the base, so rounding does not pile up from frame to frame. Up to 100 ms late,
    // the call sleeps until due (at once if due is past) and keeps the base. Later than that, say
    // 250 ms behind, this frame becomes the new base at now, and the missed time is dropped rather
    // than run through at full speed.
    const auto now = std::chrono::steady_clock::now();
    if (!rebase_) {
        const auto since = std::chrono::nanoseconds(static_cast<std::int64_t>(
            platform::seconds(platform::frame_start(frame) - platform::frame_start(base_frame_)) * 1e9));
        const auto due = base_time_ + since;
        if (now <= due + kTooLate) {
            std::this_thread::sleep_until(due);
            return;
        }
    }
    rebase_ = false;
    base_frame_ = frame;
    base_time_ = now;
}

void LiveHost::frame_start(std::uint64_t frame, platform::Machine& machine) {
    frame_ = frame;
    // Once the show is asked to end, its way to the exit takes no time.
    if (phase_ != Phase::skipping && !stopper_.requested()) pace(frame);
    // While skipping, events are pumped only on frames 0, 35, 70 and so on, so a closed window is
    // still noticed.
    if (phase_ != Phase::skipping || frame % kSkippingEventFrames == 0) pump_events(machine);
    wait_while_paused(machine);
    // A recorded output failure turns into a stop request here, before the stopper sees this
    // frame.
    if (!recorder_.failure().empty()) stopper_.request("an output failed");
    stopper_.frame_start(frame, machine);

    bool picture_new = false;
    // When only the blink state changed and this state's picture is kept, it is shown straight
    // away, with the rows that can differ from the state before, and nothing is composed.
    // Otherwise the frame is composed.
    if (showing()) {
        switch (watch_.look(machine.vga(), machine.vga().start_address(), frame)) {
        case PictureWatch::Change::none: break;
        case PictureWatch::Change::blinks:
            if (const PictureWatch::Kept kept = watch_.kept(); kept.picture != nullptr) {
                show(frame, *kept.picture, kept.rows);
                break;
            }
            picture_new = true;
            break;
        case PictureWatch::Change::picture: picture_new = true; break;
        }
    } else {
        // While not showing, the watch forgets, so the first look after a skip or a stop counts as
        // a change.
        watch_.forget();
    }
    if (redraw_ && showing()) {
        window_.redraw();
        redraw_ = false;
    }
    // compose_ is read by wants_frame, so frame_start must run first. With a video being written,
    // the recorder wants every frame.
    compose_ = picture_new || recorder_.wants_frame(frame);
}

bool LiveHost::wants_frame(std::uint64_t) {
    return compose_;
}

// The recorder gets every composed frame, and the window only while showing; keep() stores the
// image for its blink state.
void LiveHost::frame(std::uint64_t frame, const platform::FrameImage& image) {
    recorder_.frame(frame, image);
    if (!showing()) return;
    watch_.keep(image);
    show(frame, image);
}

void LiveHost::show(std::uint64_t frame, const platform::FrameImage& image, const std::vector<std::uint8_t>* may_differ) {
    // shown_frame_ moves only when the window accepts the picture, so screenshots name the frame
    // really on screen.
    if (window_.show(image, may_differ)) shown_frame_ = frame;
}

void LiveHost::audio(std::span<const std::uint8_t> samples) {
    recorder_.audio(samples);
    // While skipping, sound still goes to the recorder but not to the speaker.
    if (showing()) ring_.push(samples);
}

void LiveHost::console_line(std::string_view line) {
    std::cout << line << std::endl;
}

void LiveHost::notice(std::string_view message) {
    std::cerr << "zekdemo: " << message << std::endl;
}

// The event is recorded before the phase changes. The first key event starts the skip; the chosen
// scene's start ends it. rebase_ is needed because pace() is not called while skipping, so the old
// base is far behind.
void LiveHost::trace(const platform::TraceEvent& event) {
    recorder_.trace(event);
    if (phase_ == Phase::before_skip && event.kind == platform::TraceEvent::Kind::key) {
        phase_ = Phase::skipping;
        update_title();
    } else if (phase_ == Phase::skipping && begins_scene(event, *from_scene_)) {
        phase_ = Phase::live;
        rebase_ = true;
        update_title();
    }
}

}  // namespace host
