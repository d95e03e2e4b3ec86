// Headless input: "FRAME:EVENT,..." where EVENT is a key pressed at the start of that
// frame or mouse=MASK, the buttons held from that frame on.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/machine.hpp"

namespace host {

struct InputEvent {
    std::uint64_t frame = 0;
    std::optional<platform::Keystroke> key;    // a key press, or
    std::optional<std::uint16_t> mouse_buttons;  // the button state from now on
};

// Events in the order of their frames (stable for one frame). Throws UsageError.
std::vector<InputEvent> parse_input_script(std::string_view text);

// The keystroke of a key name ("c", "space", "end", ...), as the keyboard BIOS
// reports it with Num Lock on.
std::optional<platform::Keystroke> keystroke_named(std::string_view name);

// The keystroke of a letter (either case) or digit key on a US keyboard.
std::optional<platform::Keystroke> keystroke_for_character(char character);

}  // namespace host
