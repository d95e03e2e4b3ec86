/*
 * Drives a headless run. A Session is given the whole input script and its queue is closed before
 * the run starts. This frontend sends console lines and notices to the standard streams and can
 * feed each frame's machine to the inspector, writing its sheets as PNG files. run_headless may
 * first run the same show quietly to count its frames, so the progress line knows its total before
 * the recorded run begins.
 */
#include "host/headless/headless.hpp"

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <memory>

#include "host/core/play/input_script.hpp"
#include "host/core/record/png_file.hpp"

namespace host {

namespace {

std::vector<InputEvent> input_of(const Options& options) {
    return options.input ? *options.input : parse_input_script(kDefaultHeadlessInput);
}

// A session of the headless host, its input queue filled from the options' script.
RunResult run_scripted(const Options& options, Frontend& frontend, Recording* recording) {
    Session session(frontend, recording, nullptr);
    if (options.from) session.start_at(*options.from);
    if (options.until) session.end_after(*options.until);
    // Every event of the script is queued before run is called; nothing is added while the session
    // runs.
    for (const InputEvent& event : input_of(options)) {
        session.input().add(event);
    }
    session.input().close();
    return session.run(options.profile, options.data_directory);
}

}  // namespace

void HeadlessFrontend::frame_begins(std::uint64_t frame) {
    if (progress_ != nullptr) progress_->frame(frame);
}

void HeadlessFrontend::console_line(std::string_view line) {
    if (quiet_) return;
    // The progress line is interrupted before anything is printed, so that line and the console
    // text do not mix.
    if (progress_ != nullptr) progress_->interrupt();
    std::cout << line << std::endl;
}

void HeadlessFrontend::notice(std::string_view message) {
    if (quiet_) return;
    if (progress_ != nullptr) progress_->interrupt();
    std::cerr << "zekdemo: " << message << '\n';
}

void HeadlessFrontend::inspect(std::optional<std::filesystem::path> directory, std::vector<FrameRange> frames) {
    inspecting_ = true;
    sheets_ = std::move(directory);
    sheet_frames_ = std::move(frames);
}

void HeadlessFrontend::machine_at_frame(Session& session, const platform::Machine& machine) {
    if (!inspecting_) return;
    const std::uint64_t frame = session.frame();
    inspector_.look(machine, frame, session.scene_of(frame));
    // The inspector looks at every frame, but a sheet is written only when there is a directory,
    // and then only for the listed frames, or for all frames when the list is empty. Frame 42
    // becomes inspect_000042.png.
    if (!sheets_ || (!sheet_frames_.empty() && !frame_listed(sheet_frames_, frame))) return;
    char name[32];
    std::snprintf(name, sizeof name, "inspect_%06llu.png", static_cast<unsigned long long>(frame));
    write_png(*sheets_ / name, inspector_.update_sheet());
}

Survey survey_of(const Options& options) {
    return survey_show(input_of(options), options.profile, options.data_directory);
}

std::string start_out_of_reach(const Options& options) {
    if (!options.from) return {};
    return start_past_end("--from", options.from_text, *options.from, survey_of(options));
}

std::uint64_t headless_run_length(const Options& options) {
    HeadlessFrontend quiet(true);
    return run_scripted(options, quiet, nullptr).frames;
}

RunResult run_headless(const Options& options, Recorder& recorder) {
    // Pictures take their time: the run says how far it has come.
    std::unique_ptr<Progress> progress;
    if (options.outputs.video_file || options.outputs.frames_directory) {
        // Counted from where the recording starts: the frames run unseen before it are
        // not rendered.
        std::uint64_t first = 0;
        // When --from lies past the show's end, reachable_start gives nothing and counting starts
        // at 0.
        if (options.from) first = reachable_start(*options.from, survey_of(options)).value_or(0);
        // The total comes from a whole quiet run of the same show, made before the recorded one.
        progress = std::make_unique<Progress>(std::cerr, isatty(STDERR_FILENO) == 1, headless_run_length(options), first);
    }
    HeadlessFrontend frontend(false, progress.get());
    if (options.inspector_sheets) {
        std::optional<std::filesystem::path> directory;
        // "none" still turns the inspector on but gives it no directory, so it looks at every
        // frame and writes no sheets.
        if (*options.inspector_sheets != "none") {
            directory = *options.inspector_sheets;
            std::filesystem::create_directories(*directory);
        }
        frontend.inspect(directory, options.outputs.frame_list);
    }
    const RunResult result = run_scripted(options, frontend, &recorder);
    if (progress) progress->finish(result.frames);
    return result;
}

}  // namespace host
