// The input poll: once per pass of every scene loop. A held mouse button, the space
// bar or the End key asks to leave the show; every other key is swallowed.
#pragma once

#include <cstdint>

namespace frame {

// 0: the show goes on. Otherwise the mouse button bits (1 left, 2 right, 4 middle),
// 1 for the space bar or 2 for End, the last such key in the buffer deciding.
std::uint16_t poll_input();

}  // namespace frame
