/*
 * Runs the show in an SDL window with sound: WindowFrontend owns the show's Window, an AudioRing
 * that the session's samples are pushed into and that AudioOut plays from, the inspector, and,
 * when asked for, the inspector's own Window. The session calls take_events while the show runs
 * and wait_for_events while it is paused; both pass every pending SDL event through handle, then
 * hand the session the mouse buttons held over the show, age the status line and hide an idle
 * pointer. Window events and device resets only set redraw_, and the picture is drawn again once
 * at the next such call. show and same_picture record the frame on screen, which screenshots are
 * named for.
 */
#include "host/window/window_host.hpp"

#include <SDL.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <thread>

#include "host/core/record/png_file.hpp"
#include "host/core/picture/status_line.hpp"
#include "host/core/cli/signals.hpp"
#include "host/window/display.hpp"
#include "host/window/key_map.hpp"

namespace host {

namespace {

constexpr const char* kTitle = "mEga-LAmE ZeK deMo - zekdemo";
constexpr const char* kInspectorTitle = "zekdemo inspector";
// While paused, how long to wait for an event before looking for a stop signal.
constexpr int kPausedWaitMs = 250;
// How long the status line stays after a player's key (seconds).
constexpr double kStatusSeconds = 2;

// Only scaling, look, fullscreen and the title are taken from the options; size and position keep
// WindowSettings' defaults (960x720, centred).
WindowSettings window_settings(const Options& options) {
    WindowSettings settings;
    settings.scaling = options.scaling;
    settings.look = options.look;
    settings.fullscreen = options.fullscreen;
    settings.title = kTitle;
    return settings;
}

}  // namespace

// The outputs are tried in the order video, sound, trace, and the first one given wins even if a
// later one has a directory; a bare name such as "out.wav" has no parent path, so its directory is
// ".".
std::filesystem::path screenshot_directory(const Options& options) {
    for (const auto& file : {options.outputs.video_file, options.outputs.wav_file, options.outputs.trace_file}) {
        if (file) return file->has_parent_path() ? file->parent_path() : std::filesystem::path(".");
    }
    if (options.outputs.frames_directory) return *options.outputs.frames_directory;
    return ".";
}

// For frame 42 this tries zekdemo_000042.png, then zekdemo_000042-2.png, -3 and so on, returning
// the first that does not exist. An error while checking is ignored, and exists then counts as
// false, so that name is returned. The loop ends only by returning.
std::filesystem::path screenshot_path(const std::filesystem::path& directory, std::uint64_t frame) {
    std::array<char, 40> name{};
    for (int n = 1;; ++n) {
        if (n == 1) {
            std::snprintf(name.data(), name.size(), "zekdemo_%06llu.png", static_cast<unsigned long long>(frame));
        } else {
            std::snprintf(name.data(), name.size(), "zekdemo_%06llu-%d.png", static_cast<unsigned long long>(frame), n);
        }
        std::error_code ignored;
        if (!std::filesystem::exists(directory / name.data(), ignored)) return directory / name.data();
    }
}

// Seconds as a double since the steady clock's epoch; wait_until reads its argument on this same
// scale.
double SteadyClock::now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The second argument is ignored. Seconds are truncated back to the steady clock's own tick, and a
// time already past makes sleep_until return at once.
void SteadyClock::wait_until(double when, bool) {
    std::this_thread::sleep_until(std::chrono::steady_clock::time_point(
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(when))));
}

// ring_ must be built before audio_out_, which is handed it; the header declares them in that
// order. Any --inspector value turns inspecting on, but only "window" gives the inspector a window
// of its own; any other value puts it in a panel of the show's window.
WindowFrontend::WindowFrontend(const Options& options)
    : window_(window_settings(options)),
      ring_(live_audio_settings()),
      audio_out_(ring_),
      screenshot_directory_(screenshot_directory(options)),
      inspector_own_window_(options.inspector == "window"),
      inspecting_(options.inspector.has_value()) {
    // The width and height here are overwritten from the sheet's size when the inspector's window
    // is first made.
    inspector_settings_.title = kInspectorTitle;
    inspector_settings_.own_shape = true;
    inspector_settings_.width = 1048;
    inspector_settings_.height = 720;
    // A failed open only warns: the ring still takes samples, and the show runs on without sound.
    if (!audio_out_.open()) {
        std::cerr << "zekdemo: no audio device (" << audio_out_.error() << "); the show runs silent\n";
    }
}

