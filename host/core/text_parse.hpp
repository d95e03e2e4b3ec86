// The small grammar of the command line's values: lists split at a separator and
// decimal numbers, whole and in range.
#pragma once

#include <charconv>
#include <optional>
#include <string_view>
#include <vector>

namespace host {

// "a,b,,c" split at ',' gives "a", "b", "", "c"; an empty text gives one empty part.
std::vector<std::string_view> split(std::string_view text, char separator);

// The decimal number that is the whole of `text`, or nothing (empty text, a sign,
// other characters, or a value that does not fit).
template <typename Number>
std::optional<Number> parse_number(std::string_view text) {
    Number number{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return number;
}

// The same, and only from `low` to `high`.
template <typename Number>
std::optional<Number> parse_number(std::string_view text, Number low, Number high) {
    const auto number = parse_number<Number>(text);
    if (!number || *number < low || *number > high) return std::nullopt;
    return number;
}

}  // namespace host
