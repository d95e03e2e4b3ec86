// A window on an X server without a window manager (a bare X server, Xvfb): SDL asks
// the window manager to make a window fullscreen, and where there is none, nothing
// happens. Here the window is measured and placed on the X server itself.
#pragma once

#include <optional>

#include "host/core/picture/scaling.hpp"

struct SDL_Window;

namespace host {

// Where the window really is on an X server, or nothing elsewhere.
std::optional<Rect> x11_window_rect(SDL_Window* window);
// Moves and sizes the window on the X server, and raises it.
void x11_place_window(SDL_Window* window, const Rect& where);

}  // namespace host
