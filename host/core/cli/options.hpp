// The command line of zekdemo. The show itself reads no configuration: these options
// only choose how the host runs it and what it records.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/core/play/moment.hpp"
#include "host/core/picture/scaling.hpp"
#include "host/core/play/text_parse.hpp"
#include "host/core/play/input_queue.hpp"
#include "host/core/record/recorder.hpp"
#include "platform/profile.hpp"

namespace host {

struct Options {
    // Without --data, the host chooses (host/core/cli/data_location.hpp).
    std::filesystem::path data_directory = ".";
    bool data_given = false;
    bool headless = false;
    // What the run writes: frames (of the frame list), sound, trace, video, input.
    RecorderSettings outputs;
    // --input, read: the headless input script.
    std::optional<std::vector<InputEvent>> input;
    platform::Profile profile;
    // The window's.
    Scaling scaling = Scaling::sharp;
    Look look = Look::sharp;
    bool fullscreen = false;
    // The inspector: how the window shows it (overlay, window), opened at start; for a
    // headless run, where its sheets go ("none": it looks at every frame, writes
    // nothing).
    std::optional<std::string> inspector;
    std::optional<std::filesystem::path> inspector_sheets;
    // The span shown and recorded: from a moment, until one.
    std::optional<Moment> from;
    std::optional<Moment> until;
    // --from as it was typed, for the messages about it.
    std::string from_text;
    bool check_display = false;
    bool help = false;
    bool version = false;
};

// Throws UsageError with a message for the user.
Options parse_options(int argc, const char* const* argv);

std::string usage_text();

}  // namespace host
