// What a viewer can ask of the player, in one vocabulary for every host: the window
// binds its keys to these, the page its buttons, keys, touches and links. The session
// carries each out (Session::act).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "host/core/play/moment.hpp"

namespace host {

struct PlayerAction {
    enum class Kind {
        pause,
        go_on,
        pause_or_go_on,
        step,          // paused: the next frame; playing: pauses
        step_back,     // paused at the frame before the one on screen
        seconds_back,  // kSeekSeconds back
        seconds_on,    // kSeekSeconds on
        to_frame,      // `frame`
        to_moment,     // `moment`: a scene's first picture, a time, a frame
        scene_back,    // the start of the scene on screen, or of the one before
        scene_next,    // the next scene's first picture
        slower,        // the next of kSpeeds
        faster,        // the one before in kSpeeds
        speed,         // 1/`factor`, one of kSpeeds
        home,          // the setup screen, as the program shows it at start
        end,           // the show's End key: the show leaves through its exit path
    };
    Kind kind;
    std::uint64_t frame = 0;
    Moment moment = {};
    unsigned factor = 1;

    static PlayerAction to(std::uint64_t frame) { return {Kind::to_frame, frame}; }
    static PlayerAction at(Moment moment) { return {Kind::to_moment, 0, moment}; }
    static PlayerAction at_speed(unsigned factor) { return {Kind::speed, 0, {}, factor}; }
};

// The player's speeds: the show at 1/factor of its own, its sound as slow.
inline constexpr std::array<unsigned, 4> kSpeeds = {1, 2, 4, 8};
// The speed one step slower (`steps` 1) or faster (-1) than `factor`, within kSpeeds.
unsigned speed_step(unsigned factor, int steps);
bool is_speed(unsigned factor);

// How far seconds_back and seconds_on go.
inline constexpr unsigned kSeekSeconds = 5;
std::uint64_t seek_step_frames();

// An action named as the page names it ("pause", "go-on", "pause-or-go-on", "step",
// "step-back", "seconds-back", "seconds-on", "to-frame", "scene-back", "scene-next",
// "slower", "faster", "speed", "home", "end"), with its number (the frame, the
// factor); nothing for another name. A moment comes as a text (parse_moment).
std::optional<PlayerAction> player_action_named(std::string_view name, double value);

}  // namespace host
