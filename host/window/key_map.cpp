/*
 * Turns an SDL key event into at most one action, tried in order: the window's keys, then the
 * player's keys, then a keystroke for the emulated keyboard. Only keys held without Ctrl, Alt or
 * the system key can give a keystroke. A held key's repeats pass for keystrokes and for the
 * stepping and seeking player keys, and are dropped for the rest. SDL's mouse button state is
 * turned into the emulated mouse's bit mask separately.
 */
#include "host/window/key_map.hpp"

#include <SDL_mouse.h>

#include <string>

#include "host/core/play/keys.hpp"

namespace host {

namespace {

// The emulated key for a key without Ctrl, Alt or the system key: its name in the
// host's key table, or a letter or digit.
std::optional<platform::Keystroke> keystroke_for(const SDL_Keysym& key) {
    const bool shift = (key.mod & KMOD_SHIFT) != 0;
    const bool num_lock = (key.mod & KMOD_NUM) != 0;
    switch (key.scancode) {
    case SDL_SCANCODE_SPACE: return keystroke_named("space");
    case SDL_SCANCODE_END: return keystroke_named("end");
    // Keypad 1 is an End key: with Num Lock on it is named kp-end, with it off the same end as the
    // main End key, never the digit.
    case SDL_SCANCODE_KP_1: return keystroke_named(num_lock ? "kp-end" : "end");
    case SDL_SCANCODE_ESCAPE: return keystroke_named("esc");
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return keystroke_named("enter");
    case SDL_SCANCODE_UP: return keystroke_named("up");
    case SDL_SCANCODE_DOWN: return keystroke_named("down");
    case SDL_SCANCODE_LEFT: return keystroke_named("left");
    case SDL_SCANCODE_RIGHT: return keystroke_named("right");
    case SDL_SCANCODE_TAB: return keystroke_named("tab");
    case SDL_SCANCODE_BACKSPACE: return keystroke_named("backspace");
    default: break;
    }
    // Named by offset from F1, so F3 is F1 + 2 and gives f3. F11 and F12 fall outside the range;
    // F9 is taken by key_action before this.
    if (key.scancode >= SDL_SCANCODE_F1 && key.scancode <= SDL_SCANCODE_F10) {
        return keystroke_named("f" + std::to_string(1 + (key.scancode - SDL_SCANCODE_F1)));
    }
    // Letters go by the layout's symbol, not the scancode. Shift and Caps Lock cancel each other:
    // with both held, a stays lower case.
    if (key.sym >= SDLK_a && key.sym <= SDLK_z) {
        const bool caps = (key.mod & KMOD_CAPS) != 0;
        return keystroke_for_character(static_cast<char>((shift != caps ? 'A' : 'a') + (key.sym - SDLK_a)));
    }
    // A digit pressed with Shift gives no keystroke.
    if (key.sym >= SDLK_0 && key.sym <= SDLK_9 && !shift) {
        return keystroke_for_character(static_cast<char>('0' + (key.sym - SDLK_0)));
    }
    return std::nullopt;
}

// The player's keys: none of them is a key of the show's.
std::optional<PlayerAction::Kind> player_key(const SDL_Keysym& key) {
    using Kind = PlayerAction::Kind;
    const bool ctrl = (key.mod & KMOD_CTRL) != 0;
    // Pause acts with any modifiers held, since it is checked before the Alt and system key test.
    if (key.scancode == SDL_SCANCODE_PAUSE) return Kind::pause_or_go_on;
    if ((key.mod & (KMOD_ALT | KMOD_GUI)) != 0) return std::nullopt;
    if (ctrl) {
        if (key.scancode == SDL_SCANCODE_LEFT) return Kind::seconds_back;
        if (key.scancode == SDL_SCANCODE_RIGHT) return Kind::seconds_on;
        return std::nullopt;
    }
    switch (key.scancode) {
    case SDL_SCANCODE_PERIOD: return Kind::step;
    case SDL_SCANCODE_COMMA: return Kind::step_back;
    case SDL_SCANCODE_LEFTBRACKET: return Kind::slower;
    case SDL_SCANCODE_RIGHTBRACKET: return Kind::faster;
    case SDL_SCANCODE_PAGEUP: return Kind::scene_back;
    case SDL_SCANCODE_PAGEDOWN: return Kind::scene_next;
    case SDL_SCANCODE_HOME: return Kind::home;
    default: return std::nullopt;
    }
}

}  // namespace

KeyAction key_action(const SDL_Keysym& key, bool repeat) {
    using Kind = PlayerAction::Kind;
    const bool alt = (key.mod & KMOD_ALT) != 0;
    const bool enter = key.scancode == SDL_SCANCODE_RETURN || key.scancode == SDL_SCANCODE_KP_ENTER;
    WindowKey window = WindowKey::none;
    if (key.scancode == SDL_SCANCODE_F11 || (alt && enter)) window = WindowKey::fullscreen;
    if (key.scancode == SDL_SCANCODE_F12) window = WindowKey::screenshot;
    if (key.scancode == SDL_SCANCODE_F9) window = WindowKey::inspector;
    // A repeat of a window key returns an empty action here, so it cannot fall through to a player
    // key or a keystroke.
    if (window != WindowKey::none) return {std::nullopt, repeat ? WindowKey::none : window, std::nullopt};
    if (const std::optional<Kind> player = player_key(key)) {
        // Stepping and seeking repeat while held; the others act once a press.
        const bool repeats =
            *player == Kind::step || *player == Kind::step_back || *player == Kind::seconds_back || *player == Kind::seconds_on;
        // A held key that does not repeat returns nothing rather than falling through to the
        // emulated keyboard.
        if (repeat && !repeats) return {};
        return {std::nullopt, WindowKey::none, player};
    }
    // Shift alone stays, for capitals; any other modifier makes the key reach nothing.
    if ((key.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) != 0) return {};
    return {keystroke_for(key), WindowKey::none, std::nullopt};
}

// For example, left and middle held give 1 | 4 = 5.
std::uint16_t mouse_buttons(std::uint32_t sdl_buttons) {
    std::uint16_t mask = 0;
    if (sdl_buttons & SDL_BUTTON(SDL_BUTTON_LEFT)) mask |= 1;
    if (sdl_buttons & SDL_BUTTON(SDL_BUTTON_RIGHT)) mask |= 2;
    if (sdl_buttons & SDL_BUTTON(SDL_BUTTON_MIDDLE)) mask |= 4;
    return mask;
}

}  // namespace host