// The counts are printed only when ZEK_SOUND_REPORT is set in the environment (to any value) and
// audio_out_.open() returns true.
WindowFrontend::~WindowFrontend() {
    // For the live benchmarks: what the ring did to keep the sound in step.
    if (std::getenv("ZEK_SOUND_REPORT") == nullptr || !audio_out_.open()) return;
    const AudioRingCounts counts = ring_.counts();
    std::cerr << "zekdemo: live sound: " << counts.played << " bytes played, " << counts.dropped << " dropped and "
              << counts.repeated << " repeated to hold the fill, " << counts.underruns << " times dry, "
              << counts.stalls << " stalls of the device, " << counts.resettled << " starts again, "
              << counts.skipped << " bytes skipped, " << counts.overflowed << " lost to a full ring; target fill "
              << counts.target << " bytes\n";
}

// The parts are added in a fixed order: target, speed, pause. With slowdown 4 while paused, the
// title ends "(1/4 speed) (paused: Pause goes on)"; a slowdown of 1 adds nothing.
void WindowFrontend::update_title(const Session& session) {
    const PlayerState state = session.player_state();
    std::string title = kTitle;
    if (const std::optional<Moment> target = state.heading_for) {
        title += target->kind == Moment::Kind::scene ? std::string(" (on the way to scene ") + target->scene + ")"
                                                     : " (on the way to " + clock_text(target->frame) + ")";
    }
    if (state.slowdown > 1) title += " (1/" + std::to_string(state.slowdown) + " speed)";
    if (state.paused) title += " (paused: Pause goes on)";
    window_.set_title(title);
}

void WindowFrontend::state_changed(Session& session) {
    // The ring is paused along with the session, so the sound stops where it is and goes on from
    // there.
    ring_.set_paused(session.player_state().paused);
    update_title(session);
}

void WindowFrontend::player_key(PlayerAction::Kind kind, Session& session) {
    const bool done = session.act(PlayerAction{kind});
    // An empty note makes the status line show the player's figures. The refusal is shown only
    // when the action was not carried out and the session cannot seek.
    show_status(session, done || session.can_seek() ? std::string() : "no seeking while files are recorded");
}

void WindowFrontend::show_status(const Session& session, const std::string& note) {
    // follow_status runs at once, so the line appears now and not only at the next event pass.
    status_until_ = SteadyClock().now() + kStatusSeconds;
    status_note_ = note;
    follow_status(session);
}

void WindowFrontend::follow_status(const Session& session) {
    // status_until_ of 0 means no status line. Once the time has passed, the line is cleared a
    // single time and the field goes back to 0, so later calls return here.
    if (status_until_ == 0) return;
    if (SteadyClock().now() >= status_until_) {
        status_until_ = 0;
        window_.set_status({});
        return;
    }
    // The text is set again on every pass, so the player's figures follow the session while the
    // line is up.
    window_.set_status(status_note_.empty() ? status_text(session.player_state()) : status_note_);
}

void WindowFrontend::take_screenshot(const Session& session) {
    const platform::FrameImage& picture = window_.picture();
    // A width of 0 means no picture has been shown yet, so there is nothing to save.
    if (picture.width == 0) return;
    const std::filesystem::path path = screenshot_path(screenshot_directory_, shown_frame_);
    // Said where the viewer looks, the status line, and on standard error.
    try {
        write_png(path, picture);
        std::cerr << "zekdemo: screenshot of frame " << shown_frame_ << " (" << picture.width << "x"
                  << picture.height << "): " << path.string() << std::endl;
        show_status(session, "screenshot: " + path.string());
    } catch (const std::exception& error) {
        std::cerr << "zekdemo: no screenshot: " << error.what() << std::endl;
        show_status(session, "no screenshot: " + std::string(error.what()));
    }
}

void WindowFrontend::machine_at_frame(Session& session, const platform::Machine& machine) {
    // While the inspector is shut nothing is looked at, so no per-frame cost is paid for it.
    if (!inspecting_) return;
    inspector_.look(machine, session.frame(), session.scene_of(session.frame()));
    show_inspector();
}

void WindowFrontend::toggle_inspector(Session& session) {
    inspecting_ = !inspecting_;
    if (!inspecting_) {
        // Shutting clears the panel and destroys the inspector's own window, if there is one.
        window_.set_panel(nullptr);
        inspector_window_.reset();
        return;
    }
    // Opened while paused: the machine as it stands.
    if (const platform::Machine* machine = session.machine()) {
        inspector_.look(*machine, session.frame(), session.scene_of(session.frame()));
    }
    show_inspector();
}

