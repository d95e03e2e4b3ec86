// zeksheet: a contact sheet of the show. It runs the show headless with samples on a
// set of data files and keeps one frame of the setup screen and of every scene and
// picture, then lays them out, each at the screen's 4:3 shape and labelled, on one
// image.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/frame_image.hpp"

namespace zeksheet {

struct Shot {
    std::string label;
    std::uint64_t frame = 0;  // 0 until the run has reached it
    platform::FrameImage image;
};

// Runs the show on the data files in dir and takes the sheet's twelve shots, in the
// order of the show. A shot the run never reached keeps frame 0 and an empty image;
// last_line, when given, receives the last line the show printed in text mode.
std::vector<Shot> take_shots(const std::filesystem::path& data_directory, std::string* last_line = nullptr);

// Size of one shot on the sheet, and of the sheet's margins and labels.
inline constexpr int kTileWidth = 320;
inline constexpr int kTileHeight = 240;
inline constexpr int kLabelHeight = 24;
inline constexpr int kMargin = 8;
inline constexpr int kColumns = 3;

// The shots, kColumns to a row, each scaled to a kTileWidth x kTileHeight tile with
// its label under it.
platform::FrameImage compose_sheet(std::span<const Shot> shots);

// zeksheet [--data DIR] FILE.png. Without --data the free data set is written to a
// temporary directory first. Returns the exit status: 0 done, 1 failure (the show
// ended before the last shot, or the file cannot be written), 2 usage.
int run_cli(std::span<const std::string_view> args, std::ostream& out, std::ostream& err);

}  // namespace zeksheet
