/*
 * Holds input in two parts. waiting_ is kept in frame order and drained from the front by
 * deliver() or pass_to(). delivered_ records what reached the machine. deliver() restamps each
 * event with the frame it arrived at. all(), same_up_to() and replay_before() read both parts to
 * compare or rebuild a run's input.
 */
#include "host/core/play/input_queue.hpp"

#include <algorithm>

#include "host/core/play/keys.hpp"
#include "platform/machine.hpp"

namespace host {

std::string script_event(const InputEvent& event) {
    std::string text = std::to_string(event.frame) + ":";
    if (event.key) return text + key_name(*event.key);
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
        // An event added for frame 3 and delivered at frame 4 is kept as 4, the frame at which it
        // took effect.
        event.frame = frame;
        delivered_.push_back(event);
    }
}

bool InputQueue::key_waiting() const {
    return std::any_of(waiting_.begin(), waiting_.end(), [](const InputEvent& e) { return e.key.has_value(); });
}

bool InputQueue::same_up_to(std::uint64_t frame, const std::vector<InputEvent>& input) const {
    std::vector<InputEvent> ours;
    for (const InputEvent& event : all()) {
        if (event.frame <= frame) ours.push_back(event);
    }
    // Whole-sequence equality: count, order and every field must match.
    return ours == input;
}

void InputQueue::pass_to(std::uint64_t frame) {
    for (; !waiting_.empty() && waiting_.front().frame <= frame; waiting_.pop_front()) {
        // Unlike deliver(), each event keeps its own frame, and the machine is not touched.
        delivered_.push_back(waiting_.front());
    }
}

InputQueue InputQueue::replay_before(std::uint64_t frame, std::uint64_t now) const {
    InputQueue replay;
    for (const InputEvent& event : delivered_) {
        // Delivered events before `frame` are kept, and any delivered at or after it are dropped.
        if (event.frame < frame) replay.waiting_.push_back(event);
    }
    for (const InputEvent& event : waiting_) {
        // Waiting events from `frame` through `now` are dropped. With frame 100 and now 150, a
        // waiting event at 120 is dropped, while ones at 90 or 200 are kept.
        if (event.frame > now || event.frame < frame) replay.waiting_.push_back(event);
    }
    replay.closed_ = closed_;
    return replay;
}

std::vector<InputEvent> InputQueue::all() const {
    std::vector<InputEvent> events(delivered_.begin(), delivered_.end());
    events.insert(events.end(), waiting_.begin(), waiting_.end());
    return events;
}

bool InputQueue::keys_to_come() const {
    // An open queue can always get more keys. A closed one can give only the keys still waiting.
    return !closed_ || std::any_of(waiting_.begin(), waiting_.end(), [](const InputEvent& e) { return e.key.has_value(); });
}

}  // namespace host
