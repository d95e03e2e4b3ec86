// The input poll: once per pass of every scene loop. A held mouse button, the space
// bar or the End key asks to leave the show; every other key is swallowed.
#pragma once

#include <cstdint>

#include "platform/types.hpp"

namespace frame {

// What one keystroke asks of the poll: 1 for the space bar, 2 for End (by its scan
// code, the keypad's too), 0 for any other key, which is swallowed.
std::uint16_t key_abort_code(platform::Keystroke key);

// 0: the show goes on. Otherwise the mouse button bits (1 left, 2 right, 4 middle),
// 1 for the space bar or 2 for End, the last such key in the buffer deciding.
std::uint16_t poll_input();

}  // namespace frame
