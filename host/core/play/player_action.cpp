/*
 * Turns the page's action names and numbers into PlayerAction values, and keeps speed factors to
 * the steps of kSpeeds. player_action_named looks each name up in a fixed table, then checks the
 * number only for the kinds that use one; speed_step and is_speed both work by position in
 * kSpeeds.
 */
#include "host/core/play/player_action.hpp"

#include <algorithm>
#include <cmath>

namespace host {

namespace {

struct NamedAction {
    std::string_view name;
    PlayerAction::Kind kind;
};

// Has no entry for to_moment, so that kind never comes from a name here; the lookup is a linear
// scan for an exact match.
constexpr std::array<NamedAction, 15> kNamedActions = {{
    {"pause", PlayerAction::Kind::pause},
    {"go-on", PlayerAction::Kind::go_on},
    {"pause-or-go-on", PlayerAction::Kind::pause_or_go_on},
    {"step", PlayerAction::Kind::step},
    {"step-back", PlayerAction::Kind::step_back},
    {"seconds-back", PlayerAction::Kind::seconds_back},
    {"seconds-on", PlayerAction::Kind::seconds_on},
    {"to-frame", PlayerAction::Kind::to_frame},
    {"scene-back", PlayerAction::Kind::scene_back},
    {"scene-next", PlayerAction::Kind::scene_next},
    {"slower", PlayerAction::Kind::slower},
    {"faster", PlayerAction::Kind::faster},
    {"speed", PlayerAction::Kind::speed},
    {"home", PlayerAction::Kind::home},
    {"end", PlayerAction::Kind::end},
}};

}  // namespace

bool is_speed(unsigned factor) {
    return std::find(kSpeeds.begin(), kSpeeds.end(), factor) != kSpeeds.end();
}

// A factor outside kSpeeds gives 1. Otherwise the index moves by `steps` and stops at the ends: 2
// with steps 1 gives 4, and 8 with steps 1 stays 8.
unsigned speed_step(unsigned factor, int steps) {
    const auto at = std::find(kSpeeds.begin(), kSpeeds.end(), factor);
    if (at == kSpeeds.end()) return kSpeeds.front();
    const auto index = std::clamp<std::ptrdiff_t>(at - kSpeeds.begin() + steps, 0,
                                                  static_cast<std::ptrdiff_t>(kSpeeds.size()) - 1);
    return kSpeeds[static_cast<std::size_t>(index)];
}

std::uint64_t seek_step_frames() {
    return frame_at_microseconds(std::uint64_t{kSeekSeconds} * 1'000'000);
}

std::optional<PlayerAction> player_action_named(std::string_view name, double value) {
    for (const NamedAction& named : kNamedActions) {
        if (named.name != name) continue;
        PlayerAction action{named.kind};
        // A frame or a factor: a whole number, and none that a double cannot hold.
        const bool whole = std::isfinite(value) && value >= 0 && value < 9.0e15 && std::floor(value) == value;
        if (named.kind == PlayerAction::Kind::to_frame) {
            if (!whole) return std::nullopt;
            action.frame = static_cast<std::uint64_t>(value);
        }
        if (named.kind == PlayerAction::Kind::speed) {
            // Testing against 8 before the cast keeps the double within unsigned range, so a huge
            // whole number is rejected, not converted.
            if (!whole || value > 8) return std::nullopt;
            action.factor = static_cast<unsigned>(value);
            // A whole number in range can still fall between the speeds: 3 is refused here.
            if (!is_speed(action.factor)) return std::nullopt;
        }
        // For every kind but to_frame and speed, `value` is ignored.
        return action;
    }
    return std::nullopt;
}

}  // namespace host
