// What a key pressed in the window does: a key of the emulated keyboard, or one of
// the host's own keys, which never reach the emulated keyboard.
//
//   Alt+Enter, F11   fullscreen on and off
//   F12              a screenshot of the picture on screen
//   F9               the inspector opened and shut
// and the player's keys, each bound to a player's action (host/core/play/player_action.hpp):
//   Pause (Break)    pause or go on
//   . and ,          a frame on and a frame back, paused
//   [ and ]          slower (1/2, 1/4, 1/8) and faster again (up to 1x)
//   Ctrl+Left/Right  five seconds back and on
//   PageUp/PageDown  the scene before (or this scene's start) and the next scene
//   Home             program start: the setup screen
//
// Keys pressed with Ctrl, Alt or the system key held belong to the desktop and reach
// nothing. A key held down repeats on the emulated keyboard as on a PC; the host's
// keys act once a press.
#pragma once

#include <SDL_keyboard.h>

#include <optional>

#include "host/core/play/player_action.hpp"
#include "platform/types.hpp"

namespace host {

// The window's own keys.
enum class WindowKey { none, fullscreen, screenshot, inspector };

// What a key does: one of these at most.
struct KeyAction {
    std::optional<platform::Keystroke> keystroke;
    WindowKey window = WindowKey::none;
    std::optional<PlayerAction::Kind> player;
};

KeyAction key_action(const SDL_Keysym& key, bool repeat);

// The emulated mouse's buttons (bit 0 left, 1 right, 2 middle) for SDL's button state.
std::uint16_t mouse_buttons(std::uint32_t sdl_buttons);

}  // namespace host
