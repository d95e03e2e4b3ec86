// One run of the show, as every host runs it: the headless renderer, the window and
// the page differ only in their Frontend (where the picture, the sound and the
// viewer's input go and come from) and in the clock that paces them.
//
// At each frame start the session, in this order:
//   1. paces the machine to the host's clock (none for a headless run, and none once
//      the show has been asked to end, or while it runs unseen to a scene), telling
//      it whether the picture and the sound stand still;
//   2. takes the host's events: keys and mouse buttons for the show, and the host's
//      own requests (pause, stop);
//   3. waits, taking events, while the show is paused or held;
//   4. turns a failed output into a request to stop;
//   5. delivers the input due (InputQueue);
//   6. carries out a request to stop (ShowStopper);
//   7. gives up on a program that waits for a key that can never come;
//   8. decides whether the frame's picture must be composed: for the files, or for
//      a host that shows pictures when it has changed (PictureWatch).
//
// Once the show's sound has begun to move, a host that shows pictures and can tell
// its sound's latency gets each picture when that picture's sound is heard: the
// session holds the pictures back by as many frames (PictureDelay), while the
// machine, and the input that reaches it, go on at once. A silent show's pictures
// are shown at once. A pause or a hold shows at once what is held back.
//
// With a scene to run to (--from), the session runs the show from the setup key on
// unpaced, unseen and silent, and shows and plays it from the start of that scene.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/core/input_queue.hpp"
#include "host/core/pacer.hpp"
#include "host/core/picture_delay.hpp"
#include "host/core/picture_watch.hpp"
#include "host/core/recording.hpp"
#include "host/core/stop.hpp"
#include "platform/host.hpp"

namespace host {

class Session;

// Where a host's picture and sound go and where its input comes from.
class Frontend {
public:
    virtual ~Frontend() = default;

    // Frame `frame` begins, before anything else happens.
    virtual void frame_begins(std::uint64_t frame) { (void)frame; }
    // Takes the host's events since the last call: the show's keys and buttons go to
    // Session::press and Session::set_mouse_buttons, the host's own requests to the
    // session or its stopper.
    virtual void take_events(Session& session) { (void)session; }
    // While the show is paused or held: waits until an event comes (or a while has
    // passed), and takes it.
    virtual void wait_for_events(Session& session) { (void)session; }
    // The session was paused or went on, was held, or began or ended a run to a scene.
    virtual void state_changed(Session& session) { (void)session; }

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

class Session final : public platform::Host {
public:
    // `recording` and `clock` may be null: nothing is written, nothing is paced.
    Session(Frontend& frontend, Recording* recording, PaceClock* clock);

    // ---- for the host's events ----------------------------------------------------
    // A key pressed now: it reaches the machine at the next frame start, unless the
    // show is paused or on its way to a scene.
    void press(platform::Keystroke key);
    // The mouse buttons held now; while the show is paused or on its way to a scene,
    // the machine sees none.
    void set_mouse_buttons(std::uint16_t buttons);
    void set_paused(bool paused);
    bool paused() const { return paused_; }
    // Holds the machine at the start of each frame after `frame` (none: nowhere), the
    // picture of `frame` on screen, for as long as the hold stays. Unlike a pause, a
    // hold lets input wait: a key pressed meanwhile reaches the machine when it goes
    // on, in the frame it was held at.
    void hold_after(std::optional<std::uint64_t> frame) { hold_after_ = frame; }
    bool held() const { return hold_after_ && frame_ > *hold_after_; }
    // Runs unseen and silent from the setup key to the start of `scene` ('A' to 'I',
    // 'D' being the picture show from the end of scene C).
    void skip_to(char scene);
    // Whether the show is on its way to a scene, and to which.
    bool skipping() const { return phase_ == Phase::skipping; }
    std::optional<char> skip_scene() const { return skip_scene_; }
    // Whether what the show does is seen and heard: not on its way to a scene, and
    // not on its way out after a request to stop.
    bool showing() const { return phase_ != Phase::skipping && !stopper_.requested(); }

    // The program has ended: the pictures held back are shown.
    void finish();

    ShowStopper& stopper() { return stopper_; }
    const ShowStopper& stopper() const { return stopper_; }
    Recording* recording() const { return recording_; }
    InputQueue& input() { return input_; }
    const InputQueue& input() const { return input_; }
    // The frame that began last.
    std::uint64_t frame() const { return frame_; }

    // ---- platform::Host -----------------------------------------------------------
    void frame_start(std::uint64_t frame, platform::Machine& machine) override;
    bool wants_frame(std::uint64_t frame) override;
    void frame(std::uint64_t frame, const platform::FrameImage& image) override;
    void audio(std::span<const std::uint8_t> samples) override;
    void console_line(std::string_view line) override;
    void notice(std::string_view message) override;
    void trace(const platform::TraceEvent& event) override;

private:
    // Where the run stands: playing, or on its way unseen to a scene.
    enum class Phase { playing, before_skip, skipping };

    bool takes_input() const { return !paused_ && phase_ != Phase::skipping; }
    // Whether nothing that the last frame showed or played was new.
    bool standing_still() const { return picture_still_ && sound_still_; }
    // Holds the pictures back by the sound's latency, once the sound has moved.
    void follow_sound_latency();
    // The picture of a frame (null: the one before again), to be shown when due.
    void present(std::uint64_t frame, const platform::FrameImage* picture, const std::vector<std::uint8_t>* rows);
    void show_now(std::uint64_t frame, const platform::FrameImage* picture, const std::vector<std::uint8_t>* rows);
    void wait_while_stopped();
    void look_at_picture(platform::Machine& machine);

    Frontend& frontend_;
    Recording* recording_;
    std::optional<Pacer> pacer_;
    ShowStopper stopper_;
    InputQueue input_;
    PictureWatch watch_;
    PictureDelay delay_;
    PictureDelay::Show show_now_;

    Phase phase_ = Phase::playing;
    std::optional<char> skip_scene_;
    bool paused_ = false;
    std::optional<std::uint64_t> hold_after_;
    std::uint16_t mouse_buttons_ = 0;  // as the machine last had them
    std::uint16_t mouse_held_ = 0;     // as the host last told them
    bool compose_ = false;             // this frame's picture is wanted
    bool picture_still_ = false;       // the last frame's picture was one shown before
    bool sound_still_ = false;         // the last frame's sound held one level
    std::optional<std::uint8_t> sound_level_;
    bool sound_moved_ = false;         // the sound has moved since the show began
    std::uint64_t frame_ = 0;
};

}  // namespace host
