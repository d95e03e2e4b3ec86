/*
 * Turns an input script such as "120:space,60:a,80:mouse=5" into keyboard and mouse events ordered
 * by frame. Items are separated by commas, and each is FRAME:EVENT. The event is either mouse=
 * with a button mask from 0 to 7, a name from the named-key table, or one letter or digit. Any
 * other item throws a UsageError that quotes it.
 */
#include "host/input_script.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <string>

#include "host/options.hpp"

namespace host {

namespace {

struct NamedKey {
    std::string_view name;
    platform::Keystroke key;
};

// Keys that type no character carry 0 as their second value.
constexpr std::array<NamedKey, 11> kNamedKeys = {{
    {"space", {0x39, 0x20}},
    {"end", {0x4F, 0x00}},
    {"kp-end", {0x4F, '1'}},  // the keypad's 1/End with Num Lock on
    {"esc", {0x01, 0x1B}},
    {"enter", {0x1C, 0x0D}},
    {"up", {0x48, 0x00}},
    {"down", {0x50, 0x00}},
    {"left", {0x4B, 0x00}},
    {"right", {0x4D, 0x00}},
    {"f1", {0x3B, 0x00}},
    {"tab", {0x0F, 0x09}},
}};

// Scan codes of the letter keys a to z on a US keyboard.
constexpr std::array<std::uint8_t, 26> kLetterScan = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,
};

}  // namespace

std::optional<platform::Keystroke> keystroke_named(std::string_view name) {
    for (const auto& named : kNamedKeys) {
        if (named.name == name) return named.key;
    }
    // A name that is not in the table falls through only when it is a single character, so "a" and
    // "A" work while any longer unknown name fails.
    if (name.size() != 1) return std::nullopt;
    return keystroke_for_character(name[0]);
}

std::optional<platform::Keystroke> keystroke_for_character(char c) {
    if (c >= 'a' && c <= 'z') return platform::Keystroke{kLetterScan[static_cast<std::size_t>(c - 'a')], static_cast<std::uint8_t>(c)};
    // Capitals share the scan code of their lowercase letter and differ only in the character: 'A'
    // gives kLetterScan[0] with 'A'.
    if (c >= 'A' && c <= 'Z') return platform::Keystroke{kLetterScan[static_cast<std::size_t>(c - 'A')], static_cast<std::uint8_t>(c)};
    // The digits run on from 0x02: '3' gives 0x02 + 2 = 0x04 and '9' gives 0x0A, and '0' follows
    // at 0x0B.
    if (c >= '1' && c <= '9') return platform::Keystroke{static_cast<std::uint8_t>(0x02 + (c - '1')), static_cast<std::uint8_t>(c)};
    if (c == '0') return platform::Keystroke{0x0B, '0'};
    return std::nullopt;
}

std::vector<InputEvent> parse_input_script(std::string_view text) {
    std::vector<InputEvent> events;
    const auto bad = [&](std::string_view item, std::string_view why) {
        return UsageError("bad input event '" + std::string(item) + "': " + std::string(why));
    };
    std::size_t begin = 0;
    while (begin <= text.size()) {
        const std::size_t comma = std::min(text.find(',', begin), text.size());
        const std::string_view item = text.substr(begin, comma - begin);
        // An empty script or a trailing comma yields an empty item, which fails here for lack of a
        // colon.
        begin = comma + 1;
        const std::size_t colon = item.find(':');
        if (colon == std::string_view::npos) throw bad(item, "expected FRAME:EVENT");
        InputEvent event;
        const std::string_view frame = item.substr(0, colon);
        const auto [end, error] = std::from_chars(frame.data(), frame.data() + frame.size(), event.frame);
        if (frame.empty() || error != std::errc{} || end != frame.data() + frame.size()) {
            throw bad(item, "the frame is not a number");
        }
        const std::string_view what = item.substr(colon + 1);
        if (what.starts_with("mouse=")) {
            const std::string_view mask = what.substr(6);
            unsigned buttons = 0;
            const auto [mask_end, mask_error] = std::from_chars(mask.data(), mask.data() + mask.size(), buttons);
            // The mask is read into an unsigned int before the range check, so a value such as
            // 70000 is refused rather than narrowed to 16 bits.
            if (mask.empty() || mask_error != std::errc{} || mask_end != mask.data() + mask.size() || buttons > 7) {
                throw bad(item, "the mouse mask is a number from 0 to 7");
            }
            event.mouse_buttons = static_cast<std::uint16_t>(buttons);
        } else {
            event.key = keystroke_named(what);
            if (!event.key) throw bad(item, "unknown key");
        }
        events.push_back(event);
    }
    // The stable sort orders events by frame and keeps the written order within a frame, so
    // "60:a,60:b" presses a before b.
    std::stable_sort(events.begin(), events.end(),
                     [](const InputEvent& a, const InputEvent& b) { return a.frame < b.frame; });
    return events;
}

}  // namespace host
