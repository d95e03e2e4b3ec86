// Runs the whole program on a machine built from a profile string, with scripted
// input, and keeps what a test looks at.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_host.hpp"

namespace testing_support {

struct ShowRun {
    int status = -1;
    TestHost host;
    std::vector<std::string> screen;  // the text screen when the program ended
    std::uint64_t end_frame = 0;
    platform::Time end_time = 0;
    std::size_t ems_handles_in_use = 0;
    std::uint16_t timer_divisor = 0;
    platform::Far timer_vector;
};

struct ShowRunOptions {
    std::string profile = "default";
    std::filesystem::path data_directory = ".";
    std::multimap<std::uint64_t, platform::Keystroke> keys;
    std::map<std::uint64_t, std::uint16_t> mouse;
    std::set<std::uint64_t> frames;
    bool all_frames = false;
    std::function<void(std::uint64_t, platform::Machine&)> on_frame_start;
};

void run_show(ShowRun& run, const ShowRunOptions& options);

// Screen rows with trailing blanks removed.
std::vector<std::string> trimmed(const std::vector<std::string>& rows);

}  // namespace testing_support
