// --input scripts from any text: a refusal is fine; what is read is in frame order and
// within a day of emulated time, and its script, as a run writes it, reads back to the
// same events.
#include <string>
#include <vector>

#include "host/core/play/input_queue.hpp"
#include "host/core/play/input_script.hpp"
#include "host/core/play/text_parse.hpp"
#include "tests/fuzz/fuzz_text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz_text::text_of(data, size);
    std::vector<host::InputEvent> events;
    try {
        events = host::parse_input_script(text);
    } catch (const host::UsageError&) {
        return 0;
    }
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (events[i].frame > host::kLastInputFrame) fuzz_text::fail(text, "an event after the last frame");
        if (i > 0 && events[i].frame < events[i - 1].frame) fuzz_text::fail(text, "events out of frame order");
        if (events[i].key.has_value() == events[i].mouse_buttons.has_value()) fuzz_text::fail(text, "an event neither key nor mouse");
    }
    const std::string printed = host::input_script_text(events);
    try {
        if (host::parse_input_script(printed) != events) fuzz_text::fail(text, "its script '" + printed + "' reads back to other events");
    } catch (const host::UsageError& error) {
        fuzz_text::fail(text, "its script '" + printed + "' is refused: " + error.what());
    }
    return 0;
}
