/*
 * Copies a test's scripted input and frame choices into the run's host, builds a machine from the
 * parsed profile, runs the program to its end, then reads back what a test checks: status, screen,
 * final frame and time, EMS handles in use and timer state.
 */
#include "host/core/cli/machine_profile.hpp"
#include "tests/support/show_run.hpp"

#include "host/core/play/run.hpp"

namespace testing_support {

void run_show(ShowRun& run, const ShowRunOptions& options) {
    run.host.keys = options.keys;
    run.host.mouse = options.mouse;
    run.host.frames_wanted = options.frames;
    run.host.keep_all_frames = options.all_frames;
    run.host.on_frame_start = options.on_frame_start;
    platform::Machine machine(::host::parse_profile(options.profile), &run.host, options.data_directory);
    run.status = host::run_program_on(machine);
    run.screen = screen_rows(machine);
    run.end_frame = machine.frame();
    run.end_time = machine.now();
    run.ems_handles_in_use = machine.ems().handles_in_use();
    run.timer_divisor = machine.timer().divisor();
    run.timer_vector = machine.vectors().get(8);
}

std::vector<std::string> trimmed(const std::vector<std::string>& rows) {
    std::vector<std::string> result;
    // On an all-blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the row becomes
    // empty.
    for (const auto& row : rows) result.push_back(row.substr(0, row.find_last_not_of(' ') + 1));
    return result;
}

}  // namespace testing_support
