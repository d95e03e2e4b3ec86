// The page's host: the show in a browser page. The page's canvas shows each picture
// that changed, Web Audio plays the converter's bytes, and the page's keys and mouse
// buttons reach the machine's keyboard BIOS and mouse driver through the session.
//
// The machine runs on its virtual clock exactly as headless; the session paces it to
// the page's clock, and each wait gives the browser its turn (the machine is
// suspended by Asyncify and resumes where it stopped), so the show keeps 70.086 Hz
// and the page stays live. What reaches the machine, and at which frame, is all that
// differs from a headless run: with the same input the frames are the same.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "host/core/picture/machine_viewer.hpp"
#include "host/core/play/pacer.hpp"
#include "host/core/play/player_action.hpp"
#include "host/core/play/session.hpp"

namespace host {

// What the page has asked for since the session last looked. Its event handlers fill
// it in while the machine is suspended; the host takes it at the next frame start.
struct PageInput {
    std::deque<std::string> keys;  // key names of host/core/play/keys.hpp, in order
    std::uint16_t mouse_buttons = 0;
    // Hold the machine after this frame, its picture on the canvas (for tests); a
    // new hold, or none, lets a held machine go on.
    std::optional<std::uint64_t> hold_after;
    bool hold_changed = false;
    // A data directory to play the show from instead: the running show is ended.
    std::optional<std::string> restart_directory;
    // The player's actions, in order.
    std::deque<PlayerAction> player;
    // The site's data files are on their way: the machine waits for them before it
    // takes the first input (the setup screen needs none of them).
    bool data_pending = false;
};

// The inspector of the page (web/machine_viewer.js): opened and shut by the page, it looks
// at each frame shown while open, and the page fetches its views when told.
struct PageInspector {
    bool open = false;
    bool toggled = false;  // opened or shut since the session last looked
    Inspector inspector;
    std::uint64_t frame = 0;  // of the last look
};

// The page's monotonic clock. A wait gives the browser its turn until the time waited
// for, or until the page calls the module; a machine running late still gives it a
// turn every so often, so that the page takes keys and paints.
class PageClock : public PaceClock {
public:
    double now() override;
    // While the show changes, the waits end at the browser's animation frames, where
    // the page paints anyway; while it stands still, on a timer.
    void wait_until(double when, bool still) override;
    bool wakes_for_input() const override { return true; }

private:
    double last_turn_ = 0;
};

class WebFrontend : public Frontend {
public:
    WebFrontend(PageInput& input, PageInspector& inspector) : input_(input), inspector_(inspector) {}

    void frame_begins(std::uint64_t frame) override { frame_ = frame; }
    void take_events(Session& session) override;
    void wait_for_events(Session& session) override;
    void state_changed(Session& session) override;
    void restarted() override;
    bool shows_pictures() const override { return true; }
    void show(std::uint64_t frame, const platform::FrameImage& picture, const std::vector<std::uint8_t>* rows) override;
    void same_picture(std::uint64_t frame) override;
    void play(std::span<const std::uint8_t> samples) override;
    void cut_sound() override;
    std::optional<double> sound_latency() override;
    // The machine runs at an animation frame, and the page paints its picture at the
    // next one.
    double picture_latency() override;
    void console_line(std::string_view line) override;
    void notice(std::string_view message) override;
    void traced(const platform::TraceEvent& event) override;
    void machine_at_frame(Session& session, const platform::Machine& machine) override;

    // Tells the page what reached the machine since it was last told.
    void report_input(const Session& session);
    // Carries out the player's requests.
    void take_player_requests(Session& session);

private:
    void inspect(Session& session, const platform::Machine& machine);

    PageInput& input_;
    PageInspector& inspector_;
    std::size_t input_reported_ = 0;
    std::uint64_t surveys_told_ = 0;
    std::uint64_t frame_ = 0;  // the frame the machine runs: the sound played is its
    std::vector<std::uint8_t> rgba_;  // the picture on the canvas
    std::size_t rgba_width_ = 0;
};

}  // namespace host
