// The keys a host can press on the emulated keyboard, by name, with the scan code and
// character code that the keyboard BIOS reports for each on a US keyboard. The
// headless input script names them; the live window turns its key events into these
// names.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/types.hpp"

namespace host {

// The keystroke of a key name: "space", "end", "kp-end" (the keypad's 1/End with Num
// Lock on), "esc", "enter", "backspace", "tab", "up", "down", "left", "right", "f1" to
// "f10", or a single letter (either case) or digit.
std::optional<platform::Keystroke> keystroke_named(std::string_view name);

// The keystroke of a letter (either case) or digit key.
std::optional<platform::Keystroke> keystroke_for_character(char character);

// The name of a keystroke, as keystroke_named takes it; for one that no name gives,
// its scan and character codes in hexadecimal ("scan-1E-char-61").
std::string key_name(platform::Keystroke key);

}  // namespace host
