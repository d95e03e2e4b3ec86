// The program as DOS starts it.
#pragma once

#include <memory>

namespace frame {

// Every variable of the program at its initial value, and its memory placed where the
// DOS loader puts it on the current machine.
void load_program_image();

// A snapshot of every variable of the program as it stands: what a snapshot of the
// program holds besides the machine's.
struct ProgramImage;
std::shared_ptr<const ProgramImage> snapshot_program_image();
// Restores a snapshot: its memory stays where the loader placed it.
void restore_program_image(const ProgramImage& image);

// Loads the program image and runs the demo script. Ends by throwing
// platform::ProgramEnded.
[[noreturn]] void run_program();

}  // namespace frame
