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
// With a moment to start at (--from: a scene, a time, a frame), the session runs the
// show unpaced, unseen and silent, and shows, plays and records it from there: from
// frame N, or from a scene's first picture. Should the program wait for a key on the
// way (the setup screen, in a live run), the screen is shown until the key comes. With
// a moment to end after (--until), the run ends after that frame, or after the last
// frame before a scene's first picture.
//
// A live run can seek. The show's state is the program's own, so a seek back starts
// the program again on a new machine (run_session) and runs it unseen to the frame
// sought, with the input that reached the machine before that frame: from there on,
// the same frames, sound and events as a run that waited. A seek forward runs on
// unseen from where the show is. A survey, a quiet run of the whole show with the
// same input, tells the scenes' chapters and the last frame, so that no seek runs
// past the end.
//
// A run that can seek keeps a checkpoint at each scene's start it plays (the program's
// variables and the machine, about 1 MB), as does a survey. The program started again
// for a seek then passes over the scenes before the last checkpoint on the way whose
// input up to there is the run's, and takes up that checkpoint at its scene's start:
// the seek costs the way from there (a seek far ahead starts again the same way).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/core/play/checkpoint.hpp"
#include "host/core/play/input_queue.hpp"
#include "host/core/play/moment.hpp"
#include "host/core/play/pacer.hpp"
#include "host/core/play/picture_delay.hpp"
#include "host/core/play/picture_watch.hpp"
#include "host/core/play/recording.hpp"
#include "host/core/play/stop.hpp"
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

// Whether `event` begins scene `scene`: its scene_start, or for D, the picture show
// between C and E, the end of scene C.
bool begins_scene(const platform::TraceEvent& event, char scene);

// Thrown out of the program by a seek back; run_session starts the program again.
struct SessionRestart {};

// Where each scene begins (its first picture) and where the show ends, in a run.
struct Survey {
    struct Chapter {
        char scene;
        std::uint64_t frame;
    };
    std::vector<Chapter> chapters;
    std::uint64_t last_frame = 0;
    // The program and the machine at each scene's start, in frame order.
    std::vector<std::shared_ptr<const Checkpoint>> checkpoints;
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
    // Runs unseen, silent and unrecorded from program start to `moment` ('D' being
    // the picture show from the end of scene C). Before the run; paused first, the
    // show stays paused there, the moment's picture on screen.
    void start_at(Moment moment);
    // Ends the run after `moment`: after frame N, or before a scene's first picture.
    void end_after(Moment moment);
    // Whether the show is on its way to a moment, and to which.
    bool skipping() const { return phase_ == Phase::skipping; }
    std::optional<Moment> skip_target() const { return start_; }
    // Whether what the show does is seen and heard: not on its way to a moment, and
    // not on its way out after a request to stop.
    bool showing() const { return phase_ != Phase::skipping && !stopper_.requested(); }

    // ---- the player ----------------------------------------------------------------
    // Whether the show can seek: not while files are recorded (they hold one run), nor
    // once it has been asked to end (a new start would forget it is on its way out).
    bool can_seek() const {
        return (recording_ == nullptr || !recording_->writes_files()) && !stopper_.requested();
    }
    // Shows frame `frame` (at most the last), as a run that waited would; paused, the
    // show stays paused there. False when the show cannot seek.
    bool seek(std::uint64_t frame);
    // Paused: the next frame, and paused again; playing: pauses.
    void step();
    // Paused at the frame before the one on screen.
    bool step_back();
    // To the next scene's first picture (`direction` 1), or back (-1) to the start of
    // the scene on screen, or of the one before when that start is less than half a
    // second back; before the first scene, program start. The chapters come from a
    // survey, made first when there is none for the input so far.
    bool seek_scene(int direction);
    // The show at 1/`factor` of its speed (1, 2, 4 or 8); its sound slowed as much.
    void set_slowdown(unsigned factor);
    unsigned slowdown() const { return slowdown_; }
    // The frame whose picture is on screen, or is about to be.
    std::uint64_t shown_frame() const;
    // The scene shown: the last chapter at or before the frame on screen, or, before a
    // survey, the last scene the run has begun; 0 before the first.
    char scene_shown() const;
    // The survey of the show with the input so far; the page asks for it to draw its
    // timeline. Starts the program again (unseen) when it is out of date.
    const std::optional<Survey>& survey() const { return survey_; }
    void want_survey();
    // Whether the survey was made with the input the show has had.
    bool survey_fresh() const;

    // ---- for run_session ------------------------------------------------------------
    // Whether the restart under way needs a survey first, and the input it runs with.
    bool wants_survey() const { return survey_wanted_; }
    std::vector<InputEvent> survey_input() const { return input_.all(); }
    void surveyed(Survey survey);
    // The program starts again for the seek under way.
    void restart();
    // The checkpoints kept so far, given up (a survey's, for the session it serves).
    std::vector<std::shared_ptr<const Checkpoint>> take_checkpoints() { return std::move(checkpoints_); }
    // How many times a run on its way to a frame went on from a checkpoint.
    std::uint64_t checkpoints_taken_up() const { return checkpoints_taken_up_; }
    // How many times the program has started again.
    std::uint64_t restarts() const { return restarts_; }

