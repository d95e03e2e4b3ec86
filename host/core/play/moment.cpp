#include "host/core/play/moment.hpp"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <vector>

#include "host/core/play/text_parse.hpp"
#include "platform/clock.hpp"

namespace host {

namespace {

// The latest time a moment can name: 100,000 hours as H:M:S writes them at most
// (100000:59:59), which seconds alone reach as well, so that every moment read has a
// time in seconds that reads back to it.
constexpr std::uint64_t kLatestSecond = 100'000ull * 3600 + 59 * 60 + 59;

// Seconds with up to six decimals, as microseconds: "23.4" is 23,400,000.
std::optional<std::uint64_t> parse_seconds(std::string_view text) {
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    if (point != std::string_view::npos && (fraction.empty() || fraction.size() > 6)) return std::nullopt;
    const auto seconds = parse_number<std::uint64_t>(whole, 0, kLatestSecond);
    if (!seconds) return std::nullopt;
    std::uint64_t micro = *seconds * 1'000'000;
    std::uint64_t scale = 100'000;
    for (const char digit : fraction) {
        if (std::isdigit(static_cast<unsigned char>(digit)) == 0) return std::nullopt;
        micro += static_cast<std::uint64_t>(digit - '0') * scale;
        scale /= 10;
    }
    return micro;
}

// [[H:]M:]S[.fraction], minutes and seconds after the first part below 60.
std::optional<std::uint64_t> parse_time(std::string_view text) {
    const std::vector<std::string_view> parts = split(text, ':');
    if (parts.size() > 3) return std::nullopt;
    const auto seconds = parse_seconds(parts.back());
    if (!seconds || (parts.size() > 1 && *seconds >= 60'000'000)) return std::nullopt;
    std::uint64_t micro = *seconds;
    std::uint64_t unit = 60'000'000;
    for (std::size_t i = parts.size() - 1; i-- > 0; unit *= 60) {
        const auto count = parse_number<std::uint64_t>(parts[i], 0, i == 0 ? 100'000 : 59);
        if (!count) return std::nullopt;
        micro += *count * unit;
    }
    return micro;
}

}  // namespace

std::optional<Moment> parse_moment(std::string_view text) {
    if (text.size() == 1 && std::isalpha(static_cast<unsigned char>(text[0])) != 0) {
        const char scene = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
        if (kSceneLetters.find(scene) == std::string_view::npos) return std::nullopt;
        return Moment::at_scene(scene);
    }
    if (text.starts_with("frame:")) {
        const auto frame = parse_number<std::uint64_t>(text.substr(6), 0, 100'000'000);
        if (!frame) return std::nullopt;
        return Moment::at_frame(*frame);
    }
    const auto micro = parse_time(text);
    if (!micro) return std::nullopt;
    return Moment::at_frame(frame_at_microseconds(*micro));
}

Moment read_moment(std::string_view who, std::string_view text) {
    const std::optional<Moment> moment = parse_moment(text);
    if (!moment) {
        throw UsageError(std::string(who) +
                         " takes a scene from A to I, a time (83.4, 1:23.4) or a frame (frame:5000), not '" +
                         std::string(text) + "'");
    }
    return *moment;
}

std::string moment_time_text(std::uint64_t frame) {
    // The frame begins at the `first` whole microsecond, or just before it: the time of
    // as few decimals as possible at or after it that reads back to the frame.
    constexpr std::uint64_t kDotsPerFrame = platform::kDotsPerLine * platform::kLinesPerFrame;
    constexpr std::uint64_t kDotsPerMillisecond = platform::kDotClockHz / 1000;
    const std::uint64_t first = (frame * kDotsPerFrame * 1000 + kDotsPerMillisecond - 1) / kDotsPerMillisecond;
    std::uint64_t unit = 1'000'000;
    for (int decimals = 0; decimals <= 6; ++decimals, unit /= 10) {
        const std::uint64_t time = (first + unit - 1) / unit * unit;
        if (frame_at_microseconds(time) != frame || time / 1'000'000 > kLatestSecond) continue;
        std::string text = std::to_string(time / 1'000'000);
        if (decimals > 0) {
            const std::string fraction = std::to_string(1'000'000 + time % 1'000'000).substr(1);
            text += "." + fraction.substr(0, static_cast<std::size_t>(decimals));
        }
        return text;
    }
    return std::to_string(first / 1'000'000) + "." + std::to_string(1'000'000 + first % 1'000'000).substr(1);
}

std::uint64_t frame_at_microseconds(std::uint64_t microseconds) {
    // A frame lasts 359,200 dots of 1/25,175,000 s.
    constexpr std::uint64_t kDotsPerFrame = platform::kDotsPerLine * platform::kLinesPerFrame;
    return microseconds * (platform::kDotClockHz / 1000) / (kDotsPerFrame * 1000);
}

double frame_seconds(std::uint64_t frame) {
    return platform::seconds(platform::frame_start(frame));
}

std::string clock_text(std::uint64_t frame) {
    // To the nearest hundredth: the frame that "1:23.4" names shows as 1:23.40.
    const auto hundredths = static_cast<std::uint64_t>(std::llround(frame_seconds(frame) * 100));
    char text[32];
    std::snprintf(text, sizeof text, "%llu:%02llu.%02llu", static_cast<unsigned long long>(hundredths / 6000),
                  static_cast<unsigned long long>(hundredths / 100 % 60),
                  static_cast<unsigned long long>(hundredths % 100));
    return text;
}

}  // namespace host
