// Headless input: "FRAME:EVENT,..." where EVENT is a key pressed at the start of that
// frame or mouse=MASK, the buttons held from that frame on.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/core/play/input_queue.hpp"

namespace host {

// In a headless run without --input, the setup key is pressed at this frame, two
// seconds into the run, so that the setup screen is seen before the show begins.
inline constexpr const char* kDefaultHeadlessInput = "140:c";

// The latest frame an event can name: a day of emulated time, far beyond any show.
inline constexpr std::uint64_t kLastInputFrame = 24ull * 3600 * 70;

// Events in the order of their frames (stable for one frame); none for an empty text.
// Throws UsageError.
std::vector<InputEvent> parse_input_script(std::string_view text);
// Events as a script that parse_input_script reads back: "140:c,900:mouse=1".
std::string input_script_text(const std::vector<InputEvent>& input);

}  // namespace host
