// Start-up checks and the setup screen: the machine is tested in a fixed order, one
// line per test on the text screen, and a single key then chooses samples or silence.
#pragma once

#include <array>
#include <cstdint>

namespace frame {

struct SetupState {
    std::uint8_t silent = 1;        // 0 once samples were chosen
    std::uint8_t mouse_absent = 0;  // 1 when the mouse driver reports no mouse
    // "DOS version X.XX detected...\n\r$", patched with the version before printing.
    std::array<char, 31> dos_version_line = {'D', 'O', 'S', ' ', 'v', 'e', 'r', 's', 'i', 'o', 'n',
                                             ' ', 'X', '.', 'X', 'X', ' ', 'd', 'e', 't', 'e', 'c',
                                             't', 'e', 'd', '.', '.', '.', '\n', '\r', '$'};
};

extern SetupState setup;

void run_setup();
void check_vga();
void check_processor();
void check_dos_version();
void check_mouse();
// The key wait at the head of the script: one key; "c" or "C" chooses samples.
void key_wait();

}  // namespace frame
