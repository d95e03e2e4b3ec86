/*
 * Parses frame lists such as "1-3,7" into the inclusive ranges {1,3} and {7,7}, and tells whether
 * a frame lies in any of them. An empty list of ranges admits every frame.
 */
#include "host/frame_list.hpp"

#include <charconv>
#include <string>

#include "host/options.hpp"

namespace host {

namespace {

// from_chars on an unsigned type takes no sign, so only digits are accepted, and the error message
// quotes the whole list.
std::uint64_t parse_frame_number(std::string_view text, std::string_view whole) {
    std::uint64_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) {
        throw UsageError("bad frame list '" + std::string(whole) + "'");
    }
    return number;
}

}  // namespace

std::vector<FrameRange> parse_frame_list(std::string_view text) {
    std::vector<FrameRange> ranges;
    std::size_t begin = 0;
    // Looping up to text.size() inclusive turns an empty text or a trailing comma into an empty
    // item, which the number parser rejects.
    while (begin <= text.size()) {
        const std::size_t comma = std::min(text.find(',', begin), text.size());
        const std::string_view item = text.substr(begin, comma - begin);
        // Only the first dash splits an item: in "1-2-3" the second part, "2-3", is not a whole
        // number and is rejected.
        const std::size_t dash = item.find('-');
        FrameRange range{};
        if (dash == std::string_view::npos) {
            range.first = range.last = parse_frame_number(item, text);
        } else {
            range.first = parse_frame_number(item.substr(0, dash), text);
            range.last = parse_frame_number(item.substr(dash + 1), text);
            if (range.last < range.first) throw UsageError("bad frame list '" + std::string(text) + "'");
        }
        ranges.push_back(range);
        begin = comma + 1;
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
