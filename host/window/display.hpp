// Reaching a display for the window. SDL, left to itself, falls back to drivers that
// show nothing (off-screen, dummy) when no display answers, and the window would then
// wait unseen for a key that never comes. Only drivers of real displays are tried,
// each only where it can be: X11 where DISPLAY is set, Wayland where its socket is
// named or present. A driver that the user names in SDL_VIDEODRIVER is used as named.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// The desktop entry's name (packaging/org.zekdemo.zekdemo.desktop): the windows'
// class and app ID.
inline constexpr const char* kApplicationId = "org.zekdemo.zekdemo";

// What a user who has no display is told.
inline constexpr std::string_view kNoDisplayMessage = "no display; use --headless or --video FILE";

class NoDisplay : public std::runtime_error {
public:
    NoDisplay() : std::runtime_error(std::string(kNoDisplayMessage)) {}
};

// An environment variable's value, empty when unset.
using Environment = std::function<std::string(const char* name)>;
// Whether a file exists.
using FileExists = std::function<bool(const std::string& path)>;

// Of SDL's video drivers, in SDL's order, those worth trying here.
std::vector<std::string> video_drivers_to_try(const std::vector<std::string>& compiled, const Environment& env,
                                              const FileExists& exists);

// Tells a person who started the program without a terminal (from a desktop's menu)
// what standard error says: a message box of the desktop's, waiting for its OK.
void show_message_box(const std::string& title, const std::string& text);

// SDL, with its video on a real display, for as long as this lives.
class Display {
public:
    // Throws NoDisplay when there is none.
    Display();
    ~Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;
};

}  // namespace host
