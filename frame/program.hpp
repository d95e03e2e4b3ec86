// The program as DOS starts it.
#pragma once

#include <memory>

namespace frame {

// Every variable of the program at its initial value, and its memory placed where the
// DOS loader puts it on the current machine.
void load_program_image();

// Every variable of the program as it stands, kept: what a snapshot of the program
// holds besides the machine's.
struct ProgramImage;
std::shared_ptr<const ProgramImage> keep_program_image();
// Takes up a kept image: its memory stays where the loader placed it.
void restore_program_image(const ProgramImage& image);

// Loads the program image and runs the demo script. Ends by throwing
// platform::ProgramEnded.
[[noreturn]] void run_program();

}  // namespace frame
