// Headless input: "FRAME:EVENT,..." where EVENT is a key pressed at the start of that
// frame or mouse=MASK, the buttons held from that frame on.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/types.hpp"

namespace host {

struct InputEvent {
    std::uint64_t frame = 0;
    std::optional<platform::Keystroke> key;    // a key press, or
    std::optional<std::uint16_t> mouse_buttons;  // the button state from now on
};

// The latest frame an event can name: a day of emulated time, far beyond any show.
inline constexpr std::uint64_t kLastInputFrame = 24ull * 3600 * 70;

// Events in the order of their frames (stable for one frame). Throws UsageError.
std::vector<InputEvent> parse_input_script(std::string_view text);

}  // namespace host
