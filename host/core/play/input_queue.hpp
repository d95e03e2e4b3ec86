// The show's input on its way to the machine: key presses and mouse buttons, each
// stamped with the frame at whose start it reaches the machine. The headless input
// script fills the queue before the run; the window and the page add what the viewer
// does as it happens, for the frame at hand.
//
// The queue keeps what it has delivered, stamped with the frame at which it reached
// the machine: the run's input, as an input script would give it again.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/types.hpp"

namespace platform {
class Machine;
}

namespace host {

struct InputEvent {
    std::uint64_t frame = 0;
    std::optional<platform::Keystroke> key;      // a key press, or
    std::optional<std::uint16_t> mouse_buttons;  // the button state from now on
    friend bool operator==(const InputEvent&, const InputEvent&) = default;
};

// An event in the words of the input script: "812:c", "900:mouse=1".
std::string script_event(const InputEvent& event);

class InputQueue {
public:
    // An event for frame `event.frame`. One for a frame that has already begun
    // reaches the machine at the next frame start; the events of one frame reach it
    // in the order they were added.
    void add(const InputEvent& event);
    // Nothing more will be added: what the queue holds is all the input there is.
    void close() { closed_ = true; }

    // At the start of frame `frame`: gives the machine every event due.
    void deliver(std::uint64_t frame, platform::Machine& machine);

    // Whether a key can still reach the machine: one waits in the queue, or more
    // input may come.
    bool keys_to_come() const;

    // What reached the machine, in order.
    const std::vector<InputEvent>& delivered() const { return delivered_; }
    // Whether a key waits in the queue.
    bool key_waiting() const;
    bool closed() const { return closed_; }
    // How many events it has delivered and holds.
    std::size_t size() const { return delivered_.size() + waiting_.size(); }

    // The input of a run that starts again from program start and is to be the same
    // up to frame `frame`: what reached the machine before it, and what waits for a
    // frame after `now` (an input script's); the viewer's own input from `frame` on is
    // left behind.
    InputQueue replay_before(std::uint64_t frame, std::uint64_t now) const;
    // Everything the queue has delivered and holds, in order.
    std::vector<InputEvent> all() const;
    // Whether what the queue has delivered and holds for frames up to `frame` is
    // `input`, in order.
    bool same_up_to(std::uint64_t frame, const std::vector<InputEvent>& input) const;
    // The events for frames up to `frame` count as delivered, at their frames,
    // without reaching the machine: a machine put in place as it stood in a run that
    // had them has them already.
    void pass_to(std::uint64_t frame);

private:
    std::deque<InputEvent> waiting_;
    std::vector<InputEvent> delivered_;
    bool closed_ = false;
};

}  // namespace host
