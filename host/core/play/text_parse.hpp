// The small grammar of the values a person types (options, links): lists split at a separator and
// decimal numbers, whole and in range.
#pragma once

#include <charconv>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace host {

// Text typed by the person running the show (an option's value, a link's moment) that
// cannot be read: the message says why.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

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
