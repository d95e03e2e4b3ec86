/*
 * Reads a frame list into inclusive ranges and tests frames against them; any malformed item
 * rejects the whole list, with the whole text in the message.
 */
#include "host/core/record/frame_list.hpp"

#include <string>

#include "host/core/play/text_parse.hpp"

namespace host {

std::vector<FrameRange> parse_frame_list(std::string_view text) {
    std::vector<FrameRange> ranges;
    const auto number = [&](std::string_view part) {
        if (const auto n = parse_number<std::uint64_t>(part)) return *n;
        throw UsageError("bad frame list '" + std::string(text) + "'");
    };
    for (const std::string_view item : split(text, ',')) {
        const auto bounds = split(item, '-');
        if (bounds.size() > 2) throw UsageError("bad frame list '" + std::string(text) + "'");
        // A lone number is both bounds: "7" is 7-7 and "100-200" is 100-200, while "5-" fails
        // because its empty second bound is no number.
        const FrameRange range{number(bounds.front()), number(bounds.back())};
        if (range.last < range.first) throw UsageError("bad frame list '" + std::string(text) + "'");
        ranges.push_back(range);
    }
    return ranges;
}

bool frame_listed(const std::vector<FrameRange>& ranges, std::uint64_t frame) {
    if (ranges.empty()) return true;
    for (const auto& range : ranges) {
        if (frame >= range.first && frame <= range.last) return true;
    }
    return false;
}

}  // namespace host
