// Sequences of a viewer's actions on the player, and a check after each that the
// session shows what an uninterrupted run with the input delivered so far shows: the
// picture on screen is that run's picture of the frame the player names, the player's
// scene is that frame's scene in that run, the survey's chapters and last frame are
// that run's, and the trace told since the program last started is that run's up to
// the frame at hand. Used by the player's tests with fixed seeds, and by a fuzz target
// that reads the sequence from its bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "host/core/play/player_action.hpp"
#include "platform/types.hpp"

namespace testing_support {

struct PlayerStep {
    enum class Kind {
        play,   // lets the show run `frames` frames (nothing while paused)
        act,    // a player's action
        press,  // a key of the show
    };
    Kind kind = Kind::play;
    std::uint64_t frames = 0;
    host::PlayerAction action{host::PlayerAction::Kind::pause};
    platform::Keystroke key{};

    std::string text() const;
};

// A sequence that first lets the setup screen stand a while and gives its key (c or
// space), then `count` steps drawn from `seed`.
std::vector<PlayerStep> random_steps(std::uint32_t seed, std::size_t count);
// A sequence read from bytes, two or three a step; whatever the bytes, a sequence.
std::vector<PlayerStep> steps_from_bytes(const std::uint8_t* data, std::size_t size);

// Plays `steps` in a live session of the show from `data` (one that shows pictures and
// paces to a clock, so that it surveys the show beside it) and checks after each step;
// returns what went wrong, a line each, the step named (empty: nothing did).
std::vector<std::string> play_and_check(const std::vector<PlayerStep>& steps, const std::filesystem::path& data);

}  // namespace testing_support
