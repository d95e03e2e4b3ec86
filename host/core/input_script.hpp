// Headless input: "FRAME:EVENT,..." where EVENT is a key pressed at the start of that
// frame or mouse=MASK, the buttons held from that frame on.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "host/core/input_queue.hpp"

namespace host {

// The latest frame an event can name: a day of emulated time, far beyond any show.
inline constexpr std::uint64_t kLastInputFrame = 24ull * 3600 * 70;

// Events in the order of their frames (stable for one frame). Throws UsageError.
std::vector<InputEvent> parse_input_script(std::string_view text);

}  // namespace host
