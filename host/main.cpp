// zekdemo: the mEga-LAmE ZeK deMo on an emulated PC, in a window or headless.
#include <exception>
#include <iostream>
#include <memory>

#include <unistd.h>

#include "host/core/cli/data_location.hpp"
#include "host/core/cli/options.hpp"
#include "host/core/record/recorder.hpp"
#include "host/core/record/video_settings.hpp"
#include "host/core/play/run.hpp"
#include "host/core/cli/signals.hpp"
#include "host/headless/headless.hpp"
#include "zek_version.hpp"
#if ZEK_WINDOW
#include "host/window/display.hpp"
#include "host/window/window_host.hpp"
#endif

namespace {

// The display first: without one, nothing is started and no file is written. Tells
// whether the run goes headless; false and a status when it cannot go at all.
#if ZEK_WINDOW
using DisplayHandle = std::unique_ptr<host::Display>;

bool open_display(host::Options& options, DisplayHandle& display, int& status) {
    if (options.headless) return true;
    try {
        // The threads that SDL starts here leave the stop signals to the show's.
        const host::StopSignalsBlocked blocked;
        display = std::make_unique<host::Display>();
        return true;
    } catch (const host::NoDisplay& error) {
        if (!options.outputs.video_file) {
            std::cerr << "zekdemo: " << error.what() << "\n";
            status = 1;
            return false;
        }
        std::cerr << "zekdemo: no display; rendering the show headless into " << options.outputs.video_file->string() << "\n";
        options.headless = true;
        return true;
    }
}
#else
using DisplayHandle = int;

bool open_display(host::Options& options, DisplayHandle&, int& status) {
    if (options.headless) return true;
    if (options.outputs.video_file) {
        std::cerr << "zekdemo: this build has no window; rendering the show headless into "
                  << options.outputs.video_file->string() << "\n";
        options.headless = true;
        return true;
    }
    std::cerr << "zekdemo: this build has no window; use --headless or --video FILE\n";
    status = 1;
    return false;
}
#endif

int check_display() {
#if ZEK_WINDOW
    return host::check_display();
#else
    std::cerr << "zekdemo: this build has no window\n";
    return 1;
#endif
}

int run(host::Options options, const char* argv0) {
    // A video that cannot be written is told of before anything is rendered.
    if (options.outputs.video_file) {
        if (const std::string problem = host::video_file_problem(*options.outputs.video_file); !problem.empty()) {
            std::cerr << "zekdemo: " << problem << "\n";
            return 1;
        }
    }
    int status = 1;
    DisplayHandle display{};
    if (!open_display(options, display, status)) return status;
    if (!options.data_given) {
        const host::DataChoice data = host::choose_data_directory(".", host::program_directory(argv0));
        if (!data.notice.empty()) std::cerr << data.notice << "\n";
        options.data_directory = data.directory;
    }
    // Without its data the show stops at its loads with words of its own, which do not
    // say where it looked, nor how the data is had: this line does.
    const std::string missing_data = host::missing_data_words(options.data_directory);
    if (!missing_data.empty()) std::cerr << "zekdemo: " << missing_data << "\n";
    // A start the show never reaches is refused before anything is written.
    if (missing_data.empty()) {
        if (const std::string why = host::start_out_of_reach(options); !why.empty()) {
            std::cerr << "zekdemo: " << why << "\nTry 'zekdemo --help'.\n";
            return 2;
        }
    }
    host::install_stop_signals();
    host::Recorder recorder(options.outputs);
    host::RunResult result;
    try {
#if ZEK_WINDOW
        result = options.headless ? host::run_headless(options, recorder) : host::run_window(options, recorder);
#else
        result = host::run_headless(options, recorder);
#endif
    } catch (const std::exception& error) {
        // The window could not be made: the files are finished all the same.
        result.why = error.what();
        result.problems = recorder.finish({});
    }
    host::report(result, std::cerr);
#if ZEK_WINDOW
    // Started from a desktop's menu, nobody reads standard error: the same words in a
    // box, once the window has gone.
    if (!missing_data.empty() && !options.headless && isatty(STDIN_FILENO) == 0 && isatty(STDERR_FILENO) == 0) {
        host::show_message_box("zekdemo: the show's data files are missing", "zekdemo: " + missing_data);
    }
#endif
    return result.status;
}

}  // namespace

int main(int argc, char** argv) {
    host::Options options;
    try {
        options = host::parse_options(argc, argv);
    } catch (const host::UsageError& error) {
        std::cerr << "zekdemo: " << error.what() << "\nTry 'zekdemo --help'.\n";
        return 2;
    }
    if (options.help) {
        std::cout << host::usage_text();
        return 0;
    }
    if (options.version) {
        std::cout << "zekdemo " ZEK_VERSION "\n" ZEK_LICENCE_LINE;
        return 0;
    }
    try {
        if (options.check_display) return check_display();
        return run(options, argc > 0 ? argv[0] : nullptr);
    } catch (const std::exception& error) {
        std::cerr << "zekdemo: " << error.what() << "\n";
        return 1;
    }
}
