// --frame-list: which frames to write, as "0,100-200,5000".
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace host {

struct FrameRange {
    std::uint64_t first;
    std::uint64_t last;  // inclusive
};

// Throws UsageError on a malformed list.
std::vector<FrameRange> parse_frame_list(std::string_view text);

bool frame_listed(const std::vector<FrameRange>& ranges, std::uint64_t frame);

}  // namespace host
