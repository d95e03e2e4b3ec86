// Running the program on a machine: what every session does at each program start,
// and tests with hosts of their own.
#pragma once

#include "platform/machine.hpp"

namespace host {

// Runs the program on a machine that the caller has set up, with its host; returns
// the program's exit status.
int run_program_on(platform::Machine& machine);

}  // namespace host
