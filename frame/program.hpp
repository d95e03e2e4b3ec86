// The program as DOS starts it.
#pragma once

namespace frame {

// Puts every variable of the program at its initial value and its memory where the
// loader places it, then runs the demo script. Ends by throwing platform::ProgramEnded.
[[noreturn]] void run_program();

}  // namespace frame
