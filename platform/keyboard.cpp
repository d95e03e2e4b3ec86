/*
 * Holds up to fifteen delivered keystrokes and refuses any beyond. It also times a wait for input:
 * an empty poll and an idle step at the same moment, or a blocked BIOS call, start the wait, and
 * finding or taking a key ends it.
 */
#include "platform/keyboard.hpp"

namespace platform {

bool Keyboard::press(Keystroke key) {
    if (buffer_.size() >= kBufferSize) return false;
    buffer_.push_back(key);
    return true;
}

bool Keyboard::key_waiting(Time now) {
    if (buffer_.empty()) {
        empty_poll_at_ = now;
        return false;
    }
    empty_poll_at_ = kNever;
    waiting_since_ = kNever;
    return true;
}

std::optional<Keystroke> Keyboard::take() {
    if (buffer_.empty()) return std::nullopt;
    const Keystroke key = buffer_.front();
    buffer_.pop_front();
    empty_poll_at_ = kNever;
    waiting_since_ = kNever;
    return key;
}

void Keyboard::note_idle(Time now) {
    if (empty_poll_at_ == now) note_blocked(now);
}

void Keyboard::note_blocked(Time now) {
    if (waiting_since_ == kNever) waiting_since_ = now;
}

}  // namespace platform
