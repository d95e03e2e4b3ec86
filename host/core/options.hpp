// The command line of zekdemo. The show itself reads no configuration: these options
// only choose how the host runs it and what it records.
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include "host/core/moment.hpp"
#include "host/core/scaling.hpp"
#include "host/core/video_settings.hpp"
#include "platform/profile.hpp"

namespace host {

struct Options {
    // Without --data, the host chooses (host/core/data_location.hpp).
    std::filesystem::path data_directory = ".";
    bool data_given = false;
    bool headless = false;
    std::optional<std::filesystem::path> frames_directory;
    std::string frame_list;  // empty: every frame
    std::optional<std::filesystem::path> wav_file;
    std::optional<std::filesystem::path> trace_file;
    std::optional<std::filesystem::path> video_file;
    // The video's size, frame rate, sound and quality; its scaling and look are the
    // window's.
    VideoSettings video;
    std::optional<std::string> input_script;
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
    // Where a run writes the input that reached the machine, as an input script.
    std::optional<std::filesystem::path> record_input;
    bool check_display = false;
    bool help = false;
    bool version = false;
};

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws UsageError with a message for the user.
Options parse_options(int argc, const char* const* argv);

std::string usage_text();

// The scenes that --from names: D is the picture show between scenes C and E, which
// begins where scene C ends.
inline constexpr std::string_view kSceneLetters = "ABCDEFGHI";

// In a headless run without --input, the setup key is pressed at this frame, two
// seconds into the run, so that the setup screen is seen before the show begins.
inline constexpr const char* kDefaultHeadlessInput = "140:c";

}  // namespace host
