// The program and the machine at each scene's start, kept so that a seek costs the way
// from the last scene's start before the frame sought, not the way from program start.
//
// A run that can seek keeps a checkpoint at each scene's start it plays (about 1 MB:
// the program's variables and a snapshot of the machine), as does a survey of the
// whole show. The program started again for a seek then passes over the scenes before
// the last checkpoint on the way whose input up to there is the run's, and restores
// that checkpoint at its scene's start.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "frame/program.hpp"
#include "host/core/play/input_queue.hpp"
#include "platform/host.hpp"
#include "platform/machine.hpp"

namespace host {

struct Checkpoint {
    // The program and `machine` as they stand now, at the start of `scene`. (The
    // machine's snapshot goes straight where the checkpoint lies: it is large.)
    Checkpoint(char its_scene, std::vector<InputEvent> its_input, std::vector<platform::TraceEvent> its_trace,
               const platform::Machine& its_machine, std::optional<std::uint8_t> its_sound_level)
        : scene(its_scene),
          frame(its_machine.frame()),
          input(std::move(its_input)),
          trace(std::move(its_trace)),
          machine(its_machine.snapshot()),
          program(frame::snapshot_program_image()),
          sound_level(its_sound_level) {}

    char scene;
    // The frame in which the scene began: the state serves a run on its way to a
    // later frame.
    std::uint64_t frame;
    // What had reached the machine, with the frames at which it did.
    std::vector<InputEvent> input;
    // What the program had traced: a run that passes over scenes to this one tells
    // these in place of what it traces on the way.
    std::vector<platform::TraceEvent> trace;
    platform::Machine::Snapshot machine;
    std::shared_ptr<const frame::ProgramImage> program;
    // The converter's last level that the session was told.
    std::optional<std::uint8_t> sound_level;
};

class CheckpointStore {
public:
    // Keeps a checkpoint in place of its scene's earlier one.
    void store(std::shared_ptr<const Checkpoint> checkpoint);
    // The last checkpoint from which a run to `target`, with the input that `input`
    // holds, can go on; null when there is none.
    std::shared_ptr<const Checkpoint> before(std::uint64_t target, const InputQueue& input) const;

    // A program start on its way to `target` (none: from program start on) chooses
    // the checkpoint it goes on from.
    void program_starts(std::optional<std::uint64_t> target, const InputQueue& input);
    // Whether the run passes over `scene` on its way to the chosen checkpoint.
    bool passes_over(char scene) const { return chosen_ && chosen_->scene != scene; }
    // The chosen checkpoint when `scene` is its scene, given up: the run restores it.
    std::shared_ptr<const Checkpoint> take(char scene);
    // Whether a run that passes over scenes has come past the chosen checkpoint's frame
    // before its scene began: it must start again without one (until the next survey
    // brings new checkpoints).
    bool missed(std::uint64_t frame);
    // A survey's checkpoints are trusted again.
    void trust() { missed_ = false; }

    // Every checkpoint kept, given up (a survey's, for the session it serves).
    std::vector<std::shared_ptr<const Checkpoint>> take_all() { return std::move(kept_); }

    // How many times a run went on from a checkpoint.
    std::uint64_t restored() const { return restored_; }

private:
    std::vector<std::shared_ptr<const Checkpoint>> kept_;  // a scene's latest each
    std::shared_ptr<const Checkpoint> chosen_;             // this program start's
    bool missed_ = false;
    std::uint64_t restored_ = 0;
};

}  // namespace host
