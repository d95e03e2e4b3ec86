/*
 * Turns a comma-separated input script into InputEvents and back. Each item is FRAME:EVENT, where
 * EVENT is either mouse= with a button mask or a key name. Any bad item throws UsageError quoting
 * it, so a script is taken whole or not at all.
 */
#include "host/core/play/input_script.hpp"

#include <algorithm>
#include <string>

#include "host/core/play/keys.hpp"
#include "host/core/play/text_parse.hpp"

namespace host {

std::vector<InputEvent> parse_input_script(std::string_view text) {
    std::vector<InputEvent> events;
    // Checked first, so empty text yields no events without going through split.
    if (text.empty()) return events;  // no input at all
    const auto bad = [&](std::string_view item, std::string_view why) {
        return UsageError("bad input event '" + std::string(item) + "': " + std::string(why));
    };
    for (const std::string_view item : split(text, ',')) {
        const std::size_t colon = item.find(':');
        if (colon == std::string_view::npos) throw bad(item, "expected FRAME:EVENT");
        InputEvent event;
        // Everything before the first colon is the frame, and it must lie from 0 to
        // kLastInputFrame inclusive.
        const auto frame = parse_number<std::uint64_t>(item.substr(0, colon), 0, kLastInputFrame);
        if (!frame) throw bad(item, "the frame is a number from 0 to " + std::to_string(kLastInputFrame));
        event.frame = *frame;
        const std::string_view what = item.substr(colon + 1);
        if (what.starts_with("mouse=")) {
            // substr(6) skips the "mouse=" prefix.
            const auto buttons = parse_number<std::uint16_t>(what.substr(6), 0, 7);
            if (!buttons) throw bad(item, "the mouse mask is a number from 0 to 7");
            event.mouse_buttons = *buttons;
        } else {
            // Anything that is not a mouse item is taken as a key name, and an unknown one is an
            // error.
            event.key = keystroke_named(what);
            if (!event.key) throw bad(item, "unknown key");
        }
        events.push_back(event);
    }
    // The stable sort orders events by frame and keeps script order within a frame. For example,
    // "9:mouse=1,3:mouse=2,9:mouse=0" becomes frame 3 first, then the two frame-9 events as
    // written.
    std::stable_sort(events.begin(), events.end(),
                     [](const InputEvent& a, const InputEvent& b) { return a.frame < b.frame; });
    return events;
}

// Joins each event's script_event text with commas, the form parse_input_script reads back.
std::string input_script_text(const std::vector<InputEvent>& input) {
    std::string text;
    for (const InputEvent& event : input) {
        if (!text.empty()) text += ',';
        text += script_event(event);
    }
    return text;
}

}  // namespace host