    // The program has ended: the pictures held back are shown.
    void finish();

    ShowStopper& stopper() { return stopper_; }
    const ShowStopper& stopper() const { return stopper_; }
    Recording* recording() const { return recording_; }
    InputQueue& input() { return input_; }
    const InputQueue& input() const { return input_; }
    // The frame that began last.
    std::uint64_t frame() const { return frame_; }
    // The machine the program runs on, while it runs (null between runs): for a host's
    // inspector, which may only read it.
    const platform::Machine* machine() const { return machine_; }

    // ---- platform::Host -----------------------------------------------------------
    void frame_start(std::uint64_t frame, platform::Machine& machine) override;
    bool wants_frame(std::uint64_t frame) override;
    void frame(std::uint64_t frame, const platform::FrameImage& image) override;
    void audio(std::span<const std::uint8_t> samples) override;
    void console_line(std::string_view line) override;
    void notice(std::string_view message) override;
    void trace(const platform::TraceEvent& event) override;
    bool plays_scene(char scene, platform::Machine& machine) override;

private:
    // Where the run stands: playing; on its way unseen to a moment; or shown on the
    // way, while the program waits for a key that only the viewer can give.
    enum class Phase { playing, skipping, waiting_for_key };

    bool takes_input() const { return !paused_ && phase_ != Phase::skipping; }
    // Whether what the show does goes to the files: from the start of the span on.
    bool recording_on() const { return recording_ != nullptr && span_started_; }
    bool stopped() const { return (paused_ && frame_ > run_through_) || held(); }
    void begin_span();
    void follow_skip(platform::Machine& machine);
    void restart_if_asked();
    std::uint64_t scene_target(int direction) const;
    // Whether nothing that the last frame showed or played was new.
    bool standing_still() const { return picture_still_ && sound_still_; }
    // Holds the pictures back by the sound's latency, once the sound has moved.
    void follow_sound_latency();
    // The picture of a frame (null: the one before again), to be shown when due.
    void present(std::uint64_t frame, const platform::FrameImage* picture, const std::vector<std::uint8_t>* rows);
    void show_now(std::uint64_t frame, const platform::FrameImage* picture, const std::vector<std::uint8_t>* rows);
    void wait_while_stopped();
    void look_at_picture(platform::Machine& machine);
    // The last checkpoint of the survey from which a run to `target`, with the input
    // that the queue holds, can go on; null when there is none.
    std::shared_ptr<const Checkpoint> checkpoint_before(std::uint64_t target) const;
    // Puts a checkpoint's state in place: the run goes on from there.
    void take_up(const Checkpoint& checkpoint, platform::Machine& machine);
    // Keeps a checkpoint in place of its scene's earlier one.
    void keep(std::shared_ptr<const Checkpoint> checkpoint);
    // A run that passes over scenes to a checkpoint and comes past its frame before
    // its scene begins starts again, this time without one.
    void follow_checkpoint(std::uint64_t frame);

    Frontend& frontend_;
    Recording* recording_;
    std::optional<Pacer> pacer_;
    ShowStopper stopper_;
    InputQueue input_;
    PictureWatch watch_;
    PictureDelay delay_;
    PictureDelay::Show show_now_;

    Phase phase_ = Phase::playing;
    std::optional<Moment> start_;             // while on the way: where to
    std::optional<Moment> end_;               // the run ends after it
    bool span_started_ = true;                // the files get what the show does
    std::optional<std::uint64_t> restart_to_; // a seek back under way
    bool survey_wanted_ = false;
    int scene_direction_ = 0;                 // a seek to a scene that waits for a survey
    std::optional<Survey> survey_;
    std::size_t survey_input_ = 0;            // events delivered when it was made
    std::uint64_t run_through_ = 0;           // paused, frames up to this one still run
    bool stepped_ = false;                    // a step was taken: its frame is told when it stops
    unsigned slowdown_ = 1;
    std::uint64_t restarts_ = 0;
    char scene_ = 0;                          // the last scene begun
    std::vector<std::uint8_t> slowed_;        // sound stretched for slow motion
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
    const platform::Machine* machine_ = nullptr;
    // A scene's latest, from this session's runs and its surveys: a run that can seek
    // keeps one at each scene's start it plays.
    std::vector<std::shared_ptr<const Checkpoint>> checkpoints_;
    bool checkpoint_chosen_ = false;                 // this run has looked for one
    std::shared_ptr<const Checkpoint> resume_;       // the one this run goes on from
    bool checkpoints_failed_ = false;                // until the next survey
    std::uint64_t checkpoints_taken_up_ = 0;
};

}  // namespace host
