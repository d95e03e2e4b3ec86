/*
 * Reads and writes a link's fragment. parse_link collects t=, scene= and frame=, with the last one
 * given winning, plus an optional input script that starts from the headless default.
 * link_fragment writes a fragment that parse_link reads back, and at_setup_screen tells whether a
 * frame comes before any key press.
 */
#include "host/core/play/link.hpp"

#include "host/core/play/input_script.hpp"
#include "host/core/play/text_parse.hpp"

#include <algorithm>

namespace host {

Link parse_link(std::string_view fragment) {
    std::optional<Moment> moment;
    // A link without input= replays the headless run's setup key. An input= field replaces this
    // default rather than adding to it.
    std::vector<InputEvent> input = parse_input_script(kDefaultHeadlessInput);
    // Fields are read in order, so a later moment field overrides an earlier one. Unknown keys are
    // ignored, and a field without '=' gets an empty value.
    for (const std::string_view field : split(fragment, '&')) {
        const std::size_t equals = field.find('=');
        const std::string_view key = field.substr(0, equals);
        const std::string_view value = equals == std::string_view::npos ? std::string_view() : field.substr(equals + 1);
        if (key == "t") {
            moment = read_moment("t=", value);
        } else if (key == "scene") {
            moment = read_moment("scene=", value);
            // read_moment accepts any moment text, so a time or frame:N given to scene= must be
            // rejected here.
            if (moment->kind != Moment::Kind::scene) throw UsageError("scene= takes a scene from A to I, not '" + std::string(value) + "'");
        } else if (key == "frame") {
            // Unlike t=frame:N, this takes the bare number, with the same 100,000,000 cap.
            const auto frame = parse_number<std::uint64_t>(value, 0, 100'000'000);
            if (!frame) throw UsageError("frame= takes a frame number, not '" + std::string(value) + "'");
            moment = Moment::at_frame(*frame);
        } else if (key == "input") {
            input = parse_input_script(value);
        }
    }
    if (!moment) throw UsageError("the link names no moment: t=, scene= or frame=");
    return Link{*moment, std::move(input)};
}

std::string link_fragment(std::uint64_t frame, const std::vector<InputEvent>& input) {
    std::vector<InputEvent> before;
    for (const InputEvent& event : input) {
        // Only events strictly before the frame can have shaped it, so later ones are left out of
        // the link.
        if (event.frame < frame) before.push_back(event);
    }
    std::string fragment = "t=" + moment_time_text(frame);
    if (const std::string script = input_script_text(before); script != kDefaultHeadlessInput) {
        fragment += "&input=" + script;
    }
    return fragment;
}

bool at_setup_screen(std::uint64_t frame, const std::vector<InputEvent>& input) {
    // Events without a key (mouse events) do not count, and an event at the frame itself has not
    // yet reached it.
    return std::none_of(input.begin(), input.end(),
                        [frame](const InputEvent& event) { return event.key && event.frame < frame; });
}

}  // namespace host