std::optional<std::pair<int, int>> WindowFrontend::beside_the_show(int width) {
    // To the right of the show's window, else to its left, level with its top, where
    // the desktop has room; where it has room for the two side by side only with the
    // show's window moved, that is moved (unless fullscreen); else the inspector goes
    // where the desktop puts it.
    constexpr int kGap = 8;
    const auto undefined = std::pair(static_cast<int>(SDL_WINDOWPOS_UNDEFINED), static_cast<int>(SDL_WINDOWPOS_UNDEFINED));
    const Rect show = window_.placement();
    const Rect desktop = window_.usable_desktop();
    // With no usable desktop known, the undefined position is returned, not an empty optional, so
    // SDL places the window.
    if (desktop.w <= 0) return undefined;
    // The top is kept inside the usable desktop even when the show's window starts above it.
    const int top = std::max(desktop.y, show.y);
    if (show.x + show.w + kGap + width <= desktop.x + desktop.w) return std::pair(show.x + show.w + kGap, top);
    if (show.x - kGap - width >= desktop.x) return std::pair(show.x - kGap - width, top);
    // Example: desktop x 0, w 2100; show x 600, w 960; width 1048. The right side needs 2616 >
    // 2100 and the left needs 600-8-1048 ≥ 0, so neither fits; both is 2016 ≤ 2100, so the show
    // moves to x 42 and the inspector goes to 1010.
    const int both = show.w + kGap + width;
    if (window_.fullscreen() || both > desktop.w) return undefined;
    const int left = desktop.x + (desktop.w - both) / 2;
    window_.move_to(left, show.y);
    return std::pair(left + show.w + kGap, top);
}

void WindowFrontend::show_inspector() {
    if (!inspector_.looked()) return;
    // The sheet is brought up to date first, and its changed rows are passed along so only those
    // are drawn again.
    const platform::FrameImage& sheet = inspector_.update_sheet();
    if (!inspector_own_window_) {
        window_.set_panel(&sheet, &inspector_.sheet_rows());
        return;
    }
    // The window is made on first need, sized to the sheet but capped. A failure shuts the
    // inspector, so later frames do not try again.
    if (inspector_window_ == nullptr) {
        try {
            inspector_settings_.width = std::min(sheet.width, kInspectorWindowMaxWidth);
            inspector_settings_.height = std::min(sheet.height, kInspectorWindowMaxHeight);
            inspector_settings_.position = beside_the_show(inspector_settings_.width);
            inspector_window_ = std::make_unique<Window>(inspector_settings_);
        } catch (const std::exception& error) {
            std::cerr << "zekdemo: no inspector window: " << error.what() << std::endl;
            inspecting_ = false;
            return;
        }
    }
    inspector_window_->show(sheet, &inspector_.sheet_rows());
}

void WindowFrontend::point_at(std::uint32_t window_id, int x, int y) {
    if (!inspecting_ || !inspector_.looked()) return;
    const Window* shown = inspector_window_ ? inspector_window_.get() : &window_;
    // Motion over any other window, such as the show's when the inspector has its own, is ignored.
    if (shown->id() != window_id) return;
    const Rect place = shown->panel_place();
    const platform::FrameImage& sheet = inspector_.sheet();
    if (place.w <= 0 || place.h <= 0 || sheet.width == 0) return;
    const int scale = std::max(1, shown->panel_scale());
    // Window pixels become sheet pixels: with the panel at x 960 and scale 2, pointer x 1000 is
    // sheet column 20.
    const int entry = inspector_.palette_entry_at((x - place.x) / scale, (y - place.y) / scale);
    // A negative entry means no palette entry is under the pointer; re-selecting the current one
    // is skipped, so nothing is redrawn.
    if (entry < 0 || entry == inspector_.selected()) return;
    inspector_.select(entry);
    show_inspector();
}

// The machine's mouse is the pointer over the show's window: a button pressed over the
// inspector's window (a click that brings it forward, say) is not the show's, and does
// not end it. A button pressed over the show's window counts while it is held, wherever
// the pointer goes meanwhile; what the pointer's own state says is held decides, so a
// release that no window was told of lets go too.
std::uint16_t WindowFrontend::show_mouse_buttons() const {
    return show_buttons_ & mouse_buttons(SDL_GetMouseState(nullptr, nullptr));
}

