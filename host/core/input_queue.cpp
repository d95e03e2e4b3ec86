/*
 * Keeps headless input events in frame order. deliver hands every event that is due to the
 * machine's keyboard and mouse, and keeps what it delivered. script_event writes one event back
 * out as script text, for example "140:c".
 */
#include "host/core/input_queue.hpp"

#include <algorithm>

#include "host/core/keys.hpp"
#include "platform/machine.hpp"

namespace host {

std::string script_event(const InputEvent& event) {
    std::string text = std::to_string(event.frame) + ":";
    if (event.key) return text + key_name(*event.key);
    // An event without a key is written as a mouse event; with no mask it is written as mouse=0.
    return text + "mouse=" + std::to_string(event.mouse_buttons.value_or(0));
}

void InputQueue::add(const InputEvent& event) {
    // After every event of the same frame or of an earlier one.
    const auto at = std::upper_bound(waiting_.begin(), waiting_.end(), event.frame,
                                     [](std::uint64_t frame, const InputEvent& e) { return frame < e.frame; });
    waiting_.insert(at, event);
}

void InputQueue::deliver(std::uint64_t frame, platform::Machine& machine) {
    for (; !waiting_.empty() && waiting_.front().frame <= frame; waiting_.pop_front()) {
        InputEvent event = waiting_.front();
        if (event.key) machine.keyboard().press(*event.key);
        if (event.mouse_buttons) machine.mouse().set_buttons(*event.mouse_buttons);
        // The delivered copy carries the frame at which it reached the machine, which can be later
        // than the one it asked for.
        event.frame = frame;
        delivered_.push_back(event);
    }
}

bool InputQueue::keys_to_come() const {
    // Keys may still come while the queue is open, or while any waiting event holds a key.
    return !closed_ || std::any_of(waiting_.begin(), waiting_.end(), [](const InputEvent& e) { return e.key.has_value(); });
}

}  // namespace host
