// The headless host: no window and no audio device. The machine's virtual clock runs
// as fast as the processor allows, unpaced; input comes from a script of
// frame-stamped events, so that the same inputs give the same frames and sound on
// every run. What it makes goes to files (the Recorder).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "host/core/record/frame_list.hpp"
#include "host/core/picture/machine_viewer.hpp"

#include "host/core/cli/options.hpp"
#include "host/core/record/progress.hpp"
#include "host/core/record/recorder.hpp"
#include "host/core/play/session.hpp"

namespace host {

class HeadlessFrontend : public Frontend {
public:
    // A quiet host says nothing (the console and the notices go nowhere); with a
    // progress line, it tells that of every frame start.
    explicit HeadlessFrontend(bool quiet = false, Progress* progress = nullptr) : quiet_(quiet), progress_(progress) {}

    void frame_begins(std::uint64_t frame) override;
    void console_line(std::string_view line) override;
    void notice(std::string_view message) override;
    void machine_at_frame(Session& session, const platform::Machine& machine) override;

    // The inspector looks at every frame shown, and writes the sheets of the frames
    // `frames` lists (empty: all) into `directory` (none: nowhere).
    void inspect(std::optional<std::filesystem::path> directory, std::vector<FrameRange> frames);

private:
    bool quiet_;
    Progress* progress_;
    bool inspecting_ = false;
    Inspector inspector_;
    std::optional<std::filesystem::path> sheets_;
    std::vector<FrameRange> sheet_frames_;
};

// Runs the show headless with the options' input (kDefaultHeadlessInput without
// one), writing what `recorder` writes.
RunResult run_headless(const Options& options, Recorder& recorder);

// A quiet survey of the show with the options' input: a headless run's script, or
// for a live run the default one, a viewer's key at the setup screen as soon as it is
// taken.
Survey survey_of(const Options& options);

// Why the options' --from cannot be reached (the show ends before it), or empty: found
// by a survey before any work.
std::string start_out_of_reach(const Options& options);

// How many frames a headless run of these options lasts: the same run made first,
// quietly, without pictures or files. A headless run gives the same frames every
// time, so the count is exact.
std::uint64_t headless_run_length(const Options& options);

}  // namespace host
