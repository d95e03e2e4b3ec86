#include "host/run.hpp"

#include <iostream>

#include "frame/program.hpp"
#include "host/headless_host.hpp"
#include "host/live_host.hpp"
#include "host/recorder.hpp"
#include "platform/pc.hpp"

namespace host {

int run_program_on(platform::Machine& machine) {
    platform::MachineScope scope(machine);
    int status = 1;
    try {
        machine.advance_to(0);  // power on: the first display period begins
        frame::run_program();
    } catch (const platform::ProgramEnded& ended) {
        status = ended.status;
    }
    machine.finish();
    return status;
}

int run_show(const Options& options) {
    Recorder recorder(options);
    int status = 1;
    try {
        if (options.headless) {
            HeadlessHost headless(parse_input_script(options.input_script.value_or(kDefaultHeadlessInput)),
                                  recorder);
            platform::Machine machine(options.profile, &headless, options.data_directory);
            status = run_program_on(machine);
        } else {
            LiveHost live(recorder);
            platform::Machine machine(options.profile, &live, options.data_directory);
            status = run_program_on(machine);
        }
    } catch (const HostStop& stop) {
        if (!stop.reason.empty()) std::cerr << "zekdemo: " << stop.reason << "\n";
        status = stop.status;
    }
    recorder.finish();
    return status;
}

}  // namespace host
