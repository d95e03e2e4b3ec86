// The program as DOS starts it.
#pragma once

namespace frame {

// Every variable of the program at its initial value, and its memory placed where the
// DOS loader puts it on the current machine.
void load_program_image();

// Loads the program image and runs the demo script. Ends by throwing
// platform::ProgramEnded.
[[noreturn]] void run_program();

}  // namespace frame
