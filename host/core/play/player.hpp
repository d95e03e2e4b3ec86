// The player of a session: pause, step, speed, and the seeks, which all aim at a
// frame one way (Player::aim); the input that the viewer gives while the show is
// paused or on its way; and the survey that tells the show's chapters and its end.
//
// A seek ahead runs on unseen from where the show is, unless a checkpoint lies on the
// way: the program then starts again and goes on from there. A seek back starts the
// program again. Either way the show is not seen again before the frame sought, and
// never past the frame before the show's last once a survey has told where that is.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "host/core/play/moment.hpp"
#include "host/core/play/player_action.hpp"
#include "host/core/play/survey.hpp"
#include "platform/types.hpp"

namespace platform {
class Machine;
}

namespace host {

class PaceClock;
class Session;

// The player as a host shows it.
struct PlayerState {
    std::uint64_t frame = 0;  // on screen, or on its way there
    char scene = 0;           // of that frame; 0 before the first scene
    bool paused = false;
    unsigned slowdown = 1;    // 1/slowdown of the show's speed
    bool seeking = false;     // on its way, unseen, to:
    std::optional<Moment> heading_for;
    friend bool operator==(const PlayerState&, const PlayerState&) = default;
};

// "1:23.45  frame 5845  scene G  1/2 speed  paused": the window's status line.
std::string status_text(const PlayerState& state);

// Thrown out of the program when it must start again for a seek; Session::run
// catches it.
struct SessionRestart {};

class Player {
public:
    explicit Player(Session& session) : session_(session) {}

    // ---- before the run: see Session::start_at -----------------------------------------
    void start_at(Moment moment);

    // ---- the viewer's input and actions: see Session ---------------------------------------
    void press(platform::Keystroke key);
    void set_mouse_buttons(std::uint16_t buttons);
    bool act(const PlayerAction& action);
    void hold_after(std::optional<std::uint64_t> frame) { hold_after_ = frame; }

    // ---- state ------------------------------------------------------------------------
    PlayerState state() const;
    bool paused() const { return paused_; }
    // Paused at a frame start, or held there (the page's hold, for tests).
    bool paused_or_held() const;
    bool held() const;
    bool skipping() const { return course_.phase == Phase::skipping; }
    // The frame whose picture is on screen, or is about to be; on the way, the frame
    // sought.
    std::uint64_t shown_frame() const;
    char scene_shown() const { return scene_of(shown_frame()); }
    char scene_of(std::uint64_t frame) const;
    unsigned slowdown() const { return slowdown_; }
    const std::optional<Survey>& survey() const { return survey_; }
    std::uint64_t surveys_made() const { return surveys_made_; }
    std::uint64_t restarts() const { return restarts_; }

    // ---- for the frame loop --------------------------------------------------------------
    // At a frame start: the run reached the frame sought and is seen from here, or, on
    // its way to a moment of the command line, it shows the program's wait for a key
    // that only the viewer can give.
    void follow_course(platform::Machine& machine);
    // An event of the trace: a scene named as a moment becomes a frame once it begins;
    // the key that a shown wait waited for has come.
    void traced(const platform::TraceEvent& event);
    // The program ended: true when the session must start it again (a seek ran past
    // the end of a show whose end was not yet known: to the frame before its last).
    bool ended_on_the_way(std::uint64_t last_frame);
    // Throws SessionRestart when a restart is due.
    void restart_if_due() const;
    // A run that passed over scenes came past its checkpoint's frame: it starts again
    // for the frame sought, without one. Throws SessionRestart.
    [[noreturn]] void restart_missed_checkpoint();
    // While paused or held: the host's events until the show goes on.
    void wait_while_stopped();
    // Whether the files get what the show does: from the start of the span on.
    bool span_started() const { return span_started_; }
    // A survey is begun when one is due, and worked on (with no clock, made at once).
    void follow_survey();
    void work_on_survey(PaceClock* clock, double deadline);
    // The program starts again: the run heads for the frame sought. Returns it.
    std::uint64_t restarted();
    // Tells the host of the state, when anything it shows of it changed.
    void state_changed();

private:
    enum class Phase {
        playing,
        skipping,         // on the way, unseen, to `target`
        waiting_for_key,  // on the way to a moment of the command line, shown
    };
    struct Course {
        Phase phase = Phase::playing;
        std::optional<Moment> target;
        // Whether a wait for a key on the way is shown (a moment of the command line
        // or a link, a scene; a seek's run to a frame goes there whatever the program
        // does).
        bool shows_key_wait = false;
    };

    // The one way of aiming at a frame: on from here, or from a new program start.
    bool aim(std::uint64_t frame);
    bool aim_at_scene(char scene);
    bool aim_at_moment(const Moment& moment);
    // Sets out on the way to `target`, on from here, unseen.
    void skip_to(Moment target);
    // The frame before the last, when the end is known: no seek goes past it.
    std::uint64_t clamp(std::uint64_t frame) const;
    bool survey_fresh() const;
    void surveyed(Survey survey);
    void set_paused(bool paused);
    void set_slowdown(unsigned factor);
    void step();
    bool step_back();
    const Chapters& chapters() const;
    // Whether the viewer's keys and buttons reach the machine now.
    bool takes_input() const { return !paused_ && course_.phase != Phase::skipping; }
    // The buttons the machine sees: those held, while it takes input.
    void gate_mouse();
    void begin_span();

    Session& session_;
    Course course_;
    bool span_started_ = true;                 // the files get what the show does
    std::optional<std::uint64_t> restart_to_;  // a restart due, to this frame
    std::uint64_t restarts_ = 0;
    bool paused_ = false;
    std::uint64_t run_through_ = 0;            // paused, frames up to this one still run
    std::optional<std::uint64_t> hold_after_;
    unsigned slowdown_ = 1;
    std::uint16_t mouse_buttons_ = 0;          // as the machine last had them
    std::uint16_t mouse_held_ = 0;             // as the host last told them
    std::optional<Survey> survey_;
    std::uint64_t surveys_made_ = 0;
    std::unique_ptr<SurveyJob> survey_job_;
    std::optional<PlayerState> told_;  // what the host was told last
    std::uint64_t told_surveys_ = 0;
};

}  // namespace host
