// Where a host's picture and sound go and where its input comes from: what the
// headless renderer, the window and the page each give a session (play/session.hpp).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/frame_image.hpp"
#include "platform/host.hpp"

namespace platform {
class Machine;
}

namespace host {

class Session;

class Frontend {
public:
    virtual ~Frontend() = default;

    // Frame `frame` begins, before anything else happens.
    virtual void frame_begins(std::uint64_t frame) { (void)frame; }
    // Takes the host's events since the last call: the show's keys and buttons go to
    // Session::press and Session::set_mouse_buttons, the player's actions to
    // Session::act, a request to stop to the session's stopper.
    virtual void take_events(Session& session) { (void)session; }
    // While the show is paused or held: waits until an event comes (or a while has
    // passed), and takes it.
    virtual void wait_for_events(Session& session) { (void)session; }
    // The player's state changed (Session::player_state): paused or going on, held,
    // slowed, on its way to a frame or there; or the survey changed.
    virtual void state_changed(Session& session) { (void)session; }
    // The program starts again for a seek: what it prints, traces and is given is told
    // again from program start (unseen up to the frame sought).
    virtual void restarted() {}
    // The machine as it stands at the start of frame `frame`, the state the frame's
    // picture is composed from, while the show is seen: for a host's inspector, which
    // may only read it.
    virtual void machine_at_frame(Session& session, const platform::Machine& machine) {
        (void)session, (void)machine;
    }

    // Whether the host shows the show's pictures: the session then hands it each
    // picture that differs from the last.
    virtual bool shows_pictures() const { return false; }
    // A picture to show: composed now, or kept from an earlier frame when only the
    // blinks changed. `rows` (a byte a row), when given, marks the only rows in which
    // it can differ from the picture shown before.
    virtual void show(std::uint64_t frame, const platform::FrameImage& picture, const std::vector<std::uint8_t>* rows) {
        (void)frame, (void)picture, (void)rows;
    }
    // The picture of frame `frame` is the one shown last: nothing in it changed.
    virtual void same_picture(std::uint64_t frame) { (void)frame; }
    // The converter's levels, while the show is seen and heard.
    virtual void play(std::span<const std::uint8_t> samples) { (void)samples; }
    // The show jumped (a seek): what is on its way to the loudspeaker is let go.
    virtual void cut_sound() {}
    // How long until the sound handed to play() last is heard (seconds), when the
    // host can tell: the pictures are held back as long, so that each is shown when
    // its sound is heard.
    virtual std::optional<double> sound_latency() { return std::nullopt; }
    // How long after show() a picture is seen (seconds): the pictures are held back
    // that much less.
    virtual double picture_latency() { return 0; }

    // A line that DOS printed; something the machine noticed for the person running
    // it; an event of the trace.
    virtual void console_line(std::string_view line) = 0;
    virtual void notice(std::string_view message) = 0;
    virtual void traced(const platform::TraceEvent& event) { (void)event; }
};

}  // namespace host