void WindowFrontend::handle(const SDL_Event& event, Session& session) {
    switch (event.type) {
    case SDL_QUIT:
        session.stopper().request("the window was closed");
        break;
    case SDL_MOUSEBUTTONDOWN:
        // Only a press over the show's window is counted, but the release below clears the button
        // whichever window it comes from.
        if (event.button.windowID == window_.id()) show_buttons_ |= mouse_buttons(SDL_BUTTON(event.button.button));
        break;
    case SDL_MOUSEBUTTONUP:
        show_buttons_ &= static_cast<std::uint16_t>(~mouse_buttons(SDL_BUTTON(event.button.button)));
        break;
    case SDL_MOUSEMOTION:
        window_.pointer_moved(SteadyClock().now());
        point_at(event.motion.windowID, event.motion.x, event.motion.y);
        break;
    case SDL_WINDOWEVENT:
        if (inspector_window_ && event.window.windowID == inspector_window_->id()) {
            // The inspector's own window: closing it shuts the inspector.
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                toggle_inspector(session);
            } else {
                // Any other event of the inspector's window draws its picture again at once,
                // without waiting for redraw_.
                inspector_window_->redraw();
            }
            break;
        }
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) session.stopper().request("the window was closed");
        switch (event.window.event) {
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESTORED:
        // These only mark the picture as needed; it is drawn once in take_events or
        // wait_for_events however many events arrive.
        case SDL_WINDOWEVENT_SHOWN: redraw_ = true; break;
        default: break;
        }
        break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
        // What the graphics card held is made again at the next redraw, which is asked for here.
        window_.lost();
        redraw_ = true;
        break;
    case SDL_KEYDOWN: {
        // One key may carry a window key, a player's action and a keystroke for the machine,
        // applied in that order.
        const KeyAction action = key_action(event.key.keysym, event.key.repeat != 0);
        switch (action.window) {
        case WindowKey::fullscreen: window_.toggle_fullscreen(); break;
        case WindowKey::screenshot: take_screenshot(session); break;
        case WindowKey::inspector: toggle_inspector(session); break;
        case WindowKey::none: break;
        }
        if (action.player) player_key(*action.player, session);
        if (action.keystroke) session.press(*action.keystroke);
        break;
    }
    default: break;
    }
}

void WindowFrontend::take_events(Session& session) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) handle(event, session);
    session.set_mouse_buttons(show_mouse_buttons());
    follow_status(session);
    window_.hide_idle_pointer(SteadyClock().now());
    // While the session is not showing pictures, the redraw waits and redraw_ stays set.
    if (redraw_ && session.showing()) {
        window_.redraw();
        redraw_ = false;
    }
}

void WindowFrontend::wait_for_events(Session& session) {
    // A pending redraw is done before waiting, so a paused show is not left blank until the next
    // event.
    if (redraw_) {
        window_.redraw();
        redraw_ = false;
    }
    SDL_Event event;
    // While a status line is up, the wait is shorter, so the line goes close to its time; after
    // the first event, all the others pending are taken too.
    if (SDL_WaitEventTimeout(&event, status_until_ > 0 ? 100 : kPausedWaitMs)) {
        handle(event, session);
        while (SDL_PollEvent(&event)) handle(event, session);
    }
    // A button held on a paused show ends it.
    session.set_mouse_buttons(show_mouse_buttons());
    follow_status(session);
    window_.hide_idle_pointer(SteadyClock().now());
}

void WindowFrontend::show(std::uint64_t frame, const platform::FrameImage& picture,
                          const std::vector<std::uint8_t>* rows) {
    // The picture on screen is this frame's, though no pixel of it may have changed.
    window_.show(picture, rows);
    shown_frame_ = frame;
}

void WindowFrontend::play(std::span<const std::uint8_t> samples) {
    ring_.push(samples);
}

void WindowFrontend::console_line(std::string_view line) {
    std::cout << line << std::endl;
}

void WindowFrontend::notice(std::string_view message) {
    std::cerr << "zekdemo: " << message << std::endl;
}

RunResult run_window(const Options& options, Recorder& recorder) {
    std::unique_ptr<WindowFrontend> frontend;
    {
        // The threads that SDL starts here (the sound device's) leave the stop
        // signals to the thread that runs the show.
        const StopSignalsBlocked blocked;
        // The constructor opens the sound device, so its threads start with the stop signals
        // blocked; the block ends with this scope, before the session runs.
        frontend = std::make_unique<WindowFrontend>(options);
    }
    SteadyClock clock;
    Session session(*frontend, &recorder, &clock);
    // The start and end moments are set before run, which takes them up.
    if (options.from) session.start_at(*options.from);
    if (options.until) session.end_after(*options.until);
    return session.run(options.profile, options.data_directory);
}

int check_display() {
    try {
        // Making a Display is the whole test: it throws NoDisplay when no window can be opened,
        // and is destroyed at once.
        Display display;
        return 0;
    } catch (const NoDisplay& error) {
        std::cerr << "zekdemo: " << error.what() << "\n";
        return 1;
    }
}

}  // namespace host
