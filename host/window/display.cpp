#include "host/window/display.hpp"

#include <SDL.h>

#include <cstdlib>
#include <filesystem>

namespace host {

std::vector<std::string> video_drivers_to_try(const std::vector<std::string>& compiled, const Environment& env,
                                              const FileExists& exists) {
    if (const std::string named = env("SDL_VIDEODRIVER"); !named.empty()) return {named};
    std::vector<std::string> drivers;
    for (const std::string& driver : compiled) {
        // Drivers that show nothing, or are no display.
        if (driver == "offscreen" || driver == "dummy" || driver == "evdev") continue;
        if (driver == "x11" && env("DISPLAY").empty()) continue;
        if (driver == "wayland") {
            const std::string runtime = env("XDG_RUNTIME_DIR");
            const bool socket = !runtime.empty() && exists(runtime + "/wayland-0");
            if (env("WAYLAND_DISPLAY").empty() && !socket) continue;
        }
        drivers.push_back(driver);
    }
    return drivers;
}

namespace {

// The text broken at spaces into lines of at most `width` characters (a word longer
// than that stands on a line of its own): a box as wide as a line of standard error
// would not fit a screen.
std::string wrapped(const std::string& text, std::size_t width) {
    std::string out;
    std::size_t line = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        const std::size_t length = end - start;
        if (line > 0 && line + 1 + length > width) {
            out += '\n';
            line = 0;
        } else if (line > 0) {
            out += ' ';
            ++line;
        }
        out.append(text, start, length);
        line += length;
        start = end + 1;
    }
    return out;
}

}  // namespace

void show_message_box(const std::string& title, const std::string& text) {
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), wrapped(text, 64).c_str(), nullptr);
}

Display::Display() {
    // Ctrl+C and the other stop signals are the host's own (host/stop.hpp).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The windows' class (X11) and app ID (Wayland) are the desktop entry's name, so
    // that a dock matches them to the entry and its icon; a user's own setting stays.
    setenv("SDL_VIDEO_X11_WMCLASS", kApplicationId, 0);
    setenv("SDL_VIDEO_WAYLAND_WMCLASS", kApplicationId, 0);
    std::vector<std::string> compiled;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) compiled.emplace_back(SDL_GetVideoDriver(i));
    const auto env = [](const char* name) {
        const char* value = std::getenv(name);
        return std::string(value ? value : "");
    };
    const auto exists = [](const std::string& path) {
        std::error_code ignored;
        return std::filesystem::exists(path, ignored);
    };
    for (const std::string& driver : video_drivers_to_try(compiled, env, exists)) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, driver.c_str());
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return;
    }
    SDL_Quit();
    throw NoDisplay();
}

Display::~Display() {
    SDL_Quit();
}

}  // namespace host
