// Running the show on a machine built from the options, in the chosen host.
#pragma once

#include <string>

#include "host/options.hpp"
#include "platform/machine.hpp"

namespace host {

// The host abandons a program that cannot end by itself (headless input exhausted, a
// show that did not leave when asked).
struct HostStop {
    std::string reason;
    int status;
};

// Runs the program to its end; returns the process exit status.
int run_show(const Options& options);

// --check-display: 0 when a window can be opened here; 1, with the reason on
// standard error, when not.
int check_display();

// Runs the program on a machine that the caller has set up, with its host; returns
// the program's exit status. Used by run_show and by tests.
int run_program_on(platform::Machine& machine);

}  // namespace host
