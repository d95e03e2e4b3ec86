/*
 * Finds the window's native X11 handle through SDL and measures or places the window directly on
 * the X server. Where SDL was built without X11, or the window runs on another video driver,
 * measuring gives no rectangle and placing does nothing.
 */
#include "host/window/bare_x11.hpp"

#include <SDL.h>
#include <SDL_syswm.h>

namespace host {

#if defined(SDL_VIDEO_DRIVER_X11)

namespace {

// The version must be stamped before asking. The answer counts only when SDL knows the window and
// it lives on X11, not Wayland.
bool x11_of(SDL_Window* window, SDL_SysWMinfo& info) {
    SDL_VERSION(&info.version);
    return SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11;
}

}  // namespace

std::optional<Rect> x11_window_rect(SDL_Window* window) {
    SDL_SysWMinfo info;
    if (!x11_of(window, info)) return std::nullopt;
    Display* display = info.info.x11.display;
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, info.info.x11.window, &attributes)) return std::nullopt;
    int x = 0;
    int y = 0;
    Window child = 0;
    // The attributes' own x and y are relative to the parent, which may be a frame; translating
    // the window's corner to the root gives its place on the screen.
    XTranslateCoordinates(display, info.info.x11.window, attributes.root, 0, 0, &x, &y, &child);
    return Rect{x, y, attributes.width, attributes.height};
}

void x11_place_window(SDL_Window* window, const Rect& where) {
    SDL_SysWMinfo info;
    if (!x11_of(window, info)) return;
    Display* display = info.info.x11.display;
    XMoveResizeWindow(display, info.info.x11.window, where.x, where.y, static_cast<unsigned>(where.w),
                      static_cast<unsigned>(where.h));
    XRaiseWindow(display, info.info.x11.window);
    // Sends the queued requests to the server now rather than at the next event read.
    XFlush(display);
}

#else

std::optional<Rect> x11_window_rect(SDL_Window*) {
    return std::nullopt;
}

void x11_place_window(SDL_Window*, const Rect&) {}

#endif

}  // namespace host
