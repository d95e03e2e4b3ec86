#include "host/run.hpp"

#include <unistd.h>

#include <iostream>
#include <memory>

#include "host/display.hpp"
#include "host/headless_host.hpp"
#include "host/live_host.hpp"
#include "host/progress.hpp"
#include "host/recorder.hpp"

namespace host {

namespace {

std::vector<InputEvent> headless_input(const Options& options) {
    return parse_input_script(options.input_script.value_or(kDefaultHeadlessInput));
}

// How many frames a headless run of these options lasts: the same run made first,
// quietly, without pictures or files. A headless run gives the same frames every
// time, so the count is exact.
std::uint64_t headless_run_length(const Options& options) {
    Recorder nothing{Options{}};
    ShowStopper stopper;
    HeadlessHost quiet(headless_input(options), nothing, stopper, true);
    platform::Machine machine(options.profile, &quiet, options.data_directory);
    try {
        run_program_on(machine);
    } catch (const HostStop&) {
    } catch (const std::exception&) {
    }
    return machine.frame();
}

int run_headless(const Options& options, Recorder& recorder, ShowStopper& stopper) {
    // Pictures take their time: the run says how far it has come.
    std::unique_ptr<Progress> progress;
    if (options.video_file || options.frames_directory) {
        progress = std::make_unique<Progress>(std::cerr, isatty(STDERR_FILENO) == 1, headless_run_length(options));
    }
    HeadlessHost headless(headless_input(options), recorder, stopper, false, progress.get());
    platform::Machine machine(options.profile, &headless, options.data_directory);
    struct Finish {
        Progress* progress;
        platform::Machine& machine;
        ~Finish() {
            if (progress) progress->finish(machine.frame());
        }
    } finish{progress.get(), machine};
    return stopper.exit_status(run_program_on(machine));
}

}  // namespace

int check_display() {
    try {
        Display display;
        return 0;
    } catch (const NoDisplay& error) {
        std::cerr << "zekdemo: " << error.what() << "\n";
        return 1;
    }
}

int run_show(const Options& given) {
    Options options = given;
    // The display first: without one, nothing is started and no file is written.
    std::unique_ptr<Display> display;
    if (!options.headless) {
        try {
            display = std::make_unique<Display>();
        } catch (const NoDisplay& error) {
            if (!options.video_file) {
                std::cerr << "zekdemo: " << error.what() << "\n";
                return 1;
            }
            std::cerr << "zekdemo: no display; rendering the show headless into " << options.video_file->string()
                      << "\n";
            options.headless = true;
        }
    }
    install_stop_signals();
    Recorder recorder(options);
    ShowStopper stopper;
    int status = 1;
    std::string stopped;
    try {
        if (options.headless) {
            status = run_headless(options, recorder, stopper);
        } else {
            LiveHost live(options, recorder, stopper);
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
