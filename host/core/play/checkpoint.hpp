// The program and the machine as they stood at a scene's start in a run, with the
// input that had reached the machine by then. A run that starts the program again on
// its way to a later frame, with the same input up to there, lets the program pass
// over the scenes before that one and puts this state in place at that one's start:
// a seek then costs the way from the scene's start, not from program start.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "frame/program.hpp"
#include "host/core/play/input_queue.hpp"
#include "platform/machine.hpp"

namespace host {

struct Checkpoint {
    char scene;
    // The frame in which the scene began: the state serves a run on its way to a
    // later frame.
    std::uint64_t frame;
    // What had reached the machine, with the frames at which it did.
    std::vector<InputEvent> input;
    platform::Machine::Snapshot machine;
    std::shared_ptr<const frame::ProgramImage> program;
    // The converter's last level that the session was told.
    std::optional<std::uint8_t> sound_level;
};

}  // namespace host
