#include "host/core/play/frame_loop.hpp"

#include <algorithm>

#include "host/core/play/session.hpp"
#include "platform/machine.hpp"

namespace host {

namespace {

// A program that has spun this long on an empty keyboard, with no key to come, would
// wait for ever.
constexpr platform::Time kHopelessKeyWait = 10 * platform::kUnitsPerSecond;
// On its way to a moment, the show takes the host's events every so many frames.
constexpr std::uint64_t kSkippingEventFrames = 35;

}  // namespace

void FrameLoop::program_starts(std::uint64_t target) {
    machine_ = nullptr;  // the program starts again on a new machine
    chapters_.forget_after(target);
    trace_.clear();
    passing_over_ = false;
    program_seen_ = false;
    sound_level_.reset();
}

void FrameLoop::program_ended() {
    machine_ = nullptr;
    if (session_.showing()) session_.picture_.release_all();
    session_.picture_.forget();
}

bool FrameLoop::recording_on() const {
    return session_.recording_ != nullptr && session_.player_.span_started();
}

void FrameLoop::frame_start(std::uint64_t frame, platform::Machine& machine) {
    Player& player = session_.player_;
    frame_ = frame;
    machine_ = &machine;
    session_.frontend_.frame_begins(frame);
    if (end_ && end_->kind == Moment::Kind::frame && frame > end_->frame) {
        if (!player.span_started()) throw HostStop{"the run reached --until before --from: nothing was recorded", 1};
        throw HostStop{"", 0};
    }
    if (session_.checkpoints_.missed(frame)) player.restart_missed_checkpoint();
    player.follow_course(machine);
    player.follow_survey();
    if (session_.pacer_ && session_.showing()) {
        session_.pacer_->pace(frame, session_.picture_.still() && sound_still_);
    }
    if (!player.skipping() || frame % kSkippingEventFrames == 0) session_.frontend_.take_events(session_);
    player.restart_if_due();
    player.wait_while_stopped();
    const bool heard = sound_moved_ && session_.frontend_.shows_pictures();
    std::optional<double> latency = heard ? session_.frontend_.sound_latency() : std::nullopt;
    if (latency) *latency -= session_.frontend_.picture_latency();
    session_.picture_.follow_latency(frame, latency, player.slowdown());
    if (session_.recording_ != nullptr && !session_.recording_->failure().empty()) {
        session_.stopper_.request("an output failed");
    }
    session_.input_.deliver(frame, machine);
    session_.stopper_.frame_start(frame, machine);
    if (!session_.input_.keys_to_come() && machine.keyboard().empty() && machine.keyboard_wait() > kHopelessKeyWait) {
        throw HostStop{"the program waits for a key, and the input script has none left", 1};
    }
    note_setup_screen(machine);
    look_at_picture(machine);
    if (session_.showing()) session_.frontend_.machine_at_frame(session_, machine);
}

void FrameLoop::note_setup_screen(platform::Machine& machine) {
    // The setup screen stands whole once the program waits for its key.
    if (!setup_screen_frame_ && machine.keyboard().empty() && machine.keyboard_wait() > 0) {
        setup_screen_frame_ = frame_;
    }
}

void FrameLoop::look_at_picture(platform::Machine& machine) {
    const bool recorded = recording_on() && session_.recording_->wants_frame(frame_);
    compose_ = recorded;
    if (!session_.frontend_.shows_pictures()) return;
    if (!session_.showing()) {
        session_.picture_.forget();
        return;
    }
    compose_ = session_.picture_.look(machine.vga(), frame_, recorded) || recorded;
}

bool FrameLoop::wants_frame(std::uint64_t) {
    return compose_;
}

void FrameLoop::frame(std::uint64_t frame, const platform::FrameImage& image) {
    if (recording_on()) session_.recording_->frame(frame, image);
    if (!session_.frontend_.shows_pictures() || !session_.showing()) return;
    session_.picture_.composed(frame, image);
}

void FrameLoop::audio(std::span<const std::uint8_t> samples) {
    if (recording_on()) session_.recording_->audio(samples);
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
    if (moved && session_.showing()) sound_moved_ = true;
    // Stepped while paused, a frame is seen, not heard.
    const Player& player = session_.player_;
    if (!session_.showing() || player.paused()) return;
    if (player.slowdown() == 1) {
        session_.frontend_.play(samples);
        return;
    }
    // Slowed, each level is held as many times longer: the sound plays as slowly, an
    // octave lower for each halving, with no gap.
    slowed_.clear();
    for (const std::uint8_t level : samples) slowed_.insert(slowed_.end(), player.slowdown(), level);
    session_.frontend_.play(slowed_);
}

void FrameLoop::console_line(std::string_view line) {
    // The text a program start prints is told once: not again by a start made for a
    // seek, unless it prints while seen.
    if (program_seen_ || session_.showing()) session_.frontend_.console_line(line);
}

void FrameLoop::notice(std::string_view message) {
    session_.frontend_.notice(message);
}

void FrameLoop::trace(const platform::TraceEvent& event) {
    // On the way to a checkpoint, the scenes passed over trace at the wrong frames: the
    // checkpoint tells what the program had traced by then instead.
    if (passing_over_) return;
    tell(event);
    session_.player_.traced(event);
    if (end_ && end_->kind == Moment::Kind::scene && begins_scene(event, end_->scene)) {
        end_ = Moment::at_frame(frame_);
    }
}

void FrameLoop::tell(const platform::TraceEvent& event) {
    trace_.push_back(event);
    chapters_.note(event);
    if (recording_on()) session_.recording_->trace(event);
    session_.frontend_.traced(event);
}

bool FrameLoop::plays_scene(char scene, platform::Machine& machine) {
    CheckpointStore& checkpoints = session_.checkpoints_;
    if (const std::shared_ptr<const Checkpoint> checkpoint = checkpoints.take(scene)) {
        restore(*checkpoint, machine);
        return true;
    }
    if (checkpoints.passes_over(scene)) {
        passing_over_ = true;
        return false;
    }
    if (session_.can_seek() && machine.can_snapshot()) {
        checkpoints.store(
            std::make_shared<const Checkpoint>(scene, session_.input_.delivered(), trace_, machine, sound_level_));
    }
    return true;
}

void FrameLoop::restore(const Checkpoint& checkpoint, platform::Machine& machine) {
    machine.restore(checkpoint.machine);
    frame::restore_program_image(*checkpoint.program);
    session_.input_.pass_to(checkpoint.frame);
    sound_level_ = checkpoint.sound_level;
    frame_ = checkpoint.frame;
    // What the program traced up to the checkpoint, in place of what the scenes passed
    // over traced: the events told before the first of them are the same.
    passing_over_ = false;
    const std::size_t told = trace_.size();
    for (std::size_t i = told; i < checkpoint.trace.size(); ++i) tell(checkpoint.trace[i]);
}

}  // namespace host
