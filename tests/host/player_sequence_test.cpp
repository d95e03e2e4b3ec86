// Sequences of a viewer's actions on the player (tests/support/player_sequences.hpp):
// after each action, the picture on screen, the frame and scene the player names, the
// survey's chapters and last frame, and the trace told are those of an uninterrupted
// run with the input delivered so far. Fixed sequences for what viewers met, and
// random ones from fixed seeds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/player_sequences.hpp"
#include "tests/support/show_data.hpp"

namespace {

using testing_support::PlayerStep;
using Kind = host::PlayerAction::Kind;

// A step that lets the show run on for `frames` frames with no action of the viewer's; its other
// fields keep their defaults.
PlayerStep play(std::uint64_t frames) {
    return PlayerStep{PlayerStep::Kind::play, frames};
}
// A step that hands the player one action; its frame count is 0, since the action takes no time of
// its own.
PlayerStep act(host::PlayerAction action) {
    return PlayerStep{PlayerStep::Kind::act, 0, action};
}
// A key step. The key pair is a first byte chosen by the character (0x39 for a space, 0x2E for any
// other) and then the character's own code, so press('c') gives {0x2E, 'c'}. The action slot holds
// pause in every key step.
PlayerStep press(char character) {
    return PlayerStep{PlayerStep::Kind::press, 0, {Kind::pause}, {character == ' ' ? std::uint8_t{0x39} : std::uint8_t{0x2E},
                                                                  static_cast<std::uint8_t>(character)}};
}

// Puts each failure on a line of its own, indented after a newline. An empty list gives an empty
// string, so the message of a passing check adds nothing.
std::string lines(const std::vector<std::string>& failures) {
    std::string text;
    for (const std::string& failure : failures) text += "\n  " + failure;
    return text;
}

// One fixed sequence. `what` is its description, printed before its failures so a report names the
// sequence that broke.
struct Sequence {
    const char* what;
    std::vector<PlayerStep> steps;
};

// Each sequence below records an order of actions that viewers met: setup keys, Home, scene jumps,
// seeks back and far ahead, slow motion, and ending while paused. Each one also holds the input
// that a run without interruption would be given.
TEST(PlayerSequences, WhatViewersMetIsAsAnUninterruptedRunShowsIt) {
    const Sequence sequences[] = {
        {"the setup key again at another frame after Home: the chapters and the end follow",
         {play(60), press('c'), play(400), act({Kind::home}), play(150), press('c'), play(100),
          act({Kind::scene_next}), act({Kind::scene_next}), act({Kind::scene_back}), act({Kind::scene_back}),
          act(host::PlayerAction::to(9000)), play(40)}},
        {"a seek back past the setup screen's wait for its key",
         {play(140), press('c'), play(600), act(host::PlayerAction::to(36)), play(20), act(host::PlayerAction::to(104)),
          play(30), press(' '), play(50), act(host::PlayerAction::to(622))}},
        {"a seek back from a checkpoint, over the scenes before it",
         {play(100), press('c'), play(2600), act({Kind::pause}), act(host::PlayerAction::to(400)), act({Kind::go_on}),
          play(20), act(host::PlayerAction::to(1200)), act({Kind::step}), act({Kind::step_back})}},
        {"the picture show, named as one scene however it is reached",
         {play(20), press('c'), act(host::PlayerAction::at(host::Moment::at_scene('D'))), play(30),
          act({Kind::seconds_back}), act({Kind::seconds_on}), act({Kind::pause}), act({Kind::step}),
          act({Kind::scene_back}), act({Kind::scene_next})}},
        {"near the end, in slow motion",
         {play(30), press(' '), act({Kind::slower}), act({Kind::slower}), act(host::PlayerAction::to(8600)), play(40),
          act({Kind::seconds_back}), play(30), act({Kind::faster}), act(host::PlayerAction::to(20000)), play(100)}},
        {"End while paused ends the show through its exit path",
         {play(10), press('c'), play(300), act({Kind::pause}), act({Kind::step}), act({Kind::end})}},
        {"the space bar while paused ends it too",
         {play(10), press(' '), play(700), act({Kind::pause}), press(' ')}},
        {"plays alone, the setup screen waiting for its key all along",
         {play(41), play(1), play(273), play(5), play(8), play(191), play(20)}},
    };
    // EXPECT rather than ASSERT, so a failing sequence does not stop the loop and every sequence
    // is played and reported.
    for (const Sequence& sequence : sequences) {
        const std::vector<std::string> failures =
            testing_support::play_and_check(sequence.steps, testing_support::generated_data());
        EXPECT_TRUE(failures.empty()) << sequence.what << lines(failures);
    }
}

// Seeds 1 to 6, 14 steps each. The sequences come from fixed seeds, so a failure can be played
// again from the seed alone.
TEST(PlayerSequences, RandomSequencesAreAsAnUninterruptedRunShowsThem) {
    for (std::uint32_t seed = 1; seed <= 6; ++seed) {
        const std::vector<PlayerStep> steps = testing_support::random_steps(seed, 14);
        std::string sequence;
        // The steps' text, joined with "; ", so a failing seed's message shows the whole sequence
        // it played.
        for (const PlayerStep& step : steps) sequence += step.text() + "; ";
        const std::vector<std::string> failures = testing_support::play_and_check(steps, testing_support::generated_data());
        EXPECT_TRUE(failures.empty()) << "seed " << seed << ": " << sequence << lines(failures);
    }
}

}  // namespace
