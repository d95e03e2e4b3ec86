#include "host/run.hpp"

#include <iostream>

#include "host/headless_host.hpp"
#include "host/live_host.hpp"
#include "host/recorder.hpp"

namespace host {

int run_show(const Options& options) {
    install_stop_signals();
    Recorder recorder(options);
    ShowStopper stopper;
    int status = 1;
    std::string stopped;
    try {
        if (options.headless) {
            HeadlessHost headless(parse_input_script(options.input_script.value_or(kDefaultHeadlessInput)),
                                  recorder, stopper);
            platform::Machine machine(options.profile, &headless, options.data_directory);
            status = stopper.exit_status(run_program_on(machine));
        } else {
            LiveHost live(recorder, stopper);
            platform::Machine machine(options.profile, &live, options.data_directory);
            status = stopper.exit_status(run_program_on(machine));
        }
    } catch (const HostStop& stop) {
        stopped = stop.reason;
        status = stop.status;
    } catch (const std::exception& error) {
        stopped = error.what();
        status = 1;
    }
    // Every way out comes here: the files are finished whole, whatever happened.
    const std::vector<std::string> problems = recorder.finish();
    for (const std::string& problem : problems) std::cerr << "zekdemo: " << problem << "\n";
    if (!stopped.empty()) std::cerr << "zekdemo: " << stopped << "\n";
    if (!problems.empty() && status == 0) status = 1;
    return status;
}

}  // namespace host
