// The window's keys: what reaches the emulated keyboard, and the host's own keys,
// which never do.
#include <gtest/gtest.h>

#include <SDL_mouse.h>

#include "host/window/key_map.hpp"
#include "host/core/play/keys.hpp"

namespace {

using host::HostKey;

SDL_Keysym key(SDL_Scancode scancode, SDL_Keycode sym, std::uint16_t mod = KMOD_NONE) {
    SDL_Keysym k{};
    k.scancode = scancode;
    k.sym = sym;
    k.mod = mod;
    return k;
}

struct KeyCase {
    const char* what;
    SDL_Keysym key;
    bool repeat;
    std::optional<platform::Keystroke> keystroke;
    HostKey host;
};

TEST(KeyMap, ShowKeysAndHostKeys) {
    const auto named = [](const char* name) { return host::keystroke_named(name); };
    for (const KeyCase& c : {
             KeyCase{"Enter", key(SDL_SCANCODE_RETURN, SDLK_RETURN), false, named("enter"), HostKey::none},
             KeyCase{"Alt+Enter", key(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT), false, std::nullopt,
                     HostKey::fullscreen},
             KeyCase{"AltGr+keypad Enter", key(SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_RALT), false, std::nullopt,
                     HostKey::fullscreen},
             KeyCase{"F11", key(SDL_SCANCODE_F11, SDLK_F11), false, std::nullopt, HostKey::fullscreen},
             KeyCase{"F12", key(SDL_SCANCODE_F12, SDLK_F12), false, std::nullopt, HostKey::screenshot},
             KeyCase{"Pause", key(SDL_SCANCODE_PAUSE, SDLK_PAUSE), false, std::nullopt, HostKey::pause},
             KeyCase{"Ctrl+Break", key(SDL_SCANCODE_PAUSE, SDLK_PAUSE, KMOD_LCTRL), false, std::nullopt,
                     HostKey::pause},
             // A host key held down acts once.
             KeyCase{"F11 held", key(SDL_SCANCODE_F11, SDLK_F11), true, std::nullopt, HostKey::none},
             KeyCase{"Pause held", key(SDL_SCANCODE_PAUSE, SDLK_PAUSE), true, std::nullopt, HostKey::none},
             // A show key held down repeats, as the BIOS's typematic does.
             KeyCase{"space held", key(SDL_SCANCODE_SPACE, SDLK_SPACE), true, named("space"), HostKey::none},
             KeyCase{"c", key(SDL_SCANCODE_C, SDLK_c), false, platform::Keystroke{0x2E, 'c'}, HostKey::none},
             KeyCase{"Shift+c", key(SDL_SCANCODE_C, SDLK_c, KMOD_LSHIFT), false, platform::Keystroke{0x2E, 'C'},
                     HostKey::none},
             KeyCase{"Caps Lock+Shift+c", key(SDL_SCANCODE_C, SDLK_c, KMOD_LSHIFT | KMOD_CAPS), false,
                     platform::Keystroke{0x2E, 'c'}, HostKey::none},
             KeyCase{"7", key(SDL_SCANCODE_7, SDLK_7), false, platform::Keystroke{0x08, '7'}, HostKey::none},
             KeyCase{"End", key(SDL_SCANCODE_END, SDLK_END), false, named("end"), HostKey::none},
             KeyCase{"keypad 1, Num Lock", key(SDL_SCANCODE_KP_1, SDLK_KP_1, KMOD_NUM), false, named("kp-end"),
                     HostKey::none},
             KeyCase{"keypad End", key(SDL_SCANCODE_KP_1, SDLK_KP_1), false, named("end"), HostKey::none},
             KeyCase{"F1", key(SDL_SCANCODE_F1, SDLK_F1), false, named("f1"), HostKey::none},
             // The desktop's shortcuts reach nothing.
             KeyCase{"Ctrl+c", key(SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL), false, std::nullopt, HostKey::none},
             KeyCase{"Alt+Tab", key(SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LALT), false, std::nullopt, HostKey::none},
             KeyCase{"Super+space", key(SDL_SCANCODE_SPACE, SDLK_SPACE, KMOD_LGUI), false, std::nullopt,
                     HostKey::none},
         }) {
        const host::KeyAction action = host::key_action(c.key, c.repeat);
        EXPECT_EQ(action.keystroke, c.keystroke) << c.what;
        EXPECT_EQ(action.host, c.host) << c.what;
    }
}

TEST(KeyMap, MouseButtons) {
    EXPECT_EQ(host::mouse_buttons(0), 0);
    EXPECT_EQ(host::mouse_buttons(SDL_BUTTON(SDL_BUTTON_LEFT)), 1);
    EXPECT_EQ(host::mouse_buttons(SDL_BUTTON(SDL_BUTTON_RIGHT)), 2);
    EXPECT_EQ(host::mouse_buttons(SDL_BUTTON(SDL_BUTTON_MIDDLE) | SDL_BUTTON(SDL_BUTTON_LEFT)), 5);
    EXPECT_EQ(host::mouse_buttons(SDL_BUTTON(SDL_BUTTON_X1)), 0);
}

}  // namespace
