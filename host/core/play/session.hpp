// One run of the show, as every host runs it: the headless renderer, the window and
// the page differ only in their Frontend (where the picture, the sound and the
// viewer's input go and come from) and in the clock that paces them.
//
// A session is made of parts, each in a file of its own:
//   FrameLoop        (play/frame_loop.hpp)       what happens at each frame start, and
//                                                what becomes of the frame's picture,
//                                                sound, trace and console lines
//   Player           (play/player.hpp)           pause, step, speed, seeks, the course
//                                                to a frame, the survey
//   CheckpointStore  (play/checkpoint_store.hpp) the program and machine at each
//                                                scene's start
//   PicturePath      (play/picture_path.hpp)     pictures composed or shown again, and
//                                                held back as long as the sound
//
// A live run can seek. The show's state is the program's own, so a seek back, or far
// ahead, starts the program again on a new machine and runs it unseen to the frame
// sought, with the input that reached the machine before that frame: from there on,
// the same frames, sound and events as a run that waited. Session::run holds that
// loop, and Session::restart is all that a new program start sets right.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/core/play/checkpoint_store.hpp"
#include "host/core/play/frame_loop.hpp"
#include "host/core/play/frontend.hpp"
#include "host/core/play/input_queue.hpp"
#include "host/core/play/moment.hpp"
#include "host/core/play/pacer.hpp"
#include "host/core/play/picture_path.hpp"
#include "host/core/play/player.hpp"
#include "host/core/play/player_action.hpp"
#include "host/core/play/recording.hpp"
#include "host/core/play/stop.hpp"
#include "host/core/play/survey.hpp"
#include "platform/profile.hpp"

namespace host {

// What a run comes to.
struct RunResult {
    // The process's exit status.
    int status = 1;
    // Why the host ended the run, or what failed; empty after the program's own end.
    std::string why;
    // What could not be written, a line each, the first failure first.
    std::vector<std::string> problems;
    // The frame in which the run ended.
    std::uint64_t frames = 0;
    // The input that reached the machine, in order.
    std::vector<InputEvent> input;
};

class Session {
public:
    // `recording` and `clock` may be null: nothing is written, nothing is paced.
    Session(Frontend& frontend, Recording* recording, PaceClock* clock);
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // ---- before the run --------------------------------------------------------------
    // Runs unseen, silent and unrecorded from program start to `moment` ('D' being
    // the picture show from the end of scene C), then shows, plays and records from
    // there. Should the program wait on the way for a key that only the viewer can
    // give (the setup screen, live), the screen is shown until the key comes. Paused
    // first, the show stays paused there, the moment's picture on screen.
    void start_at(Moment moment) { player_.start_at(moment); }
    // Ends the run after `moment`: after frame N, or before a scene's first picture.
    void end_after(Moment moment) { loop_.end_after(moment); }

    // Runs the program on a new machine of `profile`, with its data files in
    // `data_directory`, to its end, starting it again for every seek that needs it;
    // then finishes the files, whatever happened.
    RunResult run(const platform::Profile& profile, const std::filesystem::path& data_directory);

    // ---- the host's events ------------------------------------------------------------
    // A key pressed now: it reaches the machine at the next frame start. Paused, the
    // show takes only a key that ends it (End, the space bar), and goes on for it; on
    // its way to a frame, the key waits for that frame.
    void press(platform::Keystroke key) { player_.press(key); }
    // The mouse buttons held now. Paused, a button held makes the show go on (a held
    // button ends it); on its way to a frame, the machine sees none.
    void set_mouse_buttons(std::uint16_t buttons) { player_.set_mouse_buttons(buttons); }
    // Carries out a player's action; false when the show cannot do it now (no
    // seeking while files are recorded, or once the show has been asked to end).
    bool act(const PlayerAction& action) { return player_.act(action); }
    // Holds the machine at the start of each frame after `frame` (none: nowhere), the
    // picture of `frame` on screen, for as long as the hold stays. Unlike a pause, a
    // hold lets input wait: a key pressed meanwhile reaches the machine when it goes
    // on, in the frame it was held at.
    void hold_after(std::optional<std::uint64_t> frame) { player_.hold_after(frame); }
    ShowStopper& stopper() { return stopper_; }
    const ShowStopper& stopper() const { return stopper_; }

    // ---- what the host shows -------------------------------------------------------------
    PlayerState player_state() const { return player_.state(); }
    // The scene of frame `frame`, as far as the run and its survey tell; 0 before the
    // first scene.
    char scene_of(std::uint64_t frame) const { return player_.scene_of(frame); }
    // The survey of the show with the input so far, once made; a live session makes
    // one beside the show once the setup screen's key has come.
    const std::optional<Survey>& survey() const { return player_.survey(); }
    // How many surveys the session has made: a host tells its viewer of a new one.
    std::uint64_t surveys_made() const { return player_.surveys_made(); }
    // Whether the machine is held (hold_after).
    bool held() const { return player_.held(); }
    // Whether the show can seek: not while files are recorded (they hold one run), nor
    // once it has been asked to end (a new start would forget it is on its way out).
    bool can_seek() const {
        return (recording_ == nullptr || !recording_->writes_files()) && !stopper_.requested();
    }
    // Whether what the show does is seen and heard: not on its way to a moment, and
    // not on its way out after a request to stop.
    bool showing() const { return !player_.skipping() && !stopper_.requested(); }
    // The frame that began last.
    std::uint64_t frame() const { return loop_.frame(); }
    // The machine the program runs on, while it runs (null between runs): for a host's
    // inspector, which may only read it.
    const platform::Machine* machine() const { return loop_.machine(); }

    InputQueue& input() { return input_; }
    const InputQueue& input() const { return input_; }
    Recording* recording() const { return recording_; }
    // How many times the program has started again, and went on from a checkpoint.
    std::uint64_t restarts() const { return player_.restarts(); }
    std::uint64_t checkpoints_restored() const { return checkpoints_.restored(); }
    // The machine's host, for a test that drives a machine of its own.
    platform::Host& host() { return loop_; }
    // The checkpoints a run kept, given up (a survey's, for the session it serves).
    std::vector<std::shared_ptr<const Checkpoint>> take_checkpoints() { return checkpoints_.take_all(); }

private:
    friend class FrameLoop;
    friend class Player;

    // The program starts again for the seek under way.
    void restart();
    // Whether the session is one a viewer watches and can seek in: it keeps the
    // show's chapters and end from surveys.
    bool live() const { return frontend_.shows_pictures() && can_seek(); }

    Frontend& frontend_;
    Recording* recording_;
    std::optional<SurveyingClock> clock_;
    std::optional<Pacer> pacer_;
    ShowStopper stopper_;
    InputQueue input_;
    CheckpointStore checkpoints_;
    PicturePath picture_;
    Player player_;
    FrameLoop loop_;
    platform::Profile profile_;
    std::filesystem::path data_directory_;
};

// Tells the person running it what went wrong, a "zekdemo: " line each.
void report(const RunResult& result, std::ostream& out);

}  // namespace host
