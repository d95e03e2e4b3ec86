#include "host/core/play/player.hpp"

#include <algorithm>
#include <limits>

#include "frame/input_poll.hpp"
#include "host/core/play/keys.hpp"
#include "host/core/play/session.hpp"
#include "platform/machine.hpp"

namespace host {

namespace {

// On its way to a moment of the command line, a program that has waited this long for
// a key, with none to come but the viewer's, is shown until the key comes.
constexpr platform::Time kSkipKeyWait = platform::kUnitsPerSecond / 2;
// While paused, the host's events are looked at this often while a survey is under way
// (seconds).
constexpr double kPausedSurveyWait = 0.01;

constexpr std::uint64_t kAllFrames = std::numeric_limits<std::uint64_t>::max();

bool has_key(const std::vector<InputEvent>& input) {
    return std::any_of(input.begin(), input.end(), [](const InputEvent& event) { return event.key.has_value(); });
}

}  // namespace

std::string status_text(const PlayerState& state) {
    std::string text = clock_text(state.frame) + "  frame " + std::to_string(state.frame);
    if (state.scene != 0) text += std::string("  scene ") + state.scene;
    if (state.slowdown > 1) text += "  1/" + std::to_string(state.slowdown) + " speed";
    if (state.paused) text += "  paused";
    if (state.seeking) text += "  seeking";
    return text;
}

// ---- before the run ---------------------------------------------------------------------

void Player::start_at(Moment moment) {
    course_ = {Phase::skipping, moment, true};
    span_started_ = false;
    // Paused, the run goes on unseen to the moment and stops there: to the frame, or,
    // until the scene's first frame is known, through every frame.
    run_through_ = moment.kind == Moment::Kind::frame ? moment.frame : kAllFrames;
}

// ---- the viewer's input -------------------------------------------------------------------

void Player::press(platform::Keystroke key) {
    // A viewer who asks to leave a paused show expects to leave: it goes on for that.
    if (paused_ && !skipping() && frame::key_abort_code(key) != 0) set_paused(false);
    if (takes_input()) session_.input_.add(InputEvent{session_.loop_.frame(), key, std::nullopt});
}

void Player::set_mouse_buttons(std::uint16_t buttons) {
    mouse_held_ = buttons;
    // A held button ends the show: a paused one goes on for it.
    if (paused_ && !skipping() && buttons != 0) {
        set_paused(false);
        return;
    }
    gate_mouse();
}

void Player::gate_mouse() {
    const std::uint16_t seen = takes_input() ? mouse_held_ : 0;
    if (seen == mouse_buttons_) return;
    mouse_buttons_ = seen;
    session_.input_.add(InputEvent{session_.loop_.frame(), std::nullopt, seen});
}

// ---- actions ---------------------------------------------------------------------------------

bool Player::act(const PlayerAction& action) {
    using Kind = PlayerAction::Kind;
    const std::uint64_t shown = shown_frame();
    switch (action.kind) {
    case Kind::pause: set_paused(true); return true;
    case Kind::go_on: set_paused(false); return true;
    case Kind::pause_or_go_on: set_paused(!paused_); return true;
    case Kind::step: step(); return true;
    case Kind::step_back: return step_back();
    case Kind::seconds_back: return aim(shown - std::min(shown, seek_step_frames()));
    case Kind::seconds_on: return aim(shown + seek_step_frames());
    case Kind::to_frame: return aim(action.frame);
    case Kind::to_moment: return aim_at_moment(action.moment);
    case Kind::scene_back: return aim(chapters().back_from(shown));
    case Kind::scene_next:
        if (const std::optional<Chapter> next = chapters().next_after(shown)) return aim(next->frame);
        return aim_at_scene(scene_after(scene_shown()));
    case Kind::slower: set_slowdown(speed_step(slowdown_, 1)); return true;
    case Kind::faster: set_slowdown(speed_step(slowdown_, -1)); return true;
    case Kind::speed: set_slowdown(action.factor); return true;
    case Kind::home: return aim(session_.loop_.setup_screen_frame().value_or(0));
    case Kind::end: press(*keystroke_named("end")); return true;
    }
    return false;
}

void Player::set_paused(bool paused) {
    if (paused == paused_) return;
    paused_ = paused;
    // Paused, the frame that begins now waits; the one before stays on screen. On its
    // way to a frame, the show stops there.
    const std::uint64_t frame = session_.loop_.frame();
    if (paused && !skipping()) run_through_ = frame == 0 ? 0 : frame - 1;
    if (session_.pacer_) session_.pacer_->set_paused(paused);
    gate_mouse();
    state_changed();
}

void Player::step() {
    if (!paused_) {
        set_paused(true);
        return;
    }
    run_through_ = session_.loop_.frame();
}

bool Player::step_back() {
    const std::uint64_t shown = shown_frame();
    if (shown == 0 || !session_.can_seek()) return false;
    if (!paused_) set_paused(true);
    return aim(shown - 1);
}

void Player::set_slowdown(unsigned factor) {
    if (factor == slowdown_ || !is_speed(factor)) return;
    slowdown_ = factor;
    if (session_.pacer_) session_.pacer_->set_slowdown(factor);
    state_changed();
}

// ---- aiming at a frame --------------------------------------------------------------------

bool Player::aim(std::uint64_t frame) {
    if (!session_.can_seek()) return false;
    const std::uint64_t target = clamp(frame);
    const std::uint64_t now = session_.loop_.frame();
    if (target > now) {
        // Ahead: on from here, unless a checkpoint on the way is nearer.
        const std::shared_ptr<const Checkpoint> checkpoint = session_.checkpoints_.before(target, session_.input_);
        if (!checkpoint || checkpoint->frame <= now) {
            skip_to(Moment::at_frame(target));
            return true;
        }
    }
    restart_to_ = target;
    state_changed();
    return true;
}

bool Player::aim_at_scene(char scene) {
    if (scene == 0) return false;
    if (const std::optional<std::uint64_t> frame = chapters().frame_of(scene)) return aim(*frame);
    // A scene not yet begun lies ahead: on from here until it begins.
    if (!session_.can_seek()) return false;
    skip_to(Moment::at_scene(scene));
    return true;
}

bool Player::aim_at_moment(const Moment& moment) {
    return moment.kind == Moment::Kind::frame ? aim(moment.frame) : aim_at_scene(moment.scene);
}

void Player::skip_to(Moment target) {
    // A frame comes whatever the program does; a scene, only after the setup screen's
    // key, which the viewer gives: the wait for it is shown.
    course_ = {Phase::skipping, target, target.kind == Moment::Kind::scene};
    run_through_ = target.kind == Moment::Kind::frame ? target.frame : kAllFrames;
    session_.picture_.forget();
    session_.frontend_.cut_sound();
    state_changed();
}

std::uint64_t Player::clamp(std::uint64_t frame) const {
    // Not past the frame before the last: in the last, the program ends.
    if (!survey_fresh()) return frame;
    const std::uint64_t last = survey_->last_frame;
    return std::min(frame, last == 0 ? 0 : last - 1);
}

std::uint64_t Player::restarted() {
    const std::uint64_t target = restart_to_.value_or(0);
    restart_to_.reset();
    ++restarts_;
    course_ = {Phase::skipping, Moment::at_frame(target), false};
    run_through_ = target;
    mouse_buttons_ = 0;
    return target;
}

void Player::restart_if_due() const {
    if (restart_to_) throw SessionRestart{};
}

void Player::restart_missed_checkpoint() {
    restart_to_ = course_.target && course_.target->kind == Moment::Kind::frame ? course_.target->frame : 0;
    throw SessionRestart{};
}

bool Player::ended_on_the_way(std::uint64_t last_frame) {
    if (!session_.live() || !skipping()) return false;
    // Sought past the end of a show whose end was not yet known: the frame before the
    // last, as a seek that knew it would have gone.
    const std::uint64_t last = last_frame == 0 ? 0 : last_frame - 1;
    if (course_.target->kind == Moment::Kind::frame && course_.target->frame <= last) return false;
    restart_to_ = last;
    return true;
}

// ---- the course -----------------------------------------------------------------------------

void Player::follow_course(platform::Machine& machine) {
    if (course_.phase != Phase::skipping) return;
    if (course_.target->kind == Moment::Kind::frame && session_.loop_.frame() >= course_.target->frame) {
        begin_span();
        return;
    }
    const InputQueue& input = session_.input_;
    if (course_.shows_key_wait && !input.closed() && !input.key_waiting() && machine.keyboard().empty() &&
        machine.keyboard_wait() > kSkipKeyWait) {
        // Only the viewer can give the key the program waits for: the screen shows.
        course_.phase = Phase::waiting_for_key;
        if (session_.pacer_) session_.pacer_->restart();
        state_changed();
    }
}

void Player::begin_span() {
    course_ = {};
    span_started_ = true;
    if (session_.pacer_) session_.pacer_->restart();
    gate_mouse();
    state_changed();
}

void Player::traced(const platform::TraceEvent& event) {
    // A scene named as a moment becomes a frame once it begins: its first picture is
    // the next frame's.
    if (course_.phase != Phase::playing && course_.target && course_.target->kind == Moment::Kind::scene &&
        begins_scene(event, course_.target->scene)) {
        course_.target = Moment::at_frame(event.frame + 1);
        course_.phase = Phase::skipping;
        run_through_ = event.frame + 1;
    }
    if (course_.phase == Phase::waiting_for_key && event.kind == platform::TraceEvent::Kind::key) {
        course_.phase = Phase::skipping;
        state_changed();
    }
}

bool Player::paused_or_held() const {
    const std::uint64_t frame = session_.loop_.frame();
    return (paused_ && frame > run_through_) || held();
}

bool Player::held() const {
    return hold_after_ && session_.loop_.frame() > *hold_after_;
}

void Player::wait_while_stopped() {
    bool waited = false;
    while (paused_or_held() && !session_.stopper_.requested() && stop_signal() == 0) {
        if (!waited) {
            // Stopped, the screen shows the machine's own frame.
            session_.picture_.release_all();
            state_changed();
        }
        waited = true;
        if (survey_job_ && session_.clock_) {
            // A survey under way goes on in the clock's waits, the host's events looked
            // at between them.
            PaceClock& clock = *session_.clock_;
            clock.wait_until(clock.now() + kPausedSurveyWait, true);
            session_.frontend_.take_events(session_);
        } else {
            session_.frontend_.wait_for_events(session_);
        }
        restart_if_due();
    }
    // The wait is not lag to make up.
    if (waited && session_.pacer_) session_.pacer_->restart();
}

// ---- state ----------------------------------------------------------------------------------

std::uint64_t Player::shown_frame() const {
    if (restart_to_) return *restart_to_;
    if (skipping() && course_.target->kind == Moment::Kind::frame) return course_.target->frame;
    if (session_.frontend_.shows_pictures()) {
        if (const std::optional<std::uint64_t> on_screen = session_.picture_.on_screen()) return *on_screen;
    }
    // Stopped at a frame start, the screen shows the frame before.
    const std::uint64_t frame = session_.loop_.frame();
    return paused_or_held() && frame > 0 ? frame - 1 : frame;
}

char Player::scene_of(std::uint64_t frame) const {
    return chapters().scene_at(frame);
}

PlayerState Player::state() const {
    PlayerState state{shown_frame(), scene_shown(), paused_, slowdown_, skipping() || restart_to_.has_value(), {}};
    if (restart_to_) state.heading_for = Moment::at_frame(*restart_to_);
    if (skipping()) state.heading_for = course_.target;
    return state;
}

const Chapters& Player::chapters() const {
    return survey_fresh() ? survey_->chapters : session_.loop_.chapters();
}

void Player::state_changed() {
    // Told when anything the host shows of it changed.
    const PlayerState now = state();
    if (told_ && *told_ == now && told_surveys_ == surveys_made_) return;
    told_ = now;
    told_surveys_ = surveys_made_;
    session_.frontend_.state_changed(session_);
}

// ---- the survey -------------------------------------------------------------------------------

bool Player::survey_fresh() const {
    return survey_ && survey_->input == session_.input_.all();
}

void Player::follow_survey() {
    // Once the setup screen's key has come, while the show is one a viewer seeks in;
    // it is worked on in the clock's waits (none: no survey).
    if (!session_.live() || !session_.clock_ || !has_key(session_.input_.delivered())) return;
    if (survey_fresh()) {
        survey_job_.reset();
        return;
    }
    std::vector<InputEvent> input = session_.input_.all();
    if (!survey_job_ || survey_job_->input() != input) {
        survey_job_ = std::make_unique<SurveyJob>(std::move(input), session_.profile_, session_.data_directory_);
    }
}

void Player::work_on_survey(PaceClock* clock, double deadline) {
    if (!survey_job_ || !survey_job_->work(clock, deadline)) return;
    Survey survey = survey_job_->take();
    survey_job_.reset();
    if (survey.input != session_.input_.all()) return;  // the input changed meanwhile
    surveyed(std::move(survey));
}

void Player::surveyed(Survey survey) {
    for (std::shared_ptr<const Checkpoint>& checkpoint : survey.checkpoints) {
        session_.checkpoints_.store(std::move(checkpoint));
    }
    survey.checkpoints.clear();
    session_.checkpoints_.trust();
    survey_ = std::move(survey);
    ++surveys_made_;
    if (skipping() && course_.target->kind == Moment::Kind::frame) {
        course_.target->frame = clamp(course_.target->frame);
        run_through_ = std::min(run_through_, course_.target->frame);
    }
    state_changed();
}

}  // namespace host
