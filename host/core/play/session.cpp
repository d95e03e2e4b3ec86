#include "host/core/play/session.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/machine.hpp"

namespace host {

namespace {

// A program that has spun this long on an empty keyboard, with no key to come, would
// wait for ever.
constexpr platform::Time kHopelessKeyWait = 10 * platform::kUnitsPerSecond;
// On its way to a moment, the show takes the host's events every so many frames.
constexpr std::uint64_t kSkippingEventFrames = 35;
// On its way to a moment, a program that has waited this long for a key, with none
// to come but the viewer's, is shown until the key comes.
constexpr platform::Time kSkipKeyWait = platform::kUnitsPerSecond / 2;

}  // namespace

bool begins_scene(const platform::TraceEvent& event, char scene) {
    using Kind = platform::TraceEvent::Kind;
    if (scene == 'D') return event.kind == Kind::scene_end && event.scene == 'C';
    return event.kind == Kind::scene_start && event.scene == scene;
}

Session::Session(Frontend& frontend, Recording* recording, PaceClock* clock)
    : frontend_(frontend),
      recording_(recording),
      show_now_([this](std::uint64_t frame, const platform::FrameImage* picture,
                       const std::vector<std::uint8_t>* rows) { show_now(frame, picture, rows); }) {
    if (clock != nullptr) pacer_.emplace(*clock);
}

void Session::press(platform::Keystroke key) {
    if (takes_input()) input_.add(InputEvent{frame_, key, std::nullopt});
}

void Session::set_mouse_buttons(std::uint16_t buttons) {
    mouse_held_ = buttons;
    const std::uint16_t seen = takes_input() ? buttons : 0;
    if (seen == mouse_buttons_) return;
    mouse_buttons_ = seen;
    input_.add(InputEvent{frame_, std::nullopt, seen});
}

void Session::set_paused(bool paused) {
    if (paused == paused_) return;
    paused_ = paused;
    // Paused, the frame that begins now waits; the one before stays on screen.
    if (paused) run_through_ = frame_ == 0 ? 0 : frame_ - 1;
    if (pacer_) pacer_->set_paused(paused);
    set_mouse_buttons(mouse_held_);
    frontend_.state_changed(*this);
}

void Session::start_at(Moment moment) {
    start_ = moment;
    checkpoint_chosen_ = false;
    phase_ = Phase::skipping;
    span_started_ = false;
    // Paused, the run goes on unseen to the moment and stops there: to the frame, or,
    // until the scene's first frame is known, through every frame.
    run_through_ = moment.kind == Moment::Kind::frame ? moment.frame : std::numeric_limits<std::uint64_t>::max();
}

void Session::end_after(Moment moment) {
    end_ = moment;
}

void Session::frame_start(std::uint64_t frame, platform::Machine& machine) {
    frame_ = frame;
    machine_ = &machine;
    frontend_.frame_begins(frame);
    if (end_ && end_->kind == Moment::Kind::frame && frame > end_->frame) {
        if (!span_started_) throw HostStop{"the run reached --until before --from: nothing was recorded", 1};
        throw HostStop{"", 0};
    }
    follow_checkpoint(frame);
    follow_skip(machine);
    if (pacer_ && showing()) pacer_->pace(frame, standing_still());
    if (phase_ != Phase::skipping || frame % kSkippingEventFrames == 0) frontend_.take_events(*this);
    restart_if_asked();
    wait_while_stopped();
    follow_sound_latency();
    if (recording_ != nullptr && !recording_->failure().empty()) stopper_.request("an output failed");
    input_.deliver(frame, machine);
    stopper_.frame_start(frame, machine);
    if (!input_.keys_to_come() && machine.keyboard().empty() && machine.keyboard_wait() > kHopelessKeyWait) {
        throw HostStop{"the program waits for a key, and the input script has none left", 1};
    }
    look_at_picture(machine);
    if (showing()) frontend_.machine_at_frame(*this, machine);
}

bool Session::plays_scene(char scene, platform::Machine& machine) {
    if (!checkpoint_chosen_) {
        checkpoint_chosen_ = true;
        if (phase_ == Phase::skipping && start_ && start_->kind == Moment::Kind::frame) {
            resume_ = checkpoint_before(start_->frame);
        }
    }
    if (resume_) {
        // On the way to the checkpoint: the scenes before its own are passed over.
        if (scene != resume_->scene) return false;
        const std::shared_ptr<const Checkpoint> checkpoint = std::move(resume_);
        take_up(*checkpoint, machine);
        return true;
    }
    if (can_seek() && machine.can_snapshot()) {
        keep(std::make_shared<const Checkpoint>(Checkpoint{scene, machine.frame(), input_.delivered(),
                                                           machine.snapshot(), frame::snapshot_program_image(),
                                                           sound_level_}));
    }
    return true;
}

void Session::keep(std::shared_ptr<const Checkpoint> checkpoint) {
    const auto same_scene = [&](const std::shared_ptr<const Checkpoint>& kept) { return kept->scene == checkpoint->scene; };
    if (const auto kept = std::find_if(checkpoints_.begin(), checkpoints_.end(), same_scene); kept != checkpoints_.end()) {
        *kept = std::move(checkpoint);
    } else {
        checkpoints_.push_back(std::move(checkpoint));
    }
}

std::shared_ptr<const Checkpoint> Session::checkpoint_before(std::uint64_t target) const {
    if (checkpoints_failed_) return nullptr;
    std::shared_ptr<const Checkpoint> found;
    for (const std::shared_ptr<const Checkpoint>& checkpoint : checkpoints_) {
        if (checkpoint->frame < target && (!found || checkpoint->frame > found->frame) &&
            input_.same_up_to(checkpoint->frame, checkpoint->input)) {
            found = checkpoint;
        }
    }
    return found;
}

void Session::take_up(const Checkpoint& checkpoint, platform::Machine& machine) {
    machine.restore(checkpoint.machine);
    frame::restore_program_image(*checkpoint.program);
    input_.pass_to(checkpoint.frame);
    sound_level_ = checkpoint.sound_level;
    frame_ = checkpoint.frame;
    ++checkpoints_taken_up_;
}

void Session::follow_checkpoint(std::uint64_t frame) {
    if (!resume_ || frame <= resume_->frame) return;
    checkpoints_failed_ = true;
    restart_to_ = start_ ? start_->frame : 0;
    throw SessionRestart{};
}

void Session::follow_skip(platform::Machine& machine) {
    if (phase_ == Phase::skipping) {
        if (start_->kind == Moment::Kind::frame && frame_ >= start_->frame) {
            begin_span();
        } else if (!input_.closed() && !input_.key_waiting() && machine.keyboard().empty() &&
                   machine.keyboard_wait() > kSkipKeyWait) {
            // Only the viewer can give the key the program waits for: the screen shows.
            phase_ = Phase::waiting_for_key;
            if (pacer_) pacer_->restart();
            frontend_.state_changed(*this);
        }
    }
}

void Session::begin_span() {
    phase_ = Phase::playing;
    start_.reset();
    span_started_ = true;
    if (pacer_) pacer_->restart();
    frontend_.state_changed(*this);
}

void Session::restart_if_asked() {
    if (restart_to_) throw SessionRestart{};
}

void Session::wait_while_stopped() {
    bool waited = false;
    while (stopped() && !stopper_.requested() && stop_signal() == 0) {
        if (!waited) {
            // Stopped, the screen shows the machine's own frame.
            delay_.release_all(show_now_);
            if (held() || stepped_) frontend_.state_changed(*this);
            stepped_ = false;
        }
        waited = true;
        frontend_.wait_for_events(*this);
        restart_if_asked();
    }
    // The wait is not lag to make up.
    if (waited && pacer_) pacer_->restart();
}

// ---- the player -------------------------------------------------------------------

bool Session::seek(std::uint64_t frame) {
    if (!can_seek()) return false;
    if (survey_ && frame >= survey_->last_frame) frame = survey_->last_frame == 0 ? 0 : survey_->last_frame - 1;
    if (frame > frame_ && !survey_fresh()) {
        // Ahead, but how far the show goes is not known: a survey first, so that the
        // seek does not run past the end.
        survey_wanted_ = true;
        restart_to_ = frame;
        return true;
    }
    if (frame > frame_) {
        if (const auto checkpoint = checkpoint_before(frame); checkpoint && checkpoint->frame > frame_) {
            // Far ahead: sooner from a checkpoint on the way than on from here.
            restart_to_ = frame;
            return true;
        }
        // Ahead: on from here, unseen.
        start_ = Moment::at_frame(frame);
        phase_ = Phase::skipping;
        run_through_ = frame;
        watch_.forget();
        delay_.clear();
        frontend_.cut_sound();
        frontend_.state_changed(*this);
        return true;
    }
    restart_to_ = frame;
    return true;
}

void Session::step() {
    if (!paused_) {
        set_paused(true);
        return;
    }
    run_through_ = frame_;
    stepped_ = true;
}

bool Session::step_back() {
    const std::uint64_t shown = shown_frame();
    if (shown == 0) return false;
    if (!paused_) set_paused(true);
    return seek(shown - 1);
}

void Session::set_slowdown(unsigned factor) {
    if (factor == slowdown_ || (factor != 1 && factor != 2 && factor != 4 && factor != 8)) return;
    slowdown_ = factor;
    if (pacer_) pacer_->set_slowdown(factor);
    frontend_.state_changed(*this);
}

std::uint64_t Session::shown_frame() const {
    if (restart_to_) return *restart_to_;
    if (phase_ == Phase::skipping && start_ && start_->kind == Moment::Kind::frame) return start_->frame;
    // Stopped at a frame start, the screen shows the frame before.
    if (stopped() && frame_ > 0) return frame_ - 1;
    return frame_;
}

bool Session::seek_scene(int direction) {
    if (!can_seek()) return false;
    if (!survey_fresh()) {
        // The chapters first: the program starts again with a survey, and on to them.
        scene_direction_ = direction;
        survey_wanted_ = true;
        restart_to_ = shown_frame();
        return true;
    }
    return seek(scene_target(direction));
}

std::uint64_t Session::scene_target(int direction) const {
    const std::uint64_t shown = shown_frame();
    // Half a second into a scene, back goes to the scene's start; sooner, to the one
    // before.
    constexpr std::uint64_t kBackToStart = 35;
    std::uint64_t target = direction > 0 ? shown : 0;
    for (const Survey::Chapter& chapter : survey_->chapters) {
        if (direction > 0 && chapter.frame > shown) return chapter.frame;
        if (direction < 0 && chapter.frame + kBackToStart <= shown) target = chapter.frame;
    }
    return target;
}

char Session::scene_shown() const {
    if (!survey_) return scene_;
    char scene = 0;
    const std::uint64_t shown = shown_frame();
    for (const Survey::Chapter& chapter : survey_->chapters) {
        if (chapter.frame <= shown) scene = chapter.scene;
    }
    return scene;
}

void Session::want_survey() {
    if (!can_seek() || survey_fresh()) return;
    survey_wanted_ = true;
    restart_to_ = shown_frame();
}

bool Session::survey_fresh() const {
    return survey_ && survey_input_ == input_.size();
}

void Session::surveyed(Survey survey) {
    for (std::shared_ptr<const Checkpoint>& checkpoint : survey.checkpoints) keep(std::move(checkpoint));
    survey.checkpoints.clear();
    survey_ = std::move(survey);
    survey_input_ = input_.size();
    checkpoints_failed_ = false;
    survey_wanted_ = false;
    if (scene_direction_ != 0) {
        start_ = Moment::at_frame(scene_target(scene_direction_));
        run_through_ = start_->frame;
        scene_direction_ = 0;
    }
    // Not past the frame before the last: in the last, the program ends.
    if (start_ && start_->kind == Moment::Kind::frame && start_->frame >= survey_->last_frame) {
        start_->frame = survey_->last_frame == 0 ? 0 : survey_->last_frame - 1;
        run_through_ = start_->frame;
    }
}

void Session::restart() {
    const std::uint64_t target = restart_to_.value_or(0);
    restart_to_.reset();
    machine_ = nullptr;  // the program starts again on a new machine
    checkpoint_chosen_ = false;
    resume_.reset();
    ++restarts_;
    input_ = input_.replay_before(target, frame_);
    phase_ = Phase::skipping;
    start_ = Moment::at_frame(target);
    run_through_ = target;
    mouse_buttons_ = 0;
    sound_level_.reset();
    scene_ = 0;
    watch_.forget();
    delay_.clear();
    frontend_.cut_sound();
    frontend_.state_changed(*this);
}

void Session::look_at_picture(platform::Machine& machine) {
    bool compose = recording_on() && recording_->wants_frame(frame_);
    if (!frontend_.shows_pictures()) {
        compose_ = compose;
        return;
    }
    if (!showing()) {
        watch_.forget();
        delay_.clear();
        compose_ = compose;
        return;
    }
    bool composed = false;
    switch (watch_.look(machine.vga(), machine.vga().start_address(), frame_)) {
    case PictureWatch::Change::none:
        if (!compose) present(frame_, nullptr, nullptr);
        break;
    case PictureWatch::Change::blinks:
        if (const PictureWatch::Kept kept = watch_.kept(); kept.picture != nullptr && !compose) {
            present(frame_, kept.picture, kept.rows);
            break;
        }
        composed = true;
        break;
    case PictureWatch::Change::picture: composed = true; break;
    }
    // A picture shown again, or only the blinks', is nothing new.
    picture_still_ = !composed;
    compose_ = compose || composed;
}

bool Session::wants_frame(std::uint64_t) {
    return compose_;
}

void Session::frame(std::uint64_t frame, const platform::FrameImage& image) {
    if (recording_on()) recording_->frame(frame, image);
    if (!frontend_.shows_pictures() || !showing()) return;
    watch_.keep(image);
    present(frame, &image, nullptr);
}

void Session::finish() {
    machine_ = nullptr;
    if (showing()) delay_.release_all(show_now_);
    delay_.clear();
}

void Session::follow_sound_latency() {
    std::uint64_t frames = 0;
    if (sound_moved_ && frontend_.shows_pictures()) {
        if (const std::optional<double> latency = frontend_.sound_latency()) {
            static const double seconds_a_frame = platform::seconds(platform::kUnitsPerFrame);
            const double exact =
                std::max(0.0, (*latency - frontend_.picture_latency()) / (seconds_a_frame * slowdown_));
            frames = delay_.frames();
            // Within three quarters of a frame of the latency, the delay stays: the
            // latency wavers as the sound device takes its calls.
            if (std::abs(exact - static_cast<double>(frames)) > 0.75) frames = static_cast<std::uint64_t>(std::lround(exact));
        }
    }
    delay_.set_frames(frames);
    delay_.release(frame_, show_now_);
}

void Session::present(std::uint64_t frame, const platform::FrameImage* picture, const std::vector<std::uint8_t>* rows) {
    if (delay_.frames() == 0 && delay_.empty()) {
        show_now(frame, picture, rows);
        return;
    }
    delay_.add(frame, picture, rows);
    delay_.release(frame_, show_now_);
}

void Session::show_now(std::uint64_t frame, const platform::FrameImage* picture, const std::vector<std::uint8_t>* rows) {
    if (picture != nullptr) {
        frontend_.show(frame, *picture, rows);
    } else {
        frontend_.same_picture(frame);
    }
}

void Session::audio(std::span<const std::uint8_t> samples) {
    if (recording_on()) recording_->audio(samples);
    // The sound moved if any level differs from the one before it: unless every level
    // is the first one, and that one the level that stood before.
    bool moved = false;
    if (!samples.empty()) {
        const std::uint8_t first = samples.front();
        bool differs = sound_level_.has_value() && *sound_level_ != first;
        for (const std::uint8_t level : samples) differs |= level != first;  // without a branch
        moved = differs;
        sound_level_ = samples.back();
    }
    sound_still_ = sound_level_.has_value() && !moved;
    if (moved && showing()) sound_moved_ = true;
    // Stepped while paused, a frame is seen, not heard.
    if (!showing() || paused_) return;
    if (slowdown_ == 1) {
        frontend_.play(samples);
        return;
    }
    // Slowed, each level is held as many times longer: the sound plays as slowly, an
    // octave lower for each halving, with no gap.
    slowed_.clear();
    for (const std::uint8_t level : samples) slowed_.insert(slowed_.end(), slowdown_, level);
    frontend_.play(slowed_);
}

void Session::console_line(std::string_view line) {
    frontend_.console_line(line);
}

void Session::notice(std::string_view message) {
    frontend_.notice(message);
}

void Session::trace(const platform::TraceEvent& event) {
    using Kind = platform::TraceEvent::Kind;
    if (recording_on()) recording_->trace(event);
    frontend_.traced(event);
    if (event.kind == Kind::scene_start) scene_ = event.scene;
    // A scene named as a moment becomes a frame once it begins: its first picture is
    // the next frame's.
    if (phase_ != Phase::playing && start_ && start_->kind == Moment::Kind::scene &&
        begins_scene(event, start_->scene)) {
        start_ = Moment::at_frame(frame_ + 1);
        run_through_ = frame_ + 1;
        phase_ = Phase::skipping;
    }
    if (end_ && end_->kind == Moment::Kind::scene && begins_scene(event, end_->scene)) {
        end_ = Moment::at_frame(frame_);
    }
    if (phase_ == Phase::waiting_for_key && event.kind == Kind::key) {
        phase_ = Phase::skipping;
        frontend_.state_changed(*this);
    }
}

}  // namespace host
