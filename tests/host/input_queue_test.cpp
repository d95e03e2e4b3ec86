// The input queue gives the machine each event at the start of its frame, in the
// order given, and keeps what it delivered as an input script that replays it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/core/play/input_queue.hpp"
#include "host/core/play/input_script.hpp"
#include "host/core/play/keys.hpp"
#include "platform/machine.hpp"

namespace {

// An event holding only a keystroke, looked up by name, and no mouse state; an unknown name leaves
// the key slot empty.
host::InputEvent key(std::uint64_t frame, const char* name) {
    return {frame, host::keystroke_named(name), std::nullopt};
}

// An event holding only a mouse button state, with no keystroke.
host::InputEvent mouse(std::uint64_t frame, std::uint16_t buttons) {
    return {frame, std::nullopt, buttons};
}

std::string keys_in(platform::Machine& machine) {
    std::string keys;
    while (const auto key = machine.keyboard().take()) keys += host::key_name(*key) + " ";
    return keys;
}

std::string script_of(const std::vector<host::InputEvent>& events) {
    std::string script;
    for (const auto& event : events) {
        // A comma only between events, so two events give "3:a,5:b" and none gives "".
        if (!script.empty()) script += ',';
        script += host::script_event(event);
    }
    return script;
}

// The events are added out of frame order. Only those due at the delivered frame reach the
// machine, and those sharing a frame keep the order they were added in.
TEST(InputQueue, EventsReachTheMachineAtTheirFrameInTheOrderGiven) {
    platform::Machine machine;
    host::InputQueue queue;
    queue.add(key(5, "b"));
    queue.add(key(3, "a"));
    queue.add(mouse(5, 2));
    queue.add(key(5, "space"));
    queue.deliver(2, machine);
    EXPECT_EQ(keys_in(machine), "");
    queue.deliver(3, machine);
    EXPECT_EQ(keys_in(machine), "a ");
    queue.deliver(4, machine);
    EXPECT_EQ(keys_in(machine), "");
    // The mouse event is stamped 5, so the button state is still 0 after frame 4.
    EXPECT_EQ(machine.mouse().button_status(), 0);
    queue.deliver(5, machine);
    EXPECT_EQ(keys_in(machine), "b space ");
    EXPECT_EQ(machine.mouse().button_status(), 2);
    // The record is ordered by frame: 3:a comes first though it was added second, and frame 5
    // keeps the added order b, mouse, space.
    EXPECT_EQ(script_of(queue.delivered()), "3:a,5:b,5:mouse=2,5:space");
}

TEST(InputQueue, AnEventForAFrameBegunComesAtTheNextAndIsRecordedThere) {
    platform::Machine machine;
    host::InputQueue queue;
    queue.deliver(10, machine);
    // Frame 10 has begun, so this key cannot arrive at frame 9 or 10.
    queue.add(key(9, "c"));  // a live key, stamped with a frame already past
    queue.deliver(11, machine);
    EXPECT_EQ(keys_in(machine), "c ");
    // The key is recorded at 11, the frame it actually arrived in, so a replay gives it at the
    // same moment.
    EXPECT_EQ(script_of(queue.delivered()), "11:c");
}

TEST(InputQueue, WhatItDeliveredReplaysAsAnInputScript) {
    platform::Machine played;
    host::InputQueue live;
    for (const auto& event : {key(140, "c"), mouse(900, 1), key(901, "kp-end"), key(901, "F")}) live.add(event);
    for (std::uint64_t frame = 0; frame < 1000; ++frame) live.deliver(frame, played);

    platform::Machine replayed;
    host::InputQueue again;
    // The recorded script is parsed back into events and fed to a fresh queue on a fresh machine.
    for (const auto& event : host::parse_input_script(script_of(live.delivered()))) again.add(event);
    for (std::uint64_t frame = 0; frame < 1000; ++frame) again.deliver(frame, replayed);
    EXPECT_EQ(script_of(again.delivered()), script_of(live.delivered()));
    EXPECT_EQ(keys_in(replayed), keys_in(played));
}

// A checkpoint serves a run whose input up to its frame is the checkpoint's; taken
// up, that input counts as delivered, and what comes after reaches the machine as due.
TEST(InputQueue, UpToACheckpointItsInputIsTheRunsAndCountsAsDelivered) {
    host::InputQueue queue;
    for (const auto& event : {key(140, "c"), mouse(900, 1), key(2000, "a")}) queue.add(event);
    struct Case {
        std::uint64_t frame;
        std::vector<host::InputEvent> input;
        bool same;
    };
    // Each case is a run's input up to the frame. For example, with frame 1000 and only 140:c, the
    // case differs because the queue also holds 900:mouse=1 by then. With frame 100 and 140:c, the
    // case differs because the event lies past the frame.
    const Case cases[] = {
        {100, {}, true},
        {140, {key(140, "c")}, true},
        {1000, {key(140, "c"), mouse(900, 1)}, true},
        {1000, {key(140, "c")}, false},                              // an event more in the run
        {1000, {key(140, "space"), mouse(900, 1)}, false},           // another key
        {1000, {key(141, "c"), mouse(900, 1)}, false},               // at another frame
        {100, {key(140, "c")}, false},                               // one past the frame
    };
    for (const Case& c : cases) {
        EXPECT_EQ(queue.same_up_to(c.frame, c.input), c.same) << c.frame << " " << script_of(c.input);
    }

    platform::Machine machine;
    // Passing records the events up to 1000 as delivered but never gives them to the machine.
    queue.pass_to(1000);
    EXPECT_EQ(script_of(queue.delivered()), "140:c,900:mouse=1");
    // The next event is stamped 2000, so frame 1999 brings nothing.
    queue.deliver(1999, machine);
    EXPECT_EQ(keys_in(machine), "");
    EXPECT_EQ(machine.mouse().button_status(), 0) << "passed, not delivered";
    queue.deliver(2000, machine);
    EXPECT_EQ(keys_in(machine), "a ");
    EXPECT_EQ(script_of(queue.delivered()), "140:c,900:mouse=1,2000:a");
}

TEST(InputQueue, KeysToComeUntilItIsClosedAndEmptyOfKeys) {
    platform::Machine machine;
    host::InputQueue queue;
    EXPECT_TRUE(queue.keys_to_come()) << "open: a viewer may still press one";
    queue.add(key(4, "c"));
    queue.add(mouse(6, 1));
    queue.close();
    // Even after closing, a key added earlier is still waiting.
    EXPECT_TRUE(queue.keys_to_come());
    queue.deliver(4, machine);
    EXPECT_FALSE(queue.keys_to_come()) << "only a mouse event is left";
}

TEST(KeyNames, EveryNameComesBackFromItsKeystroke) {
    for (const char* name : {"space", "end", "kp-end", "esc", "enter", "backspace", "tab", "up", "down", "left",
                             "right", "f1", "f10", "c", "C", "z", "0", "9"}) {
        const auto keystroke = host::keystroke_named(name);
        ASSERT_TRUE(keystroke) << name;
        EXPECT_EQ(host::key_name(*keystroke), name);
    }
    // A keystroke with no name is written as its scan code and character, two hex digits each.
    EXPECT_EQ(host::key_name(platform::Keystroke{0x45, 0x00}), "scan-45-char-00");
}

}  // namespace
