// The window's host: the show in a window with sound, for a person at a desktop.
//
// The session paces the machine to the wall clock. The converter's bytes go through
// an AudioRing to the sound card. The session hands over each picture that changed,
// and the window draws it only when it differs from the one on screen. Keys and
// mouse buttons go to the session for the machine's keyboard BIOS and mouse driver;
// the window's own keys and the player's (host/window/key_map.hpp) never do.
//
// Pause stops the emulated clock: the machine waits in the frame start, for events
// only, and the sound stops where it is. The player's keys step, slow the show down
// and seek (host/core/play/player.hpp), with a line over the picture for two seconds
// that says where the show is. With --from, the show runs on the virtual clock to the
// moment named, unseen and silent, and plays in the window from there.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "host/core/picture/machine_viewer.hpp"
#include "host/core/cli/options.hpp"
#include "host/core/play/pacer.hpp"
#include "host/core/record/recorder.hpp"
#include "host/core/play/session.hpp"
#include "host/window/audio_out.hpp"
#include "host/window/audio_ring.hpp"
#include "host/window/window.hpp"

union SDL_Event;

namespace host {

// The wall clock: std::chrono's steady clock, waited on by sleeping.
class SteadyClock : public PaceClock {
public:
    double now() override;
    void wait_until(double when, bool still) override;
};

class WindowFrontend : public Frontend {
public:
    // Needs SDL's video started (host/window/display.hpp). Without an audio device
    // the show runs silent, with a warning.
    explicit WindowFrontend(const Options& options);
    ~WindowFrontend() override;
    WindowFrontend(const WindowFrontend&) = delete;
    WindowFrontend& operator=(const WindowFrontend&) = delete;

    void take_events(Session& session) override;
    void wait_for_events(Session& session) override;
    void state_changed(Session& session) override;
    bool shows_pictures() const override { return true; }
    void show(std::uint64_t frame, const platform::FrameImage& picture, const std::vector<std::uint8_t>* rows) override;
    // The picture on screen is this frame's too: a screenshot is named for it.
    void same_picture(std::uint64_t frame) override { shown_frame_ = frame; }
    void play(std::span<const std::uint8_t> samples) override;
    void cut_sound() override { ring_.cut(); }
    std::optional<double> sound_latency() override { return audio_out_.latency(); }
    void console_line(std::string_view line) override;
    void notice(std::string_view message) override;
    void machine_at_frame(Session& session, const platform::Machine& machine) override;

private:
    // The inspector opened (over the picture or in its own window, as --inspector
    // chose) or shut; what it shows brought to the screen.
    void toggle_inspector(Session& session);
    void show_inspector();
    // The palette entry under the pointer at (x, y) of window `window_id`, selected.
    void point_at(std::uint32_t window_id, int x, int y);
    // The mouse buttons the show's machine sees held: those pressed over the show's
    // window, while they are held.
    std::uint16_t show_mouse_buttons() const;
    void handle(const SDL_Event& event, Session& session);
    void take_screenshot(const Session& session);
    // Where the inspector's window of `width` goes: beside the show's.
    std::optional<std::pair<int, int>> beside_the_show(int width);
    void update_title(const Session& session);
    // A player's key: its action carried out, and the status line shown.
    void player_key(PlayerAction::Kind kind, Session& session);
    // Shows the status line for a while (with `note` in place of the player's figures).
    void show_status(const Session& session, const std::string& note = {});
    void follow_status(const Session& session);

    Window window_;
    AudioRing ring_;
    AudioOut audio_out_;
    std::filesystem::path screenshot_directory_;
    bool redraw_ = false;  // the window needs its picture again
    std::uint16_t show_buttons_ = 0;  // pressed over the show's window, not let go since
    std::uint64_t shown_frame_ = 0;
    double status_until_ = 0;  // steady seconds; the status line is shown until then
    std::string status_note_;
    bool inspector_own_window_ = false;
    bool inspecting_ = false;
    Inspector inspector_;
    std::unique_ptr<Window> inspector_window_;
    WindowSettings inspector_settings_;
};

// Runs the show in a window (SDL's video must be started), writing what `recorder`
// writes.
RunResult run_window(const Options& options, Recorder& recorder);

// --check-display: 0 when a window can be opened here; 1, with the reason on
// standard error, when not.
int check_display();

// The directory where screenshots go: beside the first output file named (video,
// sound, trace), else in the frames directory, else the current directory.
std::filesystem::path screenshot_directory(const Options& options);

// The first name zekdemo_NNNNNN.png (or with -2, -3 ... before .png) for frame
// `frame` that no file in `directory` has yet.
std::filesystem::path screenshot_path(const std::filesystem::path& directory, std::uint64_t frame);

}  // namespace host
