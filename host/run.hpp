// Running the show on a machine built from the options, in the chosen host.
#pragma once

#include <string>

#include "host/options.hpp"
#include "platform/machine.hpp"

namespace host {

// The host ends the run early (window closed, headless input exhausted).
struct HostStop {
    std::string reason;  // empty: the user closed the window
    int status;
};

// Runs the program to its end; returns the process exit status.
int run_show(const Options& options);

// Runs the program on a machine that the caller has set up, with its host; returns
// the program's exit status. Used by run_show and by tests.
int run_program_on(platform::Machine& machine);

}  // namespace host
