// --frame-list from any text: a refusal is fine; what is read are ranges whose first
// frame is not after their last, and each range's ends are listed.
#include <vector>

#include "host/core/play/text_parse.hpp"
#include "host/core/record/frame_list.hpp"
#include "tests/fuzz/fuzz_text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz_text::text_of(data, size);
    std::vector<host::FrameRange> ranges;
    try {
        ranges = host::parse_frame_list(text);
    } catch (const host::UsageError&) {
        return 0;
    }
    for (const host::FrameRange& range : ranges) {
        if (range.first > range.last) fuzz_text::fail(text, "a range that ends before it begins");
        if (!host::frame_listed(ranges, range.first) || !host::frame_listed(ranges, range.last)) {
            fuzz_text::fail(text, "a range's end is not listed");
        }
    }
    return 0;
}
