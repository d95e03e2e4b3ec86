// The window's keys: what reaches the emulated keyboard, and the host's own keys,
// which never do.
#include <gtest/gtest.h>

#include <SDL_mouse.h>

#include "host/window/key_map.hpp"
#include "host/core/play/keys.hpp"

namespace {

using host::WindowKey;
using Player = host::PlayerAction::Kind;

SDL_Keysym key(SDL_Scancode scancode, SDL_Keycode sym, std::uint16_t mod = KMOD_NONE) {
    SDL_Keysym k{};
    k.scancode = scancode;
    k.sym = sym;
    k.mod = mod;
    return k;
}

// One row of the table: the key pressed, whether it is an auto-repeat, and the three outcomes
// expected. `window` and `player` default to none, so a row naming only a keystroke expects no
// host action, and a row with all three empty expects the key to reach nothing.
struct KeyCase {
    const char* what;
    SDL_Keysym key;
    bool repeat;
    std::optional<platform::Keystroke> keystroke;
    WindowKey window = WindowKey::none;
    std::optional<Player> player = std::nullopt;
};

TEST(KeyMap, ShowKeysWindowKeysAndPlayerKeys) {
    // Special keys are compared against the keystroke `keystroke_named` gives for that name, not
    // against spelled-out codes. Letters and digits spell out their code and character, so Shift
    // and Caps Lock can be seen to cancel.
    const auto named = [](const char* name) { return host::keystroke_named(name); };
    // The rows pair the same key with and without modifiers and with and without repeat. For
    // example, Enter alone is a show key, but with Alt or AltGr it is fullscreen. Right alone is a
    // show key, but with Ctrl it is `seconds_on`.
    for (const KeyCase& c : {
             KeyCase{"Enter", key(SDL_SCANCODE_RETURN, SDLK_RETURN), false, named("enter")},
             KeyCase{"Alt+Enter", key(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT), false, std::nullopt,
                     WindowKey::fullscreen},
             KeyCase{"AltGr+keypad Enter", key(SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_RALT), false, std::nullopt,
                     WindowKey::fullscreen},
             KeyCase{"F11", key(SDL_SCANCODE_F11, SDLK_F11), false, std::nullopt, WindowKey::fullscreen},
             KeyCase{"F12", key(SDL_SCANCODE_F12, SDLK_F12), false, std::nullopt, WindowKey::screenshot},
             KeyCase{"Pause", key(SDL_SCANCODE_PAUSE, SDLK_PAUSE), false, std::nullopt, WindowKey::none, Player::pause_or_go_on},
             KeyCase{"Ctrl+Break", key(SDL_SCANCODE_PAUSE, SDLK_PAUSE, KMOD_LCTRL), false, std::nullopt,
                     WindowKey::none, Player::pause_or_go_on},
             // A host key held down acts once.
             KeyCase{"F11 held", key(SDL_SCANCODE_F11, SDLK_F11), true, std::nullopt},
             KeyCase{"Pause held", key(SDL_SCANCODE_PAUSE, SDLK_PAUSE), true, std::nullopt},
             // The player's keys.
             KeyCase{".", key(SDL_SCANCODE_PERIOD, SDLK_PERIOD), false, std::nullopt, WindowKey::none, Player::step},
             KeyCase{", held", key(SDL_SCANCODE_COMMA, SDLK_COMMA), true, std::nullopt, WindowKey::none,
                     Player::step_back},
             KeyCase{"[ held", key(SDL_SCANCODE_LEFTBRACKET, SDLK_LEFTBRACKET), true, std::nullopt},
             KeyCase{"Ctrl+Right", key(SDL_SCANCODE_RIGHT, SDLK_RIGHT, KMOD_LCTRL), false, std::nullopt,
                     WindowKey::none, Player::seconds_on},
             KeyCase{"Right", key(SDL_SCANCODE_RIGHT, SDLK_RIGHT), false, named("right")},
             KeyCase{"Page Down", key(SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN), false, std::nullopt, WindowKey::none,
                     Player::scene_next},
             KeyCase{"Home", key(SDL_SCANCODE_HOME, SDLK_HOME), false, std::nullopt, WindowKey::none, Player::home},
             KeyCase{"Alt+Home", key(SDL_SCANCODE_HOME, SDLK_HOME, KMOD_LALT), false, std::nullopt},
             // A show key held down repeats, as the BIOS's typematic does.
             KeyCase{"space held", key(SDL_SCANCODE_SPACE, SDLK_SPACE), true, named("space")},
             KeyCase{"c", key(SDL_SCANCODE_C, SDLK_c), false, platform::Keystroke{0x2E, 'c'}},
             KeyCase{"Shift+c", key(SDL_SCANCODE_C, SDLK_c, KMOD_LSHIFT), false, platform::Keystroke{0x2E, 'C'}},
             KeyCase{"Caps Lock+Shift+c", key(SDL_SCANCODE_C, SDLK_c, KMOD_LSHIFT | KMOD_CAPS), false,
                     platform::Keystroke{0x2E, 'c'}},
             KeyCase{"7", key(SDL_SCANCODE_7, SDLK_7), false, platform::Keystroke{0x08, '7'}},
             KeyCase{"End", key(SDL_SCANCODE_END, SDLK_END), false, named("end")},
             KeyCase{"keypad 1, Num Lock", key(SDL_SCANCODE_KP_1, SDLK_KP_1, KMOD_NUM), false, named("kp-end")},
             KeyCase{"keypad End", key(SDL_SCANCODE_KP_1, SDLK_KP_1), false, named("end")},
             KeyCase{"F1", key(SDL_SCANCODE_F1, SDLK_F1), false, named("f1")},
             // The desktop's shortcuts reach nothing.
             KeyCase{"Ctrl+c", key(SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL), false, std::nullopt},
             KeyCase{"Alt+Tab", key(SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LALT), false, std::nullopt},
             KeyCase{"Super+space", key(SDL_SCANCODE_SPACE, SDLK_SPACE, KMOD_LGUI), false, std::nullopt},
         }) {
        // All three outcomes are checked for every row, so a key that both reached the show and
        // acted as a host key fails here. The row's `what` names the case in the failure message.
        const host::KeyAction action = host::key_action(c.key, c.repeat);
        EXPECT_EQ(action.keystroke, c.keystroke) << c.what;
        EXPECT_EQ(action.window, c.window) << c.what;
        EXPECT_EQ(action.player, c.player) << c.what;
    }
}

TEST(KeyMap, MouseButtons) {
    // With no button held the result is zero.
    EXPECT_EQ(host::mouse_buttons(0), 0);
    EXPECT_EQ(host::mouse_buttons(SDL_BUTTON(SDL_BUTTON_LEFT)), 1);
    EXPECT_EQ(host::mouse_buttons(SDL_BUTTON(SDL_BUTTON_RIGHT)), 2);
    // The expected values read as a mask with the left button as 1, the right as 2 and the middle
    // as 4. So middle and left together give 4 + 1 = 5.
    EXPECT_EQ(host::mouse_buttons(SDL_BUTTON(SDL_BUTTON_MIDDLE) | SDL_BUTTON(SDL_BUTTON_LEFT)), 5);
    // X1 has no bit in that mask, so it alone gives 0.
    EXPECT_EQ(host::mouse_buttons(SDL_BUTTON(SDL_BUTTON_X1)), 0);
}

}  // namespace
