// The BIOS keyboard buffer (interrupt 16h): keystrokes that the host delivers wait
// here, scan code and character code, until the program takes them. It also notices
// when the program does nothing but wait for a key, so that a host whose input has
// run out can tell a wait that will never end.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>

#include "platform/clock.hpp"
#include "platform/types.hpp"

namespace platform {

class Keyboard {
public:
    static constexpr std::size_t kBufferSize = 15;

    // A key pressed; false when the buffer is full and the key is lost (the BIOS beeps).
    bool press(Keystroke key);

    bool empty() const { return buffer_.empty(); }

    // Service 01h: is a keystroke waiting?
    bool key_waiting(Time now);
    // Service 00h: the oldest keystroke, or nothing when the buffer is empty.
    std::optional<Keystroke> take();

    // The program made an idle step (a pass of a spin loop) at `now`. Right after an
    // empty poll at the same moment, that loop is waiting for a key.
    void note_idle(Time now);
    // The program waits inside the BIOS for a key that is not there.
    void note_blocked(Time now);
    // How long the program has been doing nothing but wait for a key.
    Time wait(Time now) const { return waiting_since_ == kNever ? 0 : now - waiting_since_; }

private:
    friend class Inspect;  // the read-only face of platform/machine_look.hpp

    std::deque<Keystroke> buffer_;
    Time empty_poll_at_ = kNever;
    Time waiting_since_ = kNever;
};

}  // namespace platform
