// Running the show: the program on a machine, under a session of any host, to its
// end, and what the run comes to.
#pragma once

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "host/core/play/session.hpp"
#include "platform/machine.hpp"

namespace host {

struct RunResult {
    // The process's exit status.
    int status = 1;
    // Why the host ended the run, or what failed; empty after the program's own end.
    std::string why;
    // What could not be written, a line each, the first failure first.
    std::vector<std::string> problems;
    // The frame in which the run ended.
    std::uint64_t frames = 0;
    // The input that reached the machine, in order.
    std::vector<InputEvent> input;
};

// Runs the program on a new machine of `profile`, with its data files in
// `data_directory`, under `session`, to its end; then finishes the session's files,
// whatever happened.
RunResult run_session(Session& session, const platform::Profile& profile, const std::filesystem::path& data_directory);

// A quiet run of the whole show with `input`: where its scenes begin and where it
// ends.
Survey survey_show(const std::vector<InputEvent>& input, const platform::Profile& profile,
                   const std::filesystem::path& data_directory);

// Tells the person running it what went wrong, a "zekdemo: " line each.
void report(const RunResult& result, std::ostream& out);

// Runs the program on a machine that the caller has set up, with its host; returns
// the program's exit status. Used by run_session and by tests.
int run_program_on(platform::Machine& machine);

}  // namespace host
