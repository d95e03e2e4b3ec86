// The page's link fragments (t=, scene=, frame=, &input=) from any text: a refusal is
// fine; a link read to a frame, written again as the page writes it, reads back to the
// same frame and the same input before it.
#include <string>
#include <vector>

#include "host/core/play/input_queue.hpp"
#include "host/core/play/link.hpp"
#include "host/core/play/text_parse.hpp"
#include "tests/fuzz/fuzz_text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz_text::text_of(data, size);
    host::Link link;
    try {
        link = host::parse_link(text);
    } catch (const host::UsageError&) {
        return 0;
    }
    if (link.moment.kind != host::Moment::Kind::frame) return 0;
    const std::uint64_t frame = link.moment.frame;
    const std::string printed = host::link_fragment(frame, link.input);
    std::vector<host::InputEvent> before;
    for (const host::InputEvent& event : link.input) {
        if (event.frame < frame) before.push_back(event);
    }
    try {
        const host::Link again = host::parse_link(printed);
        std::vector<host::InputEvent> again_before;
        for (const host::InputEvent& event : again.input) {
            if (event.frame < frame) again_before.push_back(event);
        }
        if (again.moment != link.moment || again_before != before) fuzz_text::fail(text, "its link '" + printed + "' reads back to another");
    } catch (const host::UsageError& error) {
        fuzz_text::fail(text, "its link '" + printed + "' is refused: " + error.what());
    }
    return 0;
}
